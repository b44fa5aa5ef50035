/*
 * Holds the text of three queries that follow a lot from the list down to its samples. The lot
 * list yields ID_LOTE_SEPARACAO, which the other two take as a bind variable. A bind name may
 * occur several times in one text and stands for the same value each time. The lot list and the
 * pending samples work out FORMATACAO_LOTE in an inner query, because the outer select needs it as
 * an argument of ETIQUETA_LOTE and an alias cannot be used at the level that defines it. Column
 * aliases are the names a reader of the results sees, so renaming one changes the result.
 */
#pragma once
// The module's three hot statements, as Oracle text, shared by the tests and the benchmarks:
// the lot list, the pre-labels of a lot and the pending samples of a lot.

namespace tavro::test {

// The wanted situations must be in tavro.clausula_in under chave 1 before this runs; with none
// there, no lot is returned. Both dates are inclusive. The product '0' and the order 0 switch
// their filters off. The format is the highest one among the destinations of all orders found in
// the lot's pre-labels, counting only items of the lot's own product; a lot without pre-labels,
// such as 1004 of the lot fixture, gets NULL. Newest lots come first: company 1 with every
// situation and 14 to 16/12/2026 gives 1004, 1001, 1000, 1002.
inline constexpr const char* kLotQuery = R"(select tmp.*,
       SUBSTR( tavro_pcp.pkg_lote_separacao.ETIQUETA_LOTE( tmp.data_lote , tmp.codigo_produto , tmp.sequencia_lote ,tmp.formatacao_lote ), 1, 40 ) NUMERO_LOTE
  from (select distinct l.id_lote_separacao,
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
               (select max((select max(d.formatacao_lote)
                              from tavro_pcp.item_tabela_pcp it, tavro_ven.ordem_venda ov,
                                   tavro_pec.destino_abate d
                             where it.id_tabela_pcp = op.id_tabela_pcp
                               and it.sequencial_produto = l.sequencial_produto
                               and ov.id_ordem_venda = it.id_ordem_venda
                               and d.id_destino_abate = ov.id_destino_abate)) formatacao_lote
                  from (select distinct p.id_lote_separacao, p.id_tabela_pcp
                          from tavro_pcp.pre_etiqueta p
                         where p.id_lote_separacao in
                               (select lp.id_lote_separacao
                                  from tavro_pcp.lote_separacao lp
                                 where lp.codigo_empresa = :codigo_empresa
                                   and lp.data_lote between :data_inicial and :data_final)) op
                 where op.id_lote_separacao = l.id_lote_separacao) formatacao_lote,
               l.situacao
          from tavro_ven.produto pr, tavro_pcp.lote_separacao l
         where pr.sequencial_produto = l.sequencial_produto
           and l.data_lote between :data_inicial and :data_final
           and l.situacao in (select caracter from tavro.clausula_in where chave = 1 )
           and l.codigo_empresa = :codigo_empresa
           and pr.codigo_produto = decode(:codigo_produto , '0' ,pr.codigo_produto , :codigo_produto )
           and (0 = :id_tabela_pcp
                or exists (select 1
                             from tavro_pcp.pre_etiqueta p
                            where p.id_lote_separacao = l.id_lote_separacao
                              and p.id_tabela_pcp = :id_tabela_pcp))
       ) tmp
 order by tmp.data_lote desc, tmp.sequencia_lote desc, tmp.id_lote_separacao desc)";

// The first half takes labels with an entry lot, the second those without one, whether the
// automatic-production row is absent or its ID_LOTE_ENTRADA is NULL. For lot 1000 of the fixture
// that is 9001 and 9005, then 9002, 9003 and 9004. The two conditions must stay opposites, because
// UNION ALL removes no duplicates and a label left out of both would vanish. Both halves must also
// keep the same columns in the same order. A NULL sample mark reads 'N' with selecionado_amostra
// 0, as for 9004. The outer select puts the mixed halves back into label sequence.
inline constexpr const char* kPreLabelQuery = R"(select z.*
  from (select t.id_pre_etiqueta, t.sequencia_etiqueta, t.data_criacao, t.usuario_criacao,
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
           and not exists (select 1
                             from tavro_pcp.producao_automatica p
                            where p.id_pre_etiqueta = t.id_pre_etiqueta
                              and p.id_lote_entrada is not null)) z
 order by z.sequencia_etiqueta)";

// Window totals see only rows that pass the WHERE, so they cover samples alone: lot 1000 of the
// fixture gives PESO_LOTE 20.5 + 19.75 + 18 = 58.25. A product listed twice in one order would
// double its labels and these sums. The result's ULTIMA_ETIQUETA_LOTE is the highest sample
// sequence, whereas P.ULTIMA_ETIQUETA_LOTE is the 0/1 mark behind 'Último'. The (+) must run
// through the whole chain to keep 9003, without entry lot, and 9005, without address. LPAD also
// cuts: product 1234567890123 enters ETIQUETA as 123456789. Samples drawn at closing sort last:
// 9001, 9005, 9003.
inline constexpr const char* kPendingSamplesQuery = R"(SELECT TMP.*,
       SUBSTR(TAVRO_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE(TMP.DATA_LOTE, TMP.CODIGO_PRODUTO, TMP.SEQUENCIA_LOTE, TMP.FORMATACAO_LOTE), 1, 40) NUMERO_LOTE
  FROM (SELECT D.COLETA_PRIMEIRA_CAIXA_LOTE,
               D.COLETA_ALEATORIA_CAIXA_LOTE,
               D.COLETA_ULTIMA_CAIXA_LOTE,
               D.QTDE_CAIXA_COLETA_LOTE,
               P.PESO_LIQUIDO,
               P.AMOSTRA,
               P.SEQUENCIA_ETIQUETA,
               PR.CODIGO_PRODUTO,
               L.ID_LOTE_SEPARACAO,
               L.SEQUENCIA_LOTE,
               L.DATA_LOTE,
               P.ID_PRE_ETIQUETA,
               P.DATA_COLETA_AMOSTRA,
               SUM(P.PESO_LIQUIDO) OVER(PARTITION BY L.ID_LOTE_SEPARACAO) PESO_LOTE,
               SUM(DECODE(P.AMOSTRA, 'S', 1, 0)) OVER (PARTITION BY L.ID_LOTE_SEPARACAO) QTDE_AMOSTRA_LOTE,
               L.PESO_LIMITE_LOTE,
               MAX(P.SEQUENCIA_ETIQUETA)  OVER (PARTITION BY L.ID_LOTE_SEPARACAO  ) ULTIMA_ETIQUETA_LOTE,
               SUM(P.AMOSTRA_AUTOMATICA) OVER (PARTITION BY L.ID_LOTE_SEPARACAO) TOTAL_AMOSTRA_AUTOMATICA,
               DECODE(P.SEQUENCIA_ETIQUETA, 1, 'Primeiro',
                      DECODE(P.ULTIMA_ETIQUETA_LOTE, 1, 'Último', 'Aleatório')) DESCRICAO_COLETA,
               LE.NUMERO_CAIXA,
               NVL(P.AMOSTRA_SETADA_ENC_OP, 0) AMOSTRA_SETADA_ENC_OP,
               DECODE(NVL(P.AMOSTRA_SETADA_ENC_OP, 0), 1,
                      'Pré etiquetas sorteadas para amostragem no encerramento da O.P', '') DESCRICAO_GRUPO,
               E.BUSCA,
               E.DESCRICAO DESCRICAO_ENDERECO,
               C.CODIGO_CAMARA,
               C.DESCRICAO DESCRICAO_CAMARA,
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
          FROM TAVRO_PCP.PRE_ETIQUETA P,
               TAVRO_PCP.ITEM_TABELA_PCP IT,
               TAVRO_VEN.PRODUTO PR,
               TAVRO_VEN.ORDEM_VENDA OV,
               TAVRO_PEC.DESTINO_ABATE D,
               TAVRO_PCP.LOTE_SEPARACAO L,
               TAVRO_PCP.TABELA_PCP T,
               TAVRO_FIS.EMPRESA EMP,
               TAVRO_PCP.PRODUCAO_AUTOMATICA PA,
               TAVRO_PCP.LOTE_ENTRADA LE,
               TAVRO_MAT.ENDERECO_ALMOXARIFADO E,
               TAVRO_MAT.CAMARA C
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

} // namespace tavro::test
