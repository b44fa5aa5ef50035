// The lot list and the pre-labels of a lot, as the screens run them, against the lot fixture: the
// rows each filter gives are the rows counted directly in the database.

#include "SeparacaoLotesSQL.h"
#include "TQuery.h"
#include "U_Datamodule_Library.h"
#include "U_TAVRO.h"
#include "host_database.h"
#include "lot_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavro;

namespace {

std::vector<int> idsOf(data::OracleConnection& db, const std::string& sql) {
    std::vector<int> ids;
    auto cursor = db.open(sql);
    while (cursor.next())
        ids.push_back(static_cast<int>(std::get<std::int64_t>(cursor.value(0))));
    return ids;
}

class LotQueries : public ::testing::TestWithParam<test::Backend> {
protected:
    void SetUp() override {
        try {
            host = test::HostDatabase::create(GetParam());
            test::insertLotFixture(host->admin());
            login = host->connect();
            login->attach(module.Database1);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override { module.Database1.DetachHandle(); }

    struct Filter {
        const char* name;
        int company;
        QDate from, to;
        QString product;
        double order;
        QString situations; // in the order the screen writes them: F, A, I
    };

    std::vector<int> runList(const Filter& f, data::TQuery& q) {
        session::ApagaClausulaIn(1);
        q.Close();
        q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(f.from.startOfDay());
        q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(f.to.startOfDay());
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(f.company);
        q.ParamByName(QStringLiteral("ID_TABELA_PCP")).SetAsFloat(f.order);
        q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(f.product);
        for (QChar s : f.situations)
            session::InsereClausulaIn(1, QString(s));
        q.Open();
        std::vector<int> ids;
        for (q.First(); !q.Eof(); q.Next())
            ids.push_back(q.FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsInteger());
        return ids;
    }

    // The same filter written straight against the tables.
    std::vector<int> counted(const Filter& f) {
        QStringList situations;
        for (QChar s : f.situations)
            situations << QStringLiteral("'%1'").arg(s);
        QString sql =
            QStringLiteral("SELECT l.ID_LOTE_SEPARACAO FROM TAVRO_PCP.LOTE_SEPARACAO l, TAVRO_VEN.PRODUTO pr "
                           "WHERE pr.SEQUENCIAL_PRODUTO = l.SEQUENCIAL_PRODUTO AND l.CODIGO_EMPRESA = %1 "
                           "AND TRUNC(l.DATA_LOTE) BETWEEN TO_DATE('%2', 'YYYY-MM-DD') "
                           "AND TO_DATE('%3', 'YYYY-MM-DD') AND l.SITUACAO IN (%4) ")
                .arg(f.company)
                .arg(f.from.toString(Qt::ISODate), f.to.toString(Qt::ISODate),
                     situations.isEmpty() ? QStringLiteral("NULL") : situations.join(','));
        if (f.product != QLatin1String("0"))
            sql += QStringLiteral("AND pr.CODIGO_PRODUTO = '%1' ").arg(f.product);
        if (f.order != 0)
            sql += QStringLiteral(
                       "AND EXISTS (SELECT 1 FROM TAVRO_PCP.PRE_ETIQUETA p WHERE p.ID_LOTE_SEPARACAO = "
                       "l.ID_LOTE_SEPARACAO AND p.ID_TABELA_PCP = %1) ")
                       .arg(f.order);
        sql += QStringLiteral("ORDER BY l.SEQUENCIA_LOTE DESC");
        return idsOf(host->admin(), sql.toStdString());
    }

    std::unique_ptr<test::HostDatabase> host;
    std::unique_ptr<test::HostLogin> login;
    session::TDataModule_Library module;
};

TEST_P(LotQueries, ListFiltersGiveTheRowsOfTheTables) {
    const QDate d14(2026, 12, 14), d15(2026, 12, 15), d16(2026, 12, 16);
    const std::vector<std::pair<Filter, std::vector<int>>> cases = {
        {{"today, open and inconsistent", 1, d15, d15, "0", 0, "AI"}, {1001, 1000}},
        {{"three days, every situation", 1, d14, d16, "0", 0, "FAI"}, {1004, 1002, 1001, 1000}},
        {{"closed only", 1, d14, d16, "0", 0, "F"}, {1002}},
        {{"no situation", 1, d14, d16, "0", 0, ""}, {}},
        {{"one product", 1, d14, d16, "100100", 0, "FAI"}, {1002, 1000}},
        {{"a product without lots", 1, d14, d16, "1234567890123", 0, "FAI"}, {}},
        {{"production order 500", 1, d14, d16, "0", 500, "FAI"}, {1002, 1000}},
        {{"production order 501", 1, d14, d16, "0", 501, "FAI"}, {1001}},
        {{"order and product", 1, d14, d16, "100200", 500, "FAI"}, {}},
        {{"other company", 2, d14, d16, "0", 0, "FAI"}, {1003}},
        {{"reversed period", 1, d16, d14, "0", 0, "FAI"}, {}},
    };
    data::TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL = lots::SqlMainTable();
    for (const auto& [filter, expected] : cases) {
        EXPECT_EQ(runList(filter, q), expected) << filter.name;
        EXPECT_EQ(counted(filter), expected) << filter.name << " (counted in the tables)";
    }
}

TEST_P(LotQueries, ListColumns) {
    data::TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL = lots::SqlMainTable();
    runList({"", 1, QDate(2026, 12, 15), QDate(2026, 12, 15), "0", 0, "AI"}, q);
    EXPECT_EQ(q.FieldNames(),
              (QStringList{"ID_LOTE_SEPARACAO", "CODIGO_PRODUTO", "DESCRICAO", "PESO_LIMITE_LOTE",
                           "PESO_PRODUZIDO", "TOTAL_AMOSTRAS", "DATA_LOTE", "SEQUENCIA_LOTE",
                           "USUARIO_ALTERACAO_PESO", "DATA_ALTERACAO_PESO", "LOTE_COMPLETO",
                           "TOTAL_AMOSTRAS_GERADAS", "FORMATACAO_LOTE", "SITUACAO", "NUMERO_LOTE"}));
    ASSERT_TRUE(q.Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
    EXPECT_EQ(q.FieldByName(QStringLiteral("TOTAL_AMOSTRAS_GERADAS")).AsInteger(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("LOTE_COMPLETO")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("FORMATACAO_LOTE")).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NUMERO_LOTE")).AsString(), QStringLiteral("L261215-100100-0001"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("SITUACAO")).AsString(), QStringLiteral("I"));
    ASSERT_TRUE(q.Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1001.0));
    EXPECT_EQ(q.FieldByName(QStringLiteral("LOTE_COMPLETO")).AsInteger(), 1)
        << "produced weight equal to the limit";
    EXPECT_EQ(q.FieldByName(QStringLiteral("FORMATACAO_LOTE")).AsInteger(), 2);
}

TEST_P(LotQueries, PreLabelsOfALotWithTheirBoxes) {
    data::TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL = lots::SqlPreEtiqueta();
    q.ParamByName(QStringLiteral("ID_LOTE_SEPARACAO")).SetAsFloat(1000);
    q.Open();
    struct Row {
        int id;
        QString box, sample, hour;
        int selected;
    };
    const std::vector<Row> expected = {
        {9001, "CX-000123", "S", "14:37", 1}, // weighed 14:05:37: hour and seconds
        {9002, "", "N", "14:10", 0},
        {9003, "", "S", "14:00", 1}, // automatic-production row without entry lot: listed once
        {9004, "", "N", "14:00", 0}, // no mark stored
        {9005, "CX-000999", "S", "14:00", 1},
    };
    std::vector<Row> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows.push_back({q.FieldByName("ID_PRE_ETIQUETA").AsInteger(),
                        q.FieldByName("NUMERO_CAIXA").AsString(), q.FieldByName("AMOSTRA").AsString(),
                        q.FieldByName("HORA_PESAGEM").AsString(),
                        q.FieldByName("SELECIONADO_AMOSTRA").AsInteger()});
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].box, expected[i].box) << rows[i].id;
        EXPECT_EQ(rows[i].sample, expected[i].sample) << rows[i].id;
        EXPECT_EQ(rows[i].hour, expected[i].hour) << rows[i].id;
        EXPECT_EQ(rows[i].selected, expected[i].selected) << rows[i].id;
    }
}

TEST_P(LotQueries, SearchStatementsAndLookUpConditionRun) {
    data::TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL.SetText(lots::SqlPesquisaOrdemProducao(QDate(2026, 12, 10), QDate(2026, 12, 15), 1));
    q.Open();
    EXPECT_EQ(q.FieldNames(), (QStringList{"Ordem Produção", "Data Programação", "Descrição"}));
    std::vector<int> orders;
    for (q.First(); !q.Eof(); q.Next())
        orders.push_back(q.Fields(0).AsInteger());
    EXPECT_EQ(orders, (std::vector<int>{500, 501})) << "company 1, newest programming first";

    q.SQL.SetText(lots::SqlPesquisaProduto(501));
    q.Open();
    QStringList codes;
    for (q.First(); !q.Eof(); q.Next())
        codes << q.Fields(0).AsString();
    EXPECT_EQ(codes, (QStringList{"0", "100200"}));
    q.SQL.SetText(lots::SqlPesquisaProduto(0));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 4) << "every product and <Todos>";

    auto order = [&](double id, QDate from, QDate to) {
        return session::BuscaValor(QStringLiteral("tavro_pcp.tabela_pcp"), QStringLiteral("descricao"),
                                   QStringLiteral("id_tabela_pcp"), lots::CondicaoOrdemProducao(1, from, to),
                                   id);
    };
    EXPECT_EQ(order(500, QDate(2026, 12, 15), QDate(2026, 12, 15)).toString(),
              QStringLiteral("OP Picanha Dezembro"));
    EXPECT_TRUE(order(501, QDate(2026, 12, 15), QDate(2026, 12, 15)).isNull()) << "outside the period";
    EXPECT_TRUE(order(502, QDate(2026, 12, 15), QDate(2026, 12, 15)).isNull()) << "another company";
}

TAVRO_ON_BOTH_BACKENDS(LotQueries);

TEST(LotStatements, QuotingAndNumbers) {
    EXPECT_EQ(lots::QuotedStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(lots::QuotedDate(QDate(2026, 12, 5)), QStringLiteral("'05/12/2026'"));
    EXPECT_EQ(lots::SqlNumber(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(lots::SqlNumber(2.5), QStringLiteral("2.5")) << "never the workstation's decimal comma";
}

} // namespace
