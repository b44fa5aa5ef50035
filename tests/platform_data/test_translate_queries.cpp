// The module's statements, as Oracle text, translated and run on a small plant: the lot list, the
// pre-labels of a lot, the pending samples of a lot, and the statements the search dialogs, the
// filter builder and the title click build at run time.

#include "test_translate_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Params = std::vector<std::pair<std::string, tavro::data::SqlValue>>;

const char* kLotQuery = R"(select tmp.*,
       SUBSTR( tavro_pcp.pkg_lote_separacao.ETIQUETA_LOTE( tmp.data_lote , tmp.codigo_produto , tmp.sequencia_lote ,tmp.formatacao_lote ), 1, 40 ) numero_lote
  from ( select l.id_lote_separacao,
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
                ( select count(*)
                    from tavro_pcp.pre_etiqueta pe
                   where pe.id_lote_separacao = l.id_lote_separacao
                     and pe.amostra = 'S' ) total_amostras_geradas,
                ( select max(d.formatacao_lote)
                    from tavro_pcp.pre_etiqueta pe, tavro_pcp.item_tabela_pcp it,
                         tavro_ven.ordem_venda ov, tavro_pec.destino_abate d
                   where pe.id_lote_separacao = l.id_lote_separacao
                     and it.id_tabela_pcp = pe.id_tabela_pcp
                     and it.sequencial_produto = l.sequencial_produto
                     and ov.id_ordem_venda = it.id_ordem_venda
                     and d.id_destino_abate = ov.id_destino_abate ) formatacao_lote,
                l.situacao
           from tavro_ven.produto pr, tavro_pcp.lote_separacao l
          where pr.sequencial_produto = l.sequencial_produto
            and l.data_lote between :data_inicial and :data_final
            and l.situacao in (select caracter from tavro.clausula_in where chave = 1 )
            and l.codigo_empresa = :codigo_empresa
            and pr.codigo_produto = decode(:codigo_produto , '0' ,pr.codigo_produto , :codigo_produto )
            and l.id_lote_separacao in ( select distinct p.id_lote_separacao
                                           from tavro_pcp.pre_etiqueta p
                                          where p.id_lote_separacao = l.id_lote_separacao
                                            and p.id_tabela_pcp = :id_tabela_pcp
                                          union
                                         select l.id_lote_separacao from dual where 0 = :id_tabela_pcp ) ) tmp
 order by tmp.sequencia_lote desc)";

const char* kPreLabelQuery = R"(select z.*
  from ( select t.id_pre_etiqueta, t.sequencia_etiqueta, t.data_criacao, t.usuario_criacao,
                le.numero_caixa, t.peso_liquido, nvl(t.amostra, 'N') amostra, t.amostra_automatica,
                t.data_separacao_amostra, t.user_separacao_amostra,
                to_Char(t.data_criacao , 'HH24:SS') hora_pesagem,
                decode(nvl(t.amostra, 'N'), 'S', 1, 0) selecionado_amostra
           from tavro_pcp.pre_etiqueta t, tavro_pcp.producao_automatica p, tavro_pcp.lote_entrada le
          where t.id_lote_separacao = :id_lote_separacao
            and t.id_pre_etiqueta = p.id_pre_etiqueta
            and le.id_lote_entrada = p.id_lote_entrada
         union all
         select t.id_pre_etiqueta, t.sequencia_etiqueta, t.data_criacao, t.usuario_criacao,
                '' numero_caixa, t.peso_liquido, nvl(t.amostra, 'N') amostra, t.amostra_automatica,
                t.data_separacao_amostra, t.user_separacao_amostra,
                to_Char(t.data_criacao , 'HH24:SS') hora_pesagem,
                decode(nvl(t.amostra, 'N'), 'S', 1, 0) selecionado_amostra
           from tavro_pcp.pre_etiqueta t
          where t.id_lote_separacao = :id_lote_separacao
            and not exists ( select 1
                               from tavro_pcp.producao_automatica p
                              where p.id_pre_etiqueta = t.id_pre_etiqueta
                                and p.id_lote_entrada is not null ) ) z
 order by z.sequencia_etiqueta)";

const char* kPendingSamplesQuery = R"(SELECT TMP.*,
       SUBSTR(TAVRO_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE(TMP.DATA_LOTE, TMP.CODIGO_PRODUTO, TMP.SEQUENCIA_LOTE, TMP.FORMATACAO_LOTE), 1, 40) NUMERO_LOTE
  FROM (SELECT D.COLETA_PRIMEIRA_CAIXA_LOTE, D.COLETA_ALEATORIA_CAIXA_LOTE, D.COLETA_ULTIMA_CAIXA_LOTE,
               D.QTDE_CAIXA_COLETA_LOTE, P.PESO_LIQUIDO, P.AMOSTRA, P.SEQUENCIA_ETIQUETA, PR.CODIGO_PRODUTO,
               L.ID_LOTE_SEPARACAO, L.SEQUENCIA_LOTE, L.DATA_LOTE, P.ID_PRE_ETIQUETA, P.DATA_COLETA_AMOSTRA,
               SUM(P.PESO_LIQUIDO) OVER(PARTITION BY L.ID_LOTE_SEPARACAO) PESO_LOTE,
               SUM(DECODE(P.AMOSTRA, 'S', 1, 0)) OVER (PARTITION BY L.ID_LOTE_SEPARACAO) QTDE_AMOSTRA_LOTE,
               L.PESO_LIMITE_LOTE,
               MAX(P.SEQUENCIA_ETIQUETA)  OVER (PARTITION BY L.ID_LOTE_SEPARACAO  ) ULTIMA_ETIQUETA_LOTE,
               SUM(P.AMOSTRA_AUTOMATICA) OVER (PARTITION BY L.ID_LOTE_SEPARACAO) TOTAL_AMOSTRA_AUTOMATICA,
               CASE WHEN P.SEQUENCIA_ETIQUETA = 1 THEN 'Primeiro'
                    WHEN P.ULTIMA_ETIQUETA_LOTE = 1 THEN 'Último'
                    ELSE 'Aleatório' END DESCRICAO_COLETA,
               LE.NUMERO_CAIXA,
               NVL(P.AMOSTRA_SETADA_ENC_OP, 0) AMOSTRA_SETADA_ENC_OP,
               DECODE(NVL(P.AMOSTRA_SETADA_ENC_OP, 0), 1,
                      'Pré etiquetas sorteadas para amostragem no encerramento da O.P', '') DESCRICAO_GRUPO,
               E.BUSCA, E.DESCRICAO DESCRICAO_ENDERECO, C.CODIGO_CAMARA, C.DESCRICAO DESCRICAO_CAMARA,
               TRIM(USER) USUARIO,
               T.ID_TABELA_PCP || ' - ' || T.DESCRICAO P_TABELA_PCP,
               EMP.CODIGO_EMPRESA || ' - ' || EMP.RAZAO_SOCIAL P_EMPRESA,
               PR.CODIGO_PRODUTO || ' - ' || PR.DESCRICAO P_DESCRICAO_PRODUTO,
               LPAD(PR.CODIGO_PRODUTO , 9 , 0 )|| LPAD (P.ID_PRE_ETIQUETA , 10 , 0 ) ETIQUETA,
               (SELECT MAX(D2.FORMATACAO_LOTE)
                  FROM TAVRO_PCP.PRE_ETIQUETA P2, TAVRO_PCP.ITEM_TABELA_PCP IT2,
                       TAVRO_VEN.ORDEM_VENDA OV2, TAVRO_PEC.DESTINO_ABATE D2
                 WHERE P2.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO
                   AND IT2.ID_TABELA_PCP = P2.ID_TABELA_PCP
                   AND IT2.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
                   AND OV2.ID_ORDEM_VENDA = IT2.ID_ORDEM_VENDA
                   AND D2.ID_DESTINO_ABATE = OV2.ID_DESTINO_ABATE) FORMATACAO_LOTE,
               P.PECAS
          FROM TAVRO_PCP.PRE_ETIQUETA P, TAVRO_PCP.ITEM_TABELA_PCP IT, TAVRO_VEN.PRODUTO PR,
               TAVRO_VEN.ORDEM_VENDA OV, TAVRO_PEC.DESTINO_ABATE D, TAVRO_PCP.LOTE_SEPARACAO L,
               TAVRO_PCP.TABELA_PCP T, TAVRO_FIS.EMPRESA EMP, TAVRO_PCP.PRODUCAO_AUTOMATICA PA,
               TAVRO_PCP.LOTE_ENTRADA LE, TAVRO_MAT.ENDERECO_ALMOXARIFADO E, TAVRO_MAT.CAMARA C
         WHERE L.ID_LOTE_SEPARACAO = P.ID_LOTE_SEPARACAO
           AND P.ID_TABELA_PCP = IT.ID_TABELA_PCP
           AND IT.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
           AND PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO
           AND IT.ID_ORDEM_VENDA = OV.ID_ORDEM_VENDA
           AND D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE
           AND T.ID_TABELA_PCP = IT.ID_TABELA_PCP
           AND EMP.CODIGO_EMPRESA = T.CODIGO_EMPRESA
           AND P.ID_PRE_ETIQUETA      = PA.ID_PRE_ETIQUETA(+)
           AND LE.ID_LOTE_ENTRADA(+)  = PA.ID_LOTE_ENTRADA
           AND E.ID_ENDERECO_ALMOXARIFADO(+) = LE.ID_ENDERECO_ALMOXARIFADO
           AND C.ID_CAMARA(+)         = E.ID_CAMARA
           AND PR.UTILIZA_PRE_PESAGEM = 1
           AND D.UTILIZA_COLETA_LOTE  = 1
           AND P.AMOSTRA  = 'S'
           AND L.ID_LOTE_SEPARACAO    = :ID_LOTE_SEPARACAO
           AND PR.CODIGO_PRODUTO = DECODE(:CODIGO_PRODUTO , '0' ,PR.CODIGO_PRODUTO , :CODIGO_PRODUTO )
           AND IT.ID_TABELA_PCP = DECODE(:ID_TABELA_PCP , '0' ,IT.ID_TABELA_PCP , :ID_TABELA_PCP )) TMP
 ORDER BY TMP.ID_LOTE_SEPARACAO,  TMP.AMOSTRA_SETADA_ENC_OP,  TMP.SEQUENCIA_ETIQUETA)";

class TranslateQueries : public tavro::test::TranslateFixture {
protected:
    void SetUp() override { insertPlant(); }

    // The lot list as the lot screen runs it: the situations under key 1 of the IN-list.
    Names lots(const Names& situations, double company, const std::string& product, double order,
               const char* columns = "ID_LOTE_SEPARACAO") {
        execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave", {{"Chave", std::int64_t{1}}});
        for (const std::string& s : situations)
            execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )",
                    {{"CHAVE", std::int64_t{1}}, {"DADOS", s}});
        const Params params = {{"DATA_INICIAL", std::string("2026-12-15 00:00:00")},
                               {"DATA_FINAL", std::string("2026-12-15 00:00:00")},
                               {"CODIGO_EMPRESA", company},
                               {"CODIGO_PRODUTO", product},
                               {"ID_TABELA_PCP", order}};
        return rows("select " + std::string(columns) + " from (" + kLotQuery + ")", params);
    }
};

TEST_F(TranslateQueries, TheLotListFollowsItsFilters) {
    EXPECT_EQ(lots({"A", "I"}, 1, "0", 0), (Names{"1002", "1001"})); // newest sequence first
    EXPECT_EQ(lots({"F", "A", "I"}, 1, "0", 0), (Names{"1003", "1002", "1001"}));
    EXPECT_EQ(lots({}, 1, "0", 0), Names{});
    EXPECT_EQ(lots({"F", "A", "I"}, 1, "100300", 0), Names{"1003"});
    EXPECT_EQ(lots({"F", "A", "I"}, 1, "0", 501), Names{"1003"});
    EXPECT_EQ(lots({"F", "A", "I"}, 1, "0", 500), (Names{"1002", "1001"}));
    EXPECT_EQ(lots({"A"}, 2, "0", 0), Names{"1004"});
    EXPECT_EQ(
        lots({"A", "I"}, 1, "0", 0,
             "ID_LOTE_SEPARACAO, CODIGO_PRODUTO, LOTE_COMPLETO, TOTAL_AMOSTRAS_GERADAS, FORMATACAO_LOTE, "
             "SITUACAO, NUMERO_LOTE"),
        (Names{"1002|100200|0|3|2|I|100200/2/2", "1001|100200|1|0|2|A|100200/1/2"}));
}

TEST_F(TranslateQueries, TheLotListHasTheColumnsTheScreenReads) {
    EXPECT_EQ(columns(kLotQuery),
              (Names{"ID_LOTE_SEPARACAO", "CODIGO_PRODUTO", "DESCRICAO", "PESO_LIMITE_LOTE", "PESO_PRODUZIDO",
                     "TOTAL_AMOSTRAS", "DATA_LOTE", "SEQUENCIA_LOTE", "USUARIO_ALTERACAO_PESO",
                     "DATA_ALTERACAO_PESO", "LOTE_COMPLETO", "TOTAL_AMOSTRAS_GERADAS", "FORMATACAO_LOTE",
                     "SITUACAO", "NUMERO_LOTE"}));
}

TEST_F(TranslateQueries, ThePreLabelsOfALotAreListedOnceEachWithTheirBox) {
    EXPECT_EQ(
        rows(std::string("select id_pre_etiqueta, numero_caixa, amostra, hora_pesagem, selecionado_amostra "
                         "from (") +
                 kPreLabelQuery + ")",
             {{"ID_LOTE_SEPARACAO", 1002.0}}),
        (Names{"2001|CX-01|S|14:37|1", "2002|CX-02|N|14:00|0", "2003|~|S|14:09|1", "2004|~|S|14:00|1"}));
    EXPECT_EQ(
        columns(kPreLabelQuery),
        (Names{"ID_PRE_ETIQUETA", "SEQUENCIA_ETIQUETA", "DATA_CRIACAO", "USUARIO_CRIACAO", "NUMERO_CAIXA",
               "PESO_LIQUIDO", "AMOSTRA", "AMOSTRA_AUTOMATICA", "DATA_SEPARACAO_AMOSTRA",
               "USER_SEPARACAO_AMOSTRA", "HORA_PESAGEM", "SELECIONADO_AMOSTRA"}));
}

TEST_F(TranslateQueries, ThePendingSamplesKeepSamplesWithoutBoxAndSumOverTheLot) {
    const std::string query =
        std::string("SELECT ID_PRE_ETIQUETA, NUMERO_CAIXA, CODIGO_CAMARA, DESCRICAO_COLETA, "
                    "AMOSTRA_SETADA_ENC_OP, PESO_LOTE, QTDE_AMOSTRA_LOTE, ULTIMA_ETIQUETA_LOTE, "
                    "TOTAL_AMOSTRA_AUTOMATICA, ETIQUETA, P_EMPRESA, USUARIO, NUMERO_LOTE FROM (") +
        kPendingSamplesQuery + ")";
    const Names all = {
        "2001|CX-01|C01|Primeiro|0|61.75|3|4|2|0001002000000002001|1 - Frigorífico Modelo "
        "Ltda|OPERADOR|100200/2/2",
        "2004|~|~|Aleatório|0|61.75|3|4|2|0001002000000002004|1 - Frigorífico Modelo "
        "Ltda|OPERADOR|100200/2/2",
        "2003|~|~|Último|1|61.75|3|4|2|0001002000000002003|1 - Frigorífico Modelo Ltda|OPERADOR|100200/2/2"};
    auto run = [&](const std::string& product, double order) {
        return rows(query,
                    {{"ID_LOTE_SEPARACAO", 1002.0}, {"CODIGO_PRODUTO", product}, {"ID_TABELA_PCP", order}});
    };
    EXPECT_EQ(run("0", 0), all);
    EXPECT_EQ(run("100200", 500), all);
    EXPECT_EQ(run("0", 501), Names{});
    EXPECT_EQ(run("100300", 0), Names{});
    EXPECT_EQ(columns(kPendingSamplesQuery).size(), 34u);
}

TEST_F(TranslateQueries, SearchDialogStatementsRunOverTheCallersStatement) {
    const std::string products = "select pr.codigo_produto \"Código\", pr.descricao \"Descrição\" "
                                 "from tavro_ven.produto pr union select '0', '<Todos>' from dual";
    // The word-search dialog: the caller's statement inside, the WHERE line between the markers.
    const std::string search = "SELECT * FROM (\n" + products +
                               "\n)\n/* Clausula WHERE */\nWHERE Upper(\"Descrição\") LIKE '%FRAL%' \n"
                               "/* Clausula ORDER BY */\nORDER BY \"Código\"";
    EXPECT_EQ(rows(search), Names{"100300|Fraldinha"});
    EXPECT_EQ(columns(search), (Names{"Código", "Descrição"}));
    EXPECT_EQ(rows("SELECT * FROM (\n" + products +
                   "\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */\n"
                   "ORDER BY \"Código\""),
              (Names{"0|<Todos>", "100200|Picanha Bovina", "100300|Fraldinha", "100400|Costela Suína"}));
    // The first-generation dialog's title click: one line, comments after the direction.
    EXPECT_EQ(rows("select codigo_produto, descricao from tavro_ven.produto where upper(descricao) like "
                   ":WordSearch order by \"CODIGO_PRODUTO\" DESC /* ORDER DESC */",
                   {{"WORDSEARCH", std::string("%A%")}}),
              (Names{"100400|Costela Suína", "100300|Fraldinha", "100200|Picanha Bovina"}));
    // The report search: an active-flag line after the WHERE line.
    EXPECT_EQ(
        rows("SELECT T.*  FROM (\nselect codigo_produto, descricao, ativo from tavro_ven.produto\n) T \n"
             "/* Clausula WHERE */\nWHERE \"CODIGO_PRODUTO\" >= '100300' \n/* Clausula ORDER BY */\n"
             " AND ATIVO = 1 "),
        Names{"100300|Fraldinha|1"});
}

TEST_F(TranslateQueries, FilterBuilderAndTitleClickStatementsRun) {
    const std::string base =
        "select op.id_tabela_pcp, op.descricao, op.data_programacao from tavro_pcp.tabela_pcp op";
    EXPECT_EQ(rows(base +
                   "\n/* Clausula WHERE */\nWHERE \n  \"DATA_PROGRAMACAO\" BETWEEN TO_DATE('14/12/2026', "
                   "'DD-MM-YYYY') AND TO_DATE('14/12/2026', 'DD-MM-YYYY')\nOR  \"DESCRICAO\" LIKE '%Dez%'"
                   "\n/* Clausula ORDER BY */\nORDER BY \"DESCRICAO\""),
              (Names{"501|OP Fraldinha|2026-12-14 00:00:00", "500|OP Picanha Dezembro|2026-12-15 00:00:00"}));
    // The filter's test run, and the criteria table on DUAL.
    EXPECT_EQ(rows(base + "\n/* Clausula WHERE */\nWHERE \n  \"ID_TABELA_PCP\" IN (500,501)\nAND 1 = 0"),
              Names{});
    EXPECT_EQ(
        columns(
            "select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador, rpad(' ',40) valor1, "
            "rpad(' ',40) valor2 from dual where 1 = 0"),
        (Names{"CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"}));
    // A statement that already ends with its own ORDER BY takes no second one.
    EXPECT_THROW(
        sqlOf(base + " order by 1\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"DESCRICAO\""),
        tavro::data::TranslationError);
}

TEST_F(TranslateQueries, SharedRoutineStatementsRun) {
    EXPECT_EQ(rows("SELECT E.CODIGO_EMPRESA, E.CODIGO_EMPRESA || ' - ' ||  E.RAZAO_SOCIAL  RAZAO_SOCIAL "
                   "FROM TAVRO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA IN (SELECT X.CODIGO_EMPRESA FROM "
                   "TAVRO.EMPRESAS_PERMITIDAS X)"),
              (Names{"1|1 - Frigorífico Modelo Ltda", "2|2 - Abatedouro São João S/A"}));
    EXPECT_EQ(
        rows("SELECT NVL(tavro.pkg_tavro.get_NO_INSERT,0) NO_INSERT, NVL(tavro.pkg_tavro.get_NO_UPDATE,0) "
             "NO_UPDATE, NVL(tavro.pkg_tavro.get_NO_DELETE,0) NO_DELETE from DUAL"),
        Names{"0|1|0"});
    EXPECT_EQ(rows("select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual"), Names{"1"});
    EXPECT_EQ(
        rows("SELECT descricao FROM tavro_pcp.tabela_pcp WHERE id_tabela_pcp = :1\nAND (codigo_empresa = 1)",
             {{"1", std::string("500")}}),
        Names{"OP Picanha Dezembro"});
    EXPECT_EQ(rows("SELECT SYSDATE \"Data\" FROM DUAL"), Names{"2026-12-15 10:00:00"});
    EXPECT_EQ(rows("select * from tavro.clausula_in where chave = 1"), Names{});
}

} // namespace
