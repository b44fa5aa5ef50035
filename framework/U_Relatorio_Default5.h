#pragma once
// TF_Relatorio_Default5: the default frame of the generated listings, an A4 band report laid out
// in screen pixels at 96 per inch (a band is 718 pixels wide in portrait). The page header carries
// the company logo (QRImage1), the title (QRLabel1) and a rule (QRShape2); the page footer the
// system name, "Emissão:" with the date and time of printing, and "Página:" with the page number.
//
// The logo is read once per report (CarregaLogotipo, run before the report and before each page
// header); a failing read leaves the header without a logo.

#include "report.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

namespace tavro::framework {

class TF_Relatorio_Default5 : public QObject {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default5(QObject* parent = nullptr);
    ~TF_Relatorio_Default5() override;

    report::Report& QuickRep() { return report_; }

    report::Band& QRBand2() { return *report_.pageHeader; }
    report::Band& QRBand4() { return *report_.pageFooter; }
    report::Element& QRImage1() { return item(QRBand2(), QStringLiteral("QRImage1")); }
    report::Element& QRLabel1() { return item(QRBand2(), QStringLiteral("QRLabel1")); }
    report::Element& QRShape2() { return item(QRBand2(), QStringLiteral("QRShape2")); }
    report::Element& QRLabel4() { return item(QRBand4(), QStringLiteral("QRLabel4")); }
    report::Element& QRLabel5() { return item(QRBand4(), QStringLiteral("QRLabel5")); }
    report::Element& QRSysData1() { return item(QRBand4(), QStringLiteral("QRSysData1")); }
    report::Element& QRLabel6() { return item(QRBand4(), QStringLiteral("QRLabel6")); }
    report::Element& QRSysData2() { return item(QRBand4(), QStringLiteral("QRSysData2")); }
    report::Element& ShapeRodape() { return item(QRBand4(), QStringLiteral("ShapeRodape")); }

    // The logo picture: loaded when enabled and its tag is still 0.
    bool QRImage1Enabled = true;
    int QRImage1Tag = 0;
    // Where the logo comes from; LogotipoEmpresa by default.
    std::function<std::unique_ptr<QImage>()> LeLogotipo;

    // The width of a band in pixels: 718 in portrait, 1046 in landscape.
    int BandWidth() const;

    void CarregaLogotipo();

protected:
    void QuickRepBeforePrint();
    void QRBand2BeforePrint(report::Band& band);
    // Widens the full-width items to the band (after a change of orientation).
    void AjustaLarguraBandas();

    static report::Element& item(report::Band& band, const QString& name);

    report::Report report_;
    QImage logo_;
};

} // namespace tavro::framework
