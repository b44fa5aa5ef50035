// The token-stream rewrites of the statement translation, each with its table of cases.

#include "test_translate_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the rewrites that work on the tokens of an Oracle text, with SQLite as the target. Most
// tests hand check() a table of Oracle texts and the exact SQLite text expected for each, spacing
// included; errorOf() gives the message of a refused text. Where equal text would not prove equal
// meaning, rows() runs the statement on the fixture's database and returns each row as one string,
// with | between columns and ~ for NULL. Positions in the error messages count characters from 1.
class TranslateRewrites : public tavro::test::TranslateFixture {};

// Schema and table merge into one quoted upper-case name with the dot inside it, whichever parts
// were quoted in the source. A prefix that is no known schema, such as outro or the alias l, must
// stay, or ordinary column references would break.
TEST_F(TranslateRewrites, SchemaTablesBecomeTheirSqliteNames) {
    check({
        {"select * from tavro_pcp.lote_separacao", "select * from \"TAVRO_PCP.LOTE_SEPARACAO\""},
        {"select * from \"TAVRO_PCP\".lote_separacao l", "select * from \"TAVRO_PCP.LOTE_SEPARACAO\" l"},
        {"select * from Tavro_Pcp.\"LOTE_SEPARACAO\"", "select * from \"TAVRO_PCP.LOTE_SEPARACAO\""},
        {"select tavro_pcp.lote_separacao.situacao x from tavro_pcp.lote_separacao",
         "select \"TAVRO_PCP.LOTE_SEPARACAO\".situacao AS \"X\" from \"TAVRO_PCP.LOTE_SEPARACAO\""},
        {"select * from sys.all_procedures", "select * from \"SYS.ALL_PROCEDURES\""},
        // Not a schema: alias.column, left alone.
        {"select l.situacao x from lote l", "select l.situacao AS \"X\" from lote l"},
        {"select * from outro.tabela", "select * from outro.tabela"},
    });
}

// USER is replaced only where it stands alone as a value. In quotes, after a dot, before a dot,
// before a parenthesis or as a result alias it is an ordinary name, so "select 1 user" has to
// yield the alias "USER" and not a call.
TEST_F(TranslateRewrites, PseudoColumnsBecomeFunctionsOnlyWhereTheyArePseudoColumns) {
    check({
        {"select sysdate, user from dual",
         "select ora_sysdate() AS \"SYSDATE\", ora_user() AS \"USER\" from dual"},
        {"select 1 x from dual where USER = 'A' and d < SysDate",
         "select 1 AS \"X\" from dual where ora_user() = 'A' and d < ora_sysdate()"},
        {"select \"USER\" x, t.user y, user.x z from dual",
         "select \"USER\" AS \"X\", t.user AS \"Y\", user.x AS \"Z\" from dual"},
        {"select 1 user from dual", "select 1 AS \"USER\" from dual"},
        {"select user(1) x from dual", "select user(1) AS \"X\" from dual"},
        {"select TRIM(USER) USUARIO from dual", "select ora_trim(ora_user()) AS \"USUARIO\" from dual"},
    });
}

// Oracle lets a routine without arguments be written without parentheses, so the rewrite has to
// add them. The owner may be missing, as in pkg_tavro.GET_EMPRESA, and a schema function has no
// package part; the catalog leads each spelling to the one SQLite name.
TEST_F(TranslateRewrites, PackageRoutinesResolveThroughTheCatalog) {
    check({
        {"select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual",
         "select tavro_pkg_tavro_get_empresa() AS \"EMPRESA\" from dual"},
        {"select tavro.pkg_tavro.get_empresa() e from dual",
         "select tavro_pkg_tavro_get_empresa() AS \"E\" from dual"},
        {"select pkg_tavro.GET_EMPRESA e from dual",
         "select tavro_pkg_tavro_get_empresa() AS \"E\" from dual"},
        {"select tavro.pkg_erro.mensagem_erro(:1) mensagem from dual",
         "select tavro_pkg_erro_mensagem_erro(:1) AS \"MENSAGEM\" from dual"},
        {"select tavro.set_nls_parameters x from dual",
         "select tavro_set_nls_parameters() AS \"X\" from dual"},
        {"select NVL(tavro.pkg_tavro.get_NO_INSERT,0) NO_INSERT from DUAL",
         "select coalesce(tavro_pkg_tavro_get_no_insert(),0) AS \"NO_INSERT\" from DUAL"},
        {"SELECT LOGOTIPO FROM TAVRO_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = TAVRO.PKG_TAVRO.GET_EMPRESA",
         "SELECT LOGOTIPO AS \"LOGOTIPO\" FROM \"TAVRO_FIS.EMPRESA\"\n WHERE CODIGO_EMPRESA = "
         "tavro_pkg_tavro_get_empresa()"},
        // A dotted name without '(' that names no routine is a column reference.
        {"select tavro.pkg_tavro.outra x from dual", "select \"TAVRO.PKG_TAVRO\".outra AS \"X\" from dual"},
    });
    // With an argument list the name can't be a column, so an unknown one is refused at
    // translation. The message repeats the name in upper case with as many parts as were written.
    EXPECT_EQ(errorOf("select tavro.pkg_x.y(1) from dual"), "unknown package routine TAVRO.PKG_X.Y");
    EXPECT_EQ(errorOf("select pkg_tavro.nada() from dual"), "unknown package routine PKG_TAVRO.NADA");
    // A prefix that looks like a table alias makes no difference once a parenthesis follows.
    EXPECT_EQ(errorOf("select l.x(1) from dual"), "unknown package routine L.X");
}

// Only the function name changes; arguments and their spacing stay as written. NVL maps to the
// built-in coalesce and INSTR keeps its name, while the others in these tables get an ora_
// function. Names are matched in any case, even with a blank before the parenthesis.
TEST_F(TranslateRewrites, BuiltinFunctionsBecomeTheHostFunctions) {
    check({
        {"select decode(a, 1, 'x', 'y') d, nvl(b, 0) n, lpad(c, 9, 0) l, rpad(' ',2) r from t",
         "select ora_decode(a, 1, 'x', 'y') AS \"D\", coalesce(b, 0) AS \"N\", ora_lpad(c, 9, 0) AS \"L\", "
         "ora_rpad(' ',2) AS \"R\" from t"},
        {"select substr(a,1,2) s, trim(a) t, ltrim(a) l, rtrim(a) r, length(a) n, instr(a, 'x') i from t",
         "select ora_substr(a,1,2) AS \"S\", ora_trim(a) AS \"T\", ora_ltrim(a) AS \"L\", ora_rtrim(a) AS "
         "\"R\", "
         "ora_length(a) AS \"N\", instr(a, 'x') AS \"I\" from t"},
        {"select to_date('15/12/2026', 'DD-MM-YYYY') d, to_Char(d, 'HH24:SS') c, to_number('1') n, trunc(d) "
         "t from t",
         "select ora_to_date('15/12/2026', 'DD-MM-YYYY') AS \"D\", ora_to_char(d, 'HH24:SS') AS \"C\", "
         "ora_to_number('1') AS \"N\", ora_trunc(d) AS \"T\" from t"},
        // The search dialogs write Upper( and Lower(.
        {"select * from t WHERE Upper(\"Descrição\") LIKE '%PIC%' or LOWER (x) = 'a'",
         "select * from t WHERE ora_upper(\"Descrição\") LIKE '%PIC%' or ora_lower (x) = 'a'"},
        // Other functions, qualified names and names without '(' pass through.
        {"select count(*) c, max(t.decode) m, coalesce(a, b) x from t",
         "select count(*) AS \"C\", max(t.decode) AS \"M\", coalesce(a, b) AS \"X\" from t"},
    });
    // The FROM inside the parentheses marks the unsupported form, so the variant without LEADING,
    // TRAILING or BOTH is refused with the same message.
    for (const char* form : {"select trim(leading '0' from a) from t", "select trim(both ' ' from a) from t",
                             "select trim('x' from a) from t"})
        EXPECT_EQ(errorOf(form), "TRIM(LEADING|TRAILING|BOTH ... FROM ...) is not supported") << form;
}

// Oracle stores and compares '' as NULL. The condition b = '' thus becomes b = NULL, which is true
// for no row, just as in Oracle. A blank, or a literal holding one quote (''''), is not empty and
// stays.
TEST_F(TranslateRewrites, EmptyTextIsNull) {
    check({
        {"select '' numero_caixa, decode(a, '', 'x') d from t where b = ''",
         "select NULL AS \"NUMERO_CAIXA\", ora_decode(a, NULL, 'x') AS \"D\" from t where b = NULL"},
        {"select ' ' a, '''' b from t", "select ' ' AS \"A\", '''' AS \"B\" from t"},
    });
}

// SQLite's own || gives NULL as soon as one operand is NULL, while Oracle reads that operand as
// empty text; hence the call. A whole chain becomes one call, a || b || c giving three arguments.
// The result name is still taken from the Oracle text, so a || b is called A||B.
TEST_F(TranslateRewrites, ConcatenationFindsItsOperandsOnTheTokenStream) {
    check({
        {"select a || b from t", "select ora_concat(a, b) AS \"A||B\" from t"},
        {"select E.CODIGO_EMPRESA || ' - ' ||  E.RAZAO_SOCIAL  RAZAO_SOCIAL from t E",
         "select ora_concat(E.CODIGO_EMPRESA, ' - ', E.RAZAO_SOCIAL)  AS \"RAZAO_SOCIAL\" from t E"},
        {"select LPAD(c , 9 , 0 )|| LPAD (p , 10 , 0 ) ETIQUETA from t",
         "select ora_concat(ora_lpad(c , 9 , 0 ), ora_lpad (p , 10 , 0 )) AS \"ETIQUETA\" from t"},
        // Arithmetic joins primaries into one operand; a comparison, AND or a comma ends it.
        {"select 1 x from t where a + 1 || b * -2 = 'x' and c || d <> e",
         "select 1 AS \"X\" from t where ora_concat(ora_add(a, 1), b * -2) = 'x' and ora_concat(c, d) <> e"},
        {"select -a || -b x from t", "select ora_concat(-a, -b) AS \"X\" from t"},
        // Inside arguments, parentheses, CASE and sub-selects; nested chains too.
        {"select f(a || b, c) x from t", "select f(ora_concat(a, b), c) AS \"X\" from t"},
        {"select (a || (b || c)) x from t", "select (ora_concat(a, (ora_concat(b, c)))) AS \"X\" from t"},
        {"select case when a = 1 then b || c else d end || 'x' y from t",
         "select ora_concat(case when a = 1 then ora_concat(b, c) else d end, 'x') AS \"Y\" from t"},
        {"select 1 x from t where a in (select b || c from u)",
         "select 1 AS \"X\" from t where a in (select ora_concat(b, c) AS \"B||C\" from u)"},
        {"select sum(a) over (partition by b) || 'kg' x from t",
         "select ora_concat(sum(a) over (partition by b), 'kg') AS \"X\" from t"},
        {"select :a || t.b || user x from t", "select ora_concat(:A, t.b, ora_user()) AS \"X\" from t"},
        {"select 1 x from t where a like b || '%'",
         "select 1 AS \"X\" from t where a like ora_concat(b, '%')"},
    });
    // The first text has nothing to the left of the operator; in the second, FROM ends the
    // expression before a right operand is found. Both messages point at the operator itself.
    EXPECT_EQ(errorOf("select || a from t"), "missing operand of || at position 8");
    EXPECT_EQ(errorOf("select a || from t"), "missing operand of || at position 10");
}

// A text compared with a date- or number-valued expression is read as Oracle reads it implicitly
// (the session's date format, its decimal character); never compared as text.
TEST_F(TranslateRewrites, ComparisonsConvertTextsImplicitly) {
    // The kind of a column comes from the catalog and carries through TRUNC, NVL, MAX and date
    // arithmetic such as + 0. If one side is a date or a number, the literal or parameter on the
    // other side is wrapped, and BETWEEN wraps both bounds. When neither side has a known kind, as
    // with f(x) = '1', the text stays.
    check({
        {"select 1 x from tavro_pcp.lote_separacao l where trunc(l.data_lote) >= '15/12/2026'",
         "select 1 AS \"X\" from \"TAVRO_PCP.LOTE_SEPARACAO\" l where ora_trunc(l.data_lote) >= "
         "ora_implicit_date('15/12/2026')"},
        {"select 1 x from tavro_pcp.lote_separacao where peso_limite_lote = '550,0'",
         "select 1 AS \"X\" from \"TAVRO_PCP.LOTE_SEPARACAO\" where peso_limite_lote = "
         "ora_implicit_number('550,0')"},
        {"select 1 x from tavro_pcp.lote_separacao l where :d <= nvl(l.data_lote, sysdate)",
         "select 1 AS \"X\" from \"TAVRO_PCP.LOTE_SEPARACAO\" l where ora_implicit_date(:D) <= "
         "coalesce(l.data_lote, ora_sysdate())"},
        {"select 1 x from tavro_pcp.lote_separacao l where l.data_lote + 0 between '14/12/2026' and :f",
         "select 1 AS \"X\" from \"TAVRO_PCP.LOTE_SEPARACAO\" l where ora_add(l.data_lote, 0) between "
         "ora_implicit_date('14/12/2026') and ora_implicit_date(:F)"},
        // Texts with texts, numbers with numbers, unknown kinds: nothing to convert.
        {"select 1 x from tavro_pcp.lote_separacao l where l.situacao = 'A' and l.sequencia_lote = 2 and "
         "f(x) = '1'",
         "select 1 AS \"X\" from \"TAVRO_PCP.LOTE_SEPARACAO\" l where l.situacao = 'A' and "
         "l.sequencia_lote = 2 and f(x) = '1'"},
        {"select case when max(l.data_lote) > '15/12/2026' then 1 end x from tavro_pcp.lote_separacao l",
         "select case when max(l.data_lote) > ora_implicit_date('15/12/2026') then 1 end AS \"X\" from "
         "\"TAVRO_PCP.LOTE_SEPARACAO\" l"},
    });
    // A condition on the lots and the ids it must select, in ascending order because the query
    // below ends in order by 1.
    struct Case {
        const char* where;
        std::vector<std::string> ids;
    };
    using Params = std::vector<std::pair<std::string, tavro::data::SqlValue>>;
    // These run on the fixture's lots, where a comma is the decimal character. Lot 1002 shows both
    // directions: the bound text 120,25 is read as a number for =, and the stored weight is
    // written out as text with a comma for like '120,2%'.
    const Case cases[] = {
        {"trunc(l.data_lote) >= '15/12/2026'", {"1000", "1001", "1003", "1004"}},
        {"l.data_lote + 0 >= '16/12/2026'", {"1004"}},
        {"nvl(l.data_lote, sysdate) < '15/12/2026'", {"1002"}},
        {"l.peso_limite_lote = '500,0'", {"1001"}},
        {"l.peso_limite_lote > '850,5'", {"1000", "1004"}},
        {"l.peso_produzido = :p", {"1002"}}, // a key bound as text in the module's number format
        {"l.peso_produzido like '120,2%'", {"1002"}},
        {"l.data_lote || 'x' = '14/12/2026x'", {"1002"}},
        {"upper(l.data_lote) like '%16/12/2026%'", {"1004"}},
        {"l.data_lote like '14/12/%'", {"1002"}},
        {"l.situacao like 'a'", {}}, // case-sensitive, as Oracle
    };
    for (const Case& c : cases) {
        const std::string sql =
            std::string("select l.id_lote_separacao from tavro_pcp.lote_separacao l where ") + c.where +
            " order by 1";
        // Only one condition uses :p, so only that one gets a value; the rest run with an empty
        // parameter list.
        const bool bound = std::string(c.where).find(":p") != std::string::npos;
        EXPECT_EQ(rows(sql, bound ? Params{{"p", std::string("120,25")}} : Params{}), c.ids) << c.where;
    }
    // A text that is no date or number fails when the statement runs.
    EXPECT_THROW(rows("select 1 from tavro_pcp.lote_separacao l where trunc(l.data_lote) > 'amanhã'"),
                 tavro::data::DatabaseError);
    // A text that merely begins like a number is refused too, instead of being read up to the
    // first character that doesn't fit.
    EXPECT_THROW(rows("select 1 from tavro_pcp.lote_separacao l where l.peso_limite_lote > '1.000,5x'"),
                 tavro::data::DatabaseError);
}

// SQLite divides two integers as integers and returns NULL for a zero divisor; Oracle does
// neither. Only the divisor is wrapped, with its sign or parentheses, and what follows stays
// outside: a / -b * c still divides first and multiplies afterwards.
TEST_F(TranslateRewrites, DivisionIsNeverIntegerDivisionAndRefusesAZeroDivisor) {
    check({
        {"select a/b x, (a + 1) / 2 y from t",
         "select a/ora_divisor(b) AS \"X\", (ora_add(a, 1)) / ora_divisor(2) AS \"Y\" from t"},
        {"select a / -b * c / (d - e) x from t",
         "select a / ora_divisor(-b) * c / ora_divisor((ora_subtract(d, e))) AS \"X\" from t"},
        {"select f(a / g(b)) / t.c x from t",
         "select f(a / ora_divisor(g(b))) / ora_divisor(t.c) AS \"X\" from t"},
    });
    // Integer division would give 3 for 7/2 and 0 for 1/4*2. A NULL divisor is no error and yields
    // NULL.
    EXPECT_EQ(rows("select 7/2 x, 1/4*2 y, 5 / null z from dual"), std::vector<std::string>{"3.5|0.5|~"});
    // The second divisor becomes zero only when 1 - 1 is computed, so the check has to happen
    // while the statement runs and not on the literal.
    for (const char* zero : {"select 5 / 0 x from dual", "select 1 x from dual where 2 / (1 - 1) > 0"}) {
        try {
            rows(zero);
            ADD_FAILURE() << zero << " divided by zero";
        } catch (const tavro::data::DatabaseError& error) {
            // The exact wording is compared because it is Oracle's own message for this error.
            EXPECT_STREQ(error.what(), "ORA-01476: divisor is equal to zero") << zero;
        }
    }
}

// Both operators remove duplicate rows, so replacing the word is enough. Each branch gets its own
// result names.
TEST_F(TranslateRewrites, MinusBecomesExcept) {
    check({
        {"select a from t minus select a from u", "select a AS \"A\" from t EXCEPT select a AS \"A\" from u"},
    });
}

TEST_F(TranslateRewrites, ParametersAreUpperCaseAndListedOnce) {
    // :Empresa and :empresa are one parameter, listed once at its first use. The :x inside a text
    // literal and the :y inside a comment are none, and the comment itself disappears from the
    // result.
    auto translation = translator->translate(
        "select :Empresa a, ':x' b, :1 c from t /* :y */ where d = :empresa and e = :data_inicial");
    // Stops the test here if the count is wrong, since the next line reads element 0.
    ASSERT_EQ(translation->statements.size(), 1u);
    const auto& statement = translation->statements[0];
    EXPECT_EQ(statement.sql,
              "select :EMPRESA AS \"A\", ':x' AS \"B\", :1 AS \"C\" from t where d = :EMPRESA and "
              "e = :DATA_INICIAL");
    EXPECT_EQ(statement.parameters, (std::vector<std::string>{"EMPRESA", "1", "DATA_INICIAL"}));
}

// Covers how a statement is classified and how it may end: a closing semicolon, or a slash on a
// line of its own, is dropped.
TEST_F(TranslateRewrites, StatementKindsAndTheirEndings) {
    using Kind = tavro::data::Translation::Kind;
    struct KindCase {
        const char* oracle;
        Kind kind;
        const char* sqlite;
    };
    // A SELECT that is wholly in parentheses is wrapped in SELECT * FROM, because SQLite accepts
    // no statement that starts with a parenthesis. COMMIT, ROLLBACK and table definitions count as
    // Other, yet their schema tables are renamed as well.
    const std::vector<KindCase> cases = {
        {"select 1 x from dual;", Kind::Query, "select 1 AS \"X\" from dual"},
        {"select 1 x from dual\n/\n", Kind::Query, "select 1 AS \"X\" from dual"},
        {"WITH a AS (select 1 x from dual) select x from a", Kind::Query,
         "WITH a AS (select 1 AS \"X\" from dual) select x AS \"X\" from a"},
        {"(select 1 x from dual)", Kind::Query, "SELECT * FROM (select 1 AS \"X\" from dual)"},
        {"delete tavro.clausula_in where chave = 1;", Kind::Dml,
         "delete FROM \"TAVRO.CLAUSULA_IN\" where chave = 1"},
        {"COMMIT", Kind::Other, "COMMIT"},
        {"rollback;", Kind::Other, "rollback"},
        {"create table tavro.x (a number, b date)", Kind::Other,
         "create table \"TAVRO.X\" (a number, b date)"},
        {"drop table tavro_pcp.x", Kind::Other, "drop table \"TAVRO_PCP.X\""},
    };
    for (const KindCase& c : cases) {
        auto translation = translator->translateUncached(c.oracle);
        EXPECT_EQ(translation.kind, c.kind) << c.oracle;
        // A failed ASSERT leaves the whole test, including the error cases below, whereas the kind
        // check above only records its failure and goes on.
        ASSERT_EQ(translation.statements.size(), 1u) << c.oracle;
        EXPECT_EQ(translation.statements[0].sql, c.sqlite) << c.oracle;
    }
    // A text with nothing but comments or blanks counts as empty, like the empty string.
    EXPECT_EQ(errorOf(""), "empty statement");
    EXPECT_EQ(errorOf("  -- nothing\n"), "empty statement");
    // A semicolon may end the text but not separate statements outside a block; the position is
    // that of the semicolon.
    EXPECT_EQ(errorOf("select 1 from dual; select 2 from dual"), "more than one statement at position 19");
    EXPECT_EQ(errorOf("grant select on t to u"), "unsupported statement: grant");
    EXPECT_EQ(errorOf("select (1 from dual"), "missing ')' for the '(' at position 8");
    EXPECT_EQ(errorOf("select 1) from dual"), "unexpected ')' at position 9");
    // A '/' that is division, not a line of its own, stays.
    EXPECT_EQ(sqlOf("select 4 /\n2 x from dual"), "select 4 /\nora_divisor(2) AS \"X\" from dual");
}

} // namespace
