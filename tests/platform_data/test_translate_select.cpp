// The rewrites on the parsed SELECT: result-column names, ORDER BY nulls, outer joins.

#include "test_translate_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks the rewrites that need the structure of a SELECT: the names of its result columns, where
// ORDER BY puts NULLs, and the turning of (+) conditions into LEFT JOINs. Each topic is first
// checked as text through check(); columns() and rows() then run statements on the fixture's
// database to see that SQLite reports the names and rows Oracle would. Outer joins that have no
// faithful LEFT JOIN form must be refused, which errorOf() checks by message.
class TranslateSelect : public tavro::test::TranslateFixture {};

using Names = std::vector<std::string>;

// An unquoted alias or column name is put in upper case, a quoted one keeps its spelling, and *
// gets no name. An expression is named by its Oracle source without blanks and in upper case,
// literals included: nvl(op.descricao, 'x') is called NVL(OP.DESCRICAO,'X') although the SQL now
// says coalesce. Names must thus be taken before the other rewrites change the text.
TEST_F(TranslateSelect, ResultColumnsAreNamedAsOracleNamesThem) {
    check({
        {"select l.id_lote_separacao, situacao from t l",
         "select l.id_lote_separacao AS \"ID_LOTE_SEPARACAO\", situacao AS \"SITUACAO\" from t l"},
        {"select a total, b as Peso, c \"Ordem Produção\", d as \"Data\" from t",
         "select a AS \"TOTAL\", b as \"PESO\", c \"Ordem Produção\", d as \"Data\" from t"},
        {"select *, t.*, t.\"Abc\" from t", "select *, t.*, t.\"Abc\" AS \"Abc\" from t"},
        {"select nvl(op.descricao, 'x'), count(*), a + 1 from t op",
         "select coalesce(op.descricao, 'x') AS \"NVL(OP.DESCRICAO,'X')\", count(*) AS \"COUNT(*)\", "
         "ora_add(a, 1) AS \"A+1\" from t op"},
        {"select case when a = 1 then 'S' end from t",
         "select case when a = 1 then 'S' end AS \"CASEWHENA=1THEN'S'END\" from t"},
        {"select unique a from t union all select distinct b from u",
         "select DISTINCT a AS \"A\" from t union all select distinct b AS \"B\" from u"},
        {"select (select max(x) from u) maior from t",
         "select (select max(x) AS \"MAX(X)\" from u) AS \"MAIOR\" from t"},
        {"select tavro.pkg_tavro.get_empresa from dual",
         "select tavro_pkg_tavro_get_empresa() AS \"TAVRO.PKG_TAVRO.GET_EMPRESA\" from dual"},
        {"select \"A\"\"B\" from t", "select \"A\"\"B\" AS \"A\"\"B\" from t"},
    });
}

TEST_F(TranslateSelect, SqliteReportsTheOracleColumnNames) {
    EXPECT_EQ(columns("select user \"USER\" from dual"), Names{"USER"});
    EXPECT_EQ(columns("SELECT SYSDATE \"Data\" FROM DUAL"), Names{"Data"});
    // Upper case has to reach beyond ASCII: situação must come back as SITUAÇÃO, or a lookup by
    // the Oracle name would miss it.
    EXPECT_EQ(columns("select l.id_lote_separacao, l.situacao situação, nvl(l.peso_produzido, 0), "
                      "l.data_lote \"Data Lote\" from tavro_pcp.lote_separacao l"),
              (Names{"ID_LOTE_SEPARACAO", "SITUAÇÃO", "NVL(L.PESO_PRODUZIDO,0)", "Data Lote"}));
    // Through an inline view and a union, as the search dialogs run them.
    EXPECT_EQ(
        columns("SELECT * FROM (select pr.codigo_produto \"Código\", pr.descricao from tavro_ven.produto pr "
                "union select '0', '<Todos>' from dual) ORDER BY \"Código\""),
        (Names{"Código", "DESCRICAO"}));
}

// Oracle sorts NULL as the largest value, SQLite as the smallest, so each key without a NULLS
// clause of its own gets one: LAST when ascending, FIRST when descending. The clause has to follow
// the direction word, and the keys inside OVER are left as they are.
TEST_F(TranslateSelect, OrderByPutsNullsWhereOracleDoes) {
    check({
        {"select a from t order by a", "select a AS \"A\" from t order by a NULLS LAST"},
        {"select a from t order by a desc, 2 asc, \"B\", nvl(c, 0) DESC",
         "select a AS \"A\" from t order by a desc NULLS FIRST, 2 asc NULLS LAST, \"B\" NULLS LAST, "
         "coalesce(c, 0) "
         "DESC NULLS FIRST"},
        {"select a from t order by a nulls first, b desc nulls last",
         "select a AS \"A\" from t order by a nulls first, b desc nulls last"},
        // The search dialogs write a comment after the direction.
        {"select * from t order by \"CODIGO\" DESC /* ORDER DESC */",
         "select * from t order by \"CODIGO\" DESC NULLS FIRST"},
        // Not inside OVER (...).
        {"select max(a) over (partition by b order by c) m from t",
         "select max(a) over (partition by b order by c) AS \"M\" from t"},
        {"select a from t union select b from u order by 1",
         "select a AS \"A\" from t union select b AS \"B\" from "
         "u order by 1 NULLS LAST"},
        {"(select a from t) order by a", "SELECT * FROM (select a AS \"A\" from t) order by a NULLS LAST"},
    });
    // The automatic-sample marks of lot 1000: 1, NULL, 0, NULL, 1.
    const std::string marks =
        "select amostra_automatica from tavro_pcp.pre_etiqueta where id_lote_separacao = 1000 order by 1";
    // SQLite's default order would give ~, ~, 0, 1, 1 here.
    EXPECT_EQ(rows(marks), (Names{"0", "1", "1", "~", "~"}));
    // The word lands behind "order by 1", so the same key is now descending and the NULLs move to
    // the front.
    EXPECT_EQ(rows(marks + " desc"), (Names{"~", "~", "1", "1", "0"}));
}

// A condition with the marker moves into the ON clause of the marked table; the rest stay in the
// WHERE, which disappears when nothing is left. An ON clause can only name tables already joined,
// so the order follows the dependencies and not the FROM list. In the five-table case only p has
// no marker, so it starts; pa needs p, le needs pa, e needs le and c needs e.
TEST_F(TranslateSelect, OuterJoinsBecomeLeftJoinsAfterTheTablesTheyDependOn) {
    check({
        {"select 1 from p, pa where p.id = pa.id(+)",
         "select 1 AS \"1\" from p LEFT JOIN pa ON p.id = pa.id"},
        // The chain of the pending-samples report, written in another order: C on E on LE on PA on P.
        {"select 1 from c, e, p, le, pa where c.id(+) = e.id_c and e.id(+) = le.id_e and p.amostra = 'S' "
         "and le.id(+) = pa.id_le and p.id = pa.id_p(+)",
         "select 1 AS \"1\" from p LEFT JOIN pa ON p.id = pa.id_p LEFT JOIN le ON le.id = pa.id_le LEFT JOIN "
         "e ON "
         "e.id = le.id_e LEFT JOIN c ON c.id = e.id_c where p.amostra = 'S'"},
        // Several conditions, constants included, go into the ON of their table.
        {"select 1 from p, pa where pa.id(+) = p.id and pa.tipo(+) = 'X' and p.x between 1 and 2",
         "select 1 AS \"1\" from p LEFT JOIN pa ON pa.id = p.id and pa.tipo = 'X' where p.x between 1 and 2"},
        // Tables by name, schema tables, sub-selects in FROM, two inner tables.
        {"select 1 from tavro_pcp.pre_etiqueta, tavro_pcp.producao_automatica pa, (select id from u) x "
         "where pre_etiqueta.id = pa.id(+) and x.id(+) = pa.id and pre_etiqueta.id > 0",
         "select 1 AS \"1\" from \"TAVRO_PCP.PRE_ETIQUETA\" LEFT JOIN \"TAVRO_PCP.PRODUCAO_AUTOMATICA\" pa "
         "ON "
         "pre_etiqueta.id = pa.id LEFT JOIN (select id AS \"ID\" from u) x ON x.id = pa.id where "
         "pre_etiqueta.id > 0"},
        {"select 1 from a, b, c where a.id = b.id and c.id(+) = b.id",
         "select 1 AS \"1\" from a, b LEFT JOIN c ON c.id = b.id where a.id = b.id"},
        // A sub-select keeps its own markers.
        {"select 1 from a where a.id in (select b.id from b, c where c.id(+) = b.id)",
         "select 1 AS \"1\" from a where a.id in (select b.id AS \"ID\" from b LEFT JOIN c ON c.id = b.id)"},
    });
}

// A condition moves to an ON clause as a whole and belongs to one table, so a marker under OR or
// on two tables has no place to go. A cycle leaves no table to join first, and if every table is
// marked there is none to start the FROM list with.
TEST_F(TranslateSelect, OuterJoinsThatCannotBeRewrittenFaithfullyAreErrors) {
    struct ErrorCase {
        const char* oracle;
        const char* message;
    };
    // The position is that of a marker: with markers on two tables, the second one (40), and for
    // the cycle, the first (33). The message for an unknown table names the table instead.
    const std::vector<ErrorCase> cases = {
        {"select 1 from a, b where a.id = b.id(+) or a.x = 1",
         "outer join marker (+) inside OR at position 37"},
        {"select 1 from a, b where (a.id = b.id(+) or a.x = 1)",
         "outer join marker (+) inside OR at position 38"},
        {"select 1 from a, b where a.id(+) = b.id(+)",
         "outer join markers (+) on two tables in one condition at position 40"},
        {"select 1 from a, b, c where a.id(+) = b.id and b.x(+) = a.x and c.id = a.id",
         "outer joins (+) form a cycle at position 33"},
        {"select 1 from a, b where id(+) = b.id",
         "outer join marker (+) on an unqualified column at position 28"},
        {"select 1 from a join b on a.id = b.id, c where c.id(+) = a.id",
         "outer join marker (+) in a SELECT with ANSI JOIN at position 52"},
        {"select 1 from a, b where z.id(+) = a.id",
         "outer join marker (+) on Z, which is not in the FROM list"},
        {"select b.id(+) from a, b", "outer join marker (+) outside a WHERE condition at position 12"},
        {"select 1 from a where a.id(+) = 1", "every table of the FROM list is outer-joined at position 27"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(errorOf(c.oracle), c.message) << c.oracle;
}

TEST_F(TranslateSelect, OuterJoinsKeepTheRowsWithoutPartnerAndFilterInTheOnClause) {
    // Lot 1000: 9001 and 9005 have boxes, 9003 an automatic-production row without entry lot, 9002
    // and 9004 no automatic-production row.
    const char* boxes =
        "select p.id_pre_etiqueta, le.numero_caixa "
        "from tavro_pcp.pre_etiqueta p, tavro_pcp.producao_automatica pa, tavro_pcp.lote_entrada le "
        "where p.id_lote_separacao = 1000 and p.id_pre_etiqueta = pa.id_pre_etiqueta(+) "
        "and le.id_lote_entrada(+) = pa.id_lote_entrada %s order by 1";
    // Puts an extra condition in the place of %s and runs the query. The template is a printf
    // format, so a literal percent sign in it would have to be doubled, and snprintf cuts off
    // whatever goes beyond the buffer.
    auto with = [&](const char* condition) {
        char text[1024];
        std::snprintf(text, sizeof text, boxes, condition);
        return rows(text);
    };
    // For 9002 no pa row exists, so pa.id_lote_entrada is NULL, no le row matches it and the box
    // number is NULL. The label itself still appears, because both joins keep the row on their
    // left.
    EXPECT_EQ(with(""), (Names{"9001|CX-000123", "9002|~", "9003|~", "9004|~", "9005|CX-000999"}));
    // A constant on the outer-joined column filters the partner, not the row.
    EXPECT_EQ(with("and le.numero_caixa(+) = 'CX-000123'"),
              (Names{"9001|CX-000123", "9002|~", "9003|~", "9004|~", "9005|~"}));
    // Without the marker it is a condition on the joined row, as in Oracle.
    EXPECT_EQ(with("and le.numero_caixa = 'CX-000123'"), (Names{"9001|CX-000123"}));
}

} // namespace
