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

constexpr int kLandscapeShift = 328;

bool alinhaDireita(bool fromGrid, const data::TField* field) {
    if (!field)
        return false;
    switch (field->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftFloat:
        return true;
    case TFieldType::ftString:
    case TFieldType::ftDateTime:
        // The table views' listings right-align texts and dates too.
        return !fromGrid;
    default:
        return false;
    }
}

} // namespace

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

    report::Band& titles = report_.band(BandKind::ColumnHeader, 20);
    titles.name = QStringLiteral("ColumnHeaderBand1");
    titles.background = QColor(192, 192, 192); // silver
    report::Band& detail = report_.band(BandKind::Detail, 17);
    detail.name = QStringLiteral("DetailBand1");
    detail.background = Qt::white;
}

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
    dataSet_->DisableControls();
    source_ = std::make_unique<report::QueryDataSource>(*dataSet_);
    report_.dataSource = source_.get();
}

void TF_Listagem5::CriaRelatorio(ui::TDBGrid* Grid) {
    if (!Grid || !Grid->DataSet())
        return;
    setDataSet(Grid->DataSet());
    for (int i = 0; i < Grid->ColumnCount(); ++i) {
        const ui::TDBGridColumn& c = Grid->Columns(i);
        AdicionaColuna(Origem::Grid, c.Title.Caption, c.Width, c.FieldName);
    }
}

void TF_Listagem5::CriaRelatorio(ui::TGridTableView* cxGridTV) {
    if (!cxGridTV || !cxGridTV->DataSet())
        return;
    setDataSet(cxGridTV->DataSet());
    for (int i = 0; i < cxGridTV->ColumnCount(); ++i) {
        const ui::TGridColumn& c = cxGridTV->Columns(i);
        AdicionaColuna(Origem::TableView, c.Caption, c.Width, c.DataBinding.FieldName);
    }
}

void TF_Listagem5::CriaRelatorio(ui::TGridBandedTableView* cxGridBDTV) {
    if (!cxGridBDTV || !cxGridBDTV->DataSet())
        return;
    setDataSet(cxGridBDTV->DataSet());
    for (int i = 0; i < cxGridBDTV->ColumnCount(); ++i) {
        const ui::TGridColumn& c = cxGridBDTV->Columns(i);
        if (c.Visible)
            AdicionaColuna(Origem::TableView, c.Caption, c.Width, c.DataBinding.FieldName);
    }
}

void TF_Listagem5::AdicionaColuna(Origem origem, const QString& titulo, int largura, const QString& campo) {
    const data::TField* field = dataSet_ ? dataSet_->FindField(campo) : nullptr;
    const Qt::Alignment alinhamento =
        (alinhaDireita(origem == Origem::Grid, field) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;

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
    titles.add(Element::label(QStringLiteral("QRLabelTitulo%1").arg(n), titulo, left, 2, largura, 16))
        .withFont(bold)
        .withAlignment(alinhamento);
    Element& dado = DetailBand1().add(
        Element::dataField(QStringLiteral("QRDBText%1").arg(n), campo, left, 1, largura, 15));
    dado.alignment = alinhamento;
    if (field)
        dado.format = field->DisplayFormat;

    const double direita = dado.left + dado.width;
    if (direita > BandWidth() && report_.page.orientation == report::Orientation::Portrait) {
        report_.page.orientation = report::Orientation::Landscape;
        AjustaLarguraBandas();
        QRBand4().find(QStringLiteral("QRBand4Frame"))->width = BandWidth();
        for (Element* e : {&QRLabel5(), &QRSysData1(), &QRLabel6(), &QRSysData2()})
            e->left += kLandscapeShift;
    }
    if (direita > BandWidth()) {
        titles.elements.pop_back();
        DetailBand1().elements.pop_back();
    }
}

void TF_Listagem5::Preview(ui::FormOwner* owner) {
    auto* preview = ui::TForm::Create<TF_Preview>(owner);
    try {
        preview->Execute(report_);
    } catch (...) {
        preview->Free();
        throw;
    }
    preview->Free();
}

bool TF_Listagem5::ExportaPDF(const QString& fileName) {
    report::ReportEngine engine(report_);
    engine.generate();
    return report::writePdf(engine, fileName);
}

} // namespace tavro::framework
