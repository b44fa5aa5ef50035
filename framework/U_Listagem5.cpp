/*
 * Builds a tabular report from what a grid shows: one title and one data field per visible column,
 * laid left to right over the grid's own dataset. CriaRelatorio takes over the dataset, disabling
 * its controls and noting its record, then adds the columns; the page turns to landscape when they
 * outgrow portrait. Description, totals and bar codes are extras on top, and the last two read the
 * columns already placed, so they come after them. The finished report is previewed or written as
 * PDF. The destructor puts the dataset back on its record and enables its controls again.
 */
#include "U_Listagem5.h"

#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "U_Preview.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "report_engine.h"
#include "report_output.h"
#include "ui_application.h"

#include <algorithm>

namespace tavro::framework {

using data::TFieldType;
using report::BandKind;
using report::Element;

namespace {

// How far right AdicionaColuna moves the four elements at the right of the page, once, when the
// page turns to landscape.
constexpr int kLandscapeShift = 328;
// The least room between a column's text and the next column, in pixels.
constexpr int kFolga = 2;

// A DB grid shows numbers on the right and everything else on the left.
bool alinhaDireita(const data::TField* field) {
    // FindField may give null for a column without a field in the dataset; such a column is
    // aligned left like text.
    if (!field)
        return false;
    switch (field->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftFloat:
        return true;
    default:
        return false;
    }
}

// A local static is built on first use, so a complement can register even while other global
// objects are still being initialised. The list is shared by all listings.
std::vector<TF_Listagem5::Complemento>& complementos() {
    static std::vector<TF_Listagem5::Complemento> lista;
    return lista;
}

} // namespace

// Both parts are trimmed: " Lista " and "Clientes" give "Lista Clientes", while a blank prefix
// gives "Clientes" with no leading space.
QString TF_Listagem5::Titulo(const QString& prefixo, const QString& caption) {
    const QString p = prefixo.trimmed();
    return p.isEmpty() ? caption.trimmed() : p + u' ' + caption.trimmed();
}

// Complements run in the order registered, and one registered twice runs twice. They affect only
// listings built afterwards.
void TF_Listagem5::RegistraComplemento(Complemento complemento) {
    complementos().push_back(std::move(complemento));
}

TF_Listagem5::TF_Listagem5(QObject* parent) : TF_Relatorio_Default5(parent) {
    report::Band& header = QRBand2();
    header.height = 66;
    QRLabel1().top = 40;
    QRImage1().height = 61;
    QRShape2().visible = false;

    for (Element* e : {&QRLabel4(), &QRLabel5(), &QRSysData1(), &QRLabel6(), &QRSysData2()})
        e->top = 4;
    QRLabel5().left = 393;
    QRSysData1().left = 451;
    ShapeRodape().visible = false;
    QRBand4().add(Element::line(QStringLiteral("QRBand4Frame"), 0, 0, BandWidth()));

    QFont descricao(QStringLiteral("Arial"), 9);
    Element& linhaDescricao =
        header.add(Element::label(QStringLiteral("QRLabelDescricao"), QString(), 0, 66, BandWidth(), 16)
                       .withFont(descricao));
    // The line starts exactly at the band's height of 66, so it stays hidden until Descricao makes
    // room for it.
    linhaDescricao.visible = false;
    linhaDescricao.fit = true;

    report::Band& titles = report_.band(BandKind::ColumnHeader, 20);
    titles.name = QStringLiteral("ColumnHeaderBand1");
    titles.background = QColor(192, 192, 192); // silver
    report::Band& detail = report_.band(BandKind::Detail, 17);
    detail.name = QStringLiteral("DetailBand1");
    detail.background = Qt::white;
}

// The report lets go of the data source before anything else, so it never points at a freed one.
// Moving back and enabling the controls have separate try blocks: a failed move must not leave the
// grids disabled.
TF_Listagem5::~TF_Listagem5() {
    report_.dataSource = nullptr;
    if (dataSet_) {
        try {
            if (dataSet_->Active() && home_ > 0)
                dataSet_->SetRecNo(home_);
        } catch (...) {
            // The listing is going; the record stays where the report left it.
        }
        try {
            dataSet_->EnableControls();
        } catch (...) {
            // A control's handler failed: reported, never thrown out of a destructor.
            ui::Application::HandleCurrentException();
        }
    }
}

void TF_Listagem5::setDataSet(data::TDataSet* dataSet) {
    // A listing built again (another CriaRelatorio) disables its dataset's controls only once:
    // the destructor gives them back once.
    if (dataSet_ == dataSet)
        return;
    // Changing datasets gives the old one back just as the destructor does, except that errors
    // here reach the caller. The old source goes first, since it refers to the old dataset.
    if (dataSet_) {
        report_.dataSource = nullptr;
        source_.reset();
        if (dataSet_->Active() && home_ > 0)
            dataSet_->SetRecNo(home_);
        dataSet_->EnableControls();
    }
    dataSet_ = dataSet;
    if (!dataSet_)
        return;
    // The report moves through the rows; the grids wait until the listing is freed.
    home_ = dataSet_->Active() ? dataSet_->RecNo() : 0;
    // Paired with exactly one EnableControls, in the destructor or on a change of dataset.
    dataSet_->DisableControls();
    source_ = std::make_unique<report::QueryDataSource>(*dataSet_);
    report_.dataSource = source_.get();
}

void TF_Listagem5::CriaRelatorio(ui::TDBGrid* Grid) {
    if (!Grid || !Grid->DataSet())
        return;
    // Must come before the columns, whose fields are looked up in dataSet_. Columns are appended,
    // so a second call adds its own to the right of those already there.
    setDataSet(Grid->DataSet());
    // What the grid shows: its shown columns, numbers on the right.
    for (int i = 0; i < Grid->ColumnCount(); ++i) {
        const ui::TDBGridColumn& c = Grid->Columns(i);
        if (!c.Visible)
            continue;
        const Qt::Alignment alinhamento =
            (alinhaDireita(dataSet_->FindField(c.FieldName)) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter;
        AdicionaColuna(c.Title.Caption, c.Width, c.FieldName, alinhamento, alinhamento);
    }
}

void TF_Listagem5::CriaRelatorio(ui::TGridTableView* cxGridTV) {
    if (!cxGridTV || !cxGridTV->DataSet())
        return;
    setDataSet(cxGridTV->DataSet());
    adicionaColunasVisiveis(*cxGridTV);
    // They run once the view's columns stand, so a column they add lands to the right. The banded
    // overload does not call them; the pointer's declared type decides which overload runs.
    for (const Complemento& complemento : complementos())
        complemento(*this, *cxGridTV);
}

void TF_Listagem5::CriaRelatorio(ui::TGridBandedTableView* cxGridBDTV) {
    if (!cxGridBDTV || !cxGridBDTV->DataSet())
        return;
    setDataSet(cxGridBDTV->DataSet());
    adicionaColunasVisiveis(*cxGridBDTV);
}

void TF_Listagem5::adicionaColunasVisiveis(ui::TGridTableView& view) {
    // The shown columns, in view order, aligned as the view aligns them.
    for (int i = 0; i < view.ColumnCount(); ++i) {
        const ui::TGridColumn& c = view.Columns(i);
        if (c.Visible)
            AdicionaColuna(c.Caption, c.Width, c.DataBinding.FieldName, c.Alignment, c.HeaderAlignment,
                           c.DisplayFormat);
    }
}

void TF_Listagem5::Descricao(const QString& texto) {
    Element& linha = *QRBand2().find(QStringLiteral("QRLabelDescricao"));
    linha.text = texto;
    linha.visible = !texto.isEmpty();
    // 84 is the plain height of 66 plus the 16 of the line and 2 below it. An empty text hides the
    // line and returns to 66.
    QRBand2().height = linha.visible ? 84 : 66;
}

// Call it after the columns are added, as count and sums take their places from the detail band.
// Calling again replaces the earlier totals. Field names match in any case, and a name without a
// column adds nothing.
void TF_Listagem5::AdicionaTotais(const QString& contagem, const QStringList& camposSomados) {
    report::Band& totais = report_.band(BandKind::Summary, 20);
    totais.name = QStringLiteral("SummaryBand1");
    totais.elements.clear();
    QFont bold(QStringLiteral("Arial"), 10);
    bold.setBold(true);
    const auto& colunas = DetailBand1().elements;
    if (!colunas.empty()) {
        const Element& primeira = colunas.front();
        Element& linhas = totais.add(Element::sum(QStringLiteral("QRExprContagem"), primeira.field, -1,
                                                  primeira.left, 2, primeira.width, 16));
        // The count is a sum element switched to counting; it borrows the first column's field and
        // place.
        linhas.sumKind = report::SumKind::Count;
        linhas.text = contagem;
        linhas.withFont(bold).withAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        linhas.fit = true;
    }
    for (const QString& campo : camposSomados)
        for (const Element& coluna : colunas)
            if (coluna.field.compare(campo, Qt::CaseInsensitive) == 0) {
                Element& soma = totais.add(Element::sum(QStringLiteral("QRExprSoma_") + coluna.field,
                                                        coluna.field, -1, coluna.left, 2, coluna.width, 16));
                soma.withFont(bold)
                    .withAlignment(Qt::AlignRight | Qt::AlignVCenter)
                    .withFormat(coluna.format);
                soma.fit = true;
            }
    // The count may run wider than its column when no sum stands beside it; a sum keeps it apart.
    totais.fitTexts(kFolga);
}

// The code starts under the column that shows the field, or at the left edge when none does, and
// runs to the band's right edge. With the band at 17 it sits at 17 and the band grows to 17 + 26 +
// 5 = 48; a second code would then start at 48.
void TF_Listagem5::AdicionaCodigoDeBarras(const QString& campo) {
    // In the listing's units (screen pixels): bars 7 mm high under the line of texts, and room below
    // them before the next row's texts.
    constexpr double kAlturaCodigo = 26;
    constexpr double kFolgaAbaixo = 5;
    report::Band& detail = DetailBand1();
    double left = 0;
    for (const Element& e : detail.elements)
        if (e.kind == report::ElementKind::DataField && e.field.compare(campo, Qt::CaseInsensitive) == 0)
            left = e.left;
    const double top = detail.height;
    detail
        .add(Element::barcode(QStringLiteral("QRBarCode_") + campo, campo, left, top, BandWidth() - left,
                              kAlturaCodigo))
        .belowTexts = true;
    detail.height = top + kAlturaCodigo + kFolgaAbaixo;
}

// Places a column 10 pixels after the rightmost title: the first starts at 1, and if it is 100
// wide the next starts at 111. A column too wide even for landscape is left out, though a narrower
// one added later may still fit.
void TF_Listagem5::AdicionaColuna(const QString& titulo, int largura, const QString& campo,
                                  Qt::Alignment alinhamento, Qt::Alignment alinhamentoTitulo,
                                  const QString& formato) {
    const data::TField* field = dataSet_ ? dataSet_->FindField(campo) : nullptr;

    report::Band& titles = ColumnHeaderBand1();
    double left = 1;
    if (!titles.elements.empty()) {
        double right = 0;
        for (const Element& e : titles.elements)
            right = std::max(right, e.left + e.width);
        left = right + 10;
    }
    const int n = ++columns_;
    QFont bold(QStringLiteral("Arial"), 10);
    bold.setBold(true);
    // A value or a title wider than its column prints smaller, then on more lines: never cut.
    Element& titulo_ =
        titles.add(Element::label(QStringLiteral("QRLabelTitulo%1").arg(n), titulo, left, 2, largura, 16))
            .withFont(bold)
            .withAlignment(alinhamentoTitulo);
    titulo_.fit = true;
    Element& dado = DetailBand1().add(
        Element::dataField(QStringLiteral("QRDBText%1").arg(n), campo, left, 1, largura, 15));
    dado.alignment = alinhamento;
    dado.fit = true;
    // A format given by the caller wins over the field's own; with neither, it stays empty.
    dado.format = !formato.isEmpty() ? formato : field ? field->DisplayFormat : QString();

    const double direita = left + largura;
    // The first column to overflow turns the page, and the portrait test keeps this from happening
    // twice, so the shift is applied once. The frame and description got their widths in portrait
    // and must be stretched to the new band width.
    if (direita > BandWidth() && report_.page.orientation == report::Orientation::Portrait) {
        report_.page.orientation = report::Orientation::Landscape;
        AjustaLarguraBandas();
        QRBand4().find(QStringLiteral("QRBand4Frame"))->width = BandWidth();
        QRBand2().find(QStringLiteral("QRLabelDescricao"))->width = BandWidth();
        for (Element* e : {&QRLabel5(), &QRSysData1(), &QRLabel6(), &QRSysData2()})
            e->left += kLandscapeShift;
    }
    // Measured again, now against the landscape width. Title and value were each added last, so
    // removing both keeps the two bands in step; the page stays landscape.
    if (direita > BandWidth()) {
        titles.elements.pop_back();
        DetailBand1().elements.pop_back();
    }
}

void TF_Listagem5::Preview(ui::FormOwner* owner) {
    auto* preview = ui::TForm::Create<TF_Preview>(owner);
    // The listing opens at the whole page, as it will print.
    preview->ZoomInicial = report::ReportViewer::ZoomMode::WholePage;
    try {
        preview->Execute(report_);
    } catch (...) {
        // The form is freed on both ways out, and the error still reaches the caller.
        preview->Free();
        throw;
    }
    preview->Free();
}

// The pages must be generated before they can be written. The result is that of the writing; an
// error thrown while generating goes to the caller.
bool TF_Listagem5::ExportaPDF(const QString& fileName) {
    report::ReportEngine engine(report_);
    engine.generate();
    return report::writePdf(engine, fileName);
}

} // namespace tavro::framework
