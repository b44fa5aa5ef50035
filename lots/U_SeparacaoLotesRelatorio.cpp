/*
 * Builds the printed sheet of a lot's pending samples in code and exports both that sheet and the
 * lot list to PDF or CSV. TRelatorioPendencias lays out the bands once, in its constructor;
 * AbreRelatorio then runs the query with a filter, and the preview, ExportaPDF or ExportaCSV reads
 * the open rows, so it has to come before them. The lot list has no report of its own here: its
 * export drives the real list screen unattended, with the dialog messages captured and turned into
 * ErroExportacao. The column table kColunas is shared by the page header, the detail band and the
 * CSV, which keeps the three in step.
 */
#include "U_SeparacaoLotesRelatorio.h"

#include "NumEdit.h"
#include "SeparacaoLotesSQL.h"
#include "SeparacaoLotesTraducao.h"
#include "U_Listagem5.h"
#include "U_Preview.h"
#include "U_SeparacaoLotes.h"
#include "U_TAVRO.h"
#include "db_controls.h"
#include "format_settings.h"
#include "grid_model.h"
#include "grid_table_view.h"
#include "report_engine.h"
#include "report_output.h"
#include "ui_application.h"
#include "ui_dialogs.h"
#include "ui_form.h"

#include <QCheckBox>
#include <QFile>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>

#include <stdexcept>

namespace tavro::lots {

using report::Band;
using report::BandKind;
using report::Element;

namespace {

// The pending samples of a lot: its pre-labels marked as samples, with box, draw position and
// storage place, for pre-weighed products of slaughter destinations that sample lots.
constexpr const char* kRelatorioSQL = R"(SELECT TMP.*,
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

// Two sections, as in Delphi number masks: the first for positive values, the second for negative
// ones in parentheses. With comma and point as separators, 1234.5 shows as 1,234.500 and -2 as
// (2.000).
const char* const kFormatoPeso = "#,0.000;(#,0.000)";
// The printable width of the page: A4 less 12.7 mm on either side.
constexpr double kLarguraUtil = 184.6;
// The least room between two texts on one line, in millimetres.
constexpr double kFolga = 0.5;
// The group header's height while it shows, in inches (its designed 5.556 mm).
constexpr double kAlturaCabecalhoGrupo = 0.217;

// The codes the puller scans. The lot's number as a Code 128 right of the header's values, between
// its two lines; under each sample's line its ETIQUETA as a Code 128, in a detail band grown for it.
// The module (0.339 mm, whole dots at 150 and 300 dpi) scans from a printed sheet; the boxes keep
// the quiet zones of ten modules free.
constexpr double kCodigoLoteLeft = 104.6;
// The code starts level with the company line of the header (18.521) and ends at 33.521 with its
// height of 15, which leaves about 3 mm before the line drawn at 36.510. A taller code has to stay
// within that room.
constexpr double kCodigoLoteTop = 18.521;
constexpr double kCodigoLoteAltura = 15.0;
// The captions of the header end at 19.297, so the values start 0.794 mm to their right. The
// values may run as far as 0.5 mm short of the lot's code: 104.6 - 0.5 - 20.091 = 84.009 mm wide.
constexpr double kValorCabecalhoLeft = 20.091;
constexpr double kAlturaDetalheTexto = 3.704; // the detail's line of texts, as designed
// The code begins exactly where the line of texts ends, so a change of kAlturaDetalheTexto has to
// be made here too.
constexpr double kCodigoEtiquetaTop = 3.704;
// ETIQUETA has 19 digits: the product padded to 9 and the pre-label key padded to 10. Encoded in
// digit pairs, a Code 128 of it takes 156 modules, 52.9 mm at 0.339 mm each, or 59.7 mm with a
// quiet zone of ten modules on both sides, which this width still holds.
constexpr double kCodigoEtiquetaLargura = 64.0;
constexpr double kCodigoEtiquetaAltura = 7.5;
// 3.704 + 7.5 + 1.5 = 12.704 mm for each sample; the last 1.5 mm keep a code apart from the texts
// of the next sample.
constexpr double kAlturaDetalheCodigo = kCodigoEtiquetaTop + kCodigoEtiquetaAltura + 1.5;

// The layout is given in millimetres; the report works in inches.
constexpr double pol(double mm) {
    // 25.4 mm make an inch, so the page margin of 12.7 mm is 0.5 inch. Positions and sizes must
    // pass through here before they reach an Element or a Band; a value left in millimetres would
    // land 25.4 times too far.
    return mm / 25.4;
}

QFont arial(int points, bool bold = false, bool italic = false) {
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// A point is 1/72 inch, and the factor 1.25 adds the room below: 8 points give 8 * 25.4 / 72 *
// 1.25 = 3.53 mm, 7 points 3.09 mm.
double alturaTexto(int points) {
    // One line of text of that size, in millimetres, with a little room below.
    return points * 25.4 / 72.0 * 1.25;
}

// A text of the report in the module's language.
QString texto(const char* pt, const char* es, const char* en) {
    // The language is chosen at the moment of the call and the result is plain text. A text put
    // into the report therefore stays in the language it was built with, which is why
    // RelatorioPendencias rebuilds the report after a change of language.
    return i18n::ModuleText({QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)});
}

// Places a fixed text. Left, top and width come in millimetres, and the height follows from the
// font, so a caller who changes the font size need not work out a new box. The element is returned
// for further settings, as are those of campo and soma.
Element& rotulo(Band& band, const char* name, const QString& text, double left, double top, double width,
                const QFont& font, Qt::Alignment alignment = Qt::AlignLeft) {
    return band
        .add(Element::label(QString::fromLatin1(name), text, pol(left), pol(top), pol(width),
                            pol(alturaTexto(font.pointSize()))))
        .withFont(font)
        .withAlignment(alignment);
}

// Same placing as rotulo, but the text is read from the named column of the query for each row
// printed. The name must match a column alias of kRelatorioSQL.
Element& campo(Band& band, const char* name, const char* field, double left, double top, double width,
               const QFont& font, Qt::Alignment alignment = Qt::AlignLeft) {
    return band
        .add(Element::dataField(QString::fromLatin1(name), QString::fromLatin1(field), pol(left), pol(top),
                                pol(width), pol(alturaTexto(font.pointSize()))))
        .withFont(font)
        .withAlignment(alignment);
}

// A running sum of one column. resetGroup is the index of the group at which it starts again: 0 is
// the report's single group, and the summary band passes -1 to sum over the whole report.
Element& soma(Band& band, const char* name, const char* field, int resetGroup, double left, double top,
              double width, const QFont& font) {
    return band
        .add(Element::sum(QString::fromLatin1(name), QString::fromLatin1(field), resetGroup, pol(left),
                          pol(top), pol(width), pol(alturaTexto(font.pointSize()))))
        .withFont(font)
        .withAlignment(Qt::AlignRight);
}

void linha(Band& band, const char* name, double top, double left = 0, double width = kLarguraUtil) {
    band.add(Element::line(QString::fromLatin1(name), pol(left), pol(top), pol(width)));
}

// The detail band's columns: caption over its field, in the order they print.
struct ColunaDetalhe {
    // The component name of the caption's label, such as ppLabel5; the words printed are in the
    // three caption members below.
    const char* rotulo;
    const char* caption; // Portuguese, Spanish, English
    const char* captionEs;
    const char* captionEn;
    // Millimetres from the left margin. Caption and field have boxes of their own; in the pieces
    // column both end at the same right edge, 26.202 + 8.731 = 27.525 + 7.408 = 34.933, so caption
    // and numbers line up although their widths differ.
    double captionLeft, captionWidth;
    const char* componente;
    const char* field;
    double fieldLeft, fieldWidth;
    Qt::Alignment alignment;
    // Null leaves the element's format as it was created; otherwise the mask applies to the
    // printed sheet and to the CSV alike, since ExportaCSV reads it back from the detail's
    // element.
    const char* format;
};

// The order of these rows is the order of the CSV columns as well as of the printed ones. A column
// added here appears in the header band, the detail band and both parts of the CSV without further
// changes, but its field has to exist in the query and its positions must leave its neighbours
// free.
const ColunaDetalhe kColunas[] = {
    {"ppLabel5", "Pré Etiquetas", "Pre Etiquetas", "Pre-labels", 1.325, 20.108, "ppDBText1", "ETIQUETA",
     1.325, 26.990, Qt::AlignLeft, nullptr},
    {"ppLabel6", "Peças", "Piezas", "Pieces", 26.202, 8.731, "ppDBText2", "PECAS", 27.525, 7.408,
     Qt::AlignRight, nullptr},
    {"ppLabel7", "Peso", "Peso", "Weight", 38.367, 9.262, "ppDBText3", "PESO_LIQUIDO", 37.044, 10.585,
     Qt::AlignRight, kFormatoPeso},
    {"ppLabel8", "Etiqueta Testeira", "Etiqueta Testera", "Box Label", 49.194, 20.630, "ppDBText4",
     "NUMERO_CAIXA", 49.194, 20.108, Qt::AlignLeft, nullptr},
    {"ppLabel9", "Sorteio", "Sorteo", "Draw", 71.398, 11.113, "ppDBText5", "DESCRICAO_COLETA", 71.702, 10.848,
     Qt::AlignLeft, nullptr},
    {"ppLabel10", "Data Coleta", "Fecha Recolección", "Collection Date", 81.446, 19.850, "ppDBText6",
     "DATA_COLETA_AMOSTRA", 81.488, 21.705, Qt::AlignLeft, nullptr},
    {"ppLabel11", "Câmara", "Cámara", "Chamber", 102.644, 10.050, "ppDBText7", "CODIGO_CAMARA", 104.511,
     8.202, Qt::AlignRight, nullptr},
    {"ppLabel12", "Descrição", "Descripción", "Description", 114.547, 24.342, "ppDBText8", "DESCRICAO_CAMARA",
     114.565, 24.342, Qt::AlignLeft, nullptr},
    {"ppLabel13", "Endereço", "Ubicación", "Location", 139.949, 12.435, "ppDBText9", "BUSCA", 141.552, 10.848,
     Qt::AlignRight, nullptr},
    {"ppLabel14", "Descrição", "Descripción", "Description", 153.709, 24.342, "ppDBText10",
     "DESCRICAO_ENDERECO", 153.723, 29.633, Qt::AlignLeft, nullptr},
};

// The count compared is that of the UTF-8 bytes, not of the characters, because accented letters
// take more than one byte. A short write counts as a failure, so a truncated file is not reported
// as a good one. QFile may still hold the bytes in its buffer; fechaArquivo catches what fails
// later.
void escreve(QIODevice& device, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (device.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write: " + device.errorString().toStdString());
}

// Becomes the bytes EF BB BF at the start of the file, by which spreadsheet programs recognise
// UTF-8 and show the accents correctly. It must be written once, before the first line.
void escreveBOM(QIODevice& device) {
    escreve(device, QString(QChar(0xFEFF)));
}

// Quotes a field just when the bare text could be misread: a separator, a quote, a line break, or
// a space at either end, which some readers would trim. Quotes inside are doubled, so a"b;c
// becomes "a""b;c".
QString campoCSV(const QString& text) {
    const bool aspas = text.contains(u';') || text.contains(u'"') || text.contains(u'\n') ||
                       text.contains(u'\r') || text.startsWith(u' ') || text.endsWith(u' ');
    if (!aspas)
        return text;
    // The inner quotes are doubled before the outer pair is put on; the other way round the outer
    // pair would be doubled too.
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

// Joins the fields with semicolons, which leaves decimal commas free to stand unquoted, and ends
// the line with CR LF. The fields A, x;y and an empty one give A;"x;y"; and the line end, so an
// empty field keeps its place.
QString LinhaCSV(const QStringList& campos) {
    QStringList quoted;
    quoted.reserve(campos.size());
    for (const QString& c : campos)
        quoted << campoCSV(c);
    return quoted.join(u';') + QStringLiteral("\r\n");
}

namespace {

// The language a pending-samples report was made in.
constexpr const char* kIdiomaRelatorio = "idioma";

// The report's statement with the texts it prints itself (how a sample was drawn, the heading of
// the samples drawn when the production order closed) in the module's language.
QString SQLRelatorio() {
    // The statement is stored in Portuguese and changed by text replacement, before it is handed
    // to the query.
    QString sql = QString::fromUtf8(kRelatorioSQL);
    // Makes an SQL literal, quotes included, doubling an apostrophe inside so that a translation
    // cannot end the literal early: O'P becomes 'O''P'. The same function makes the text searched
    // for, so a match needs the enclosing quotes and words elsewhere in the statement are left
    // alone.
    const auto literal = [](const QString& text) {
        QString quoted = text;
        quoted.replace(u'\'', QStringLiteral("''"));
        return u'\'' + quoted + u'\'';
    };
    // Each Portuguese text must stay letter for letter the same as its literal in kRelatorioSQL.
    // If one of them is edited alone, the replacement finds nothing and the sheet prints that text
    // in Portuguese in the other languages.
    const struct {
        const char* pt;
        const char* es;
        const char* en;
    } textos[] = {
        {"Primeiro", "Primero", "First"},
        {"Último", "Último", "Last"},
        {"Aleatório", "Aleatorio", "Random"},
        {"Pré etiquetas sorteadas para amostragem no encerramento da O.P",
         "Pre-etiquetas sorteadas para muestreo al cierre de la O.P.",
         "Pre-labels drawn for sampling when the P.O. closed"},
    };
    for (const auto& t : textos)
        sql.replace(literal(QString::fromUtf8(t.pt)), literal(texto(t.pt, t.es, t.en)));
    return sql;
}

} // namespace

// Lays out the whole report without touching the database: the query gets its text here but is
// opened later by AbreRelatorio. The object name and the language property are what
// RelatorioPendencias uses to find the report again on its form and to tell whether its texts
// still fit the module's language.
TRelatorioPendencias::TRelatorioPendencias(QObject* parent)
    : QObject(parent), Q_Relatorio(this), DS_Relatorio(this), PipelineRelatorio(Q_Relatorio) {
    setObjectName(QStringLiteral("RelatorioPendencias"));
    setProperty(kIdiomaRelatorio, i18n::ModuleLanguage());
    Q_Relatorio.setObjectName(QStringLiteral("Q_Relatorio"));
    Q_Relatorio.DatabaseName = QStringLiteral("Data_Base");
    Q_Relatorio.SQL.SetText(SQLRelatorio());
    DS_Relatorio.setObjectName(QStringLiteral("DS_Relatorio"));
    DS_Relatorio.SetDataSet(&Q_Relatorio);

    report::Report& r = ppRelatorio;
    r.units = report::Units::Inches;
    r.page = report::PageSetup::a4(report::Orientation::Portrait, 12.7);
    r.title = QStringLiteral("Report");
    // The report keeps a plain pointer to a member of this object, which the destructor clears
    // again.
    r.dataSource = &PipelineRelatorio;
    // A lot without pending samples still yields a page with its headings instead of no output.
    r.blankPageWhenEmpty = true;

    const QFont titulo = arial(14, true);
    const QFont cabecalho = arial(8, false, true);
    const QFont negrito7 = arial(7, true);
    const QFont normal7 = arial(7);
    const QFont normal8 = arial(8);

    Band& header = r.band(BandKind::PageHeader, pol(46.831));
    header.name = QStringLiteral("ppHeaderBand1");
    Element& imagem = header.add(
        Element::imageItem(QStringLiteral("ppImage1"), QImage(), pol(0.265), 0, pol(38.1), pol(14.552)));
    imagem.stretchImage = true;
    imagem.centerImage = true;
    rotulo(header, "ppLabel1",
           texto("Lotes de Produção - Amostras Pendentes", "Lotes de Producción - Muestras Pendientes",
                 "Production Lots - Pending Samples"),
           81.492, 8.731, 101.865, titulo, Qt::AlignRight);
    linha(header, "ppLine1", 14.817);
    struct LinhaCabecalho {
        const char* rotulo;
        const char* texto;
        const char* textoEs;
        const char* textoEn;
        const char* componente;
        const char* field;
        double top;
    } const linhas[] = {
        {"ppLabel2", "Empresa:", "Empresa:", "Company:", "ppDBText11", "P_EMPRESA", 18.521},
        {"ppLabel3", "Lote:", "Lote:", "Lot:", "ppDBText12", "NUMERO_LOTE", 22.754},
        {"ppLabel4", "O.P.:", "O.P.:", "P.O.:", "ppDBText13", "P_TABELA_PCP", 26.988},
        {"ppLabel15", "Produto:", "Producto:", "Product:", "ppDBText14", "P_DESCRICAO_PRODUTO", 31.221},
    };
    for (const LinhaCabecalho& l : linhas) {
        rotulo(header, l.rotulo, texto(l.texto, l.textoEs, l.textoEn), 0, l.top, 19.297, cabecalho,
               Qt::AlignRight);
        // The box is held to 84.009 mm, so that a long company or product name ends before the
        // lot's code, which spans the height of these four lines.
        campo(header, l.componente, l.field, kValorCabecalhoLeft, l.top,
              kCodigoLoteLeft - kFolga - kValorCabecalhoLeft, cabecalho);
    }
    // The box takes the rest of the printable width, 184.6 - 104.6 = 80 mm, and the code is set
    // against its right edge.
    header
        .add(Element::barcode(QStringLiteral("ppBarCodeLote"), QStringLiteral("NUMERO_LOTE"),
                              pol(kCodigoLoteLeft), pol(kCodigoLoteTop), pol(kLarguraUtil - kCodigoLoteLeft),
                              pol(kCodigoLoteAltura)))
        .withAlignment(Qt::AlignRight);
    linha(header, "ppLine2", 36.510);
    rotulo(header, "ppLabel16", texto("Amostra", "Muestra", "Sample"), 71.699, 37.571, 29.924, negrito7,
           Qt::AlignHCenter);
    linha(header, "ppLine3", 41.809, 71.699, 29.924);
    for (const ColunaDetalhe& c : kColunas)
        rotulo(header, c.rotulo, texto(c.caption, c.captionEs, c.captionEn), c.captionLeft, 42.604,
               c.captionWidth, negrito7, c.alignment);
    linha(header, "ppLine4", 46.566);

    Band& detail = r.band(BandKind::Detail, pol(kAlturaDetalheCodigo));
    detail.name = QStringLiteral("ppDetailBand1");
    // The fields are added in the order of kColunas, and ExportaCSV walks them in that same order
    // below captions taken from the same table. A data field added to this band outside the loop
    // would put an extra value in each CSV line with no caption above it.
    for (const ColunaDetalhe& c : kColunas) {
        Element& e =
            campo(detail, c.componente, c.field, c.fieldLeft, 0.265, c.fieldWidth, normal7, c.alignment);
        if (c.format)
            e.format = QString::fromLatin1(c.format);
    }
    // Being of the Barcode kind, this element is passed over by ExportaCSV, where its value
    // already stands as a data field, and is switched on and off by ImprimeCodigos.
    detail
        .add(Element::barcode(QStringLiteral("ppBarCodeEtiqueta"), QStringLiteral("ETIQUETA"), 0,
                              pol(kCodigoEtiquetaTop), pol(kCodigoEtiquetaLargura),
                              pol(kCodigoEtiquetaAltura)))
        .belowTexts = true;

    // A new group starts when AMOSTRA_SETADA_ENC_OP changes from one row to the next, so the query
    // must sort by it ahead of the label's sequence. For one lot that gives at most two groups,
    // first the samples with 0, then those with 1.
    report::Group& grupo = r.addGroup(QStringLiteral("AMOSTRA_SETADA_ENC_OP"), pol(5.556), pol(4.498));
    grupo.keepTogether = true;
    grupo.newPage = false;
    Band& cabecalhoGrupo = *grupo.header;
    cabecalhoGrupo.name = QStringLiteral("ppGroupHeaderBand1");
    campo(cabecalhoGrupo, "ppDBText15", "DESCRICAO_GRUPO", 1.325, 1.058, 123.561, arial(8, true));
    // The callback keeps this object's address. The report that holds the callback is a member of
    // the same object, so the two end together.
    cabecalhoGrupo.beforePrint = [this](Band& band) { ppGroupHeaderBand1BeforePrint(band); };
    Band& rodapeGrupo = *grupo.footer;
    rodapeGrupo.name = QStringLiteral("ppGroupFooterBand1");
    linha(rodapeGrupo, "ppLine5", 0);
    soma(rodapeGrupo, "ppDBCalc1", "PECAS", 0, 17.735, 0.529, 17.198, negrito7);
    soma(rodapeGrupo, "ppDBCalc2", "PESO_LIQUIDO", 0, 30.431, 0.529, 17.198, negrito7).format =
        QString::fromLatin1(kFormatoPeso);

    // Printed once after the last group. Its sums cover both groups, while those of the group
    // footer start again with each group.
    Band& resumo = r.band(BandKind::Summary, pol(5.821));
    resumo.name = QStringLiteral("ppSummaryBand1");
    linha(resumo, "ppLine6", 0);
    rotulo(resumo, "ppLabel17", QStringLiteral("TOTAL"), 1.323, 1.058, 15, negrito7);
    soma(resumo, "ppDBCalc3", "PECAS", -1, 17.735, 1.058, 17.198, negrito7);
    soma(resumo, "ppDBCalc4", "PESO_LIQUIDO", -1, 30.431, 1.058, 17.198, negrito7).format =
        QString::fromLatin1(kFormatoPeso);

    Band& footer = r.band(BandKind::PageFooter, pol(4.233));
    footer.name = QStringLiteral("ppFooterBand1");
    linha(footer, "ppLine7", 0);
    rotulo(footer, "ppLabel18", QStringLiteral("BRINTOVA - Software"), 0, 0.529, 50, normal8);
    rotulo(footer, "ppLabel19", texto("Usuário:", "Usuario:", "User:"), 65.881, 0.529, 13.494, normal8,
           Qt::AlignRight);
    campo(footer, "ppDBText16", "USUARIO", 79.640, 0.529, 45, normal8);
    rotulo(footer, "ppLabel20", texto("Emissão:", "Emisión:", "Printed:"), 128.852, 0.529, 14.023, normal8,
           Qt::AlignRight);
    footer
        .add(Element::systemDataItem(QStringLiteral("ppSystemVariable1"), report::SystemDataKind::Date,
                                     pol(143.404), pol(0.529), pol(20), pol(alturaTexto(8))))
        .withFont(normal8);
    rotulo(footer, "ppLabel21", texto("Pag.:", "Pág.:", "Page:"), 166.688, 0.529, 10, normal8);
    footer
        .add(Element::systemDataItem(QStringLiteral("ppSystemVariable2"), report::SystemDataKind::PageNumber,
                                     pol(181.240), pol(0.529), pol(kLarguraUtil - 181.240),
                                     pol(alturaTexto(8))))
        .withFont(normal8)
        .withAlignment(Qt::AlignRight);

    // The sheet is read in the cold chamber to pull the right boxes: no value may be cut or run
    // into its neighbour. Every text fits its box (a smaller font, then more lines) and boxes that
    // share a line keep apart.
    for (Band* band : {&header, &detail, &cabecalhoGrupo, &rodapeGrupo, &resumo, &footer})
        band->fitTexts(pol(kFolga));
}

// The report's pointer to the pipeline is cleared and the query closed before the members are
// destroyed, so the report is not left pointing at a pipeline that is already gone.
TRelatorioPendencias::~TRelatorioPendencias() {
    ppRelatorio.dataSource = nullptr;
    Q_Relatorio.Close();
}

// Closes the query first, so the same report can be opened again with another filter. An order of
// 0 and a product of '0' switch their condition off: DECODE then returns the column itself, and
// the column equals itself on each row. The lot has no such value and must be given.
void TRelatorioPendencias::AbreRelatorio(const FiltroPendencias& filtro) {
    Q_Relatorio.Close();
    Q_Relatorio.ParamByName(QStringLiteral("ID_TABELA_PCP")).SetAsFloat(filtro.ID_TABELA_PCP);
    // A blank product is sent as '0', the value the statement's DECODE takes as all products.
    const QString produto =
        filtro.CODIGO_PRODUTO.trimmed().isEmpty() ? QStringLiteral("0") : filtro.CODIGO_PRODUTO;
    Q_Relatorio.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(produto);
    Q_Relatorio.ParamByName(QStringLiteral("ID_LOTE_SEPARACAO")).SetAsFloat(filtro.ID_LOTE_SEPARACAO);
    Q_Relatorio.Open();
}

// Called just before each group's header, while the query stands on a row of that group. Both
// branches must set the height because one band serves all groups: the samples with 0 come first
// and collapse it to 0, and the group with 1 has to bring it back to 0.217 inch.
void TRelatorioPendencias::ppGroupHeaderBand1BeforePrint(report::Band& band) {
    // The samples not drawn at the closing of the production order print without a header line.
    if (!Q_Relatorio.FieldByName(QStringLiteral("DESCRICAO_GRUPO")).AsString().isEmpty())
        band.height = kAlturaCabecalhoGrupo;
    else
        band.height = 0;
}

// Shows or hides the codes of the lot and of the samples together and fits the detail to the
// choice: 12.704 mm for each sample with codes, 3.704 mm without, so hidden codes leave no gaps.
// It acts on the layout and has to be called before the report is generated.
void TRelatorioPendencias::ImprimeCodigos(bool imprime) {
    for (Band* band : {&*ppRelatorio.pageHeader, &*ppRelatorio.detail})
        for (Element& e : band->elements)
            if (e.kind == report::ElementKind::Barcode)
                e.visible = imprime;
    ppRelatorio.detail->height = pol(imprime ? kAlturaDetalheCodigo : kAlturaDetalheTexto);
}

// Looks at the detail's code alone, which can stand for both because the setter changes them
// together. Answers false if that element does not exist.
bool TRelatorioPendencias::ImprimeCodigos() const {
    const Element* codigo = ppRelatorio.detail->find(QStringLiteral("ppBarCodeEtiqueta"));
    return codigo && codigo->visible;
}

// Generates the pages from the rows of the open query and then writes them. A false result means
// the file was not written; the caller has to check it, as ExportaPendencias does by raising the
// error.
bool TRelatorioPendencias::ExportaPDF(const QString& fileName) {
    report::ReportEngine engine(ppRelatorio);
    engine.generate();
    return report::writePdf(engine, fileName);
}

// The group's heading, which the sheet prints above its samples, becomes the first column here,
// followed by the ten of kColunas: eleven captions, matching the values ExportaCSV writes.
QStringList TRelatorioPendencias::ColunasCSV() {
    QStringList colunas{texto("Grupo", "Grupo", "Group")};
    for (const ColunaDetalhe& c : kColunas)
        colunas << texto(c.caption, c.captionEs, c.captionEn);
    return colunas;
}

// Writes the rows as the sheet shows them, using the format of each printed field. With the query
// closed the file holds just the line of captions. The loop leaves the query past its last row.
void TRelatorioPendencias::ExportaCSV(QIODevice& device) {
    escreveBOM(device);
    escreve(device, LinhaCSV(ColunasCSV()));
    if (!Q_Relatorio.Active())
        return;
    // The default locale decides the decimal and thousands separators of the values.
    const QLocale locale;
    const Band& detail = *ppRelatorio.detail;
    for (Q_Relatorio.First(); !Q_Relatorio.Eof(); Q_Relatorio.Next()) {
        QStringList linhaCSV{Q_Relatorio.FieldByName(QStringLiteral("DESCRICAO_GRUPO")).AsString()};
        // The barcode is skipped by its kind, so the label is written once per line.
        for (const Element& e : detail.elements)
            if (e.kind == report::ElementKind::DataField)
                linhaCSV << report::displayText(Q_Relatorio.FieldByName(e.field).Value(), e.format, locale);
        escreve(device, LinhaCSV(linhaCSV));
    }
}

namespace {

// What the printed lot list is: the company, the period, the order, the product and the situations
// of the screen, in the screen's own words.
QString DescricaoListagem(const TF_SeparacaoLotes& tela) {
    // The captions carry accelerator marks for the keyboard, which must not show in a printed
    // text.
    const auto rotulo = [](const QLabel* label) { return SemAcelerador(label->text()).trimmed(); };
    QStringList situacoes;
    for (const QCheckBox* box : {tela.chkAbertos, tela.chkFechados, tela.chkInconsistentes})
        if (box->isChecked())
            situacoes << SemAcelerador(box->text());
    // 0 in the order field, and an empty or '0' product, mean no restriction and are printed as
    // the screen's word for all. An order 1234 is printed without decimals, followed by a dash and
    // the description the screen shows beside it.
    const double ordem = tela.edtOrdemProducao->Value();
    const QString produto = tela.edtProduto->text().trimmed();
    const QString todos = tela.siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_TODOS));
    return QStringLiteral("%1: %2  |  %3: %4 - %5  |  %6: %7  |  %8: %9  |  %10")
        .arg(rotulo(tela.lblEmpresaCaption), tela.cmbEmpresa->currentText(), rotulo(tela.lblDataCaption),
             data::dateToStr(tela.edtPeriodoIni->Date()), data::dateToStr(tela.edtPeriodoFin->Date()),
             rotulo(tela.lblOrdemProducaoCaption),
             ordem == 0
                 ? todos
                 : QString::number(ordem, 'f', 0) + QStringLiteral(" - ") + tela.lblOrdemProducao->text(),
             rotulo(tela.lblProdutoCaption),
             produto.isEmpty() || produto == QLatin1String("0")
                 ? todos
                 : produto + QStringLiteral(" - ") + tela.lblProduto->text())
        .arg(situacoes.join(QStringLiteral(", ")));
}

// The lot list's listing says what it lists, keeps the situation the screen shows by colour as a
// letter column and closes with the number of lots and the sums of the weights.
void ComplementaListagemLotes(framework::TF_Listagem5& listagem, ui::TGridTableView& view) {
    // The listing framework calls this with the grid's view alone, so the screen is found by
    // climbing the chain of parents. A grid outside a lot screen, or another grid on it, leaves
    // its listing unchanged.
    const TF_SeparacaoLotes* tela = nullptr;
    for (QObject* o = view.parent(); o && !tela; o = o->parent())
        tela = dynamic_cast<const TF_SeparacaoLotes*>(o);
    if (!tela || view.objectName() != QLatin1String("grdLoteSeparacaoDBTableView1"))
        return;
    listagem.AdicionaColuna(texto("Sit.", "Sit.", "Stat."), 34, QStringLiteral("SITUACAO"),
                            Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter);
    listagem.Descricao(DescricaoListagem(*tela));
    listagem.AdicionaTotais(tela->siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_CONTAGEM_LOTES)),
                            {QStringLiteral("PESO_LIMITE_LOTE"), QStringLiteral("PESO_PRODUZIDO")});
    // Each lot's number as a code to scan, under its line.
    listagem.AdicionaCodigoDeBarras(QStringLiteral("NUMERO_LOTE"));
}

// Exists for its initialiser, which registers the function while the program starts, before a
// listing can be made. The order against globals of other files is not fixed by the language, so
// the lambda must not rely on them.
const bool kListagemLotesRegistrada = [] {
    framework::TF_Listagem5::RegistraComplemento(ComplementaListagemLotes);
    return true;
}();

} // namespace

// Gives the form's own report, making it at the first call and reusing it later. The form is its
// parent and frees it. A reference kept from an earlier call dies when the language has changed in
// between, so callers should ask again instead of storing it.
TRelatorioPendencias& RelatorioPendencias(ui::TForm* form) {
    if (auto* existing = form->findChild<TRelatorioPendencias*>(QStringLiteral("RelatorioPendencias"),
                                                                Qt::FindDirectChildrenOnly)) {
        // Its texts are those of the language it was made in; another language makes it again.
        if (existing->property(kIdiomaRelatorio).toInt() == i18n::ModuleLanguage())
            return *existing;
        delete existing;
    }
    return *new TRelatorioPendencias(form);
}

// Opens the report with the filter before the preview is created, so a failing query leaves no
// preview behind. The preview is freed whether Execute returns or throws; the report itself stays
// with the form for the next showing.
void ExibePendencias(ui::TForm* form, const FiltroPendencias& filtro) {
    TRelatorioPendencias& relatorio = RelatorioPendencias(form);
    relatorio.AbreRelatorio(filtro);
    // The report goes to the screen; the preview prints it, to a printer or to a file.
    auto* F_Preview = ui::TForm::Create<framework::TF_Preview>(form);
    try {
        F_Preview->Execute(relatorio.ppRelatorio);
    } catch (...) {
        F_Preview->Free();
        throw;
    }
    F_Preview->Free();
}

// Writes the grid as it stands: the visible columns in their order, with the captions and display
// formats of the screen, and the rows of its data set. Without an open data set the file ends
// after the captions.
void ExportaGradeCSV(ui::TGridTableView& grid, QIODevice& device) {
    std::vector<const ui::TGridColumn*> colunas;
    QStringList captions;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const ui::TGridColumn& c = grid.Columns(i);
        if (!c.Visible)
            continue;
        colunas.push_back(&c);
        captions << c.Caption;
    }
    escreveBOM(device);
    escreve(device, LinhaCSV(captions));
    data::TDataSet* dataSet = grid.DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    // The export moves the data set the user is looking at, so its position is noted here and set
    // again after the loop. The controls are disabled meanwhile, or the screen would follow each
    // step through the rows.
    const int home = dataSet->RecNo();
    dataSet->DisableControls();
    try {
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
            QStringList linhaCSV;
            for (const ui::TGridColumn* c : colunas) {
                const data::TField* field = dataSet->FindField(c->DataBinding.FieldName);
                // A column whose field is not in the data set gets an empty cell, so the cells
                // after it stay under their captions.
                linhaCSV << (field ? ui::fieldDisplayText(*field, field->Value(), c->DisplayFormat)
                                   : QString());
            }
            escreve(device, LinhaCSV(linhaCSV));
        }
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    // The position is restored while the controls are still disabled, so the screen sees the final
    // row and not the jump back.
    if (home > 0)
        dataSet->SetRecNo(home);
    dataSet->EnableControls();
}

namespace {

// The lot screen whose print command hands its listing on instead of previewing it.
class TF_SeparacaoLotesExportacao : public TF_SeparacaoLotes {
public:
    using TF_SeparacaoLotes::TF_SeparacaoLotes;
    // Set by ComListagemLotes before the print command runs. The CSV export leaves it unset, as it
    // reads the grid directly.
    std::function<void(framework::TF_Listagem5&)> usaListagem;

protected:
    // Takes the place of the preview, so nothing waits for a user during an export. Without a
    // function set, the listing is simply not shown.
    void MostraListagem(framework::TF_Listagem5& listagem) override {
        if (usaListagem)
            usaListagem(listagem);
    }
};

// While it lives, the messages the screen would show are kept instead (answered with OK).
class MensagensGuardadas {
public:
    // Puts its own hook in place of the current one and remembers the one it replaced, which the
    // destructor restores, so these objects may be nested if they end in reverse order. Answering
    // OK at once lets the screen's code run on as if the user had dismissed the message.
    MensagensGuardadas()
        : anterior_(ui::setDialogHook([this](const ui::DialogRequest& pedido) {
              textos << pedido.text;
              return ui::mrOk;
          })) {}
    ~MensagensGuardadas() { ui::setDialogHook(anterior_); }
    // The hook holds this object's address, and a copy would restore the previous hook a second
    // time, so copying is ruled out.
    MensagensGuardadas(const MensagensGuardadas&) = delete;
    MensagensGuardadas& operator=(const MensagensGuardadas&) = delete;

    // Raises the first message kept as the refusal of the export.
    void confere() const {
        // The first message is the one raised, since later ones may merely follow from it. Nothing
        // is cleared, and without a message the call has no effect, so it can be repeated after
        // each step.
        if (!textos.isEmpty())
            throw ErroExportacao(textos.first().toStdString());
    }

    // Declared before anterior_ on purpose: members are initialised in this order, and
    // initialising anterior_ installs the hook that appends here.
    QStringList textos;

private:
    ui::DialogHook anterior_;
};

// An existing file is emptied at once. The exports therefore open it after their filters were
// accepted and the query has run, so a refused filter leaves the old file as it was.
void abreArquivo(QFile& arquivo) {
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErroExportacao(QStringLiteral("cannot write %1: %2")
                                 .arg(arquivo.fileName(), arquivo.errorString())
                                 .toStdString());
}

// Data still in QFile's buffer may fail to reach the disk even though each write succeeded. The
// flush makes that visible, since close on its own ignores flush errors; the error state is then
// read after closing, to catch a failure of the close itself.
void fechaArquivo(QFile& arquivo) {
    if (!arquivo.flush() || (arquivo.close(), arquivo.error() != QFileDevice::NoError))
        throw ErroExportacao(QStringLiteral("cannot write %1: %2")
                                 .arg(arquivo.fileName(), arquivo.errorString())
                                 .toStdString());
}

// For the PDF writers, which answer just true or false, so there is no reason to add to the
// message.
void naoGravou(const QString& fileName) {
    throw ErroExportacao(QStringLiteral("cannot write %1").arg(fileName).toStdString());
}

} // namespace

namespace {

// Builds the screen hidden, sets and checks its filters as the user would, runs its lot query and
// hands it to `usa`.
void ComTelaLotes(const FiltroLotes& filtro, const std::function<void(TF_SeparacaoLotesExportacao&)>& usa) {
    // Created before the screen and so destroyed after it: messages are still captured while
    // libera hides and frees the form, and while an exception passes through.
    MensagensGuardadas mensagens;
    auto* tela = ui::TForm::Create<TF_SeparacaoLotesExportacao>(nullptr);
    // The global form pointer names this screen while it runs. libera puts the old value back on
    // both ways out, so a lot screen the user already has open is found again afterwards.
    auto* anterior = std::exchange(F_SeparacaoLotes, tela);
    auto libera = [&] {
        F_SeparacaoLotes = anterior;
        // Hidden before it is freed, as a modal showing leaves it (freeing a shown form fails in Qt's
        // accessibility bookkeeping).
        tela->Hide();
        tela->Free();
    };
    try {
        // Showing sets the company, the server's date in both fields and runs the query once.
        tela->Show();
        // A message at opening ends the export here, before the filters are set.
        mensagens.confere();
        // A date left out keeps the one the screen set itself when it was shown.
        if (filtro.DATA_INICIAL)
            tela->edtPeriodoIni->SetDate(*filtro.DATA_INICIAL);
        if (filtro.DATA_FINAL)
            tela->edtPeriodoFin->SetDate(*filtro.DATA_FINAL);
        tela->edtOrdemProducao->SetValue(filtro.ID_TABELA_PCP);
        tela->edtProduto->setText(filtro.CODIGO_PRODUTO);
        // Each letter of SITUACOES ticks its own box and a missing letter clears it: AF ticks
        // chkAbertos and chkFechados and unticks chkInconsistentes, whatever the screen had set
        // before.
        tela->chkAbertos->setChecked(filtro.SITUACOES.contains(u'A'));
        tela->chkFechados->setChecked(filtro.SITUACOES.contains(u'F'));
        tela->chkInconsistentes->setChecked(filtro.SITUACOES.contains(u'I'));
        // The fields are checked as when the user leaves them: an unknown order or product is
        // refused with the screen's message.
        try {
            tela->edtOrdemProducaoExit();
            tela->edtProdutoExit();
        } catch (const ui::EAbort&) {
            // The screen shows its message and then aborts, and an abort carries no text for the
            // caller. The stored message is raised in its place; if there is none, the abort
            // itself goes on.
            mensagens.confere();
            throw;
        }
        // The query run by Show used the screen's starting filters, so it has to run again with
        // these before the rows are handed over.
        tela->B_LocalizaClick();
        mensagens.confere();
        usa(*tela);
        // A message given while the rows were being used counts as a refusal too, even if `usa`
        // returned normally.
        mensagens.confere();
    } catch (...) {
        libera();
        throw;
    }
    libera();
}

} // namespace

// The print command builds the listing and passes it to MostraListagem, which calls `usa`, so
// `usa` runs within B_PrintClick while the hidden screen still exists. If the print command ends
// with a message instead, ComTelaLotes raises it.
void ComListagemLotes(const FiltroLotes& filtro, const std::function<void(framework::TF_Listagem5&)>& usa) {
    ComTelaLotes(filtro, [&](TF_SeparacaoLotesExportacao& tela) {
        tela.usaListagem = usa;
        tela.B_PrintClick();
    });
}

void ExportaLotes(const FiltroLotes& filtro, const QString& fileName, FormatoExportacao formato) {
    if (formato == FormatoExportacao::PDF) {
        // Stays false both when writing fails and when no listing was handed over, so either case
        // ends in an error and not in a missing file taken for a success.
        bool gravado = false;
        ComListagemLotes(filtro,
                         [&](framework::TF_Listagem5& listagem) { gravado = listagem.ExportaPDF(fileName); });
        if (!gravado)
            naoGravou(fileName);
        return;
    }
    // The CSV comes straight from the grid. The situation letters, totals and codes that
    // ComplementaListagemLotes adds belong to the listing and so go to the PDF.
    ComTelaLotes(filtro, [&](TF_SeparacaoLotesExportacao& tela) {
        QFile arquivo(fileName);
        abreArquivo(arquivo);
        ExportaGradeCSV(*tela.grdLoteSeparacaoDBTableView1, arquivo);
        fechaArquivo(arquivo);
    });
}

// Needs no screen: the translated messages are loaded into a local TsiLang and the values looked
// up directly. Returns quietly when the filter is acceptable and throws ErroExportacao with the
// message otherwise.
void ConfereFiltrosPendencias(const FiltroPendencias& filtro) {
    // The list screen's own checks of its order and product fields, with its messages: an order of
    // the lot's company, a registered product; 0 (or a blank product) stands for all.
    i18n::TsiLang textos(nullptr, QStringLiteral("siLang_F_SeparacaoLotes"));
    TraduzSeparacaoLotes(textos);
    if (filtro.ID_TABELA_PCP != 0) {
        // The filter names a lot but no company, so the company is read from the lot first and
        // then limits the search for the order. A lot that is not found counts as company 0, and
        // the order is then looked for under that company.
        const data::Variant empresa = session::BuscaValor(
            QStringLiteral("tavro_pcp.lote_separacao"), QStringLiteral("codigo_empresa"),
            QStringLiteral("id_lote_separacao"), QString(), data::Variant(filtro.ID_LOTE_SEPARACAO));
        const data::Variant ordem = session::BuscaValor(
            QStringLiteral("tavro_pcp.tabela_pcp"), QStringLiteral("descricao"),
            QStringLiteral("id_tabela_pcp"),
            QStringLiteral("codigo_empresa = %1").arg(SqlNumber(empresa.isNull() ? 0 : empresa.toDouble())),
            data::Variant(filtro.ID_TABELA_PCP));
        if (ordem.isNull())
            throw ErroExportacao(textos.GetText(QString::fromLatin1(IDS_ORDEM_NAO_CADASTRADA)).toStdString());
    }
    const QString produto = filtro.CODIGO_PRODUTO.trimmed();
    if (!produto.isEmpty() && produto != QLatin1String("0")) {
        const data::Variant descricao = session::BuscaValor(
            QStringLiteral("tavro_ven.produto"), QStringLiteral("descricao"),
            QStringLiteral("codigo_produto"), QString(), data::Variant(filtro.CODIGO_PRODUTO));
        if (descricao.isNull())
            throw ErroExportacao(
                textos.GetText(QString::fromLatin1(IDS_PRODUTO_NAO_CADASTRADO)).toStdString());
    }
}

// The checks come first, then the query, and the file last, so a refused filter or a failing query
// does not touch an existing CSV file. The report is a local object without a form and closes its
// query when it goes out of scope, also after an exception.
void ExportaPendencias(const FiltroPendencias& filtro, const QString& fileName, FormatoExportacao formato) {
    ConfereFiltrosPendencias(filtro);
    TRelatorioPendencias relatorio;
    relatorio.AbreRelatorio(filtro);
    if (formato == FormatoExportacao::PDF) {
        if (!relatorio.ExportaPDF(fileName))
            naoGravou(fileName);
        return;
    }
    QFile arquivo(fileName);
    abreArquivo(arquivo);
    relatorio.ExportaCSV(arquivo);
    fechaArquivo(arquivo);
}

} // namespace tavro::lots
