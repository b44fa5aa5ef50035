/*
 * Lists the rows of tavro_fis.inconsistencia_contabilizacao in a read-only grid and prints the
 * same rows as a portrait report. One query feeds both: the grid through a data source, the report
 * through an adapter over that query. The constructor creates the objects in the order they refer
 * to each other, lays the report out once and opens the query last, when everything that shows its
 * rows is connected. FormCreate works out the company and period texts, which reach the report's
 * header only when printing starts, through the beforePrint callback. Captions go through one
 * translation table keyed by their Portuguese text.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "U_TAVRO.h"
#include "format_settings.h"
#include "grid_table_view.h"
#include "report_engine.h"
#include "report_output.h"
#include "si_lang.h"
#include "ui_handlers.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::errors {

// Starts null, and the constructor does not set it. The destructor resets it when it points to the
// form being destroyed.
TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// No filter and no parameters: whatever the table holds is listed. The alias DESCRICAO carries the
// first 250 characters for the grid's single-line column, while i.* still brings the whole
// DESCRICAO_ERRO, which the report prints. Both names are field names used further down, so
// renaming one here empties a column there.
constexpr const char* kInconsistencias = R"(select i.*,
       substr(i.descricao_erro, 1, 250) descricao
  from tavro_fis.inconsistencia_contabilizacao i
 order by i.data, i.especie)";

// Positions of the report in millimetres from the left margin and the band's top.
constexpr double kFullWidth = 202.1;

QFont arial(int points, bool bold = false, bool italic = false) {
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The screen's and the report's texts in the module's language, by their Portuguese text.
QString texto(const char* pt) {
    // The Portuguese text is the key as well as the first translation, so changing a caption in
    // the code means changing the same text here. "Empresa" and "Empresa:" are separate entries,
    // and the blanks in " a " and "Pag.: " are part of their keys.
    static const struct {
        const char* pt;
        const char* es;
        const char* en;
    } textos[] = {
        {"Inconsistências Contábeis", "Inconsistencias Contables", "Accounting Inconsistencies"},
        {"&Imprime", "&Imprime", "&Print"},
        {"Imprimir o relatório", "Imprimir el informe", "Print the report"},
        {"Empresa", "Empresa", "Company"},
        {"Data", "Fecha", "Date"},
        {"Chave", "Clave", "Key"},
        {"Espécie", "Especie", "Kind"},
        {"Documento", "Documento", "Document"},
        {"Descrição", "Descripción", "Description"},
        {"Relação Inconsistências Contabilização", "Relación Inconsistencias Contabilización",
         "Accounting Inconsistencies Report"},
        {"Empresa:", "Empresa:", "Company:"},
        {"Período:", "Período:", "Period:"},
        {"Tavro - Sistemas Corporativos - RB", "Tavro - Sistemas Corporativos - RB",
         "Tavro - Corporate Systems - RB"},
        {"Emissão: ", "Emisión: ", "Printed: "},
        {"Pag.: ", "Pág.: ", "Page: "},
        {" a ", " a ", " to "},
    };
    // Compares byte for byte: accents, colons and blanks must match for an entry to be found.
    for (const auto& t : textos)
        if (qstrcmp(t.pt, pt) == 0)
            return i18n::ModuleText(
                {QString::fromUtf8(t.pt), QString::fromUtf8(t.es), QString::fromUtf8(t.en)});
    // A text the table does not hold is shown in Portuguese in every language, with no error.
    return QString::fromUtf8(pt);
}

// The column's name is the view's name followed by the field's: "DATA" gives
// cxGrid1DBTableView1DATA. The view creates the column and the returned pointer refers to that
// object, so callers must not delete it.
ui::TGridColumn* addColumn(ui::TGridTableView* view, const char* field, const char* caption, int width) {
    ui::TGridColumn& column =
        view->CreateColumn(QStringLiteral("cxGrid1DBTableView1") + QLatin1String(field));
    column.Caption = texto(caption);
    column.DataBinding.FieldName = QString::fromLatin1(field);
    column.Width = width;
    column.HeaderAlignment = Qt::AlignCenter;
    return &column;
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(ui::FormOwner* owner)
    : framework::TF_Single_Form5(owner) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setCaption(texto("Inconsistências Contábeis"));
    // Replaces whatever window flags the base class had set, rather than adding to them.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(885, 560);

    ToolBar()->AddSeparator(QStringLiteral("Panel_Separator_2"), 8);
    B_Imprime = ToolBar()->AddButton(QStringLiteral("B_Imprime"), texto("&Imprime"),
                                     texto("Imprimir o relatório"), 65);

    // The query must exist before the data source, the grid and the report adapter below, which
    // all refer to it. It stays closed until the end of the constructor.
    Q_Inconsistencia = new data::TQuery(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->DatabaseName = QStringLiteral("Data_Base");
    Q_Inconsistencia->SQL.SetText(QString::fromLatin1(kInconsistencias));
    DS_Inconsistencia = new data::TDataSource(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->SetDataSet(Q_Inconsistencia);

    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new ui::TGridTableView(Client());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setAccessibleName(texto("Inconsistências Contábeis"));
    cxGrid1->SetDataSource(DS_Inconsistencia);
    // The rows are for reading: the query serves a list, and nothing in this form writes back.
    cxGrid1->SetEditing(false);
    cxGrid1DBTableView1CODIGO_EMPRESA = addColumn(cxGrid1, "CODIGO_EMPRESA", "Empresa", 76);
    // The footer counts the rows; it does not add up the company codes.
    cxGrid1DBTableView1CODIGO_EMPRESA->Summary =
        ui::TGridFooterSummary{ui::TGridSummaryKind::skCount, {}, QStringLiteral("Total:,0")};
    cxGrid1DBTableView1DATA = addColumn(cxGrid1, "DATA", "Data", 74);
    cxGrid1DBTableView1CHAVE = addColumn(cxGrid1, "CHAVE", "Chave", 69);
    cxGrid1DBTableView1ESPECIE = addColumn(cxGrid1, "ESPECIE", "Espécie", 126);
    cxGrid1DBTableView1DOCUMENTO = addColumn(cxGrid1, "DOCUMENTO", "Documento", 146);
    // Shows the shortened DESCRICAO alias, not the DESCRICAO_ERRO column the report prints.
    cxGrid1DBTableView1DESCRICAO = addColumn(cxGrid1, "DESCRICAO", "Descrição", 380);
    cxGrid1->SetFooterVisible(true);
    cxGrid1->EndUpdate();
    // The description takes whatever width the other columns leave.
    cxGrid1->Grid()->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(cxGrid1);

    // The adapter is built on the query by reference, so the printed rows are the grid's rows. It
    // has to exist before CriaRelatorio, which stores its plain pointer in the report.
    Q_Relatorio = std::make_unique<report::QueryDataSource>(*Q_Inconsistencia);
    CriaRelatorio();

    ui::connectHandler(B_Imprime, &QToolButton::clicked, this,
                       &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick);

    // The list is read as soon as the screen exists.
    Q_Inconsistencia->Open();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // The pointer may already refer to another instance; clearing it without this test would lose
    // that one.
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

// Builds the report's layout once, from the constructor: header, detail and footer bands with
// positions in millimetres. Each band is finished before the next one is requested, so no
// reference to a band or element is used after a later band is added. A column's heading is in the
// header band and its field in the detail band, so moving a column means changing both.
void TF_ProcessarContabilizacaoInconsistencia::CriaRelatorio() {
    using report::Band;
    using report::BandKind;
    using report::Element;

    Relatorio.title = texto("Relação Inconsistências Contabilização");
    Relatorio.units = report::Units::Millimetres;
    Relatorio.page.paperWidth = 210.079;
    Relatorio.page.paperHeight = 296.863;
    Relatorio.page.orientation = report::Orientation::Portrait;
    Relatorio.page.margins = QMarginsF(6.35, 6.35, 6.35, 19.05);
    Relatorio.dataSource = Q_Relatorio.get();
    // Capturing this is sound because the report is a member of the form and does not outlive it.
    // The labels are filled at print time because FormCreate works out their texts after this
    // layout is built.
    Relatorio.beforePrint = [this](report::Report&) { RelatorioBeforePrint(); };

    Band& header = Relatorio.band(BandKind::PageHeader, 38.1);
    header.name = QStringLiteral("ppHeaderBand1");
    // The label ends 196.85 mm from the left margin: it starts at 99.75 and is 97.1 wide. Right
    // alignment makes the title end there whatever the length of its translation.
    header
        .add(Element::label(QStringLiteral("ppLabelTitulo"), Relatorio.title, 99.75, 11.4, 196.85 - 99.75,
                            6.0))
        .withFont(arial(14, true))
        .withAlignment(Qt::AlignRight);
    header.add(Element::line(QStringLiteral("ppLine1"), 0, 18.3, kFullWidth));
    header.add(Element::label(QStringLiteral("ppLabelEmpresa"), texto("Empresa:"), 0.8, 20.6, 14.5, 4.0))
        .withFont(arial(9, false, true));
    // Empty on purpose: RelatorioBeforePrint finds this label and pplbPeriodo by name and writes
    // their texts.
    header.add(Element::label(QStringLiteral("pplbEmpresa"), QString(), 15.6, 20.6, 113.2, 4.0))
        .withFont(arial(9));
    header.add(Element::label(QStringLiteral("ppLabelPeriodo"), texto("Período:"), 2.1, 25.4, 13.2, 4.0))
        .withFont(arial(9, false, true));
    header.add(Element::label(QStringLiteral("pplbPeriodo"), QString(), 15.6, 25.4, 67.7, 4.0))
        .withFont(arial(9));
    header.add(Element::line(QStringLiteral("ppLine2"), 0, 32.8, kFullWidth));
    // Headings start at 33.3 and are 3.6 high, so they end at 36.9, between ppLine2 at 32.8 and
    // ppLine3 at 37.3. The band itself is 38.1 high.
    const struct {
        const char* name;
        const char* caption;
        double left;
        double width;
    } headings[] = {
        {"ppLabelColEmpresa", "Empresa", 0.8, 12.0},      {"ppLabelColData", "Data", 13.2, 16.9},
        {"ppLabelColChave", "Chave", 40.2, 9.0},          {"ppLabelColEspecie", "Espécie", 49.5, 36.0},
        {"ppLabelColDocumento", "Documento", 86.5, 20.6}, {"ppLabelColDescricao", "Descrição", 107.95, 85.5},
    };
    for (const auto& h : headings)
        header.add(Element::label(QString::fromLatin1(h.name), texto(h.caption), h.left, 33.3, h.width, 3.6))
            .withFont(arial(8));
    header.add(Element::line(QStringLiteral("ppLine3"), 0, 37.3, kFullWidth));

    Band& detail = Relatorio.band(BandKind::Detail, 4.2);
    detail.name = QStringLiteral("ppDetailBand1");
    detail
        .add(Element::dataField(QStringLiteral("ppDBTextEmpresa"), QStringLiteral("CODIGO_EMPRESA"), 0.5, 0.3,
                                11.1, 3.6))
        .withFont(arial(8))
        .withAlignment(Qt::AlignRight);
    detail
        .add(Element::dataField(QStringLiteral("ppDBTextData"), QStringLiteral("DATA"), 13.2, 0.3, 16.9, 3.6))
        .withFont(arial(8))
        .withFormat(QStringLiteral("dd/MM/yyyy"));
    // The key is right-aligned and ends at 31.0 + 17.5 = 48.5, just before the kind at 49.2. That
    // is why its field starts further left than its heading, which begins at 40.2.
    detail
        .add(Element::dataField(QStringLiteral("ppDBTextChave"), QStringLiteral("CHAVE"), 31.0, 0.3, 17.5,
                                3.6))
        .withFont(arial(8))
        .withAlignment(Qt::AlignRight);
    detail
        .add(Element::dataField(QStringLiteral("ppDBTextEspecie"), QStringLiteral("ESPECIE"), 49.2, 0.3, 36.0,
                                3.6))
        .withFont(arial(8));
    detail
        .add(Element::dataField(QStringLiteral("ppDBTextDocumento"), QStringLiteral("DOCUMENTO"), 86.5, 0.3,
                                20.6, 3.6))
        .withFont(arial(8));
    // The one element that may outgrow the 4.2 mm row: the full description wraps within its 85.5
    // mm and stretches downwards instead of being cut.
    Element& descricao = detail.add(Element::memo(QStringLiteral("ppDBMemoDescricao"),
                                                  QStringLiteral("DESCRICAO_ERRO"), 107.95, 0.3, 85.5, 3.6));
    descricao.font = arial(8);
    descricao.wordWrap = true;
    descricao.stretch = true;

    Band& footer = Relatorio.band(BandKind::PageFooter, 5.0);
    footer.name = QStringLiteral("ppFooterBand1");
    footer.add(Element::line(QStringLiteral("ppLine4"), 0, 0, kFullWidth));
    footer
        .add(Element::label(QStringLiteral("ppLabelSistema"), texto("Tavro - Sistemas Corporativos - RB"), 0,
                            0.8, 80.0, 4.0))
        .withFont(arial(9));
    Element& emissao = footer.add(Element::systemDataItem(
        QStringLiteral("ppSystemVariableData"), report::SystemDataKind::Date, 138.4, 0.8, 36.0, 4.0));
    emissao.text = texto("Emissão: ");
    emissao.format = QStringLiteral("dd/MM/yyyy");
    emissao.font = arial(9);
    // The width is what remains up to the end of the footer line: 202.1 - 178.9 = 23.2 mm. The
    // caption is the element's text and the report supplies the number.
    Element& pagina = footer.add(Element::systemDataItem(QStringLiteral("ppSystemVariablePagina"),
                                                         report::SystemDataKind::PageNumber, 178.9, 0.8,
                                                         kFullWidth - 178.9, 4.0));
    pagina.text = texto("Pag.: ");
    pagina.font = arial(9);
    pagina.alignment = Qt::AlignRight;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    framework::TF_Single_Form5::FormCreate();
    // The company's name in capitals, every letter of it as the database's UPPER gives it
    // ("FRIGORÍFICO"); "<Todas>" stays as it is.
    const double empresa = session::EmpresaAtual().toDouble();
    // A code of 0, or one that is not a number and so converts to 0, keeps the name as NomeEmpresa
    // returns it; only a positive code is put in capitals.
    sEmpresaContabil = session::NomeEmpresa(empresa);
    if (empresa > 0)
        sEmpresaContabil = sEmpresaContabil.toUpper();
    // The period does not come from the listed rows. Both ends are read from the same source one
    // after the other, so the header normally shows the same day twice, joined by the translated "
    // a ".
    const QDateTime inicio = session::DataServidor();
    const QDateTime fim = session::DataServidor();
    sPeriodoContabil = data::dateToStr(inicio.date()) + texto(" a ") + data::dateToStr(fim.date());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() {
    framework::TF_Single_Form5::FormShow();
}

// Runs through the report's beforePrint callback. The band and label names must stay the same as
// in CriaRelatorio, because the lookups' results are used directly.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    report::Band* header = Relatorio.findBand(QStringLiteral("ppHeaderBand1"));
    header->find(QStringLiteral("pplbEmpresa"))->text = sEmpresaContabil;
    header->find(QStringLiteral("pplbPeriodo"))->text = sPeriodoContabil;
}

// Each click gets its own engine over the layout built in the constructor, so the report can be
// printed repeatedly while the form is open.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    report::ReportEngine engine(Relatorio);
    report::printWithDialog(engine, this);
}

} // namespace tavro::errors
