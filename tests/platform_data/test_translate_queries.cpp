// The module's statements beyond their end-to-end runs in test_oracle_statements.cpp: the pending
// samples' product filter, the report search's line after the ORDER BY marker, the names the search
// and filter dialogs read, and a second ORDER BY refused.

#include "module_statements.h"
#include "test_translate_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

using TranslateQueries = tavro::test::TranslateFixture;

TEST_F(TranslateQueries, ThePendingSamplesOfALotFollowTheProductFilter) {
    const std::string query =
        std::string("SELECT ID_PRE_ETIQUETA FROM (") + tavro::test::kPendingSamplesQuery + ")";
    auto run = [&](const std::string& product) {
        return rows(query,
                    {{"ID_LOTE_SEPARACAO", 1000.0}, {"CODIGO_PRODUTO", product}, {"ID_TABELA_PCP", 0.0}});
    };
    EXPECT_EQ(run("100100"), (Names{"9001", "9005", "9003"}));
    // Another product's code lists nothing: the code is compared, not only tested against '0'.
    EXPECT_EQ(run("100200"), Names{});
}

TEST_F(TranslateQueries, SearchDialogStatementsRunOverTheCallersStatement) {
    const std::string products = "select pr.codigo_produto \"Código\", pr.descricao \"Descrição\" "
                                 "from tavro_ven.produto pr union select '0', '<Todos>' from dual";
    // The word-search dialog reads the caller's column names through its wrapper.
    EXPECT_EQ(columns("SELECT * FROM (\n" + products +
                      "\n)\n/* Clausula WHERE */\nWHERE Upper(\"Descrição\") LIKE '%FILÉ%' \n"
                      "/* Clausula ORDER BY */\nORDER BY \"Código\""),
              (Names{"Código", "Descrição"}));
    // The report search: an active-flag line after the ORDER BY marker, continuing the WHERE line.
    execute("update tavro_ven.produto set ativo = 'N' where codigo_produto = '1234567890123'");
    EXPECT_EQ(
        rows("SELECT T.*  FROM (\nselect codigo_produto, descricao, ativo from tavro_ven.produto\n) T \n"
             "/* Clausula WHERE */\nWHERE \"CODIGO_PRODUTO\" >= '100200' \n/* Clausula ORDER BY */\n"
             " AND ATIVO = 'S' "),
        Names{"100200|Contra Filé|S"});
}

TEST_F(TranslateQueries, FilterBuilderStatements) {
    // The criteria table on DUAL: the builder reads its columns by these names.
    EXPECT_EQ(
        columns(
            "select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador, rpad(' ',40) valor1, "
            "rpad(' ',40) valor2 from dual where 1 = 0"),
        (Names{"CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"}));
    // A statement that already ends with its own ORDER BY takes no second one.
    EXPECT_THROW(sqlOf("select op.id_tabela_pcp, op.descricao from tavro_pcp.tabela_pcp op order by 1\n"
                       "/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"DESCRICAO\""),
                 tavro::data::TranslationError);
}

} // namespace
