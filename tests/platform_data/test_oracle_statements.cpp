// The module's Oracle statements, run through the translation on a real host database with a small
// plant (lot_fixture.h), compared with the results Oracle gives: each case on both host databases,
// the SQLite file and PostgreSQL.

#include "host_database.h"
#include "lot_fixture.h"
#include "module_statements.h"
#include "oracle_connection.h"
#include "sql_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavro::data::DatabaseError;
using tavro::data::OracleConnection;
using tavro::data::Params;
using tavro::data::SqlValue;
using tavro::test::show;

namespace {

// Runs a query and turns each row into one string, values joined by '|' and nulls shown as "~", so
// a test can compare a whole result with a list of literals. Row order is kept, and a query
// without rows gives an empty vector. The optional columns argument receives the result's column
// names.
std::vector<std::string> rows(OracleConnection& db, const std::string& sql, const Params& params = {},
                              std::vector<std::string>* columns = nullptr) {
    auto cursor = db.open(sql, params);
    if (columns) {
        // Cleared first so that a test can pass the same vector to several calls. The names are
        // read before the first next(), so they are filled in even when no row follows.
        columns->clear();
        for (int i = 0; i < cursor.columnCount(); ++i)
            columns->push_back(cursor.columnName(i));
    }
    std::vector<std::string> result;
    while (cursor.next()) {
        std::string row;
        // The separator goes before every value but the first, so the number of '|' shows the
        // number of columns even where values are null.
        for (int i = 0; i < cursor.columnCount(); ++i)
            row += (i ? "|" : "") + show(cursor.value(i));
        result.push_back(row);
    }
    return result;
}

// Gives each test its own host database, filled with the fixture and reached through a user login,
// on the backend named by the test parameter. Tests may therefore change rows freely, without
// cleaning up and without depending on the order they run in.
class OracleStatements : public ::testing::TestWithParam<tavro::test::Backend> {
protected:
    // The fixture goes in through the administrator's connection before the user logs in; the
    // tests then work through the user's connection.
    void SetUp() override {
        try {
            host = tavro::test::HostDatabase::create(GetParam());
            tavro::test::insertLotFixture(host->admin());
            login = host->connect();
            db = &login->oracle();
        } catch (const std::exception& e) {
            // A fatal failure in SetUp keeps GoogleTest from running the test body, which would
            // otherwise use a null db.
            FAIL() << e.what();
        }
    }
    // Declared before login on purpose: members are destroyed in reverse order, so the user's
    // connection closes before the database it belongs to goes away.
    std::unique_ptr<tavro::test::HostDatabase> host;
    std::unique_ptr<tavro::test::HostLogin> login;
    // Not owned: it points into login and is valid only as long as login lives.
    OracleConnection* db = nullptr; // the user's connection
};

// A statement, its bound values and the rows wanted in that order; an empty expected list means
// that the statement must run and return nothing.
struct Case {
    std::string sql;
    Params params;
    std::vector<std::string> expected;
};

TEST_P(OracleStatements, SharedRoutinesAndFrameworkStatements) {
    // The company is state of the session. The cases on Get_Empresa and LOGOTIPO below read it
    // back, so this call must come first.
    db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;", {{"empresa", 1.0}});
    // Several cases depend on implicit conversion: the order key is bound as the text "500"
    // against a numeric column, and the period is given as day-first quoted texts compared with a
    // date. Order 501 falls outside 11 to 15 December, so it returns no row. The query with 1 = 0
    // must still be accepted although it lists nothing, and mensagem_erro hands back a text it
    // does not recognise unchanged.
    const std::vector<Case> cases = {
        {"select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual", {}, {"1"}},
        {"select RAZAO_SOCIAL NOME from TAVRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa",
         {{"empresa", 2.0}},
         {"Abatedouro São João S/A"}},
        {"SELECT LOGOTIPO FROM TAVRO_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = TAVRO.PKG_TAVRO.GET_EMPRESA",
         {},
         {"~"}},
        {"select user \"USER\" from dual", {}, {"OPERADOR"}},
        {"SELECT descricao FROM tavro_pcp.tabela_pcp WHERE id_tabela_pcp = :1\n"
         "AND (codigo_empresa = 1 and data_programacao between '01/12/2026' and '15/12/2026')",
         {{"1", std::string("500")}},
         {"OP Picanha Dezembro"}},
        // The same order outside the period: no row.
        {"SELECT descricao FROM tavro_pcp.tabela_pcp WHERE id_tabela_pcp = :1\n"
         "AND (codigo_empresa = 1 and data_programacao between '11/12/2026' and '15/12/2026')",
         {{"1", std::string("501")}},
         {}},
        {"SELECT descricao FROM tavro_ven.produto WHERE codigo_produto = :1",
         {{"1", std::string("100200")}},
         {"Contra Filé"}},
        {"SELECT NVL(tavro.pkg_tavro.get_NO_INSERT,0) NO_INSERT, NVL(tavro.pkg_tavro.get_NO_UPDATE,0) "
         "NO_UPDATE, NVL(tavro.pkg_tavro.get_NO_DELETE,0) NO_DELETE from DUAL",
         {},
         {"0|0|0"}},
        {"select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador, rpad(' ',40) valor1, "
         "rpad(' ',40) valor2 from dual where 1 = 0",
         {},
         {}},
        {"SELECT E.CODIGO_EMPRESA, E.CODIGO_EMPRESA || ' - ' ||  E.RAZAO_SOCIAL  RAZAO_SOCIAL\n"
         "FROM TAVRO_FIS.EMPRESA E\n"
         "WHERE E.CODIGO_EMPRESA IN (SELECT X.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS X)\n"
         "ORDER BY 1",
         {},
         {"1|1 - Frigorífico Modelo Ltda", "2|2 - Abatedouro São João S/A"}},
        {"select tavro.pkg_erro.mensagem_erro(:1) mensagem from dual",
         {{"1", std::string("erro qualquer XYZ")}},
         {"erro qualquer XYZ"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(*db, c.sql, c.params), c.expected) << c.sql;
}

TEST_P(OracleStatements, ResultColumnsAreNamedAsOracleNamesThem) {
    std::vector<std::string> columns;
    // A quoted alias keeps its case.
    rows(*db, "SELECT SYSDATE \"Data\" FROM DUAL", {}, &columns);
    EXPECT_EQ(columns, std::vector<std::string>{"Data"});
    rows(*db,
         "select op.id_tabela_pcp \"Ordem Produção\", op.data_programacao \"Data Programação\", op.descricao "
         "\"Descrição\", op.codigo_empresa, nvl(op.descricao, 'x') from tavro_pcp.tabela_pcp op",
         {}, &columns);
    // An unquoted column is named in upper case. An expression without an alias takes its own text
    // in upper case with the blanks removed, literals included: nvl(op.descricao, 'x') becomes
    // NVL(OP.DESCRICAO,'X').
    EXPECT_EQ(columns, (std::vector<std::string>{"Ordem Produção", "Data Programação", "Descrição",
                                                 "CODIGO_EMPRESA", "NVL(OP.DESCRICAO,'X')"}));
}

TEST_P(OracleStatements, InListRoundTripsThroughClausulaIn) {
    // Rows in this table are grouped by CHAVE, so each list is cleared and refilled under its own
    // key. Here key 1 holds the situation codes and key 2 the number and the date.
    db->execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave", {{"Chave", std::int64_t{1}}});
    for (const char* code : {"F", "A"})
        db->execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )",
                    {{"CHAVE", std::int64_t{1}}, {"DADOS", std::string(code)}});
    // Numbers and dates arrive as text in the module's formats and are converted by the database.
    db->execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )",
                {{"CHAVE", std::int64_t{2}}, {"DADOS", std::string("1,5")}});
    // The text carries a time as well, which the conversion must keep.
    db->execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nDATA )\nVALUES ( :CHAVE , :DADOS )",
                {{"CHAVE", std::int64_t{2}}, {"DADOS", std::string("15/12/2026 14:30:00")}});
    // Each insert filled one value column and left the other null, hence the "~" on alternate
    // sides. The row with a null NUMERO comes last, as Oracle sorts nulls in ascending order.
    EXPECT_EQ(rows(*db, "select numero, data from tavro.clausula_in where chave = 2 order by numero"),
              (std::vector<std::string>{"1.5|~", "~|2026-12-15 14:30:00"}));
    EXPECT_EQ(rows(*db,
                   "select l.id_lote_separacao from tavro_pcp.lote_separacao l where l.situacao in (select "
                   "caracter from tavro.clausula_in where chave = 1 ) order by 1"),
              (std::vector<std::string>{"1001", "1002", "1003", "1004"}));
}

TEST_P(OracleStatements, SessionParametersAreReadAndConsumed) {
    const std::string insert = "INSERT INTO TAVRO.TAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES ";
    // The rows go in out of N_VALUE order so that the sorted read below proves something. OUTRO
    // lacks the *BDE* prefix and must survive the delete.
    tavro::test::runBlock(*db,
                          {insert + "('*BDE*USER NAME', 'OPERADOR', 2)", insert + "('*BDE*LANGUAGE', '3', 1)",
                           insert + "('*BDE*PASSWORD', NULL, 3)", insert + "('OUTRO', 'x', 0)"});
    // In LIKE the asterisks are ordinary characters; only '%' is a wildcard here. A password
    // stored as NULL reads back as "~".
    EXPECT_EQ(
        rows(*db, "select * from tavro.tavro_session where name like '*BDE*%' order by n_value"),
        (std::vector<std::string>{"*BDE*LANGUAGE|3|1", "*BDE*USER NAME|OPERADOR|2", "*BDE*PASSWORD|~|3"}));
    // For a DELETE, execute returns the number of rows removed.
    EXPECT_EQ(db->execute("delete tavro.tavro_session where name like '*BDE*%'"), 3);
    EXPECT_EQ(rows(*db, "select name from tavro.tavro_session"), std::vector<std::string>{"OUTRO"});
}

// Adds a helper for the lot query to the common fixture. Being a suite of its own, it needs its
// own instantiation at the end.
class LotQuery : public OracleStatements {
protected:
    // Refills the IN-list with the given situations, runs the lot query and returns the lot keys
    // in the order the query gives them. A product of "0" and an order of 0 switch those filters
    // off; the company and the period apply in every call.
    std::vector<std::string> lots(const std::vector<const char*>& situations, const char* from,
                                  const char* to, double company, const std::string& product, double order) {
        // Without this delete the codes of an earlier call would remain under key 1 and widen the
        // next result. With no situations given, the list stays empty.
        db->execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave", {{"Chave", std::int64_t{1}}});
        for (const char* code : situations)
            db->execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )",
                        {{"CHAVE", std::int64_t{1}}, {"DADOS", std::string(code)}});
        // The period is bound as ISO text here, while ComputedColumns binds the same day as
        // 15/12/2026; the query must take both forms.
        Params params = {{"data_inicial", std::string(from)},
                         {"data_final", std::string(to)},
                         {"codigo_empresa", company},
                         {"codigo_produto", product},
                         {"id_tabela_pcp", order}};
        std::vector<std::string> keys;
        auto cursor = db->open(tavro::test::kLotQuery, params);
        while (cursor.next())
            keys.push_back(show(cursor.value(0)));
        return keys;
    }
};

TEST_P(LotQuery, FiltersBySituationPeriodCompanyProductAndOrder) {
    using V = std::vector<std::string>;
    // The calls narrow one filter at a time over the same few lots: 1000 and 1001 lie on the 15th
    // and 1002 on the 14th, all in company 1, while 1003 belongs to company 2.
    const char* d14 = "2026-12-14 00:00:00";
    const char* d15 = "2026-12-15 00:00:00";
    EXPECT_EQ(lots({"A", "I"}, d15, d15, 1, "0", 0), (V{"1001", "1000"})) << "newest sequence first";
    EXPECT_EQ(lots({"F", "A", "I"}, d14, d15, 1, "0", 0), (V{"1001", "1000", "1002"})) << "newest day first";
    EXPECT_EQ(lots({}, d14, d15, 1, "0", 0), V{}) << "an empty IN-list lists nothing";
    // Lot 1001 holds product 100200, so it drops out of the list when product 100100 is asked for.
    EXPECT_EQ(lots({"F", "A", "I"}, d14, d15, 1, "100100", 0), (V{"1000", "1002"}));
    EXPECT_EQ(lots({"F", "A", "I"}, d14, d15, 1, "0", 501), V{"1001"})
        << "lots holding a pre-label of the order";
    EXPECT_EQ(lots({"A"}, d15, d15, 2, "0", 0), V{"1003"});
}

TEST_P(LotQuery, ComputedColumns) {
    // The returned keys are ignored; the call matters for the rows it leaves in CLAUSULA_IN, which
    // the query below reads through the same connection.
    lots({"A", "I"}, "2026-12-15 00:00:00", "2026-12-15 00:00:00", 1, "0", 0); // fills the IN-list
    Params params = {{"data_inicial", std::string("15/12/2026")},
                     {"data_final", std::string("15/12/2026")},
                     {"codigo_empresa", 1.0},
                     {"codigo_produto", std::string("0")},
                     {"id_tabela_pcp", 0.0}};
    std::vector<std::string> columns;
    auto result = rows(*db, tavro::test::kLotQuery, params, &columns);
    EXPECT_EQ(columns, (std::vector<std::string>{
                           "ID_LOTE_SEPARACAO", "CODIGO_PRODUTO", "DESCRICAO", "PESO_LIMITE_LOTE",
                           "PESO_PRODUZIDO", "TOTAL_AMOSTRAS", "DATA_LOTE", "SEQUENCIA_LOTE",
                           "USUARIO_ALTERACAO_PESO", "DATA_ALTERACAO_PESO", "LOTE_COMPLETO",
                           "TOTAL_AMOSTRAS_GERADAS", "FORMATACAO_LOTE", "SITUACAO", "NUMERO_LOTE"}));
    // Fatal, because the checks below index both rows.
    ASSERT_EQ(result.size(), 2u);
    // The expected lot number is computed by the database routine itself, so the test does not fix
    // its text but checks that the query returns what the routine gives for that day and product.
    auto expectedNumber =
        rows(*db, "select substr(tavro_pcp.pkg_lote_separacao.etiqueta_lote(to_date('15/12/2026', "
                  "'DD/MM/YYYY'), '100100', 1, 1), 1, 40) from dual");
    ASSERT_EQ(expectedNumber.size(), 1u);
    // Rules out a null, which would otherwise let two missing lot numbers pass as equal.
    EXPECT_NE(expectedNumber[0], "~");
    // The newest sequence comes first, so lot 1000 is the second row. It has produced 990.5 of its
    // limit of 1000, so LOTE_COMPLETO is 0. The check of the other row cuts the text at the last
    // '|', leaving its lot number out of the comparison.
    EXPECT_EQ(result[1],
              "1000|100100|Picanha Bovina Resfriada|1000|990.5|3|2026-12-15 00:00:00|1|~|~|0|3|1|I|" +
                  expectedNumber[0]);
    // Lot 1001 is complete (produced = limit) and its destination uses lot format 2.
    EXPECT_EQ(result[0].substr(0, result[0].rfind('|')),
              "1001|100200|Contra Filé|500|500|0|2026-12-15 00:00:00|2|~|~|1|0|2|A");
}

// The stamps of a change are the database's: its clock and the session's user, whatever the
// statement sends (here a forged user and time).
TEST_P(OracleStatements, LotWeightLimitUpdateThroughTheUpdateStatement) {
    // Fixing the server's clock makes the stamp predictable; otherwise the time read back would
    // change with every run.
    login->setServerClockFixed("2026-12-15 10:20:30");
    // An UPDATE returns the number of rows changed, so exactly one lot must match the old key.
    EXPECT_EQ(
        db->execute("UPDATE TAVRO_PCP.LOTE_SEPARACAO \n"
                    "SET PESO_LIMITE_LOTE = :PESO_LIMITE_LOTE, DATA_ALTERACAO_PESO = :DATA_ALTERACAO_PESO, "
                    "USUARIO_ALTERACAO_PESO = :USUARIO_ALTERACAO_PESO\n"
                    "WHERE ID_LOTE_SEPARACAO = :OLD_ID_LOTE_SEPARACAO",
                    {{"PESO_LIMITE_LOTE", 1200.5},
                     {"DATA_ALTERACAO_PESO", std::string("01/01/2020 08:00:00")},
                     {"USUARIO_ALTERACAO_PESO", std::string("SUPERVISOR")},
                     {"OLD_ID_LOTE_SEPARACAO", 1000.0}}),
        1);
    // The limit of 1200.5 comes from the statement, but the time is the fixed clock's and the user
    // is the session's, not the 2020 date and SUPERVISOR that were bound.
    EXPECT_EQ(rows(*db,
                   "select peso_limite_lote, to_char(data_alteracao_peso, 'DD/MM/YYYY HH24:MI:SS'), "
                   "usuario_alteracao_peso from tavro_pcp.lote_separacao where id_lote_separacao = 1000"),
              std::vector<std::string>{"1200.5|15/12/2026 10:20:30|OPERADOR"});
}

TEST_P(OracleStatements, PreLabelsOfALot) {
    std::vector<std::string> columns;
    // The lot key is bound as a double, as the other numeric parameters here are, and must still
    // match the integer keys of the table.
    auto result = rows(*db, tavro::test::kPreLabelQuery, {{"id_lote_separacao", 1000.0}}, &columns);
    EXPECT_EQ(columns,
              (std::vector<std::string>{"ID_PRE_ETIQUETA", "SEQUENCIA_ETIQUETA", "DATA_CRIACAO",
                                        "USUARIO_CRIACAO", "NUMERO_CAIXA", "PESO_LIQUIDO", "AMOSTRA",
                                        "AMOSTRA_AUTOMATICA", "DATA_SEPARACAO_AMOSTRA",
                                        "USER_SEPARACAO_AMOSTRA", "HORA_PESAGEM", "SELECIONADO_AMOSTRA"}));
    // In these rows SELECIONADO_AMOSTRA is 1 where AMOSTRA is S and 0 where it is N. HORA_PESAGEM
    // pairs the hour of DATA_CRIACAO with its seconds, not its minutes: 14:05:37 gives 14:37 and
    // 14:07:10 gives 14:10.
    EXPECT_EQ(result,
              (std::vector<std::string>{
                  "9001|1|2026-12-15 14:05:37|BALANCA1|CX-000123|20.5|S|1|~|~|14:37|1",
                  "9002|2|2026-12-15 14:07:10|BALANCA1|~|21.25|N|~|~|~|14:10|0",
                  "9003|3|2026-12-15 14:09:00|BALANCA2|~|19.75|S|0|2026-12-15 16:00:00|SUPERVISOR|14:00|1",
                  "9004|4|2026-12-15 14:11:00|BALANCA2|~|22|N|~|~|~|14:00|0",
                  "9005|5|2026-12-15 14:13:00|BALANCA1|CX-000999|18|S|1|~|~|14:00|1"}));
}

TEST_P(OracleStatements, MarkingAPreLabelThroughItsUpdateStatement) {
    // Set before the update, since the separation stamp is taken from this clock.
    login->setServerClockFixed("2026-12-15 17:00:00");
    // Pre-label 9002 starts as N with an empty flag, time and user, so each of the four columns
    // read back below has to change. The bound time and user serve only to show that they are not
    // stored.
    db->execute(
        "UPDATE TAVRO_PCP.PRE_ETIQUETA \nSET AMOSTRA = :AMOSTRA, AMOSTRA_AUTOMATICA = :AMOSTRA_AUTOMATICA, "
        "DATA_SEPARACAO_AMOSTRA = :DATA_SEPARACAO_AMOSTRA, USER_SEPARACAO_AMOSTRA = :USER_SEPARACAO_AMOSTRA\n"
        "WHERE ID_PRE_ETIQUETA = :OLD_ID_PRE_ETIQUETA ",
        {{"AMOSTRA", std::string("S")},
         {"AMOSTRA_AUTOMATICA", 0.0},
         {"DATA_SEPARACAO_AMOSTRA", std::string("2020-01-01 08:00:00")},
         {"USER_SEPARACAO_AMOSTRA", std::string("SUPERVISOR")},
         {"OLD_ID_PRE_ETIQUETA", 9002.0}});
    EXPECT_EQ(rows(*db,
                   "select amostra, amostra_automatica, data_separacao_amostra, user_separacao_amostra from "
                   "tavro_pcp.pre_etiqueta where id_pre_etiqueta = 9002"),
              std::vector<std::string>{"S|0|2026-12-15 17:00:00|OPERADOR"});
}

TEST_P(OracleStatements, PendingSamplesOfALot) {
    std::vector<std::string> columns;
    // The outer select names the columns to compare, which keeps the expected rows short and
    // independent of their position in the report. It also proves that the report's query can
    // stand as an inline view.
    const std::string query =
        std::string("select ID_PRE_ETIQUETA, DESCRICAO_COLETA, NUMERO_CAIXA, BUSCA, "
                    "DESCRICAO_CAMARA, AMOSTRA_SETADA_ENC_OP, DESCRICAO_GRUPO, PESO_LOTE, "
                    "QTDE_AMOSTRA_LOTE, ULTIMA_ETIQUETA_LOTE, TOTAL_AMOSTRA_AUTOMATICA, "
                    "ETIQUETA, USUARIO, P_TABELA_PCP, P_EMPRESA, P_DESCRICAO_PRODUTO, "
                    "FORMATACAO_LOTE from (") +
        tavro::test::kPendingSamplesQuery + ")";
    // "0" and 0 again mean no filter on product and order; the lot alone selects the rows.
    Params all = {
        {"ID_LOTE_SEPARACAO", 1000.0}, {"CODIGO_PRODUTO", std::string("0")}, {"ID_TABELA_PCP", 0.0}};
    // Totals repeated on every row. The weight is that of the three pre-labels marked S: 20.5 +
    // 19.75 + 18 = 58.25. Then come their count, 3, the last label sequence of the lot, 5, and the
    // two samples marked automatic, 9001 and 9005.
    const std::string sums = "|58.25|3|5|2|";
    const std::string heading = "|OPERADOR|500 - OP Picanha Dezembro|1 - Frigorífico Modelo Ltda|"
                                "100100 - Picanha Bovina Resfriada|1";
    // The first label comes first, the last label second and the randomly drawn one after them, so
    // 9005 precedes 9003. ETIQUETA joins the product padded to nine digits and the key padded to
    // ten: 000100100 and 0000009001.
    EXPECT_EQ(rows(*db, query, all),
              (std::vector<std::string>{
                  "9001|Primeiro|CX-000123|A-03-2|Câmara 01 - Resfriados|0|~" + sums + "0001001000000009001" +
                      heading,
                  "9005|Último|CX-000999|~|~|0|~" + sums + "0001001000000009005" + heading,
                  "9003|Aleatório|~|~|~|1|Pré etiquetas sorteadas para amostragem no encerramento da O.P" +
                      sums + "0001001000000009003" + heading}));
    Params otherOrder = all;
    // Params is an ordered list of pairs; index 2 is ID_TABELA_PCP in the list above, so
    // reordering that list would change what is overridden. Lot 1000 belongs to order 500, and 501
    // must give no row.
    otherOrder[2].second = 501.0;
    EXPECT_EQ(rows(*db, query, otherOrder), std::vector<std::string>{});
    // Filters that match the lot's own order and product must not remove any of the three samples.
    Params sameOrderAndProduct = {
        {"ID_LOTE_SEPARACAO", 1000.0}, {"CODIGO_PRODUTO", std::string("100100")}, {"ID_TABELA_PCP", 500.0}};
    EXPECT_EQ(rows(*db, query, sameOrderAndProduct).size(), 3u);
    // All 34 columns of the report, in order.
    rows(*db, tavro::test::kPendingSamplesQuery, all, &columns);
    // Fatal, because columns[30] is read below and must exist.
    ASSERT_EQ(columns.size(), 34u);
    EXPECT_EQ(columns.front(), "COLETA_PRIMEIRA_CAIXA_LOTE");
    EXPECT_EQ(columns[30], "ETIQUETA");
    EXPECT_EQ(columns.back(), "NUMERO_LOTE");
}

// LPAD also shortens: a text longer than the width keeps its leading characters. The 13-digit code
// cut to 9 gives 123456789, the 11-digit number cut to 10 gives 1234567890, and joined they make
// the expected text. The number and the pad argument 0 are converted to text on the way.
TEST_P(OracleStatements, LpadCutsLongCodes) {
    EXPECT_EQ(
        rows(*db, "select LPAD('1234567890123' , 9 , 0 )|| LPAD (12345678901 , 10 , 0 ) ETIQUETA from dual"),
        std::vector<std::string>{"1234567891234567890"});
}

TEST_P(OracleStatements, GeneratedFilterSearchAndOrderingStatements) {
    const std::string base =
        "SELECT * FROM (\nselect pr.codigo_produto \"Código\", pr.descricao \"Descrição\" "
        "from tavro_ven.produto pr\nunion\nselect '0', '<Todos>' from dual\n) \n";
    // In the filter-builder cases, order 501 comes from the BETWEEN and 502 from the IN, and
    // TO_DATE must accept slashes under a mask written with dashes. AND binds tighter than OR, so
    // the trailing "AND 1 = 0" cancels only the LIKE, and 9004 still appears through IS NULL. The
    // search for CÓDIGO needs UPPER to raise the accented ó as well. In the last case "501 = 0" is
    // false, so the products stay limited to the items of order 501.
    const std::vector<Case> cases = {
        // search dialog: word search in upper case, then ordering by a quoted alias
        {(base + "/* Clausula WHERE */\nWHERE Upper(\"Descrição\") LIKE '%FILÉ%' \n/* Clausula ORDER BY */\n"
                 "ORDER BY \"Código\""),
         {},
         {"100200|Contra Filé"}},
        {(base + "/* Clausula WHERE */\nWHERE Lower(\"Descrição\") LIKE 'pic%' \n/* Clausula ORDER BY */"),
         {},
         {"100100|Picanha Bovina Resfriada"}},
        {(base + "/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"Código\""),
         {},
         {"0|<Todos>", "100100|Picanha Bovina Resfriada", "100200|Contra Filé",
          "1234567890123|Produto de código longo"}},
        // first-generation search: a bound search value and a descending title click
        {"select codigo_produto, descricao from tavro_ven.produto where UPPER(descricao) LIKE :WordSearch "
         "order by \"CODIGO_PRODUTO\" DESC /* ORDER DESC */",
         {{"WordSearch", std::string("%A%")}},
         {"100200|Contra Filé", "100100|Picanha Bovina Resfriada"}},
        // upper case of accented letters
        {"select codigo_produto from tavro_ven.produto where UPPER(descricao) LIKE :WordSearch",
         {{"WordSearch", std::string("%CÓDIGO%")}},
         {"1234567890123"}},
        // filter builder: BETWEEN two TO_DATE literals, IN, LIKE, IS NULL, OR
        {"select id_tabela_pcp from tavro_pcp.tabela_pcp\n/* Clausula WHERE */\nWHERE \n  "
         "\"DATA_PROGRAMACAO\" "
         "BETWEEN TO_DATE('10/12/2026', 'DD-MM-YYYY') AND TO_DATE('14/12/2026', 'DD-MM-YYYY')\n"
         "OR  \"ID_TABELA_PCP\" IN (502)\n/* Clausula ORDER BY */\nORDER BY \"ID_TABELA_PCP\"",
         {},
         {"501", "502"}},
        {"select id_pre_etiqueta from tavro_pcp.pre_etiqueta\n/* Clausula WHERE */\nWHERE \n  \"AMOSTRA\" IS "
         "NULL\n"
         "OR  \"USUARIO_CRIACAO\" LIKE '%2'\nAND 1 = 0",
         {},
         {"9004"}},
        // ordering puts nulls last as Oracle does
        {"select amostra_automatica from tavro_pcp.pre_etiqueta where id_lote_separacao = 1000 order by 1",
         {},
         {"0", "1", "1", "~", "~"}},
        // production-order search of the lot screen, dates written as quoted literals
        {"select op.id_tabela_pcp \"Ordem Produção\", op.data_programacao \"Data Programação\", op.descricao "
         "\"Descrição\" from tavro_pcp.tabela_pcp op where op.data_programacao between '15/12/2026' and "
         "'15/12/2026' and op.codigo_empresa = 1 order by op.data_programacao desc",
         {},
         {"500|2026-12-15 00:00:00|OP Picanha Dezembro"}},
        // product search of the lot screen, restricted to the order's items
        {"select pr.codigo_produto \"Código\", pr.descricao \"Descrição\" from tavro_ven.produto pr where "
         "pr.sequencial_produto in (select it.sequencial_produto from tavro_pcp.item_tabela_pcp it where "
         "it.id_tabela_pcp = 501 or 501 = 0) union select '0' , '<Todos>' from dual order by \"Código\"",
         {},
         {"0|<Todos>", "100200|Contra Filé"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(*db, c.sql, c.params), c.expected) << c.sql;
}

// The search dialogs wrap the caller's statement as an inline view: a text typed for one of its
// columns compares in the column's own kind (a count, a sub-select's value, a table's number or
// date), exactly as the same value written as a number or date does.
TEST_P(OracleStatements, TextsComparedWithColumnsOfInlineViewsConvertAsTheColumnCalls) {
    // A column that is an aggregate, so its numeric kind has to be worked out from count(*) and
    // not from a table definition.
    const std::string labels = "select p.id_lote_separacao \"Lote\", count(*) \"Etiquetas\" from "
                               "tavro_pcp.pre_etiqueta p group by p.id_lote_separacao";
    // Here the number is the value of a correlated sub-select.
    const std::string counted =
        "select l.id_lote_separacao \"Lote\", (select count(*) from tavro_pcp.pre_etiqueta "
        "p where p.id_lote_separacao = l.id_lote_separacao) \"N\" from "
        "tavro_pcp.lote_separacao l";
    // Covers a plain number, a plain date and a date computed through nvl and an addition.
    const std::string orders =
        "select op.id_tabela_pcp \"Ordem Produção\", op.data_programacao \"Data\", "
        "nvl(op.data_programacao, sysdate) + 1 \"Seguinte\" from tavro_pcp.tabela_pcp op";
    // Two ways of wrapping the statement: this one selects from an unnamed view, while the report
    // form below gives the view the alias T. Both sort by the first column, so the results can be
    // compared row by row.
    auto word = [](const std::string& sql, const std::string& where) {
        return "SELECT * FROM (\n" + sql + "\n)\n/* Clausula WHERE */\nWHERE " + where +
               " \n/* Clausula ORDER BY */\nORDER BY 1";
    };
    auto report = [](const std::string& sql, const std::string& where) {
        return "SELECT T.*  FROM (\n" + sql + "\n) T \n/* Clausula WHERE */\nWHERE " + where +
               " \n/* Clausula ORDER BY */\nORDER BY 1";
    };
    // Both statements run on the same database; the second supplies the expected rows, so no
    // literal result is written down.
    struct Pair {
        std::string typed;    // as the dialog writes the user's text
        std::string expected; // the same comparison on a number or date
    };
    // Values are chosen where comparing as text would go wrong: the text '5' is not less than
    // '10', but the number 5 is, and '5,0' equals 5 only once the decimal comma is read. Order 500
    // is dated 15/12/2026, so its "Seguinte" is 16/12/2026. The last pair nests one view in
    // another, and the column's kind must carry through both.
    const std::vector<Pair> pairs = {
        {word(labels, "\"Etiquetas\" = '5'"), word(labels, "\"Etiquetas\" = 5")},
        {word(labels, "\"Etiquetas\" > '3'"), word(labels, "\"Etiquetas\" > 3")},
        {word(labels, "\"Etiquetas\" < '10'"), word(labels, "\"Etiquetas\" < 10")},
        {report(labels, "\"Etiquetas\" <> '5,0'"), report(labels, "\"Etiquetas\" <> 5")},
        {word(labels, "\"Etiquetas\" in ('1', '5')"), word(labels, "\"Etiquetas\" in (1, 5)")},
        {word(labels, "\"Etiquetas\" not in ('5')"), word(labels, "\"Etiquetas\" not in (5)")},
        {word(counted, "\"N\" = '5'"), word(counted, "\"N\" = 5")},
        {report(counted, "\"N\" >= '2'"), report(counted, "\"N\" >= 2")},
        {word(orders, "\"Ordem Produção\" = '500,0'"), word(orders, "\"Ordem Produção\" = 500")},
        {report(orders, "\"Data\" >= '15/12/2026'"),
         report(orders, "\"Data\" >= to_date('15/12/2026', 'dd/mm/yyyy')")},
        {word(orders, "\"Seguinte\" = '16/12/2026'"),
         word(orders, "\"Seguinte\" = to_date('16/12/2026', 'dd/mm/yyyy')")},
        {word("select * from (" + labels + ")", "\"Etiquetas\" = '5'"),
         word("select * from (" + labels + ")", "\"Etiquetas\" = 5")},
    };
    for (const Pair& p : pairs) {
        const auto expected = rows(*db, p.expected);
        // An empty reference result would let a typed query that finds nothing pass, so each pair
        // must select at least one row.
        EXPECT_FALSE(expected.empty()) << p.expected;
        EXPECT_EQ(rows(*db, p.typed), expected) << p.typed;
    }
    // DECODE of a date against a text compares the date in the session's format.
    EXPECT_EQ(rows(*db, "select decode(op.data_programacao, '15/12/2026', 'hoje', 'outro') d from "
                        "tavro_pcp.tabela_pcp op where op.id_tabela_pcp = 500"),
              std::vector<std::string>{"hoje"});
    // A text that the column cannot take fails, never compares as text.
    EXPECT_THROW(rows(*db, word(labels, "\"Etiquetas\" = 'abc'")), DatabaseError);
    // The same rule for a date column: the unreadable text raises an error and does not just match
    // nothing.
    EXPECT_THROW(rows(*db, word(orders, "\"Data\" = 'abc'")), DatabaseError);
}

TEST_P(OracleStatements, AccountingInconsistenciesAreRecordedListedAndCleared) {
    // Only the administrator's connection switches online accounting on for company 1; with it on,
    // the user's change to closed lot 1002 must be refused.
    host->admin().execute("UPDATE TAVRO_FIS.EMPRESA SET CONTABILIZACAO_ONLINE = 1 WHERE CODIGO_EMPRESA = 1");
    try {
        db->execute(
            "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 900 WHERE ID_LOTE_SEPARACAO = 1002");
        FAIL() << "the online accounting must reject the change of a closed lot";
    } catch (const DatabaseError& e) {
        // The message has to carry the name CTB_ONLINE, so the refusal is known to come from the
        // accounting and not from some other error.
        EXPECT_NE(std::string(e.what()).find("CTB_ONLINE"), std::string::npos) << e.what();
    }
    // The refused update must leave the old limit of 800 in place.
    EXPECT_EQ(
        rows(*db, "select peso_limite_lote from tavro_pcp.lote_separacao where id_lote_separacao = 1002"),
        std::vector<std::string>{"800"});
    // The rejected update leaves the inconsistency to be recorded by this separate call, after the
    // failure. The single row listed below is its result.
    db->execute("BEGIN  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    auto listed = rows(*db, "select i.*, substr(i.descricao_erro, 1, 250) descricao from "
                            "tavro_fis.inconsistencia_contabilizacao i order by i.data, i.especie");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].substr(0, 2), "1|");
    // One block holds a procedure call followed by a DELETE; both must run as one statement.
    db->execute("BEGIN  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    EXPECT_EQ(rows(*db, "select count(*) from tavro_fis.inconsistencia_contabilizacao"),
              std::vector<std::string>{"0"});
}

TEST_P(OracleStatements, AfterConnectStatementsAndRole) {
    // The password is joined into the text because SET ROLE takes it as part of the statement and
    // not as a bound parameter.
    db->execute(std::string("SET ROLE TAVRO_USER IDENTIFIED BY ") + host->rolePassword());
    db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // Company 2 is chosen so that the value read back differs from the company 1 used elsewhere.
    db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;", {{"empresa", 2.0}});
    EXPECT_EQ(rows(*db, "select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual"),
              std::vector<std::string>{"2"});
    // The refusal must come as a DatabaseError whose text does not repeat the password, since such
    // messages may be displayed or logged.
    try {
        db->execute("SET ROLE TAVRO_USER IDENTIFIED BY WRONGPASSWORD123");
        FAIL() << "a wrong role password must be refused";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).find("WRONGPASSWORD123"), std::string::npos)
            << "the password is not shown";
    }
}

TEST_P(OracleStatements, BadInputGivesClearErrorsAndChangesNothing) {
    // The second member is a fragment that the error message must contain, so a statement failing
    // for a different reason does not pass.
    struct Bad {
        const char* sql;
        const char* mentions;
    };
    // The rejected forms are an unclosed literal, a package that does not exist, an outer-join
    // mark combined with OR, and a block with control flow. The last begins with an ordinary
    // DELETE, but the IF after it must cause the block to be refused.
    const std::vector<Bad> cases = {
        {"select 'abc from dual", "unterminated"},
        {"select tavro.pkg_nada.funcao(1) from dual", "PKG_NADA"},
        {"select p.id_pre_etiqueta from tavro_pcp.pre_etiqueta p, tavro_pcp.producao_automatica pa, "
         "tavro_pcp.lote_entrada le where p.id_pre_etiqueta = pa.id_pre_etiqueta(+) or le.id_lote_entrada(+) "
         "= "
         "pa.id_lote_entrada",
         "(+)"},
        {"BEGIN DELETE TAVRO_PCP.PRE_ETIQUETA WHERE ID_LOTE_SEPARACAO = 1000; IF 1 = 1 THEN NULL; END IF; "
         "END;",
         "PL/SQL"},
    };
    for (const auto& bad : cases) {
        try {
            db->execute(bad.sql);
            // Does not end the test, so the remaining statements are still tried after one is
            // wrongly accepted.
            ADD_FAILURE() << "accepted: " << bad.sql;
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.mentions), std::string::npos) << e.what();
        }
    }
    // A misspelled quoted column name is an error, never a text compared with the column.
    EXPECT_THROW(rows(*db, "select id_tabela_pcp from tavro_pcp.tabela_pcp where \"DESCRICA\" = 'x'"),
                 DatabaseError);
    // A block whose second statement fails leaves the first undone.
    EXPECT_THROW(db->execute("BEGIN DELETE TAVRO_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRE_ETIQUETA = 9001; "
                             "DELETE TAVRO_PCP.TABELA_PCP WHERE ID_TABELA_PCP = 500; END;"),
                 DatabaseError);
    // Three rows show that the DELETE for label 9001 was undone when the second statement of its
    // block failed.
    EXPECT_EQ(rows(*db, "select count(*) from tavro_pcp.producao_automatica"), std::vector<std::string>{"3"});
}

} // namespace

namespace {

TEST_P(OracleStatements, AdditionAndSubtractionOfNumbersAndDates) {
    // The fixed time of 10:00 gives sysdate a fraction of a day, which the differences below
    // depend on.
    login->setServerClockFixed("2026-12-15 10:00:00");
    // Dates count in days: adding 0.5 to 10:00 gives 22:00, and from 15 December 10:00 to 20
    // December 00:00 is 4 days and 14 hours, 4 + 14/24 = 4.5833. The first case checks unary minus
    // and precedence, as in 7 - 4 / 2 = 5. Arithmetic on null gives null, shown as "~", while
    // nvl(null, 1) + 2 gives 3.
    const std::vector<Case> cases = {
        {"select 1 + 2 - 4, 2 - -1, 1.5 + 1, - 3 + 1, 2 * 3 - 1, 7 - 4 / 2 from dual",
         {},
         {"-1|3|2.5|-2|5|5"}},
        {"select sysdate - 1, sysdate + 0.5, sysdate + 1 - 1 from dual",
         {},
         {"2026-12-14 10:00:00|2026-12-15 22:00:00|2026-12-15 10:00:00"}},
        {"select to_date('20/12/2026', 'DD/MM/YYYY') - sysdate, 1 + sysdate from dual",
         {},
         {"4.583333333333333|2026-12-16 10:00:00"}},
        {"select count(*) from tavro_pcp.lote_separacao where data_lote between sysdate - 2 and sysdate",
         {},
         {"4"}},
        {"select nvl(null, 1) + :n, null - 1 from dual", {{"n", 2.0}}, {"3|~"}},
        {"select peso_limite_lote - peso_produzido from tavro_pcp.lote_separacao where id_lote_separacao = "
         "1000",
         {},
         {"9.5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(*db, c.sql, c.params), c.expected) << c.sql;
    // The sum of two dates has no meaning in Oracle and must be an error, not a number; the same
    // goes for a number minus a date.
    EXPECT_THROW(rows(*db, "select sysdate + sysdate from dual"), DatabaseError);
    EXPECT_THROW(rows(*db, "select 1 - sysdate from dual"), DatabaseError);
}

} // namespace

namespace {

// A query opened again is bound afresh; two open at once each have their own rows; a failed
// statement is no hindrance to the next run; an open-and-closed query holds no read that keeps
// another connection from writing.
TEST_P(OracleStatements, QueriesRunAgainAreBoundAfresh) {
    const std::string lot =
        "select l.situacao from tavro_pcp.lote_separacao l where l.id_lote_separacao = :id";
    // The two calls share one text and differ only in the bound key, so a value left over from the
    // first would show as "I" again.
    EXPECT_EQ(rows(*db, lot, {{"id", 1000.0}}), std::vector<std::string>{"I"});
    EXPECT_EQ(rows(*db, lot, {{"id", 1001.0}}), std::vector<std::string>{"A"});
    {
        // Both cursors come from the same text and are open together. Each is advanced before
        // either is read, so a shared statement would show the second lot's situation in both.
        auto first = db->open(lot, {{"id", 1002.0}});
        auto second = db->open(lot, {{"id", 1003.0}});
        ASSERT_TRUE(first.next());
        ASSERT_TRUE(second.next());
        EXPECT_EQ(show(first.value(0)), "F");
        EXPECT_EQ(show(second.value(0)), "A");
    }
    EXPECT_THROW(rows(*db, lot), DatabaseError); // a parameter left unbound
    // The failed run just before must leave the statement usable and must not leave part of its
    // binding behind.
    EXPECT_EQ(rows(*db, lot, {{"id", 1004.0}}), std::vector<std::string>{"A"});

    // A second login on the same host database, so the write comes from another connection while
    // db stays open.
    auto other = host->connect();
    other->oracle().execute(
        "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET SITUACAO = 'F' WHERE ID_LOTE_SEPARACAO = 1004");
    // The first connection must see the committed change: lot 1004 read as A a moment ago and is F
    // now.
    EXPECT_EQ(rows(*db, lot, {{"id", 1004.0}}), std::vector<std::string>{"F"});
}

// Each suite is instantiated by name, so LotQuery needs its own line although it derives from
// OracleStatements.
TAVRO_ON_BOTH_BACKENDS(OracleStatements);
TAVRO_ON_BOTH_BACKENDS(LotQuery);

// SQLite alone: the connection keeps its prepared SQLite statements for reuse and finalizes them
// when the file's schema changes.
class SqliteStatementCache : public OracleStatements {};

TEST_P(SqliteStatementCache, PreparedStatementsAreKeptAndFinalizedOnASchemaChange) {
    const std::string lot =
        "select l.situacao from tavro_pcp.lote_separacao l where l.id_lote_separacao = :id";
    EXPECT_EQ(rows(*db, lot, {{"id", 1000.0}}), std::vector<std::string>{"I"});
    // The cursor inside rows() is gone by now, and its prepared statement has been put back for
    // reuse.
    EXPECT_EQ(db->statements().size(), 1u);
    EXPECT_EQ(rows(*db, lot, {{"id", 1001.0}}), std::vector<std::string>{"A"});
    // Still one: the second run took the kept statement and returned it, although the bound key
    // differs.
    EXPECT_EQ(db->statements().size(), 1u);
    {
        auto first = db->open(lot, {{"id", 1002.0}});
        auto second = db->open(lot, {{"id", 1003.0}});
        // A statement in use is not in the cache. The first cursor took the kept one and the
        // second had to prepare its own from the same text, so none remains.
        EXPECT_EQ(db->statements().size(), 0u);
        ASSERT_TRUE(first.next());
        ASSERT_TRUE(second.next());
    }
    // Both statements come back when the cursors go out of scope, so the cache can hold two for
    // the same text.
    EXPECT_EQ(db->statements().size(), 2u);

    // Changes the schema through the host, outside the connection whose cache is being checked.
    host->execNative("CREATE TABLE \"TAVRO.NOVA\" (X NUMBER)");
    // The cached statements are dropped when the connection next runs something, so a statement is
    // needed here before the count means anything.
    db->execute("select 1 from dual");
    EXPECT_EQ(db->statements().size(), 1u); // only the statement just run
}

// The prefix is left empty and the backend's name labels the test. Only SQLite is listed because
// the counts above describe that backend's own statement cache.
INSTANTIATE_TEST_SUITE_P(, SqliteStatementCache, ::testing::Values(tavro::test::Backend::Sqlite),
                         tavro::test::BackendName());

} // namespace
