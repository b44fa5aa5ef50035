#include "SeparacaoLotesSQL.h"

#include "format_settings.h"
#include "si_lang.h"

#include <cmath>

namespace tavro::lots {

QStringList SqlMainTable() {
    // The lot rows with their printable number form the outer select's columns, so that a filter
    // written between the marker lines can test any of them (NUMERO_LOTE included) before the order.
    //
    // A lot's format is read from its distinct production orders, each looked up once with the
    // lot's product, instead of from every pre-label: those pairs come from the index of the
    // pre-labels by lot and order, for the lots of the company and period only (a database that
    // builds the pairs once for the whole statement reads no other lot's pre-labels). The lot rows
    // are DISTINCT, which they are anyway (one row per lot), so that the databases compute each
    // row's format once rather than again for its printable number. The production-order filter
    // tests the lot's pre-labels with EXISTS. Several days list the newest day first; a day's lots
    // keep the newest sequence first, and lots of one sequence the newest key first.
    return {
        QStringLiteral("select lote.*"),
        QStringLiteral("  from (select tmp.*,"),
        QStringLiteral(
            "       SUBSTR( tavro_pcp.pkg_lote_separacao.ETIQUETA_LOTE( tmp.data_lote , tmp.codigo_produto , "
            "tmp.sequencia_lote ,tmp.formatacao_lote ), 1, 40 ) NUMERO_LOTE"),
        QStringLiteral("  from (select distinct l.id_lote_separacao,"),
        QStringLiteral("               pr.codigo_produto,"),
        QStringLiteral("               pr.descricao,"),
        QStringLiteral("               l.peso_limite_lote,"),
        QStringLiteral("               l.peso_produzido,"),
        QStringLiteral("               l.total_amostras,"),
        QStringLiteral("               l.data_lote,"),
        QStringLiteral("               l.sequencia_lote,"),
        QStringLiteral("               L.USUARIO_ALTERACAO_PESO,"),
        QStringLiteral("               L.DATA_ALTERACAO_PESO,"),
        QStringLiteral("               case when (l.peso_produzido >= l.peso_limite_lote) then 1 else 0 end "
                       "lote_completo,"),
        QStringLiteral("               (select count(*)"),
        QStringLiteral("                  from tavro_pcp.pre_etiqueta pe"),
        QStringLiteral("                 where pe.id_lote_separacao = l.id_lote_separacao"),
        QStringLiteral("                   and pe.amostra = 'S') total_amostras_geradas,"),
        QStringLiteral("               (select max((select max(d.formatacao_lote)"),
        QStringLiteral(
            "                              from tavro_pcp.item_tabela_pcp it, tavro_ven.ordem_venda ov,"),
        QStringLiteral("                                   tavro_pec.destino_abate d"),
        QStringLiteral("                             where it.id_tabela_pcp = op.id_tabela_pcp"),
        QStringLiteral("                               and it.sequencial_produto = l.sequencial_produto"),
        QStringLiteral("                               and ov.id_ordem_venda = it.id_ordem_venda"),
        QStringLiteral(
            "                               and d.id_destino_abate = ov.id_destino_abate)) formatacao_lote"),
        QStringLiteral("                  from (select distinct p.id_lote_separacao, p.id_tabela_pcp"),
        QStringLiteral("                          from tavro_pcp.pre_etiqueta p"),
        QStringLiteral("                         where p.id_lote_separacao in"),
        QStringLiteral("                               (select lp.id_lote_separacao"),
        QStringLiteral("                                  from tavro_pcp.lote_separacao lp"),
        QStringLiteral("                                 where lp.codigo_empresa = :codigo_empresa"),
        QStringLiteral(
            "                                   and lp.data_lote between :data_inicial and :data_final)) op"),
        QStringLiteral("                 where op.id_lote_separacao = l.id_lote_separacao) formatacao_lote,"),
        QStringLiteral("               l.situacao"),
        QStringLiteral("          from tavro_ven.produto pr, tavro_pcp.lote_separacao l"),
        QStringLiteral("         where pr.sequencial_produto = l.sequencial_produto"),
        QStringLiteral("           and l.data_lote between :data_inicial and :data_final"),
        QStringLiteral(
            "           and l.situacao in (select caracter from tavro.clausula_in where chave = 1 )"),
        QStringLiteral("           and l.codigo_empresa = :codigo_empresa"),
        QStringLiteral("           and pr.codigo_produto = decode(:codigo_produto , '0' ,pr.codigo_produto , "
                       ":codigo_produto )"),
        QStringLiteral("           and (0 = :id_tabela_pcp"),
        QStringLiteral("                or exists (select 1"),
        QStringLiteral("                             from tavro_pcp.pre_etiqueta p"),
        QStringLiteral("                            where p.id_lote_separacao = l.id_lote_separacao"),
        QStringLiteral("                              and p.id_tabela_pcp = :id_tabela_pcp))"),
        QStringLiteral("       ) tmp"),
        QStringLiteral("       ) lote"),
        QStringLiteral("/* Clausula WHERE */"),
        QStringLiteral("/* Clausula ORDER BY */"),
        QStringLiteral(
            " order by lote.data_lote desc, lote.sequencia_lote desc, lote.id_lote_separacao desc"),
    };
}

QStringList SqlUpdMainTable() {
    // Written only when the lot still holds what the list read (the limit and the produced weight
    // to their three decimals, the last change's user and time): otherwise another workstation got
    // there first and nothing is written. The reason goes with the change it explains.
    return {
        QStringLiteral("UPDATE TAVRO_PCP.LOTE_SEPARACAO "),
        QStringLiteral("   SET PESO_LIMITE_LOTE = :PESO_LIMITE_LOTE,"),
        QStringLiteral("       DATA_ALTERACAO_PESO = :DATA_ALTERACAO_PESO,"),
        QStringLiteral("       USUARIO_ALTERACAO_PESO = :USUARIO_ALTERACAO_PESO,"),
        QStringLiteral("       MOTIVO_ALTERACAO_PESO = :MOTIVO_ALTERACAO_PESO"),
        QStringLiteral("WHERE ID_LOTE_SEPARACAO = :OLD_ID_LOTE_SEPARACAO"),
        QStringLiteral("  AND (round(PESO_LIMITE_LOTE, 3) = round(:OLD_PESO_LIMITE_LOTE, 3)"),
        QStringLiteral("       or (PESO_LIMITE_LOTE is null and :OLD_PESO_LIMITE_LOTE is null))"),
        QStringLiteral("  AND (round(PESO_PRODUZIDO, 3) = round(:OLD_PESO_PRODUZIDO, 3)"),
        QStringLiteral("       or (PESO_PRODUZIDO is null and :OLD_PESO_PRODUZIDO is null))"),
        QStringLiteral("  AND (USUARIO_ALTERACAO_PESO = :OLD_USUARIO_ALTERACAO_PESO"),
        QStringLiteral("       or (USUARIO_ALTERACAO_PESO is null and :OLD_USUARIO_ALTERACAO_PESO is null))"),
        QStringLiteral("  AND (DATA_ALTERACAO_PESO = :OLD_DATA_ALTERACAO_PESO"),
        QStringLiteral("       or (DATA_ALTERACAO_PESO is null and :OLD_DATA_ALTERACAO_PESO is null))"),
    };
}

QStringList SqlEmpresa() {
    return {
        QStringLiteral("SELECT E.CODIGO_EMPRESA,"),
        QStringLiteral("       E.CODIGO_EMPRESA || ' - ' ||  E.RAZAO_SOCIAL  RAZAO_SOCIAL"),
        QStringLiteral("  FROM TAVRO_FIS.EMPRESA E"),
        QStringLiteral(
            " WHERE E.CODIGO_EMPRESA IN (SELECT X.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS X)"),
    };
}

QStringList SqlPreEtiqueta() {
    return {
        QStringLiteral("select z.*"),
        QStringLiteral(
            "  from (select t.id_pre_etiqueta, t.sequencia_etiqueta, t.data_criacao, t.usuario_criacao,"),
        QStringLiteral("               le.numero_caixa, t.peso_liquido, nvl(t.amostra, 'N') amostra, "
                       "t.amostra_automatica,"),
        QStringLiteral("               t.data_separacao_amostra, t.user_separacao_amostra,"),
        QStringLiteral("               to_Char(t.data_criacao , 'HH24:SS') hora_pesagem,"),
        QStringLiteral("               decode(nvl(t.amostra, 'N'), 'S', 1, 0) selecionado_amostra"),
        QStringLiteral("          from tavro_pcp.pre_etiqueta t, tavro_pcp.producao_automatica p, "
                       "tavro_pcp.lote_entrada le"),
        QStringLiteral("         where t.id_lote_separacao = :id_lote_separacao"),
        QStringLiteral("           and t.id_pre_etiqueta = p.id_pre_etiqueta"),
        QStringLiteral("           and le.id_lote_entrada = p.id_lote_entrada"),
        QStringLiteral("        union all"),
        QStringLiteral(
            "        select t.id_pre_etiqueta, t.sequencia_etiqueta, t.data_criacao, t.usuario_criacao,"),
        QStringLiteral("               '' numero_caixa, t.peso_liquido, nvl(t.amostra, 'N') amostra, "
                       "t.amostra_automatica,"),
        QStringLiteral("               t.data_separacao_amostra, t.user_separacao_amostra,"),
        QStringLiteral("               to_Char(t.data_criacao , 'HH24:SS') hora_pesagem,"),
        QStringLiteral("               decode(nvl(t.amostra, 'N'), 'S', 1, 0) selecionado_amostra"),
        QStringLiteral("          from tavro_pcp.pre_etiqueta t"),
        QStringLiteral("         where t.id_lote_separacao = :id_lote_separacao"),
        QStringLiteral("           and not exists (select 1"),
        QStringLiteral("                             from tavro_pcp.producao_automatica p"),
        QStringLiteral("                            where p.id_pre_etiqueta = t.id_pre_etiqueta"),
        QStringLiteral("                              and p.id_lote_entrada is not null)) z"),
        QStringLiteral(" order by z.sequencia_etiqueta"),
    };
}

QStringList SqlUpdPreEtiqueta() {
    // Written only when the pre-label still holds the mark the grid read. Its stamps are not
    // compared: the database stamps a mark with its own clock, so the grid's copy of them may differ
    // by a second from what is stored, and a second click on the same pre-label would be refused.
    return {
        QStringLiteral("UPDATE TAVRO_PCP.PRE_ETIQUETA "),
        QStringLiteral("   SET AMOSTRA = :AMOSTRA,"),
        QStringLiteral("       AMOSTRA_AUTOMATICA = :AMOSTRA_AUTOMATICA,"),
        QStringLiteral("       DATA_SEPARACAO_AMOSTRA = :DATA_SEPARACAO_AMOSTRA,"),
        QStringLiteral("       USER_SEPARACAO_AMOSTRA = :USER_SEPARACAO_AMOSTRA"),
        QStringLiteral("WHERE ID_PRE_ETIQUETA = :OLD_ID_PRE_ETIQUETA "),
        QStringLiteral("  AND nvl(AMOSTRA, 'N') = nvl(:OLD_AMOSTRA, 'N')"),
        QStringLiteral("  AND (AMOSTRA_AUTOMATICA = :OLD_AMOSTRA_AUTOMATICA"),
        QStringLiteral("       or (AMOSTRA_AUTOMATICA is null and :OLD_AMOSTRA_AUTOMATICA is null))"),
    };
}

QStringList SqlHistoricoPeso() {
    return {
        QStringLiteral("select h.data_alteracao, h.usuario, h.peso_limite_anterior, h.peso_limite_novo,"),
        QStringLiteral("       h.peso_produzido, h.motivo"),
        QStringLiteral("  from tavro_pcp.lote_separacao_historico h"),
        QStringLiteral(" where h.id_lote_separacao = :id_lote_separacao"),
        QStringLiteral(" order by h.data_alteracao desc, h.id_historico desc"),
    };
}

QString QuotedStr(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString QuotedDate(const QDate& date) {
    return QuotedStr(data::dateToStr(date));
}

QString SqlNumber(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

namespace {
QString texto(const char* pt, const char* es, const char* en) {
    return i18n::ModuleText({QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)});
}
} // namespace

QString SqlPesquisaOrdemProducao(const QDate& inicio, const QDate& fim, double empresa) {
    // The column names are the search's captions, in the module's language.
    return QStringLiteral("select op.id_tabela_pcp \"%4\",\n"
                          "       op.data_programacao \"%5\",\n"
                          "       op.descricao \"%6\"\n"
                          "  from tavro_pcp.tabela_pcp op\n"
                          " where op.data_programacao between %1 and %2\n"
                          "   and op.codigo_empresa = %3\n"
                          " order by op.data_programacao desc")
        .arg(QuotedDate(inicio), QuotedDate(fim), SqlNumber(empresa),
             texto("Ordem Produção", "Orden Producción", "Production Order"),
             texto("Data Programação", "Fecha Programación", "Scheduled Date"),
             texto("Descrição", "Descripción", "Description"));
}

QString SqlPesquisaProduto(double ordemProducao) {
    const QString ordem = SqlNumber(ordemProducao);
    return QStringLiteral("select pr.codigo_produto \"%2\",\n"
                          "       pr.descricao \"%3\"\n"
                          "  from tavro_ven.produto pr\n"
                          " where (pr.sequencial_produto in (select it.sequencial_produto\n"
                          "                                    from tavro_pcp.item_tabela_pcp it\n"
                          "                                   where it.id_tabela_pcp = %1)\n"
                          "        or 0 = %1)\n"
                          "union\n"
                          "select '0' \"%2\", '%4' \"%3\" from dual\n"
                          " order by \"%2\"")
        .arg(ordem, texto("Código", "Código", "Code"), texto("Descrição", "Descripción", "Description"),
             texto("<Todos>", "<Todos>", "<All>"));
}

QString CondicaoOrdemProducao(double empresa, const QDate& inicio, const QDate& fim) {
    return QStringLiteral("codigo_empresa = %1 and data_programacao between %2 and %3")
        .arg(SqlNumber(empresa), QuotedDate(inicio), QuotedDate(fim));
}

} // namespace tavro::lots
