// The lot list and the pre-labels of a lot, as the screens run them, against the lot fixture: the
// rows each filter gives are the rows counted directly in the database, newest day first; the list
// gives every row and column its former statement gave.

#include "SeparacaoLotesSQL.h"
#include "TQuery.h"
#include "U_Datamodule_Library.h"
#include "U_TAVRO.h"
#include "host_database.h"
#include "lot_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tavro;

namespace {

// The lot list as it was written before it read each lot's production orders once: its format
// sub-select joined every pre-label of the lot. The reference for the rows the list gives.
constexpr const char* kFormerLotList = R"(select lote.*
  from (select tmp.*,
       SUBSTR( tavro_pcp.pkg_lote_separacao.ETIQUETA_LOTE( tmp.data_lote , tmp.codigo_produto , tmp.sequencia_lote ,tmp.formatacao_lote ), 1, 40 ) NUMERO_LOTE
  from (select l.id_lote_separacao,
               pr.codigo_produto,
               pr.descricao,
               l.peso_limite_lote,
               l.peso_produzido,
               l.total_amostras,
               l.data_lote,
               l.sequencia_lote,
               L.USUARIO_ALTERACAO_PESO,
               L.DATA_ALTERACAO_PESO,
               case when (l.peso_produzido >= l.peso_limite_lote) then 1 else 0 end lote_completo,
               (select count(*)
                  from tavro_pcp.pre_etiqueta pe
                 where pe.id_lote_separacao = l.id_lote_separacao
                   and pe.amostra = 'S') total_amostras_geradas,
               (select max(d.formatacao_lote)
                  from tavro_pcp.pre_etiqueta p, tavro_pcp.item_tabela_pcp it,
                       tavro_ven.ordem_venda ov, tavro_pec.destino_abate d
                 where p.id_lote_separacao = l.id_lote_separacao
                   and it.id_tabela_pcp = p.id_tabela_pcp
                   and it.sequencial_produto = l.sequencial_produto
                   and ov.id_ordem_venda = it.id_ordem_venda
                   and d.id_destino_abate = ov.id_destino_abate) formatacao_lote,
               l.situacao
          from tavro_ven.produto pr, tavro_pcp.lote_separacao l
         where pr.sequencial_produto = l.sequencial_produto
           and l.data_lote between :data_inicial and :data_final
           and l.situacao in (select caracter from tavro.clausula_in where chave = 1 )
           and l.codigo_empresa = :codigo_empresa
           and pr.codigo_produto = decode(:codigo_produto , '0' ,pr.codigo_produto , :codigo_produto )
           and l.id_lote_separacao in (select distinct p.id_lote_separacao
                                         from tavro_pcp.pre_etiqueta p
                                        where p.id_lote_separacao = l.id_lote_separacao
                                          and p.id_tabela_pcp = :id_tabela_pcp
                                       union
                                       select l.id_lote_separacao from dual where 0 = :id_tabela_pcp)
       ) tmp
       ) lote
/* Clausula WHERE */
/* Clausula ORDER BY */
 order by lote.sequencia_lote desc)";

// Reads the first column of each row and keeps the cursor's order. The column must hold a non-null
// integer: std::get throws when the value has another type.
std::vector<int> idsOf(data::OracleConnection& db, const std::string& sql) {
    std::vector<int> ids;
    auto cursor = db.open(sql);
    while (cursor.next())
        ids.push_back(static_cast<int>(std::get<std::int64_t>(cursor.value(0))));
    return ids;
}

// Runs the list's statements through TQuery without a screen. The tests use two routes to the same
// rows: queries over the login attached to Database1, and direct statements over the admin
// connection.
class LotQueries : public ::testing::TestWithParam<test::Backend> {
protected:
    // The order matters: the database is created and filled before the login connects, and the
    // login is attached before a query can use Database1. An exception becomes a fatal failure
    // with its text, and GoogleTest then skips the test body.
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
    // Members are destroyed after TearDown, so the handle is released here while the login that
    // supplied it still exists.
    void TearDown() override { module.Database1.DetachHandle(); }

    // Product "0" and order 0 mean no restriction. Each character of situations is one situation,
    // and an empty text stands for no box checked.
    struct Filter {
        const char* name;
        int company;
        QDate from, to;
        QString product;
        double order;
        QString situations; // in the order the screen writes them: F, A, I
    };

    // Does what the screen does for a search: writes the situations to CLAUSULA_IN, sets the
    // parameters, opens the query and returns the ids in the order read. The query stays open
    // afterwards, so callers can go on to read other columns from it.
    std::vector<int> runList(const Filter& f, data::TQuery& q) {
        // Situations are stored rows, not parameters. Those of the previous run would still be
        // there and widen this filter, so they are removed first.
        session::ApagaClausulaIn(1);
        q.Close();
        q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(f.from.startOfDay());
        // Both limits are midnight at the start of their day. A lot dated the last day without a
        // time equals the upper limit, and BETWEEN includes it.
        q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(f.to.startOfDay());
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(f.company);
        q.ParamByName(QStringLiteral("ID_TABELA_PCP")).SetAsFloat(f.order);
        q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(f.product);
        // Must come before Open, as the statement reads these rows while it runs. "FAI" writes
        // three rows; an empty text writes none, and the list is then empty.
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
        // Turns "AI" into 'A','I' for the IN list below.
        QStringList situations;
        for (QChar s : f.situations)
            situations << QStringLiteral("'%1'").arg(s);
        // Without a situation the condition becomes IN (NULL), which matches no row, just as the
        // empty CLAUSULA_IN does for the list. TRUNC makes the comparison one of whole days.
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
        // EXISTS asks whether the lot has a pre-label of the order, so several such labels still
        // give the lot once.
        if (f.order != 0)
            sql += QStringLiteral(
                       "AND EXISTS (SELECT 1 FROM TAVRO_PCP.PRE_ETIQUETA p WHERE p.ID_LOTE_SEPARACAO = "
                       "l.ID_LOTE_SEPARACAO AND p.ID_TABELA_PCP = %1) ")
                       .arg(f.order);
        // No key breaks ties here, so the order is fixed only while no two selected lots share a
        // day and a sequence. The fixture's own lots meet this; a test that adds such a pair must
        // compare in another way.
        sql += QStringLiteral("ORDER BY l.DATA_LOTE DESC, l.SEQUENCIA_LOTE DESC");
        return idsOf(host->admin(), sql.toStdString());
    }

    // Members are destroyed in reverse order: the module first, then the login, then the host
    // database that the login connects to.
    std::unique_ptr<test::HostDatabase> host;
    std::unique_ptr<test::HostLogin> login;
    session::TDataModule_Library module;
};

// Each case is checked against ids written by hand, once for the list and once for the direct
// statement, so an error common to both statements would still show.
TEST_P(LotQueries, ListFiltersGiveTheRowsOfTheTables) {
    const QDate d14(2026, 12, 14), d15(2026, 12, 15), d16(2026, 12, 16);
    // The order and product case is empty because the lots of order 500, 1000 and 1002, are both
    // of product 100100 and not 100200. A reversed period is empty because BETWEEN matches nothing
    // when its lower limit is the greater.
    const std::vector<std::pair<Filter, std::vector<int>>> cases = {
        {{"today, open and inconsistent", 1, d15, d15, "0", 0, "AI"}, {1001, 1000}},
        {{"three days, every situation", 1, d14, d16, "0", 0, "FAI"}, {1004, 1001, 1000, 1002}},
        {{"closed only", 1, d14, d16, "0", 0, "F"}, {1002}},
        {{"no situation", 1, d14, d16, "0", 0, ""}, {}},
        {{"one product", 1, d14, d16, "100100", 0, "FAI"}, {1000, 1002}},
        {{"a product without lots", 1, d14, d16, "1234567890123", 0, "FAI"}, {}},
        {{"production order 500", 1, d14, d16, "0", 500, "FAI"}, {1000, 1002}},
        {{"production order 501", 1, d14, d16, "0", 501, "FAI"}, {1001}},
        {{"order and product", 1, d14, d16, "100200", 500, "FAI"}, {}},
        {{"other company", 2, d14, d16, "0", 0, "FAI"}, {1003}},
        {{"reversed period", 1, d16, d14, "0", 0, "FAI"}, {}},
    };
    data::TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL = lots::SqlMainTable();
    // One query object serves the cases in turn, so this also checks that nothing of an earlier
    // filter stays behind.
    for (const auto& [filter, expected] : cases) {
        EXPECT_EQ(runList(filter, q), expected) << filter.name;
        EXPECT_EQ(counted(filter), expected) << filter.name << " (counted in the tables)";
    }
}

// Every row of the open query, its values joined by '|', in the order read.
std::vector<QString> rowsOf(data::TQuery& q) {
    std::vector<QString> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList values;
        // A null is written as "~" so that it does not compare equal to an empty text.
        for (int i = 0; i < q.FieldCount(); ++i)
            values << (q.Fields(i).IsNull() ? QStringLiteral("~") : q.Fields(i).AsString());
        rows.push_back(values.join(u'|'));
    }
    return rows;
}

// Lots whose production orders reach their product through several destinations, or not at all;
// orders with items of another product only; a lot without pre-labels; two lots of one day and
// sequence. The list gives the rows of its former statement, every column; it orders the days
// newest first, a day's lots by sequence, newest first, and lots of one sequence by their key.
TEST_P(LotQueries, ListGivesTheRowsOfItsFormerStatementNewestDayFirst) {
    // Rows go in after those they refer to: destinations, sales orders, the production order, its
    // items, the lot and last the pre-labels. They are added in this test alone, since they change
    // formats and orderings that other tests expect from the plain fixture.
    test::runBlock(
        host->admin(),
        {"INSERT INTO TAVRO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, FORMATACAO_LOTE) VALUES (3, "
         "'Exportação Ásia', 3)",
         "INSERT INTO TAVRO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, FORMATACAO_LOTE) VALUES (4, "
         "'Mercado Interno - Granel', 0)",
         "INSERT INTO TAVRO_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, ID_DESTINO_ABATE) VALUES (102, "
         "1, 3)",
         "INSERT INTO TAVRO_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, ID_DESTINO_ABATE) VALUES (103, "
         "1, 4)",
         "INSERT INTO TAVRO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_PROGRAMACAO, DESCRICAO) "
         "VALUES "
         "(503, 1, TO_DATE('2026-12-15', 'YYYY-MM-DD'), 'OP Exportação')",
         "INSERT INTO TAVRO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, "
         "ID_ORDEM_VENDA) VALUES (4, 503, 11, 102)",
         "INSERT INTO TAVRO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, "
         "ID_ORDEM_VENDA) VALUES (5, 503, 10, 103)",
         // Lot 1005: the day and sequence of lot 1001, product 100100.
         "INSERT INTO TAVRO_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, "
         "DATA_LOTE, SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO) VALUES "
         "(1005, 1, 10, TO_DATE('2026-12-15', 'YYYY-MM-DD'), 2, 600, 45, 1, 'A')",
         // 1001 (100200) in orders 501 and 503: destinations 2 and 3. 1000 (100100) also in 501,
         // which has no item of its product. 1003 in 501 alone: no destination. 1005 in 503: the
         // destination of format 0. 1004: no pre-label.
         "INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, "
         "SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, PESO_LIQUIDO, AMOSTRA) VALUES (9011, 1001, 503, 11, 2, 20, "
         "'S')",
         "INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, "
         "SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, PESO_LIQUIDO, AMOSTRA) VALUES (9012, 1001, 503, 11, 3, 20, "
         "'N')",
         "INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, "
         "SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, PESO_LIQUIDO, AMOSTRA) VALUES (9006, 1000, 501, 10, 6, 20, "
         "'N')",
         "INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, "
         "SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, PESO_LIQUIDO, AMOSTRA) VALUES (9030, 1003, 501, 10, 1, 10, "
         "'N')",
         "INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, "
         "SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, PESO_LIQUIDO, AMOSTRA) VALUES (9050, 1005, 503, 10, 1, 45, "
         "'S')"});
    const QDate d14(2026, 12, 14), d15(2026, 12, 15), d16(2026, 12, 16);
    // The filters cover the period, company, product and order conditions. Order 503 reaches two
    // products through two destinations, the case in which reading each order once could differ
    // from joining every pre-label.
    const Filter filters[] = {
        {"three days, every situation", 1, d14, d16, "0", 0, "FAI"},
        {"one day", 1, d15, d15, "0", 0, "AI"},
        {"other company", 2, d14, d16, "0", 0, "FAI"},
        {"one product", 1, d14, d16, "100200", 0, "FAI"},
        {"production order 501", 1, d14, d16, "0", 501, "FAI"},
        {"production order 503", 1, d14, d16, "0", 503, "FAI"},
    };
    data::TQuery list, former;
    for (data::TQuery* q : {&list, &former})
        q->DatabaseName = QStringLiteral("Data_Base");
    list.SQL = lots::SqlMainTable();
    former.SQL.SetText(QString::fromUtf8(kFormerLotList));
    for (const Filter& f : filters) {
        // Both queries take their situations from the same rows of CLAUSULA_IN. The former
        // statement is therefore run and read to its end before the second runList clears and
        // rewrites them.
        runList(f, former);
        std::vector<QString> expected = rowsOf(former);
        runList(f, list);
        std::vector<QString> rows = rowsOf(list);
        // Two empty results would compare equal, so each filter has to find something for the
        // comparison to mean anything.
        EXPECT_FALSE(rows.empty()) << f.name;
        // The former statement orders by sequence alone, so both sides are sorted before
        // comparing. Repeated rows still count, because the vectors keep duplicates.
        std::sort(expected.begin(), expected.end());
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, expected) << f.name;
    }

    runList(filters[0], list);
    std::vector<std::pair<int, QString>> formats;
    for (list.First(); !list.Eof(); list.Next())
        formats.emplace_back(list.FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsInteger(),
                             list.FieldByName(QStringLiteral("FORMATACAO_LOTE")).AsString());
    // The format is the highest among the destinations that sell the lot's product. Lot 1001
    // reaches formats 2 and 3 and gets 3. Lot 1000 keeps 1, as its added order 501 has no item of
    // its product. Lot 1005 gets a real 0, while 1004, without pre-labels, has a null that reads
    // as empty text.
    EXPECT_EQ(formats, (std::vector<std::pair<int, QString>>{
                           {1004, ""}, {1005, "0"}, {1001, "3"}, {1000, "1"}, {1002, "1"}}));
    // Lots 1005 and 1001 share day and sequence 2, so the higher key comes first; 1000 follows
    // with sequence 1.
    EXPECT_EQ(runList(filters[1], list), (std::vector<int>{1005, 1001, 1000}));
}

TEST_P(LotQueries, ListColumns) {
    data::TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL = lots::SqlMainTable();
    runList({"", 1, QDate(2026, 12, 15), QDate(2026, 12, 15), "0", 0, "AI"}, q);
    // The comparison covers the order of the columns as well as their names. NUMERO_LOTE comes
    // last because it is computed from the date, product code, sequence and format that the other
    // columns supply.
    EXPECT_EQ(q.FieldNames(),
              (QStringList{"ID_LOTE_SEPARACAO", "CODIGO_PRODUTO", "DESCRICAO", "PESO_LIMITE_LOTE",
                           "PESO_PRODUZIDO", "TOTAL_AMOSTRAS", "DATA_LOTE", "SEQUENCIA_LOTE",
                           "USUARIO_ALTERACAO_PESO", "DATA_ALTERACAO_PESO", "LOTE_COMPLETO",
                           "TOTAL_AMOSTRAS_GERADAS", "FORMATACAO_LOTE", "SITUACAO", "NUMERO_LOTE"}));
    // The checks that follow read the current row, so a lot that is not found must stop the test
    // here.
    ASSERT_TRUE(q.Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
    // Counts the pre-labels marked as samples: 9001, 9003 and 9005 out of the lot's five.
    EXPECT_EQ(q.FieldByName(QStringLiteral("TOTAL_AMOSTRAS_GERADAS")).AsInteger(), 3);
    // The lot has produced 990.5 of its limit of 1000, so it is not complete.
    EXPECT_EQ(q.FieldByName(QStringLiteral("LOTE_COMPLETO")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("FORMATACAO_LOTE")).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NUMERO_LOTE")).AsString(), QStringLiteral("L261215-100100-0001"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("SITUACAO")).AsString(), QStringLiteral("I"));
    ASSERT_TRUE(q.Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1001.0));
    EXPECT_EQ(q.FieldByName(QStringLiteral("LOTE_COMPLETO")).AsInteger(), 1)
        << "produced weight equal to the limit";
    // In the plain fixture lot 1001 reaches its product through one destination, of format 2.
    EXPECT_EQ(q.FieldByName(QStringLiteral("FORMATACAO_LOTE")).AsInteger(), 2);
}

// Checks the rows of the detail screen's grid for lot 1000, including pre-labels for which a box
// or a sample mark is absent.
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
    // The selected flag follows the sample mark: 1 for "S", 0 for "N". A pre-label without a
    // stored mark, 9004, must read as "N" and 0 and not as null, and one without a box still has
    // its row, with an empty number.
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
    // The loop below indexes both vectors with one counter, so a difference in length has to end
    // the test first.
    ASSERT_EQ(rows.size(), expected.size());
    // Fields are compared one at a time so that a failure names the pre-label and the value that
    // differs.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].box, expected[i].box) << rows[i].id;
        EXPECT_EQ(rows[i].sample, expected[i].sample) << rows[i].id;
        EXPECT_EQ(rows[i].hour, expected[i].hour) << rows[i].id;
        EXPECT_EQ(rows[i].selected, expected[i].selected) << rows[i].id;
    }
}

// Runs the two search statements and the condition for typed orders against real tables, since
// their text is assembled from values and a mistake in it would show only on execution.
TEST_P(LotQueries, SearchStatementsAndLookUpConditionRun) {
    data::TQuery q;
    q.DatabaseName = QStringLiteral("Data_Base");
    // The period includes both its ends: order 501 is programmed on 10/12, the very first day, and
    // must be found.
    q.SQL.SetText(lots::SqlPesquisaOrdemProducao(QDate(2026, 12, 10), QDate(2026, 12, 15), 1));
    q.Open();
    // The aliases arrive as field names unchanged, with their spaces and accents.
    EXPECT_EQ(q.FieldNames(), (QStringList{"Ordem Produção", "Data Programação", "Descrição"}));
    std::vector<int> orders;
    for (q.First(); !q.Eof(); q.Next())
        orders.push_back(q.Fields(0).AsInteger());
    EXPECT_EQ(orders, (std::vector<int>{500, 501})) << "company 1, newest programming first";

    // A production order narrows the search to the products of its items, so 501 leaves just
    // 100200. The row with code "0" stays in front, so that the user can still go back to every
    // product.
    q.SQL.SetText(lots::SqlPesquisaProduto(501));
    q.Open();
    QStringList codes;
    for (q.First(); !q.Eof(); q.Next())
        codes << q.Fields(0).AsString();
    EXPECT_EQ(codes, (QStringList{"0", "100200"}));
    // Order 0 lifts the restriction.
    q.SQL.SetText(lots::SqlPesquisaProduto(0));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 4) << "every product and <Todos>";

    // Looks an order up by its key, as when its number is typed. The extra condition holds company
    // 1 and the period, so an order that exists but fails either one comes back as null, the same
    // as an unknown number.
    auto order = [&](double id, QDate from, QDate to) {
        return session::BuscaValor(QStringLiteral("tavro_pcp.tabela_pcp"), QStringLiteral("descricao"),
                                   QStringLiteral("id_tabela_pcp"), lots::CondicaoOrdemProducao(1, from, to),
                                   id);
    };
    // Order 500 is found with a period of a single day, so both limits count as inside.
    EXPECT_EQ(order(500, QDate(2026, 12, 15), QDate(2026, 12, 15)).toString(),
              QStringLiteral("OP Picanha Dezembro"));
    EXPECT_TRUE(order(501, QDate(2026, 12, 15), QDate(2026, 12, 15)).isNull()) << "outside the period";
    EXPECT_TRUE(order(502, QDate(2026, 12, 15), QDate(2026, 12, 15)).isNull()) << "another company";
}

TAVRO_ON_BOTH_BACKENDS(LotQueries);

// These helpers only build text and need no database, so this is a plain test that runs once and
// not for each backend.
TEST(LotStatements, QuotingAndNumbers) {
    // A quote inside the text is doubled; left single, it would end the SQL literal after the O.
    EXPECT_EQ(lots::QuotedStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    // The day comes first and is padded to two digits: 5 December becomes 05/12/2026.
    EXPECT_EQ(lots::QuotedDate(QDate(2026, 12, 5)), QStringLiteral("'05/12/2026'"));
    // Seven digits show that the number is written in full: Qt's default of six significant digits
    // would give 1.23457e+06.
    EXPECT_EQ(lots::SqlNumber(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(lots::SqlNumber(2.5), QStringLiteral("2.5")) << "never the workstation's decimal comma";
}

} // namespace
