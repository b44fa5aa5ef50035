// The PostgreSQL target of the translation: the same rewrites as for SQLite, written for
// PostgreSQL by its generator. The catalog is a real host database whose routine catalog names the
// routines as the PostgreSQL host database does (schema-qualified functions).

#include "hostdb.h"
#include "module_statements.h"
#include "oracle_translator.h"
#include "sqlite_catalog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tavro::data::SqlTarget;
using tavro::data::Translator;

// Translates Oracle texts for the PostgreSQL target and compares the result with the expected
// text, character by character. Each Case pairs the two texts; check() walks a table of them and
// calls postgres(), which translates one text against the catalog shared by the suite. The
// expected statements are only compared here, not run on a PostgreSQL server. Tests that need the
// parameter list, the cache or a second target build their own Translator on the same catalog.
// That catalog and its database are set up once, so a test that changed them would change the
// results of the tests after it.
struct Case {
    const char* oracle;
    const char* postgres;
};

class TranslatePostgres : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, which is why the database and
    // the catalog are static members and not rebuilt for each test.
    static void SetUpTestSuite() {
        db = std::make_unique<tavro::data::Connection>(tavro::hostdb::openAdmin(":memory:"));
        // Puts the owner in front of each routine's SQL name: owner TAVRO with
        // tavro_pkg_tavro_get_empresa becomes tavro.tavro_pkg_tavro_get_empresa. It runs before
        // the catalog is created, so the catalog meets the changed names whenever it reads them,
        // and just once, as a second run would add a second prefix.
        db->exec("UPDATE \"SYS.ALL_PROCEDURES\" SET SQL_NAME = lower(OWNER) || '.' || SQL_NAME");
        catalog = std::make_unique<tavro::data::SqliteCatalog>(db->handle());
    }
    static void TearDownTestSuite() {
        // The catalog was built on the connection's handle, so it goes first; the other order
        // would leave it holding a closed handle.
        catalog.reset();
        db.reset();
    }

    // The statements of the PostgreSQL translation, one per line.
    static std::vector<std::string> postgres(const char* oracle) {
        std::vector<std::string> out;
        // The range binds to a member of the returned translation, and that keeps a translation
        // returned by value alive through the loop. Going through a function that returns a
        // reference, such as at(0), would not extend its life.
        for (const auto& statement :
             Translator(*catalog, SqlTarget::Postgres).translateUncached(oracle).statements)
            out.push_back(statement.sql);
        return out;
    }

    // The expected value is a list of exactly one text, so a case that yields two statements fails
    // even when the first one matches. Blocks therefore call postgres() directly.
    static void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Caught per case, so that one text the translator refuses is reported with its Oracle
            // source and the rest of the table still runs.
            try {
                EXPECT_EQ(postgres(c.oracle), std::vector<std::string>{c.postgres}) << c.oracle;
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.oracle << ": " << e.what();
            }
        }
    }

    // The suite owns both objects; they are empty until SetUpTestSuite fills them and empty again
    // after TearDownTestSuite.
    static std::unique_ptr<tavro::data::Connection> db;
    static std::unique_ptr<tavro::data::SqliteCatalog> catalog;
};

std::unique_ptr<tavro::data::Connection> TranslatePostgres::db;
std::unique_ptr<tavro::data::SqliteCatalog> TranslatePostgres::catalog;

// A work table moves to pg_temp whatever schema the Oracle text gives it, as
// tavro_fis.inconsistencia_contabilizacao shows. Result names are quoted in upper case because
// PostgreSQL folds unquoted names to lower case. In the UPDATE the alias goes from the SET target,
// where PostgreSQL takes a bare column name, but stays in the WHERE.
TEST_F(TranslatePostgres, NamesTablesWorkTablesAndRoutinesAsTheServerDoes) {
    check({
        {"select * from tavro_pcp.lote_separacao", "select * from tavro_pcp.lote_separacao"},
        {"select tavro_pcp.lote_separacao.situacao from Tavro_Pcp.Lote_Separacao",
         "select tavro_pcp.lote_separacao.situacao AS \"SITUACAO\" from tavro_pcp.lote_separacao"},
        // The per-connection work tables are temporary tables.
        {"select c.numero, s.name from tavro.clausula_in c, tavro.tavro_session s, "
         "tavro_fis.inconsistencia_contabilizacao i",
         "select c.numero AS \"NUMERO\", s.name AS \"NAME\" from pg_temp.clausula_in c, "
         "pg_temp.tavro_session s, "
         "pg_temp.inconsistencia_contabilizacao i"},
        {"select sql_name from sys.all_procedures where owner = 'TAVRO'",
         "select sql_name AS \"SQL_NAME\" from sys.all_procedures where owner = 'TAVRO'"},
        {"select 1 x from dual", "select 1 AS \"X\" from dual"},
        // A routine's schema-qualified function is written as it is; a result name that looks like
        // a table name stays a result name.
        {"select tavro.pkg_tavro.get_empresa, tavro.pkg_erro.mensagem_erro(:e) msg from dual",
         "select tavro.tavro_pkg_tavro_get_empresa() AS \"TAVRO.PKG_TAVRO.GET_EMPRESA\", "
         "tavro.tavro_pkg_erro_mensagem_erro($1) AS \"MSG\" from dual"},
        {"select l.situacao from tavro_pcp.lote_separacao l minus select 'F' from dual",
         "select l.situacao AS \"SITUACAO\" from tavro_pcp.lote_separacao l EXCEPT select 'F' AS \"'F'\" "
         "from dual"},
        {"UPDATE tavro_pcp.lote_separacao l SET l.situacao = :s WHERE l.id_lote_separacao = :id",
         "UPDATE tavro_pcp.lote_separacao AS l SET situacao = $1 WHERE l.id_lote_separacao = "
         "ora_implicit_number($2)"},
    });
}

TEST_F(TranslatePostgres, NumbersParametersByTheirFirstUse) {
    // :b comes first and takes $1, :a takes $2; the second :b and the :a of the WHERE reuse those
    // numbers instead of getting $3 and $4.
    check({{"select :b x, :a y, :b z from dual where :a = 1",
            "select $1 AS \"X\", $2 AS \"Y\", $1 AS \"Z\" from dual where ora_implicit_number($2) = 1"}});
    const auto translation =
        Translator(*catalog, SqlTarget::Postgres).translateUncached("select :b x, :a y, :b z from dual");
    // The list holds each name once, in upper case, in the order of the numbers: B belongs to $1
    // and A to $2. Values bound by position depend on this order.
    EXPECT_EQ(translation.statements.at(0).parameters, (std::vector<std::string>{"B", "A"}));
}

// DECODE takes two NULLs as equal, which a plain = would not, hence IS NOT DISTINCT FROM. Without
// a default the ELSE is NULL. In the nested case, amostra 'S' with amostra_automatica 1 counts 0,
// and with NULL it falls to the inner default and counts 1.
TEST_F(TranslatePostgres, WritesDecodeAsNullSafeCase) {
    check({
        {"select decode(l.situacao, 'A', 'Aberto', 'F', 'Fechado', 'Outro') s from tavro_pcp.lote_separacao "
         "l",
         "select CASE WHEN (l.situacao) IS NOT DISTINCT FROM ('A') THEN ('Aberto') WHEN (l.situacao) IS NOT "
         "DISTINCT FROM ('F') THEN ('Fechado') ELSE ('Outro') END AS \"S\" from tavro_pcp.lote_separacao l"},
        {"select decode(l.situacao, 'A', 1) s from tavro_pcp.lote_separacao l",
         "select CASE WHEN (l.situacao) IS NOT DISTINCT FROM ('A') THEN (1) ELSE (NULL) END AS \"S\" from "
         "tavro_pcp.lote_separacao l"},
        {"select sum(decode(p.amostra, 'S', decode(p.amostra_automatica, 1, 0, 1), 0)) n from "
         "tavro_pcp.pre_etiqueta p",
         "select sum(CASE WHEN (p.amostra) IS NOT DISTINCT FROM ('S') THEN (CASE WHEN (p.amostra_automatica) "
         "IS "
         "NOT DISTINCT FROM (1) THEN (0) ELSE (1) END) ELSE (0) END) AS \"N\" from tavro_pcp.pre_etiqueta p"},
        // Arguments holding calls and commas of their own.
        {"select decode(nvl(l.situacao, 'A'), substr(:s, 1, 1), l.situacao || '*', lpad(l.sequencia_lote, 3, "
         "'0')) s from tavro_pcp.lote_separacao l",
         "select CASE WHEN (coalesce(l.situacao, 'A')) IS NOT DISTINCT FROM (ora_substr($1, 1, 1)) THEN "
         "(ora_concat(ora_text(l.situacao), '*')) ELSE (ora_lpad(l.sequencia_lote, 3, '0')) END AS \"S\" "
         "from "
         "tavro_pcp.lote_separacao l"},
    });
    // An expression and one search value leave no result to return, so the translation is refused
    // rather than guessed.
    EXPECT_THROW(postgres("select decode(1, 2) x from dual"), tavro::data::TranslationError);
}

// A chain of || becomes one ora_concat call in which columns, parameters and calls are wrapped in
// ora_text, while text literals stay bare. LIKE wraps the date column on its left but leaves the
// result of ora_upper as it is.
TEST_F(TranslatePostgres, ConvertsToTextWhereOracleDoes) {
    check({
        {"select l.situacao || '-' || l.peso_produzido || :p || sysdate x from tavro_pcp.lote_separacao l",
         "select ora_concat(ora_text(l.situacao), '-', ora_text(l.peso_produzido), ora_text($1), "
         "ora_text(ora_sysdate())) AS \"X\" from tavro_pcp.lote_separacao l"},
        {"select l.data_lote from tavro_pcp.lote_separacao l where l.data_lote like '%2026' or "
         "upper(l.situacao) not like 'A%'",
         "select l.data_lote AS \"DATA_LOTE\" from tavro_pcp.lote_separacao l where ora_text(l.data_lote) "
         "like "
         "'%2026' or ora_upper(l.situacao) not like 'A%'"},
    });
}

// The result column is still called ROWID, so a caller that reads it by its Oracle name finds it
// although the value comes from ctid.
TEST_F(TranslatePostgres, WritesRowidAsCtid) {
    check({{"select rowid, l.rowid r from tavro_pcp.lote_separacao l where l.rowid = :r",
            "select ctid AS \"ROWID\", l.ctid AS \"R\" from tavro_pcp.lote_separacao l where l.ctid = $1"}});
}

// In PostgreSQL JOIN binds tighter than a comma, so in "p, l LEFT JOIN pa ON ..." the ON clause
// could not see p. CROSS JOIN brings p into its scope. A FROM list without an outer join keeps its
// commas.
TEST_F(TranslatePostgres, KeepsTheTablesBeforeAnOuterJoinInItsScope) {
    check({
        {"select p.id_pre_etiqueta from tavro_pcp.pre_etiqueta p, tavro_pcp.lote_separacao l, "
         "tavro_pcp.producao_automatica pa where l.id_lote_separacao = p.id_lote_separacao and "
         "pa.id_pre_etiqueta(+) = p.id_pre_etiqueta",
         "select p.id_pre_etiqueta AS \"ID_PRE_ETIQUETA\" from tavro_pcp.pre_etiqueta p CROSS JOIN "
         "tavro_pcp.lote_separacao l LEFT JOIN tavro_pcp.producao_automatica pa ON pa.id_pre_etiqueta = "
         "p.id_pre_etiqueta where l.id_lote_separacao = p.id_lote_separacao"},
        {"select l.id_lote_separacao from tavro_pcp.lote_separacao l, tavro_pcp.pre_etiqueta p",
         "select l.id_lote_separacao AS \"ID_LOTE_SEPARACAO\" from tavro_pcp.lote_separacao l, "
         "tavro_pcp.pre_etiqueta p"},
    });
}

// Inner names are left for PostgreSQL to fold, so tmp.peso finds peso; the outer alias dobro is
// quoted as "DOBRO", and ORDER BY must spell it the same way. A quoted name in capitals, "USER",
// is folded like an unquoted one, while the mixed-case "Sit" keeps its spelling. A sub-select
// without an alias gets a numbered one.
TEST_F(TranslatePostgres, NamesSubSelectColumnsAsUnquotedReferencesFindThem) {
    check({
        // Inside: the folded names of the sub-select; outside: the result names, also in ORDER BY.
        {"select tmp.*, tmp.peso * 2 dobro from (select l.situacao, l.peso_produzido peso from "
         "tavro_pcp.lote_separacao l) tmp order by tmp.peso, dobro desc",
         "select tmp.*, tmp.peso * 2 AS \"DOBRO\" from (select l.situacao AS situacao, l.peso_produzido AS "
         "peso "
         "from tavro_pcp.lote_separacao l) tmp order by tmp.peso NULLS LAST, \"DOBRO\" desc NULLS FIRST"},
        {"select * from (select 1 a from dual)", "select * from (select 1 AS a from dual) AS ora_subquery_1"},
        {"select * from (select 1 \"USER\", 2 \"Sit\" from dual) order by \"USER\"",
         "select * from (select 1 AS user, 2 \"Sit\" from dual) AS ora_subquery_1 order by \"user\" NULLS "
         "LAST"},
    });
}

// Numbering starts again in each statement of a block, so :e is $1 in both. The routine call
// becomes a SELECT, and the DELETE gains the FROM that Oracle lets one omit.
TEST_F(TranslatePostgres, WritesEachStatementOfABlockAndSetRoleAsForSqlite) {
    EXPECT_EQ(
        postgres("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:e); DELETE tavro.clausula_in WHERE chave = :e; END;"),
        (std::vector<std::string>{"SELECT tavro.tavro_pkg_tavro_set_empresa($1)",
                                  "DELETE FROM pg_temp.clausula_in WHERE chave = ora_implicit_number($1)"}));
    const char* setRole = "SET ROLE TAVRO_USER IDENTIFIED BY \"pw\"";
    EXPECT_EQ(postgres(setRole), std::vector<std::string>{"SELECT ora_set_role('TAVRO_USER', 'pw')"});
}

// The module's own statements are long, so this test looks for what must be absent instead of
// comparing whole texts.
TEST_F(TranslatePostgres, LeavesNoSqliteFormInTheModulesStatements) {
    Translator sqlite(*catalog);
    Translator pg(*catalog, SqlTarget::Postgres);
    for (const char* oracle :
         {tavro::test::kLotQuery, tavro::test::kPreLabelQuery, tavro::test::kPendingSamplesQuery}) {
        const auto s = sqlite.translateUncached(oracle).statements.at(0);
        const auto p = pg.translateUncached(oracle).statements.at(0);
        // Same names in the same order for both targets, so one set of values fits either
        // translation.
        EXPECT_EQ(p.parameters, s.parameters);
        // The start of a quoted schema-and-table name, the decode host function and the bare
        // concatenation operator; the loop below adds each named parameter in its colon form.
        std::vector<std::string> sqliteOnly{"\"TAVRO", "ora_decode", " || "};
        for (const std::string& name : s.parameters)
            sqliteOnly.push_back(":" + name);
        for (const std::string& text : sqliteOnly)
            EXPECT_EQ(p.sql.find(text), std::string::npos) << text << " in\n" << p.sql;
    }
}

TEST_F(TranslatePostgres, TheCacheKeepsEachTargetsTranslation) {
    Translator sqlite(*catalog);
    Translator pg(*catalog, SqlTarget::Postgres, 4);
    EXPECT_EQ(sqlite.target(), SqlTarget::Sqlite);
    EXPECT_EQ(pg.target(), SqlTarget::Postgres);
    const char* text = "select l.situacao from tavro_pcp.lote_separacao l where l.id_lote_separacao = :id";
    const auto first = pg.translate(text);
    // The result is used through ->, and this comparison expects the second call to give back what
    // the first one did.
    EXPECT_EQ(pg.translate(text), first);
    EXPECT_EQ(first->statements.at(0).sql,
              "select l.situacao AS \"SITUACAO\" from tavro_pcp.lote_separacao l "
              "where l.id_lote_separacao = ora_implicit_number($1)");
    // The same text has already gone through the other translator. A result shared by text alone
    // would show $1 and the unquoted table here.
    EXPECT_EQ(sqlite.translate(text)->statements.at(0).sql,
              "select l.situacao AS \"SITUACAO\" from \"TAVRO_PCP.LOTE_SEPARACAO\" l "
              "where l.id_lote_separacao = ora_implicit_number(:ID)");
}

} // namespace
