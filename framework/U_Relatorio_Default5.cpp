/*
 * Builds an A4 portrait report with a page header (logo, title, line) and a page footer (product
 * name, date and time, page number), to which derived reports such as TF_Listagem5 add their own
 * bands. The constructor places named items in pixels; the before-print hooks load the logo and
 * put it into the header. After a change of page setup, BandWidth gives the new width and
 * AjustaLarguraBandas stretches the items that span it.
 */
#include "U_Relatorio_Default5.h"

#include "U_TAVRO.h"
#include "si_lang.h"

#include <cmath>
#include <stdexcept>

namespace tavro::framework {

using report::Band;
using report::BandKind;
using report::Element;
using report::SystemDataKind;

namespace {
QString texto(const i18n::TranslatedText& text) {
    return i18n::ModuleText(text);
}
} // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject* parent)
    : QObject(parent), LeLogotipo([] { return session::LogotipoEmpresa(); }) {
    report_.units = report::Units::ScreenPixels;
    report_.page = report::PageSetup::a4(report::Orientation::Portrait, 10.0);
    report_.title =
        texto({QStringLiteral("Visualização"), QStringLiteral("Vista previa"), QStringLiteral("Preview")});
    report_.blankPageWhenEmpty = false; // an empty data set still prints its header and footer
    // The hooks capture this, so report_ must not be printed after this object is gone.
    report_.beforePrint = [this](report::Report&) { QuickRepBeforePrint(); };

    const double width = BandWidth();
    Band& header = report_.band(BandKind::PageHeader, 56);
    header.name = QStringLiteral("QRBand2");
    Element& logo = header.add(Element::imageItem(QStringLiteral("QRImage1"), QImage(), 4, 2, 145, 47));
    logo.stretchImage = true;
    header
        .add(Element::label(QStringLiteral("QRLabel1"),
                            texto({QStringLiteral("Título do Relatório"),
                                   QStringLiteral("Título del Informe"), QStringLiteral("Report Title")}),
                            0, 26, width, 23))
        .withFont(QFont(QStringLiteral("Arial"), 14))
        .withAlignment(Qt::AlignRight | Qt::AlignTop);
    header.add(Element::line(QStringLiteral("QRShape2"), 0, 49 + 2.5, width));
    header.beforePrint = [this](Band& band) { QRBand2BeforePrint(band); };

    Band& footer = report_.band(BandKind::PageFooter, 33);
    footer.name = QStringLiteral("QRBand4");
    footer.add(Element::line(QStringLiteral("ShapeRodape"), 0, 4 + 1.5, width));
    footer.add(Element::label(QStringLiteral("QRLabel4"),
                              texto({QStringLiteral(" TAVRO - Sistemas Corporativos"),
                                     QStringLiteral(" TAVRO - Sistemas Corporativos"),
                                     QStringLiteral(" TAVRO - Corporate Systems")}),
                              0, 8, 230, 17));
    footer.add(Element::label(
        QStringLiteral("QRLabel5"),
        texto({QStringLiteral("Emissão:"), QStringLiteral("Emisión:"), QStringLiteral("Printed:")}), 388, 8,
        56, 17));
    footer.add(
        Element::systemDataItem(QStringLiteral("QRSysData1"), SystemDataKind::DateTime, 446, 8, 160, 17));
    footer.add(
        Element::label(QStringLiteral("QRLabel6"),
                       texto({QStringLiteral("Página:"), QStringLiteral("Página:"), QStringLiteral("Page:")}),
                       624, 8, 50, 17));
    // Placed from the right edge: at a width of 718 it runs from 678 to 718.
    footer
        .add(Element::systemDataItem(QStringLiteral("QRSysData2"), SystemDataKind::PageNumber, width - 40, 8,
                                     40, 17))
        .withAlignment(Qt::AlignRight | Qt::AlignTop);
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

// For items that must exist: a wrong name throws, whereas QRBand2BeforePrint passes over a band
// without its logo item.
Element& TF_Relatorio_Default5::item(Band& band, const QString& name) {
    Element* element = band.find(name);
    if (!element)
        throw std::logic_error("report item not found: " + name.toStdString());
    return *element;
}

// A4 portrait with 10 mm margins leaves 190 mm: 190 / 25.4 * 96 = 718.1, so 718; landscape leaves
// 277 mm, so 1046. The tiny addend keeps a whole width stored slightly low from losing a pixel.
int TF_Relatorio_Default5::BandWidth() const {
    // The printable width between the margins, in pixels at 96 per inch.
    return static_cast<int>(std::floor(report_.page.printableWidth() / 25.4 * 96.0 + 1e-6));
}

// Call it after changing the page setup, since the constructor fixed these widths for portrait.
// The footer's date and page items are not moved here.
void TF_Relatorio_Default5::AjustaLarguraBandas() {
    const double width = BandWidth();
    QRLabel1().width = width - QRLabel1().left;
    QRShape2().width = width;
    ShapeRodape().width = width;
}

void TF_Relatorio_Default5::CarregaLogotipo() {
    if (!QRImage1Enabled || QRImage1Tag != 0)
        return;
    // Marked before loading, so a missing or failing logo is not asked for again at each header.
    // While QRImage1Enabled is false the mark stays unset, and a later call can still load.
    QRImage1Tag = 1;
    try {
        std::unique_ptr<QImage> image = LeLogotipo ? LeLogotipo() : nullptr;
        logo_ = image ? *image : QImage();
    } catch (...) {
        // A report prints without the logo rather than not at all.
        logo_ = QImage();
    }
    QRImage1().image = logo_;
}

void TF_Relatorio_Default5::QuickRepBeforePrint() {
    CarregaLogotipo();
}

void TF_Relatorio_Default5::QRBand2BeforePrint(Band& band) {
    CarregaLogotipo();
    if (Element* image = band.find(QStringLiteral("QRImage1")))
        image->image = logo_;
}

} // namespace tavro::framework
