/*
 * Fills the translation tables of the lot list and of the lot detail, one function for each
 * screen, with every text given in the order Portuguese, Spanish, English. Controls are filed
 * under their object names, grid columns under an id built by ColumnCaptionId, and messages under
 * the IDS constants. The two screens need separate tables because the message ids repeat: "IDS_0"
 * is the unknown production order in the list and the automatic sample in the detail.
 * SemAcelerador works the other way round, turning a caption that is already translated into a
 * plain name.
 */
#include "SeparacaoLotesTraducao.h"

namespace tavro::lots {

using i18n::TranslatedText;

// "grdCodigoProduto" becomes "grdCodigoProduto.Caption". The loops below store the column texts
// under this id, and the list's aplicaTextos asks for them by the same function. A suffix written
// by hand elsewhere would miss the entry, and the column would keep the caption it was created
// with.
QString ColumnCaptionId(const QString& columnName) {
    return columnName + QStringLiteral(".Caption");
}

// Single marks go and doubled ones shrink to one, in three passes: "A&&B &Lote" turns into "A\x01B
// &Lote", then "A\x01B Lote", then "A&B Lote". The control character is only a placeholder, so a
// caption must not contain it itself: it would come out as an ampersand.
QString SemAcelerador(const QString& caption) {
    QString text = caption;
    // This has to run before the removal below, which would otherwise delete both halves of a
    // doubled mark and lose a character the user sees.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The ids repeat the object names that the list form gives its controls, so a renamed control
// needs the same change here. Within one language no two captions below share an accelerator
// letter. In Spanish "&Fecha" takes the F, which is why "Cerra&dos" uses the D. With a letter used
// twice, Qt finds the shortcut ambiguous and triggers neither control directly.
void TraduzSeparacaoLotes(i18n::TsiLang& t) {
    t.addCaption(QStringLiteral("F_SeparacaoLotes"),
                 {QStringLiteral("Lotes de Produção"), QStringLiteral("Lotes de Producción"),
                  QStringLiteral("Production Lots")});
    t.addCaption(QStringLiteral("lblEmpresaCaption"),
                 {QStringLiteral("&Empresa"), QStringLiteral("E&mpresa"), QStringLiteral("&Company")});
    t.addCaption(QStringLiteral("lblDataCaption"),
                 {QStringLiteral("Da&ta"), QStringLiteral("&Fecha"), QStringLiteral("&Date")});
    t.addCaption(QStringLiteral("lblOrdemProducaoCaption"),
                 {QStringLiteral("&Ordem Produção"), QStringLiteral("&Orden Producción"),
                  QStringLiteral("Production &Order")});
    t.addCaption(QStringLiteral("lblProdutoCaption"),
                 {QStringLiteral("P&roduto"), QStringLiteral("P&roducto"), QStringLiteral("P&roduct")});
    t.addCaption(QStringLiteral("chkAbertos"),
                 {QStringLiteral("A&bertos"), QStringLiteral("A&biertos"), QStringLiteral("Ope&n")});
    t.addCaption(QStringLiteral("chkFechados"),
                 {QStringLiteral("&Fechados"), QStringLiteral("Cerra&dos"), QStringLiteral("C&losed")});
    t.addCaption(QStringLiteral("chkInconsistentes"),
                 {QStringLiteral("In&consistentes"), QStringLiteral("I&nconsistentes"),
                  QStringLiteral("&Inconsistent")});
    t.addCaption(QStringLiteral("btnPendencias"),
                 {QStringLiteral("&Pendências"), QStringLiteral("&Pendencias"), QStringLiteral("Pendin&g")});
    // The condition told here is the one the list's ativaPendencias applies: the button is enabled
    // only while the current lot's situation is "I". The two have to change together.
    t.addHint(QStringLiteral("btnPendencias"),
              {QStringLiteral("Amostras pendentes do lote: somente lotes inconsistentes"),
               QStringLiteral("Muestras pendientes del lote: solo lotes inconsistentes"),
               QStringLiteral("Pending samples of the lot: inconsistent lots only")});
    // The faces of both search buttons show only three dots. aplicaTextos therefore reads their
    // tool tips back as accessible names, so these hints must make sense when read aloud without
    // the field beside them.
    t.addHint(QStringLiteral("btnOrdemProducao"),
              {QStringLiteral("Pesquisa Ordem Produção"), QStringLiteral("Buscar Orden Producción"),
               QStringLiteral("Search production order")});
    t.addHint(QStringLiteral("btnProduto"),
              {QStringLiteral("Pesquisa Produto"), QStringLiteral("Buscar Producto"),
               QStringLiteral("Search product")});

    // The keys are column names, not field names: grdOrdemProducaoDBTableDataProgramacao is bound
    // to DESCRICAO in the grid, hence its caption. Order does not matter, as each text is found by
    // its id. The grid's two hidden columns have no entry, and aplicaTextos then leaves their
    // empty captions alone.
    const struct {
        const char* column;
        TranslatedText texts;
    } columns[] = {
        {"grdCodigoProduto",
         {QStringLiteral("Código Produto"), QStringLiteral("Código Producto"),
          QStringLiteral("Product Code")}},
        {"grdOrdemProducaoDBTableDataProgramacao",
         {QStringLiteral("Descrição"), QStringLiteral("Descripción"), QStringLiteral("Description")}},
        {"grdLoteSeparacaoDBTableView1Column1",
         {QStringLiteral("Número Lote"), QStringLiteral("Número Lote"), QStringLiteral("Lot Number")}},
        {"grdLoteSeparacaoDBTableView1Column2",
         {QStringLiteral("Peso Limite"), QStringLiteral("Peso Límite"), QStringLiteral("Weight Limit")}},
        {"grdLoteSeparacaoDBTableView1Column5",
         {QStringLiteral("Peso Produzido"), QStringLiteral("Peso Producido"),
          QStringLiteral("Produced Weight")}},
        {"grdLoteSeparacaoDBTableView1Column3",
         {QStringLiteral("Total Amostra"), QStringLiteral("Total Muestra"), QStringLiteral("Total Samples")}},
        {"grdLoteSeparacaoDBTableView1Column4",
         {QStringLiteral("Amostra a Separar"), QStringLiteral("Muestra a Separar"),
          QStringLiteral("Samples to Separate")}},
    };
    // The names are plain ASCII, so fromLatin1 reads them unchanged; the accented texts are
    // already QStrings and need no conversion.
    for (const auto& c : columns)
        t.addString(ColumnCaptionId(QString::fromLatin1(c.column)), c.texts);

    // The look-up behind this message is limited to the chosen company and period, so the order
    // may well exist elsewhere. The text has to name both limits, or the user would search for a
    // typing error.
    t.addString(
        QString::fromLatin1(IDS_ORDEM_NAO_CADASTRADA),
        {QStringLiteral("Atenção! Ordem de Produção não cadastrada no Sistema para essa Empresa e Período!"),
         QStringLiteral(
             "¡Atención! Orden de Producción no registrada en el Sistema para esa Empresa y Período!"),
         QStringLiteral(
             "Attention! Production order not registered in the system for this company and period!")});
    t.addString(QString::fromLatin1(IDS_PRODUTO_NAO_CADASTRADO),
                {QStringLiteral("Atenção! Produto não cadastrado no Sistema!"),
                 QStringLiteral("¡Atención! ¡Producto no registrado en el Sistema!"),
                 QStringLiteral("Attention! Product not registered in the system!")});
    // Handed to RegraPesoLimite together with IDS_INFORME_PESO_LIMITE before a lot is posted: this
    // one for a limit below the produced weight, the other for a limit not given.
    t.addString(QString::fromLatin1(IDS_PESO_LIMITE_MENOR),
                {QStringLiteral("Atenção! o Peso Limite não pode ser menor que o peso produzido!"),
                 QStringLiteral("¡Atención! ¡El Peso Límite no puede ser menor que el peso producido!"),
                 QStringLiteral("Attention! The weight limit cannot be less than the produced weight!")});
    // Stands beside a filter field that holds 0. It is a message and not a control's caption,
    // because the same label also shows descriptions read from the database.
    t.addString(QString::fromLatin1(IDS_TODOS),
                {QStringLiteral("<Todos>"), QStringLiteral("<Todos>"), QStringLiteral("<All>")});
    t.addString(QString::fromLatin1(IDS_INFORME_PESO_LIMITE),
                {QStringLiteral("Informe o Peso Limite."), QStringLiteral("Informe el Peso Límite."),
                 QStringLiteral("Enter the weight limit.")});
    t.addString(QString::fromLatin1(IDS_PERIODO_INVERTIDO),
                {QStringLiteral("Atenção! A data inicial não pode ser posterior à data final!"),
                 QStringLiteral("¡Atención! ¡La fecha inicial no puede ser posterior a la fecha final!"),
                 QStringLiteral("Attention! The start date cannot be later than the end date!")});
    // A translation must keep the "%1": the grid footer puts the formatted row count there with
    // QString::arg, and without the mark the number would not appear.
    t.addString(QString::fromLatin1(IDS_CONTAGEM_LOTES),
                {QStringLiteral("%1 lotes"), QStringLiteral("%1 lotes"), QStringLiteral("%1 lots")});
}

void TraduzSeparacaoLotesDetalhe(i18n::TsiLang& t) {
    t.addCaption(QStringLiteral("F_SeparacaoLotesDetalhe"),
                 {QStringLiteral("Detalhes Lotes de Produção"),
                  QStringLiteral("Detalles Lotes de Producción"), QStringLiteral("Production Lot Details")});
    t.addCaption(QStringLiteral("lblEmpresa"),
                 {QStringLiteral("Empresa"), QStringLiteral("Empresa"), QStringLiteral("Company")});
    t.addCaption(QStringLiteral("lblData"),
                 {QStringLiteral("Data"), QStringLiteral("Fecha"), QStringLiteral("Date")});
    t.addCaption(QStringLiteral("lblProduto"),
                 {QStringLiteral("Produto"), QStringLiteral("Producto"), QStringLiteral("Product")});
    t.addCaption(QStringLiteral("lblLote"),
                 {QStringLiteral("Lote"), QStringLiteral("Lote"), QStringLiteral("Lot")});
    t.addCaption(
        QStringLiteral("lblPesoLimite"),
        {QStringLiteral("Peso &Limite"), QStringLiteral("Peso &Límite"), QStringLiteral("Weight &Limit")});
    t.addCaption(QStringLiteral("lblMotivo"),
                 {QStringLiteral("&Motivo"), QStringLiteral("&Motivo"), QStringLiteral("&Reason")});
    t.addCaption(QStringLiteral("lblHistorico"),
                 {QStringLiteral("Histórico do Peso Limite"), QStringLiteral("Historial del Peso Límite"),
                  QStringLiteral("Weight Limit History")});
    t.addCaption(QStringLiteral("lblLeitura"),
                 {QStringLiteral("Le&itura"), QStringLiteral("Le&ctura"), QStringLiteral("Sc&an")});
    t.addCaption(QStringLiteral("chkMarcarAoLer"),
                 {QStringLiteral("Marcar a&o ler"), QStringLiteral("Marcar al l&eer"),
                  QStringLiteral("&Mark when scanned")});

    // Two grids share this array. Each column name begins with its grid's name, so the ids stay
    // distinct even for similar columns: the history's date is kept under
    // "grdHistoricoDBTableView1Data.Caption".
    const struct {
        const char* column;
        TranslatedText texts;
    } columns[] = {
        {"grdPreEtiquetaDBTableView1Column1",
         {QStringLiteral("Sequência"), QStringLiteral("Secuencia"), QStringLiteral("Sequence")}},
        {"grdPreEtiquetaDBTableView1Column2",
         {QStringLiteral("Etiqueta Pré-Pesagem"), QStringLiteral("Etiqueta Pre-Pesaje"),
          QStringLiteral("Pre-weighing Label")}},
        {"grdPreEtiquetaDBTableView1Column3",
         {QStringLiteral("Hora Pesagem"), QStringLiteral("Hora Pesaje"), QStringLiteral("Weighing Time")}},
        {"grdPreEtiquetaDBTableView1Column4",
         {QStringLiteral("Usuário Pesagem"), QStringLiteral("Usuario Pesaje"), QStringLiteral("Weighed By")}},
        {"grdPreEtiquetaDBTableView1Column5",
         {QStringLiteral("Testeira"), QStringLiteral("Testera"), QStringLiteral("Box")}},
        {"grdPreEtiquetaDBTableView1Column6",
         {QStringLiteral("Peso"), QStringLiteral("Peso"), QStringLiteral("Weight")}},
        {"grdPreEtiquetaDBTableView1Column7",
         {QStringLiteral("Amostra"), QStringLiteral("Muestra"), QStringLiteral("Sample")}},
        {"grdHistoricoDBTableView1Data",
         {QStringLiteral("Data"), QStringLiteral("Fecha"), QStringLiteral("Date")}},
        {"grdHistoricoDBTableView1Usuario",
         {QStringLiteral("Usuário"), QStringLiteral("Usuario"), QStringLiteral("User")}},
        {"grdHistoricoDBTableView1De", {QStringLiteral("De"), QStringLiteral("De"), QStringLiteral("From")}},
        {"grdHistoricoDBTableView1Para",
         {QStringLiteral("Para"), QStringLiteral("Para"), QStringLiteral("To")}},
        {"grdHistoricoDBTableView1Produzido",
         {QStringLiteral("Produzido"), QStringLiteral("Producido"), QStringLiteral("Produced")}},
        {"grdHistoricoDBTableView1Motivo",
         {QStringLiteral("Motivo"), QStringLiteral("Motivo"), QStringLiteral("Reason")}},
    };
    for (const auto& c : columns)
        t.addString(ColumnCaptionId(QString::fromLatin1(c.column)), c.texts);

    t.addString(
        QString::fromLatin1(IDS_AMOSTRA_AUTOMATICA),
        {QStringLiteral("Atenção! Esta amostra foi gerada automaticamente, não é permitido desmarcar!"),
         QStringLiteral("¡Atención! Esta muestra fue generada automáticamente, ¡no se permite desmarcar!"),
         QStringLiteral("Attention! This sample was drawn automatically; it cannot be unmarked!")});
    t.addString(QString::fromLatin1(IDS_DICA_AMOSTRA_AUTOMATICA),
                {QStringLiteral("Amostra automática"), QStringLiteral("Muestra automática"),
                 QStringLiteral("Automatic sample")});
    // The text says that the data were already read again, so it fits only after the lot has been
    // reloaded; shown earlier, it would ask the user to check stale values.
    t.addString(
        QString::fromLatin1(IDS_REGISTRO_ALTERADO),
        {QStringLiteral("Este lote foi alterado por outro usuário. Os dados foram relidos; confira e "
                        "grave novamente."),
         QStringLiteral("Este lote fue modificado por otro usuario. Los datos fueron leídos de nuevo; "
                        "verifíquelos y grabe nuevamente."),
         QStringLiteral("This lot was changed by another user. Its data were read again; check them "
                        "and save again.")});
    // The code is repeated to the user as it was read, which lets a misread label be told from an
    // unknown one. Each language needs its "%1" for that.
    t.addString(QString::fromLatin1(IDS_LEITURA_DESCONHECIDA),
                {QStringLiteral("Nenhuma pré-etiqueta tem o código lido: %1"),
                 QStringLiteral("Ninguna pre-etiqueta tiene el código leído: %1"),
                 QStringLiteral("No pre-label has the code read: %1")});
    // QString::arg fills the lowest-numbered mark first, wherever it stands in the sentence. A
    // translation may therefore change the word order, but it has to keep both numbers with their
    // meanings.
    t.addString(QString::fromLatin1(IDS_LEITURA_OUTRO_LOTE),
                {QStringLiteral("O código lido %1 é de uma pré-etiqueta do lote %2, não deste lote."),
                 QStringLiteral("El código leído %1 es de una pre-etiqueta del lote %2, no de este lote."),
                 QStringLiteral("The code read, %1, is of a pre-label of lot %2, not of this lot.")});
    // This text and the next two cover the scans that do hit a pre-label of the lot: merely found,
    // marked by this scan, or marked already.
    t.addString(QString::fromLatin1(IDS_LEITURA_ENCONTRADA),
                {QStringLiteral("Pré-etiqueta %1 encontrada."), QStringLiteral("Pre-etiqueta %1 encontrada."),
                 QStringLiteral("Pre-label %1 found.")});
    t.addString(QString::fromLatin1(IDS_LEITURA_MARCADA),
                {QStringLiteral("Pré-etiqueta %1 marcada como amostra."),
                 QStringLiteral("Pre-etiqueta %1 marcada como muestra."),
                 QStringLiteral("Pre-label %1 marked as a sample.")});
    t.addString(QString::fromLatin1(IDS_LEITURA_JA_AMOSTRA),
                {QStringLiteral("Pré-etiqueta %1 já é amostra."),
                 QStringLiteral("Pre-etiqueta %1 ya es muestra."),
                 QStringLiteral("Pre-label %1 is already a sample.")});
}

} // namespace tavro::lots
