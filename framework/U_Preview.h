#pragma once
// TF_Preview (form F_Preview, "Visualização"): shows a band report page by page, pages through it,
// zooms and prints it. Execute(report) shows it modally.

#include "report_viewer.h"
#include "ui_form.h"

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QToolButton;
class QFrame;
class QGroupBox;

namespace tavro::framework {

class TNumEdit;

class TF_Preview : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_Preview(ui::FormOwner* owner = nullptr);
    ~TF_Preview() override;

    // Attaches the report to the viewer and shows the form modally; returns when it closes.
    void Execute(report::Report& report);

    // The zoom the viewer opens at: page width, or the whole page (the listings).
    report::ReportViewer::ZoomMode ZoomInicial = report::ReportViewer::ZoomMode::PageWidth;

    // Whether the report's pages were generated into the viewer during this showing.
    bool Executed = false;

    report::ReportViewer* ppViewer1;
    QFrame* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QToolButton* B_SalvaPDF;
    QGroupBox* GroupPaginacao;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    TNumEdit* NumEdit1;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    QGroupBox* GroupZoom;
    QComboBox* AdrockComboBox1;
    QFrame* Panel1;
    QLabel* L_Status;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* Sair1;

    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void AdrockComboBox1Change();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void B_ImprimeClick();
    // Asks for a file (.pdf by default) and writes the report there.
    void B_SalvaPDFClick();
    // Writes the report as PDF to a temporary file beside the target, renamed over it once
    // complete: a failure leaves the earlier file as it was. Throws when it cannot be written.
    void SalvaPDF(const QString& fileName);
    void B_SairClick();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Bottom of the page in the scroll box: range minus the client height.
    int VerticalBottom() const;
};

} // namespace tavro::framework
