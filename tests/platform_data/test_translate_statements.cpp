// Statement-level translation: DML, SET ROLE, anonymous blocks, the cache and the catalog.

#include "test_translate_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using tavro::data::ColumnKind;
using tavro::data::Translation;
using Names = std::vector<std::string>;

// Adds one helper to the shared fixture, which supplies the translator, the catalog, the host and
// the check, exec, execute, rows and errorOf calls used below.
class TranslateStatements : public tavro::test::TranslateFixture {
protected:
    // Collects just the SQL of each statement, in order, and drops the kind and the parameter
    // lists. The loop ranges over a member of the returned object; if that object is a temporary,
    // naming the member directly extends its life to the end of the loop, which a function call in
    // between would not do.
    Names statementsOf(std::string_view oracle) {
        Names sql;
        for (const auto& s : translator->translateUncached(oracle).statements)
            sql.push_back(s.sql);
        return sql;
    }
};

// Covers the rewriting as text first and then runs it on real rows. FROM is added only where the
// source lacks it, and AS only where there is an alias. Keywords and column names keep the case
// they were written in, while the table name becomes one quoted identifier that holds the dot.
TEST_F(TranslateStatements, DeleteGetsItsFromAndATableAliasItsAs) {
    check({
        {"DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave",
         "DELETE FROM \"TAVRO.CLAUSULA_IN\" WHERE CHAVE = ora_implicit_number(:CHAVE)"},
        {"DELETE TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO",
         "DELETE FROM \"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\""},
        {"delete from tavro.clausula_in c where c.chave = 2",
         "delete from \"TAVRO.CLAUSULA_IN\" AS c where c.chave = 2"},
        {"delete tavro.clausula_in c where exists (select 1 from dual where c.numero > 1)",
         "delete FROM \"TAVRO.CLAUSULA_IN\" AS c where exists (select 1 AS \"1\" from dual where c.numero > "
         "1)"},
    });
    // This text is already in the translated form, with the quoted dotted name. Of the three rows,
    // CHAVE = 1 removes (1, 1) and the correlated delete with NUMERO > 1 removes (2, 5), so (2, 1)
    // must be the one left. A lost correlation to c would take both remaining rows or neither.
    exec("INSERT INTO \"TAVRO.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (1, 1), (2, 1), (2, 5)");
    execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave", {{"CHAVE", std::int64_t{1}}});
    execute("delete tavro.clausula_in c where exists (select 1 from dual where c.numero > 1)");
    EXPECT_EQ(rows("select chave, numero from tavro.clausula_in"), Names{"2|1"});
    // Positions count from 1 and name the token that was found in place of the expected one:
    // "delete" fills 1 to 6, so "where" starts at 8.
    EXPECT_EQ(errorOf("delete where x = 1"), "missing table name in DELETE at position 8");
    // The first word after the table is taken as its alias, so x is accepted and y, at position
    // 12, is the first word with no place in the statement.
    EXPECT_EQ(errorOf("delete t x y"), "unexpected y in DELETE at position 12");
}

// The column that receives a value decides its wrapper: number columns get ora_implicit_number,
// date columns ora_implicit_date, and text columns leave the value as it is. Literals are wrapped
// as well as parameters, as the 1 for CHAVE shows.
TEST_F(TranslateStatements, AssignedValuesTakeTheImplicitConversionOfTheirColumn) {
    // Some values stay bare on purpose of the rule: DEFAULT is a keyword and cannot be a function
    // argument, and the items of an INSERT ... SELECT or of a (a, b) = (select ...) assignment get
    // column aliases but no conversion. Parameter names come out in upper case throughout, so
    // :Chave and :CHAVE bind the same value.
    check({
        {"INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )",
         "INSERT INTO \"TAVRO.CLAUSULA_IN\" ( CHAVE , \nNUMERO ) \nVALUES ( ora_implicit_number(:CHAVE), "
         "ora_implicit_number(:DADOS) )"},
        {"INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nDATA )\nVALUES ( 1 , :DADOS )",
         "INSERT INTO \"TAVRO.CLAUSULA_IN\" ( CHAVE , \nDATA )\nVALUES ( ora_implicit_number(1), "
         "ora_implicit_date(:DADOS) )"},
        {"insert into tavro.clausula_in (caracter, data) values ('A', default)",
         "insert into \"TAVRO.CLAUSULA_IN\" (caracter, data) values ('A', default)"},
        {"insert into tavro.clausula_in (chave, caracter) select 1, x.situacao from t x",
         "insert into \"TAVRO.CLAUSULA_IN\" (chave, caracter) select 1 AS \"1\", x.situacao AS \"SITUACAO\" "
         "from t "
         "x"},
        {"UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = :PESO_LIMITE_LOTE, DATA_ALTERACAO_PESO = "
         ":DATA_ALTERACAO_PESO, USUARIO_ALTERACAO_PESO = :USUARIO_ALTERACAO_PESO WHERE ID_LOTE_SEPARACAO = "
         ":OLD_ID_LOTE_SEPARACAO",
         "UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET PESO_LIMITE_LOTE = ora_implicit_number(:PESO_LIMITE_LOTE), "
         "DATA_ALTERACAO_PESO = ora_implicit_date(:DATA_ALTERACAO_PESO), USUARIO_ALTERACAO_PESO = "
         ":USUARIO_ALTERACAO_PESO WHERE ID_LOTE_SEPARACAO = ora_implicit_number(:OLD_ID_LOTE_SEPARACAO)"},
        // SQLite takes no qualified SET target.
        {"update tavro_pcp.pre_etiqueta t set t.amostra = 'S', t.data_separacao_amostra = sysdate "
         "where t.id_pre_etiqueta = 9002",
         "update \"TAVRO_PCP.PRE_ETIQUETA\" AS t set amostra = 'S', data_separacao_amostra = "
         "ora_implicit_date(ora_sysdate()) where t.id_pre_etiqueta = 9002"},
        {"update t set (a, b) = (select 1, 2 from dual)",
         "update t set (a, b) = (select 1 AS \"1\", 2 AS \"2\" from dual)"},
    });
    // Pre-label 9002 of lot 1000 is not a sample; the server clock reads 15/12/2026 10:00:00.
    execute("update tavro_pcp.pre_etiqueta t set t.amostra = 'S', t.data_separacao_amostra = sysdate "
            "where t.id_pre_etiqueta = 9002");
    // Runs the last qualified UPDATE for real: the stored date has to be the fixture's clock in
    // ISO form, which shows that sysdate passed through ora_sysdate and the date conversion before
    // it was stored.
    EXPECT_EQ(rows("select amostra, data_separacao_amostra from tavro_pcp.pre_etiqueta where id_pre_etiqueta "
                   "= 9002"),
              Names{"S|2026-12-15 10:00:00"});
    // INSERT refuses the alias that DELETE and UPDATE accept; the position is that of x, the alias
    // itself.
    EXPECT_EQ(errorOf("insert into t x values (1)"),
              "a table alias in INSERT is not supported at position 15");
    EXPECT_EQ(errorOf("update t where a = 1"), "missing SET in UPDATE at position 10");
}

// Checks the generated call, then that nothing is kept in the cache, then the effect on the host,
// and last that a failed statement does not repeat the password in its message.
TEST_F(TranslateStatements, SetRoleCallsTheRoleFunctionAndIsNeverCached) {
    struct RoleCase {
        const char* oracle;
        const char* sqlite;
    };
    // An unquoted role name is folded to upper case, a quoted one keeps its case, and a password
    // keeps its case either way. Quoting is undone and redone: "p'w""d" means p'w"d, and as an SQL
    // literal its single quote is doubled to give 'p''w"d'. Without IDENTIFIED BY the second
    // argument is NULL, not an empty text.
    const std::vector<RoleCase> cases = {
        {"SET ROLE TAVRO_USER IDENTIFIED BY ABC123XYZ", "SELECT ora_set_role('TAVRO_USER', 'ABC123XYZ')"},
        {"set role tavro_user identified by \"p'w\"\"d\"", "SELECT ora_set_role('TAVRO_USER', 'p''w\"d')"},
        {"  SET  ROLE\n\"Papel\" IDENTIFIED BY Se7;\n", "SELECT ora_set_role('Papel', 'Se7')"},
        {"SET ROLE TAVRO_USER", "SELECT ora_set_role('TAVRO_USER', NULL)"},
    };
    for (const RoleCase& c : cases) {
        auto translation = translator->translate(c.oracle);
        EXPECT_EQ(translation->kind, Translation::Kind::SetRole);
        EXPECT_FALSE(translation->cacheable);
        // Has to be an ASSERT, because the next line reads element 0.
        ASSERT_EQ(translation->statements.size(), 1u);
        EXPECT_EQ(translation->statements[0].sql, c.sqlite) << c.oracle;
    }
    // Four translations have gone through translate() by now and none may remain: both the source
    // text and the translated text contain the password in plain form, so a cached entry would
    // hold on to it.
    EXPECT_EQ(translator->cacheSize(), 0u);
    // The translated statement runs the host's role check: the role's password enables it, another
    // password is refused.
    EXPECT_EQ(rows("SET ROLE TAVRO_USER IDENTIFIED BY \"" + host.rolePassword() + "\""), Names{"~"});
    EXPECT_THROW(rows("SET ROLE TAVRO_USER IDENTIFIED BY ABC123XYZ"), tavro::data::DatabaseError);
    // One text misspells IDENTIFIED and the other never closes its quote, so the failure comes
    // from two different stages: the statement's grammar and the splitting into tokens.
    for (const char* wrong :
         {"SET ROLE TAVRO_USER IDENTIFY BY SEGREDO123", "SET ROLE TAVRO_USER IDENTIFIED BY \"SEGREDO123"}) {
        // The non-empty check comes first because an empty message would pass the search below
        // without proving anything. The search is for SEGREDO without its digits, so that a
        // message quoting just part of the password is caught too.
        const std::string message = errorOf(wrong);
        EXPECT_FALSE(message.empty()) << wrong;
        EXPECT_EQ(message.find("SEGREDO"), std::string::npos) << message;
    }
}

// A block turns into a list of plain statements: a routine call becomes a SELECT of its SQL
// function, and DML is translated as it would be outside a block. BEGIN, END, the closing
// semicolon and a trailing slash leave nothing behind.
TEST_F(TranslateStatements, AnonymousBlocksBecomeTheirStatementsInOrder) {
    auto block = translator->translate("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;");
    EXPECT_EQ(block->kind, Translation::Kind::Block);
    ASSERT_EQ(block->statements.size(), 1u);
    EXPECT_EQ(block->statements[0].sql, "SELECT tavro_pkg_tavro_set_empresa(:EMPRESA)");
    // Each statement carries its own parameter list, with the names in upper case and without the
    // colon.
    EXPECT_EQ(block->statements[0].parameters, Names{"EMPRESA"});

    // A routine called without parentheses still needs them in SQLite, so an empty pair is added.
    EXPECT_EQ(statementsOf("BEGIN TAVRO.SET_NLS_PARAMETERS; END;"),
              Names{"SELECT tavro_set_nls_parameters()"});
    EXPECT_EQ(statementsOf("BEGIN  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"),
              Names{"SELECT tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia()"});
    // The order matters here: the routine call has to stay ahead of the DELETE, and the DELETE
    // gets its FROM just as it does outside a block.
    EXPECT_EQ(statementsOf("BEGIN  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                           "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"),
              (Names{"SELECT tavro_fis_pkg_inconsistencia_contabil_zera_inconsistencia()",
                     "DELETE FROM \"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\""}));
    // NULL; adds no statement, so three lines of the body give two results. The call without an
    // owner resolves to the same function as TAVRO.PKG_TAVRO.SET_EMPRESA.
    EXPECT_EQ(
        statementsOf("begin\n  null;\n  insert into tavro.clausula_in (chave, caracter) values (:k, 'A');\n"
                     "  pkg_tavro.set_empresa(2);\nend;\n/\n"),
        (Names{"insert into \"TAVRO.CLAUSULA_IN\" (chave, caracter) values (ora_implicit_number(:K), 'A')",
               "SELECT tavro_pkg_tavro_set_empresa(2)"}));
    // A block that does nothing is valid and gives an empty list, so code that handles blocks
    // cannot assume a first statement.
    EXPECT_TRUE(statementsOf("BEGIN NULL; END;").empty());

    // One bound K serves both statements. The result 7|B proves that both ran and in this order:
    // had the UPDATE gone first, it would have found no row and left 7|A.
    execute("BEGIN insert into tavro.clausula_in (chave, caracter) values (:k, 'A'); "
            "update tavro.clausula_in set caracter = 'B' where chave = :k; END;",
            {{"K", std::int64_t{7}}});
    EXPECT_EQ(rows("select chave, caracter from tavro.clausula_in"), Names{"7|B"});
}

// Anything in a block beyond routine calls, NULL and DML is refused, not skipped, so a block
// cannot run with part of its logic missing.
TEST_F(TranslateStatements, BlocksWithOtherPlSqlAreErrors) {
    struct ErrorCase {
        const char* oracle;
        const char* message;
    };
    // Most messages give the position of the offending token in the whole text: in "BEGIN x := 1"
    // it is the := at 9, not the x at 7. The last three have no position, since they concern a
    // name, a whole statement or the block itself. A routine call must be the entire statement,
    // which is why the + 1 makes a known routine fail.
    const std::vector<ErrorCase> cases = {
        {"DECLARE x NUMBER; BEGIN NULL; END;", "unsupported PL/SQL construct: DECLARE at position 1"},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "unsupported PL/SQL construct: IF at position 7"},
        {"BEGIN x := 1; END;", "unsupported PL/SQL construct: := assignment at position 9"},
        {"BEGIN BEGIN NULL; END; END;", "unsupported PL/SQL construct: BEGIN at position 7"},
        {"BEGIN NULL; EXCEPTION WHEN OTHERS THEN NULL; END;",
         "unsupported PL/SQL construct: EXCEPTION at position 13"},
        {"BEGIN SELECT 1 INTO x FROM dual; END;", "unsupported PL/SQL construct: SELECT at position 7"},
        {"BEGIN TAVRO.PKG_X.Y; END;", "unknown package routine TAVRO.PKG_X.Y"},
        {"BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1) + 1; END;",
         "unsupported PL/SQL construct: TAVRO.PKG_TAVRO.SET_EMPRESA(1) + 1"},
        {"BEGIN NULL;", "unsupported PL/SQL construct: a block that does not close with END;"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(errorOf(c.oracle), c.message) << c.oracle;
}

// Follows a cache of two entries. The comparisons are between returned handles, not between
// contents: a second translation of the same text yields the same SQL yet must compare unequal,
// which is how a miss is told from a hit.
TEST_F(TranslateStatements, TheCacheKeepsTheMostRecentlyUsedTranslations) {
    tavro::data::Translator small(*catalog, tavro::data::SqlTarget::Sqlite, 2);
    auto a = small.translate("select 1 a from dual");
    auto b = small.translate("select 2 b from dual");
    // This hit is what decides the next eviction. Without it a would be the oldest entry and c
    // would push it out in place of b.
    EXPECT_EQ(small.translate("select 1 a from dual"), a); // a is now the most recent
    auto c = small.translate("select 3 c from dual");
    EXPECT_EQ(small.cacheSize(), 2u);
    EXPECT_EQ(small.translate("select 1 a from dual"), a);
    EXPECT_NE(small.translate("select 2 b from dual"), b);  // b was evicted
    // Differs by one trailing blank, which is enough for a miss; the text is not normalized before
    // the lookup.
    EXPECT_NE(small.translate("select 1 a from dual "), a); // the key is the exact text
    small.clearCache();
    EXPECT_EQ(small.cacheSize(), 0u);
    // The handle a is still held from before the clear, so inequality here means that a new
    // translation was made.
    EXPECT_NE(small.translate("select 1 a from dual"), a);
    // The unterminated literal throws and must leave no entry behind, so the size below is still
    // the 1 from the previous line.
    EXPECT_THROW(small.translate("select 'x from dual"), tavro::data::TranslationError);
    EXPECT_EQ(small.cacheSize(), 1u);
}

// Eight texts compete for four places, so the threads keep evicting each other's entries while
// they read. Every cached answer is compared with a fresh translation, which would expose an entry
// returned for the wrong text.
TEST_F(TranslateStatements, TheCacheServesManyThreads) {
    tavro::data::Translator shared(*catalog, tavro::data::SqlTarget::Sqlite, 4);
    std::vector<std::string> texts;
    for (int i = 0; i < 8; ++i)
        texts.push_back("select " + std::to_string(i) + " || x n from tavro.clausula_in");
    // The threads count mismatches here and the main thread checks the total once, so 1200
    // comparisons give at most one failure message.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < 300; ++n) {
                // Since 7 is -1 modulo 8, each thread walks the texts backwards, one place apart:
                // thread 0 reads 0, 7, 6 and thread 1 reads 1, 0, 7. They keep meeting on the same
                // texts while all eight stay in use.
                const std::string& text = texts[static_cast<std::size_t>((n * 7 + t) % 8)];
                // The handle is kept for the comparison below and has to stay usable even if
                // another thread evicts the entry in the meantime.
                const auto translation = shared.translate(text);
                if (translation->statements.at(0).sql != shared.translateUncached(text).statements.at(0).sql)
                    ++wrong;
            }
        });
    }
    // The joins must come before the counter is read and before the locals captured by reference
    // go out of scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(shared.cacheSize(), 4u);
}

// Uses a database of its own, not the fixture's, so the catalog can first be tried without the
// routine table. Locals are destroyed in reverse order, so the translator goes before the catalog
// and the catalog before the connection whose handle it was given.
TEST(TranslateCatalog, ReadsRoutinesAndColumnKindsFromTheDatabase) {
    auto db = tavro::data::Connection::open(":memory:", true);
    db.exec("CREATE TABLE \"TAVRO.TIPOS\" (A NUMBER(12,3), B INTEGER, C FLOAT, D DECIMAL(5), E DATE, F "
            "TIMESTAMP, "
            "G VARCHAR2(10), H CHAR(1), I CLOB, J BLOB, K TEXT, L)");
    tavro::data::SqliteCatalog catalog(db.handle());
    // Without the routine catalog there are no routines; tables still map.
    EXPECT_FALSE(catalog.routine("TAVRO", "PKG_TAVRO", "GET_EMPRESA"));
    tavro::data::Translator translator(catalog);
    EXPECT_THROW(translator.translate("select tavro.pkg_tavro.get_empresa() from dual"),
                 tavro::data::TranslationError);
    EXPECT_EQ(translator.translate("select * from tavro.tipos")->statements[0].sql,
              "select * from \"TAVRO.TIPOS\"");

    // The kind comes from the declared type: the size in NUMBER(12,3) or VARCHAR2(10) makes no
    // difference. L is declared without a type and Z does not exist; both give Unknown, not an
    // error.
    const std::vector<std::pair<const char*, ColumnKind>> kinds = {
        {"A", ColumnKind::Number}, {"B", ColumnKind::Number}, {"C", ColumnKind::Number},
        {"D", ColumnKind::Number}, {"E", ColumnKind::Date},   {"F", ColumnKind::Date},
        {"G", ColumnKind::Text},   {"H", ColumnKind::Text},   {"I", ColumnKind::Text},
        {"J", ColumnKind::Blob},   {"K", ColumnKind::Text},   {"L", ColumnKind::Unknown},
        {"Z", ColumnKind::Unknown}};
    for (const auto& [column, kind] : kinds)
        EXPECT_EQ(catalog.columnKind("TAVRO.TIPOS", column), kind) << column;
    // A missing table is answered like a missing column.
    EXPECT_EQ(catalog.columnKind("TAVRO.NADA", "A"), ColumnKind::Unknown);

    // The first row is stored in lower case yet is looked up in upper case below, so the match
    // must ignore case. The second is a standalone procedure: it has no OBJECT_NAME, and its own
    // name stands in PROCEDURE_NAME.
    db.exec("CREATE TABLE \"SYS.ALL_PROCEDURES\" (OWNER, OBJECT_NAME, PROCEDURE_NAME, OBJECT_TYPE, SQL_NAME);"
            "INSERT INTO \"SYS.ALL_PROCEDURES\" VALUES ('tavro', 'pkg_a', 'f', 'FUNCTION', 'tavro_pkg_a_f'),"
            "('TAVRO', NULL, 'P', 'PROCEDURE', 'tavro_p')");
    tavro::data::SqliteCatalog withRoutines(db.handle());
    const auto f = withRoutines.routine("TAVRO", "PKG_A", "F");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sqlName, "tavro_pkg_a_f");
    EXPECT_TRUE(f->isFunction);
    // An empty owner means that none was given, and the routine is then found by package and name
    // alone. A wrong owner, as in the TAVRO_FIS lookup below, finds nothing.
    EXPECT_EQ(withRoutines.routine("", "PKG_A", "F")->sqlName, "tavro_pkg_a_f");
    // A standalone routine is asked for with an empty package, which matches the NULL in its row.
    EXPECT_FALSE(withRoutines.routine("TAVRO", "", "P")->isFunction);
    EXPECT_FALSE(withRoutines.routine("TAVRO_FIS", "PKG_A", "F"));
    // Here TAVRO stands in the package argument. It is the owner of P and not a package, so the
    // lookup must not mix up the two roles.
    EXPECT_FALSE(withRoutines.routine("", "TAVRO", "P"));
}

} // namespace
