/*
 * Builds the modal preview window and connects its buttons, menu, page field and zoom list to a
 * report viewer. Execute hands over the report and shows the form; FormShow clears Executed and
 * gives NumEdit1 the focus, and the first entry into that field generates the pages. The page
 * number travels both ways: the field sends the viewer to a page, and the viewer's page changes
 * are written back into the field. Menu items click the matching button or move the focus, while
 * saving as PDF runs a report engine of its own over the same report.
 */
#include "U_Preview.h"

#include "NumEdit.h"
#include "report_output.h"
#include "si_lang.h"
#include "ui_handlers.h"
#include "ui_modal.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace tavro::framework {

namespace {

QString texto(const i18n::TranslatedText& text) {
    return i18n::ModuleText(text);
}

// The button takes no focus, so a click leaves it in NumEdit1: the exit handler does not run and
// the paging keys go on reaching NumEdit1KeyDown.
QToolButton* speedButton(QWidget* parent, const char* name, const QString& hint,
                         QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(26, 26);
    return b;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(65, 40);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

QAction* menuItem(QWidget* form, QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& key) {
    auto* a = new QAction(caption, form);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(a);
    // The pop-up menu hangs on no menu bar, so Qt would not count its actions as belonging to the
    // window. Without this second registration the shortcuts would not work while the menu is
    // closed.
    form->addAction(a);
    return a;
}

} // namespace

// Widgets get the form or one of its children as parent, so Qt deletes them with the form and the
// members stay plain pointers. The controls are connected last: starting values set along the way,
// such as page 1 in NumEdit1, run no handler.
TF_Preview::TF_Preview(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(
        texto({QStringLiteral("Visualização"), QStringLiteral("Vista previa"), QStringLiteral("Preview")}));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Tool bar: Sair, Imprime, a divider, the page group and the zoom group.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 0, 2, 2);
    B_Sair = toolButton(ToolBar1, "B_Sair",
                        texto({QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}),
                        texto({QStringLiteral("Fechar a janela"), QStringLiteral("Cerrar la ventana"),
                               QStringLiteral("Close the window")}));
    B_Imprime =
        toolButton(ToolBar1, "B_Imprime",
                   texto({QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")}),
                   texto({QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
                          QStringLiteral("Print the report")}));
    B_SalvaPDF = toolButton(
        ToolBar1, "B_SalvaPDF",
        texto({QStringLiteral("Salvar P&DF"), QStringLiteral("Guardar P&DF"), QStringLiteral("Save P&DF")}),
        texto({QStringLiteral("Salvar o relatório num arquivo PDF"),
               QStringLiteral("Guardar el informe en un archivo PDF"),
               QStringLiteral("Save the report to a PDF file")}));
    auto* divider = new QFrame(ToolBar1);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);

    GroupPaginacao = new QGroupBox(
        texto({QStringLiteral("Paginação"), QStringLiteral("Paginación"), QStringLiteral("Pages")}),
        ToolBar1);
    GroupPaginacao->setObjectName(QStringLiteral("GroupPaginacao"));
    auto* pages = new QHBoxLayout(GroupPaginacao);
    pages->setContentsMargins(4, 0, 4, 2);
    SpeedButton3 = speedButton(GroupPaginacao, "SpeedButton3",
                               texto({QStringLiteral("Primeira página"), QStringLiteral("Primera página"),
                                      QStringLiteral("First page")}),
                               QStyle::SP_MediaSkipBackward);
    SpeedButton4 = speedButton(GroupPaginacao, "SpeedButton4",
                               texto({QStringLiteral("Página anterior"), QStringLiteral("Página anterior"),
                                      QStringLiteral("Previous page")}),
                               QStyle::SP_MediaSeekBackward);
    NumEdit1 = new TNumEdit(GroupPaginacao);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->SetAlignment(Qt::AlignHCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    QFont numFont = NumEdit1->font();
    numFont.setPointSize(10);
    numFont.setBold(true);
    NumEdit1->setFont(numFont);
    NumEdit1->setToolTip(texto({QStringLiteral("Ir para a página ..."), QStringLiteral("Ir a la página ..."),
                                QStringLiteral("Go to page ...")}));
    NumEdit1->setAccessibleName(
        texto({QStringLiteral("Página"), QStringLiteral("Página"), QStringLiteral("Page")}));
    NumEdit1->setFixedWidth(60);
    NumEdit1->SetValue(1);
    SpeedButton5 = speedButton(GroupPaginacao, "SpeedButton5",
                               texto({QStringLiteral("Próxima página"), QStringLiteral("Página siguiente"),
                                      QStringLiteral("Next page")}),
                               QStyle::SP_MediaSeekForward);
    SpeedButton6 = speedButton(GroupPaginacao, "SpeedButton6",
                               texto({QStringLiteral("Última página"), QStringLiteral("Última página"),
                                      QStringLiteral("Last page")}),
                               QStyle::SP_MediaSkipForward);
    pages->addWidget(SpeedButton3);
    pages->addWidget(SpeedButton4);
    pages->addWidget(NumEdit1);
    pages->addWidget(SpeedButton5);
    pages->addWidget(SpeedButton6);

    GroupZoom = new QGroupBox(QStringLiteral("Zoom"), ToolBar1);
    GroupZoom->setObjectName(QStringLiteral("GroupZoom"));
    auto* zoom = new QHBoxLayout(GroupZoom);
    zoom->setContentsMargins(4, 0, 4, 2);
    AdrockComboBox1 = new QComboBox(GroupZoom);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setAccessibleName(QStringLiteral("Zoom"));
    // The first three items are named; the others are percentages.
    AdrockComboBox1->addItems({texto({QStringLiteral("Largura da Página"), QStringLiteral("Ancho de Página"),
                                      QStringLiteral("Page Width")}),
                               texto({QStringLiteral("Página Inteira"), QStringLiteral("Página Entera"),
                                      QStringLiteral("Whole Page")}),
                               texto({QStringLiteral("Tamanho Normal"), QStringLiteral("Tamaño Normal"),
                                      QStringLiteral("Normal Size")}),
                               QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"),
                               QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%")});
    zoom->addWidget(AdrockComboBox1);

    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addWidget(B_SalvaPDF);
    bar->addWidget(divider);
    bar->addWidget(GroupPaginacao);
    bar->addWidget(GroupZoom);
    bar->addStretch();
    layout->addWidget(ToolBar1);

    ppViewer1 = new report::ReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setPageColor(palette().color(QPalette::Base));
    ppViewer1->setBackgroundColor(palette().color(QPalette::Dark));
    ppViewer1->setDeadSpace(30);
    ppViewer1->setZoomPercentage(100);
    ppViewer1->setZoomMode(report::ReportViewer::ZoomMode::PageWidth);
    // The stretch factor gives the viewer the height left over by the fixed tool bar (55) and
    // status line (15): a form 800 high leaves it 730.
    layout->addWidget(ppViewer1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = L_Status->font();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    status->addWidget(L_Status);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 =
        menuItem(this, PopupMenu1, "Imprime1",
                 texto({QStringLiteral("Imprime"), QStringLiteral("Imprime"), QStringLiteral("Print")}),
                 QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = menuItem(this, PopupMenu1, "Irparapgina1",
                            texto({QStringLiteral("Ir para página ..."), QStringLiteral("Ir a la página ..."),
                                   QStringLiteral("Go to page ...")}),
                            QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = menuItem(this, PopupMenu1, "Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    Sair1 = menuItem(this, PopupMenu1, "Sair1",
                     texto({QStringLiteral("Sair"), QStringLiteral("Salir"), QStringLiteral("Exit")}),
                     QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectHandler(this, &QWidget::customContextMenuRequested, this,
                       [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    setTabOrder(NumEdit1, AdrockComboBox1);
    // The menu's shortcuts come before the keys the edits would otherwise keep (Ctrl+Z is undo).
    NumEdit1->installEventFilter(this);
    AdrockComboBox1->installEventFilter(this);

    ui::connectHandler(NumEdit1, &TNumEdit::entered, this, &TF_Preview::NumEdit1Enter);
    ui::connectHandler(NumEdit1, &TNumEdit::exited, this, &TF_Preview::NumEdit1Exit);
    ui::connectHandler(NumEdit1, &TNumEdit::keyDown, this, &TF_Preview::NumEdit1KeyDown);
    ui::connectHandler(ppViewer1, &report::ReportViewer::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    ui::connectHandler(ppViewer1, &report::ReportViewer::statusChanged, this,
                       &TF_Preview::ppViewer1StatusChange);
    // activated fires only for a choice made by the user, so the setCurrentIndex call in FormShow
    // changes neither the viewer's zoom nor the focus.
    ui::connectHandler(AdrockComboBox1, &QComboBox::activated, this, &TF_Preview::AdrockComboBox1Change);
    ui::connectHandler(SpeedButton3, &QToolButton::clicked, this, &TF_Preview::SpeedButton3Click);
    ui::connectHandler(SpeedButton4, &QToolButton::clicked, this, &TF_Preview::SpeedButton4Click);
    ui::connectHandler(SpeedButton5, &QToolButton::clicked, this, &TF_Preview::SpeedButton5Click);
    ui::connectHandler(SpeedButton6, &QToolButton::clicked, this, &TF_Preview::SpeedButton6Click);
    ui::connectHandler(B_Imprime, &QToolButton::clicked, this, &TF_Preview::B_ImprimeClick);
    ui::connectHandler(B_Sair, &QToolButton::clicked, this, &TF_Preview::B_SairClick);
    ui::connectHandler(B_SalvaPDF, &QToolButton::clicked, this, &TF_Preview::B_SalvaPDFClick);
    ui::connectHandler(Imprime1, &QAction::triggered, this, &TF_Preview::Imprime1Click);
    ui::connectHandler(Irparapgina1, &QAction::triggered, this, &TF_Preview::Irparapgina1Click);
    ui::connectHandler(Zoom1, &QAction::triggered, this, &TF_Preview::Zoom1Click);
    ui::connectHandler(Sair1, &QAction::triggered, this, &TF_Preview::Sair1Click);
}

TF_Preview::~TF_Preview() = default;

// The viewer receives the report's address and is asked for it again by the PDF commands, so the
// report must stay alive while the form is shown. Set ZoomInicial before this call: it is read
// here and again in FormShow.
void TF_Preview::Execute(report::Report& report) {
    ppViewer1->setReport(&report);
    ppViewer1->setZoomMode(ZoomInicial);
    setWindowState(windowState() | Qt::WindowMaximized);
    ShowModal();
}

// Qt sends ShortcutOverride to the focused widget before it tries shortcuts, and a widget that
// accepts it keeps the key. For the four menu shortcuts the event is marked ignored and stopped
// here, so the edit never sees it and the shortcut fires: Ctrl+Z in NumEdit1 moves to the zoom
// list instead of undoing.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* item : {Imprime1, Irparapgina1, Zoom1, Sair1})
            if (item->shortcut() == pressed) {
                event->ignore();
                return true;
            }
    }
    return ui::TForm::eventFilter(watched, event);
}

void TF_Preview::FormShow() {
    ui::TForm::FormShow();
    // Pages made in an earlier showing do not count. The flag must be cleared before the focus is
    // set below, because entering NumEdit1 is what generates the pages.
    Executed = false;
    // The viewer already starts at its zoom; the list only shows it.
    AdrockComboBox1->setCurrentIndex(ZoomInicial == report::ReportViewer::ZoomMode::WholePage ? 1 : 0);
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
}

// Generates once per showing; later entries, such as the return from the zoom list, find Executed
// set. The flag is set after generate(), so if that throws, the next entry tries again.
void TF_Preview::NumEdit1Enter() {
    if (!Executed) {
        ppViewer1->generate();
        Executed = true;
    }
}

// Runs when the field is left and, through NumEdit1KeyDown, on Enter. A fraction is cut, not
// rounded: 3.9 goes to page 3.
void TF_Preview::NumEdit1Exit() {
    ppViewer1->gotoPage(static_cast<int>(std::trunc(NumEdit1->Value())));
}

// Maximum plus page step is the full content height; less the visible height, it is the position
// that shows the bottom. With maximum 900, page step 600 and 600 visible, 1500 - 600 = 900. When
// the page fits, 0 + 600 - 600 = 0, so top and bottom coincide.
int TF_Preview::VerticalBottom() const {
    const QScrollBar* v = ppViewer1->verticalScrollBar();
    const int range = v->maximum() + v->pageStep();
    return range - ppViewer1->scrollBoxClientHeight();
}

// The focus stays in NumEdit1 while these keys scroll the viewer. Positions past either end are
// cut to the scroll bar's range by setValue, so the steps need no check of their own.
void TF_Preview::NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift) {
    // The keypad flag is masked out so that Ctrl+Home and Ctrl+End on the numeric keypad count
    // too; Ctrl+Shift does not.
    const bool ctrlOnly = (shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_PageUp:
        // Scrolls ten line steps, and turns the page only when already at the top. With a step of
        // 20, position 150 gives -50, which stops at 0; the next press goes to the previous page
        // at its bottom, so reading upward continues.
        if (v->value() != 0) {
            v->setValue(v->value() - 10 * v->singleStep());
        } else {
            ppViewer1->priorPage();
            v->setValue(VerticalBottom());
        }
        break;
    case Qt::Key_PageDown:
        // The page turns only if the bar rests exactly at VerticalBottom(), which is its maximum
        // when the page step equals the visible height. For a page that fits, both are 0 and the
        // first press already moves on.
        if (v->value() != VerticalBottom()) {
            v->setValue(v->value() + 10 * v->singleStep());
        } else {
            ppViewer1->nextPage();
            v->setValue(0);
        }
        break;
    case Qt::Key_End:
        // Ctrl alone goes to the end of the report, the plain key to the bottom of the shown page;
        // Home mirrors this.
        if (ctrlOnly)
            ppViewer1->lastPage();
        else
            v->setValue(VerticalBottom());
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        break;
    default:
        break;
    }
}

// Keeps the field in step with paging by buttons or keys. Without it, leaving the field would send
// the viewer back to the number it held before.
void TF_Preview::ppViewer1PageChange() {
    NumEdit1->SetValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange() {
    L_Status->setText(ppViewer1->statusText());
}

void TF_Preview::AdrockComboBox1Change() {
    using Zoom = report::ReportViewer::ZoomMode;
    const QString item = AdrockComboBox1->currentText();
    // The first three items are told by position, because their captions change with the language,
    // so the order of the list in the constructor must match these indexes. The rest go by their
    // text: "75%" loses its last character and becomes 75.
    const int index = AdrockComboBox1->currentIndex();
    if (index == 0) {
        ppViewer1->setZoomMode(Zoom::PageWidth);
    } else if (index == 1) {
        ppViewer1->setZoomMode(Zoom::WholePage);
    } else if (index == 2) {
        ppViewer1->setZoomPercentage(100);
    } else if (item.endsWith(u'%')) {
        ppViewer1->setZoomPercentage(item.chopped(1).toInt());
    }
    // Back in the page field, the arrow and page keys scroll the report again instead of changing
    // the zoom item.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::SpeedButton3Click() {
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click() {
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click() {
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click() {
    ppViewer1->lastPage();
}

void TF_Preview::B_ImprimeClick() {
    ppViewer1->print();
}

void TF_Preview::B_SalvaPDFClick() {
    QFileDialog dialog(this, texto({QStringLiteral("Salvar PDF"), QStringLiteral("Guardar PDF"),
                                    QStringLiteral("Save PDF")}));
    dialog.setObjectName(QStringLiteral("SalvaPDFDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // With no report, or one without a title, the suggested name is the translated word for
    // report; a title "Lotes" suggests "Lotes.pdf".
    const QString title = ppViewer1->report() ? ppViewer1->report()->title : QString();
    dialog.selectFile((title.isEmpty() ? texto({QStringLiteral("relatorio"), QStringLiteral("informe"),
                                                QStringLiteral("report")})
                                       : title) +
                      QStringLiteral(".pdf"));
    // exec() blocks until the dialog closes, so this call is queued beforehand and runs once the
    // dialog's event loop turns. Naming the dialog as context drops the call if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog] { ui::detail::runModalActionWhenShown(&dialog); });
    const int result = dialog.exec();
    ui::detail::rethrowModalActionError();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString arquivo = dialog.selectedFiles().constFirst();
    // A name without a suffix gets one: "lote" becomes "lote.pdf", while "lote.txt" stays as it
    // is.
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".pdf");
    SalvaPDF(arquivo);
}

// Generates the report anew, so the file does not depend on the viewer's pages, zoom or Executed.
// Without a report it does nothing; a failed write becomes an exception carrying the writer's
// message.
void TF_Preview::SalvaPDF(const QString& fileName) {
    report::Report* report = ppViewer1->report();
    if (!report)
        return;
    // Written through the module's file writer: a temporary file beside the target, every write
    // checked, flushed and renamed over it; an old file survives any failure.
    report::ReportEngine engine(*report);
    engine.generate();
    QString falha;
    if (!report::writePdf(engine, fileName, &falha))
        throw std::runtime_error(falha.toStdString());
}

void TF_Preview::B_SairClick() {
    close();
}

// Going through the button gives both commands one path; disabling the button would stop the menu
// item as well.
void TF_Preview::Imprime1Click() {
    B_Imprime->click();
}

// Only moves the focus; the jump comes when the number is confirmed with Enter or the field is
// left.
void TF_Preview::Irparapgina1Click() {
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}

void TF_Preview::Zoom1Click() {
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}

void TF_Preview::Sair1Click() {
    B_Sair->click();
}

} // namespace tavro::framework
