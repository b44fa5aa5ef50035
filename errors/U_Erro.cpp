/*
 * Turns exceptions into a modal message window worded in the module's language. The handler
 * returned by TranslateEvent passes the exception to Translate on the form in F_Erro, which either
 * handles it or queues it while another message is on screen. From there an ordinary error is
 * worded locally for connection failures or by a database function for the rest, while an
 * accounting error opens a list of recorded inconsistencies. Every message of this form fills
 * sMensagemTecnica and Memo1 first and then goes through showMessage. The flags messageShown_ and
 * listingInconsistencies_ decide what has to wait, because the modal windows let new errors arrive
 * before the current one is finished.
 */
#include "U_Erro.h"

#include "TField.h"
#include "TQuery.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "mensagens_banco.h"
#include "si_lang.h"
#include "ui_handlers.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>

#include <optional>
#include <utility>

namespace tavro::errors {

// Null is a valid state: TranslateEvent then falls back to the plain message box, and the
// destructor brings the pointer back to null.
TF_Erro* F_Erro = nullptr;

namespace {

const QColor kNavy(0, 0, 128);

// The error text is bound as parameter 1, not pasted into the SQL, so quotes in it cannot break
// the statement.
constexpr const char* kMensagemErro = "select tavro.pkg_erro.mensagem_erro(:1) mensagem from dual";
// The accounting blocks are single lines: their parts are joined without separators.
constexpr const char* kGravaInconsistencia = "BEGIN"
                                             "  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"
                                             "END;";
// Run only after the recording block has succeeded, because it also deletes the rows that the
// inconsistency screen reads from.
constexpr const char* kZeraInconsistencia = "BEGIN"
                                            "  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                                            "  DELETE TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;"
                                            "END;";

// The text of the exception being handled (inside a catch block).
QString currentErrorText() {
    // Rethrowing recovers the active exception without passing it as an argument. With no
    // exception being handled, a bare throw ends the program, so call this only from a catch block
    // or from something a catch block calls.
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return i18n::ModuleText({QStringLiteral("Erro desconhecido."), QStringLiteral("Error desconocido."),
                                 QStringLiteral("Unknown error.")});
    }
}

// The errors of a connection to the server that went away or of a statement the server cancelled,
// worded here in the module's language: the database that would word them may be out of reach.
std::optional<QString> connectionMessage(const QString& raw) {
    using i18n::ModuleText;
    // The tests run from top to bottom and the first code found wins, so a text holding both
    // ORA-03113 and ORA-03114 gets the wording for the restored connection.
    if (raw.contains(QLatin1String("ORA-03113")))
        return ModuleText({QStringLiteral("A conexão com o servidor de banco de dados foi perdida e já foi "
                                          "restabelecida. A última operação não foi concluída: o que foi "
                                          "digitado continua na tela; repita a operação."),
                           QStringLiteral("Se perdió la conexión con el servidor de base de datos y ya fue "
                                          "restablecida. La última operación no se concluyó: lo digitado "
                                          "sigue en la pantalla; repita la operación."),
                           QStringLiteral("The connection to the database server was lost and has been made "
                                          "again. The last operation did not complete: what was typed is "
                                          "still on the screen; repeat the operation.")});
    if (raw.contains(QLatin1String("ORA-03114")))
        return ModuleText(
            {QStringLiteral("A conexão com o servidor de banco de dados foi perdida e o servidor "
                            "não responde. A última operação não foi concluída. Os dados "
                            "exibidos continuam disponíveis para consulta; a próxima operação "
                            "tentará conectar novamente."),
             QStringLiteral("Se perdió la conexión con el servidor de base de datos y el "
                            "servidor no responde. La última operación no se concluyó. Los "
                            "datos mostrados siguen disponibles para consulta; la próxima "
                            "operación intentará conectarse nuevamente."),
             QStringLiteral("The connection to the database server was lost and the server does "
                            "not answer. The last operation did not complete. The data shown "
                            "can still be read; the next operation will try to connect "
                            "again.")});
    if (raw.contains(QLatin1String("ORA-01013"))) {
        // Static, so the pattern is compiled once. A text containing "statement_timeout: 30 s"
        // captures "30", which replaces %1 in the message.
        static const QRegularExpression limit(QStringLiteral("statement_timeout: (\\d+) s"));
        const QRegularExpressionMatch match = limit.match(raw);
        if (match.hasMatch())
            return ModuleText(
                       {QStringLiteral("A operação demorou mais que o limite de %1 segundos e foi "
                                       "cancelada pelo servidor. Nada foi gravado; tente novamente."),
                        QStringLiteral("La operación tardó más que el límite de %1 segundos y fue "
                                       "cancelada por el servidor. No se grabó nada; intente "
                                       "nuevamente."),
                        QStringLiteral("The operation took longer than the limit of %1 seconds and was "
                                       "cancelled by the server. Nothing was saved; try again.")})
                .arg(match.captured(1));
        // A cancellation that carries no time limit in its text gets the wording without a number.
        return ModuleText({QStringLiteral("A operação foi cancelada pelo servidor. Nada foi gravado; tente "
                                          "novamente."),
                           QStringLiteral("La operación fue cancelada por el servidor. No se grabó nada; "
                                          "intente nuevamente."),
                           QStringLiteral("The operation was cancelled by the server. Nothing was saved; try "
                                          "again.")});
    }
    // No value tells showTranslated to ask the database for the wording.
    return std::nullopt;
}

// Runs one PL/SQL block on a query that lives only for this call. Exceptions are left to the
// caller, which needs them to know whether the block succeeded.
void execBlock(QObject* owner, const QString& block) {
    data::TQuery query(owner);
    query.DatabaseName = QStringLiteral("Data_Base");
    query.SQL.SetText(block);
    query.ExecSQL();
}

// The title of the message window.
QString tituloMensagem() {
    return i18n::ModuleText(
        {QStringLiteral("Mensagem"), QStringLiteral("Mensaje"), QStringLiteral("Message")});
}

// The background of the message: a navy frame, a band with the system's name on the left and a
// line under the title.
QPixmap backgroundArtwork(const QSize& size, const QFont& font) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The band is 146 pixels wide; the form's controls start at x 159, to the right of it.
    const QRectF band(0, 0, 146, size.height());
    QLinearGradient gradient(band.topLeft(), band.bottomRight());
    gradient.setColorAt(0.0, QColor(16, 38, 110));
    gradient.setColorAt(1.0, QColor(70, 110, 190));
    p.fillRect(band, gradient);
    p.setPen(QPen(QColor(255, 255, 255, 60), 18));
    // With a height of 208 the centre is (30, 184). Radius 70 plus half of the 18-pixel pen
    // reaches x 109, inside the band, while the left and bottom parts fall outside the pixmap and
    // are cut off.
    p.drawEllipse(QPointF(30, size.height() - 24), 70, 70);

    p.setPen(Qt::white);
    QFont name = font;
    name.setPointSize(20);
    name.setBold(true);
    p.setFont(name);
    p.drawText(QRectF(0, 70, band.width(), 36), Qt::AlignCenter, QStringLiteral("Tavro"));
    QFont slogan = font;
    slogan.setPointSize(7);
    p.setFont(slogan);
    p.drawText(QRectF(0, 106, band.width(), 16), Qt::AlignCenter, QStringLiteral("Sistemas Corporativos"));

    QFont title = font;
    title.setPointSize(12);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kNavy);
    // The title starts at x 228 because the icon label covers x 164 to 217.
    p.drawText(QRectF(228, 26, 230, 30), Qt::AlignLeft | Qt::AlignVCenter, tituloMensagem());
    p.setPen(QPen(QColor(170, 180, 210), 1));
    // The line spans the same x range as Memo1, 159 to 464, and sits just above its top at 71. The
    // half pixel in y lets the one-pixel pen fill a single row instead of blurring over two under
    // antialiasing.
    p.drawLine(QPointF(159, 66.5), QPointF(464, 66.5));

    p.setPen(QPen(kNavy, 1));
    p.setBrush(Qt::NoBrush);
    // Drawn last so that the frame lies over the band. The rectangle is inset by half a pixel so
    // that the pen stays whole inside the pixmap.
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    return pixmap;
}

// The message icon: an amber warning sign.
QPixmap messageIcon(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    QPainterPath triangle;
    // For the 53 by 57 label the tip is at (26.5, 4) and the base runs from x 3 to 50 at y 51.
    triangle.moveTo(w / 2, 4);
    triangle.lineTo(w - 3, h - 6);
    triangle.lineTo(3, h - 6);
    triangle.closeSubpath();
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0.0, QColor(255, 214, 90));
    gradient.setColorAt(1.0, QColor(236, 150, 20));
    p.setPen(QPen(QColor(150, 90, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(gradient);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 30, 10));
    // The bar has a fixed place, y 19 to 39, while the dot follows the height: at 57 it is centred
    // on y 43 and starts at 39.5, just under the bar. Changing the icon's height means adjusting
    // the bar too.
    p.drawRoundedRect(QRectF(w / 2 - 3, 19, 6, 20), 3, 3);
    p.drawEllipse(QPointF(w / 2, h - 14), 3.5, 3.5);
    return pixmap;
}

} // namespace

// Builds the window by code at fixed coordinates that match the painted background. The texts set
// here are the Portuguese ones; FormShow replaces the translatable ones.
TF_Erro::TF_Erro(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    // Set before the artwork is made, since backgroundArtwork derives its fonts from the form's
    // font.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(backgroundArtwork(Image1->size(), font()));
    Image1->setAccessibleName(QStringLiteral("Mensagem"));

    // Created after Image1, so it is stacked above the full-size background; the same holds for
    // the memo and the button.
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(messageIcon(Image2->size()));
    Image2->setAccessibleName(QStringLiteral("Aviso"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    // The text can be selected and copied by mouse or keyboard but not edited.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette memo = Memo1->palette();
    memo.setColor(QPalette::Base, Qt::white);
    memo.setColor(QPalette::Text, kNavy);
    Memo1->setPalette(memo);
    Memo1->setAccessibleName(QStringLiteral("Mensagem"));
    // Replaces the editor's standard context menu with a signal, connected below to PopupMenu1.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setAccessibleName(QStringLiteral("OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    // Clicking the button leaves the focus in Memo1.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bold = font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    QPalette button = SpeedButton1->palette();
    button.setColor(QPalette::ButtonText, kNavy);
    SpeedButton1->setPalette(button);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = new QAction(QStringLiteral("Copiar informações técnicas"), this);
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = new QAction(QStringLiteral("Fechar"), this);
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Enter on the main keyboard and on the keypad.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The shortcut works wherever the focus is inside this window.
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    PopupMenu1->addAction(Copiarinformaestcnicas1);
    PopupMenu1->addAction(Fechar1);
    // The actions are added to the form as well as to the menu, so that the shortcuts of Fechar1
    // work while the menu is closed.
    addAction(Copiarinformaestcnicas1);
    addAction(Fechar1);

    ui::connectHandler(SpeedButton1, &QToolButton::clicked, this, &TF_Erro::SpeedButton1Click);
    ui::connectHandler(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    ui::connectHandler(Copiarinformaestcnicas1, &QAction::triggered, this,
                       &TF_Erro::Copiarinformaestcnicas1Click);
    // The click position is relative to Memo1, while popup expects screen coordinates.
    ui::connectHandler(Memo1, &QWidget::customContextMenuRequested, this,
                       [this](const QPoint& pos) { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });
}

// The comparison keeps the destruction of another instance from clearing a pointer that does not
// refer to it.
TF_Erro::~TF_Erro() {
    if (F_Erro == this)
        F_Erro = nullptr;
}

void TF_Erro::FormShow() {
    ui::TForm::FormShow();
    // Made at load, before the language is chosen: its own texts follow the language when shown.
    setWindowTitle(tituloMensagem());
    // The title is painted into the pixmap, so a change of language requires drawing the whole
    // background again.
    Image1->setPixmap(backgroundArtwork(Image1->size(), font()));
    Image1->setAccessibleName(tituloMensagem());
    Memo1->setAccessibleName(tituloMensagem());
    Image2->setAccessibleName(i18n::ModuleText(
        {QStringLiteral("Aviso"), QStringLiteral("Advertencia"), QStringLiteral("Warning")}));
    Copiarinformaestcnicas1->setText(i18n::ModuleText({QStringLiteral("Copiar informações técnicas"),
                                                       QStringLiteral("Copiar información técnica"),
                                                       QStringLiteral("Copy technical details")}));
    Fechar1->setText(
        i18n::ModuleText({QStringLiteral("Fechar"), QStringLiteral("Cerrar"), QStringLiteral("Close")}));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A message longer than the memo is shown from its first line.
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setFocus(Qt::ActiveWindowFocusReason);
}

// Shared by the button and by Fechar1. showMessage ignores the result, so closing the window
// carries no decision.
void TF_Erro::SpeedButton1Click() {
    setModalResult(ui::mrOk);
}

// Joins the text on screen with the technical text under two headings. It reads Memo1 itself, so
// the copy matches what the user sees, and it relies on sMensagemTecnica having been set for the
// same error.
QString TF_Erro::InformacoesTecnicas() const {
    return QStringLiteral("****** Mensagem Exibida ******\n") + Memo1->toPlainText() +
           QStringLiteral("\n\n****** Mensagem Técnica ******\n") + sMensagemTecnica + QLatin1Char('\n');
}

void TF_Erro::Copiarinformaestcnicas1Click() {
    QGuiApplication::clipboard()->setText(InformacoesTecnicas());
}

// --- translating ---------------------------------------------------------------------------------

void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E) {
    // The text is copied at once because a queued error may be handled after the exception object
    // is gone.
    const QString text = QString::fromUtf8(E.what());
    // The marker kContabilizacaoOnline anywhere in the text makes it an accounting error. This is
    // settled on arrival and kept with the queued entry.
    PendingError error{text, text.contains(QLatin1String(kContabilizacaoOnline))};
    if (mustWait(error)) {
        // The call returns without showing anything; the loop of a Translate call still in
        // progress picks the entry up later.
        pending_.push_back(std::move(error));
        return;
    }
    handle(error);
    // Errors that came while this one was on screen follow it, in order.
    while (!pending_.empty() && !mustWait(pending_.front())) {
        // Taken off the queue before it is handled: handling can run a modal window, and a nested
        // Translate may drain the same queue meanwhile.
        PendingError next = std::move(pending_.front());
        pending_.pop_front();
        handle(next);
    }
}

// A message on screen holds back every error, while the accounting list holds back only other
// accounting errors, so an ordinary error raised inside the list is shown over it. If an
// accounting error and then an ordinary one queue up behind that message, the first blocks the
// front until the list is done, and the second waits behind it.
bool TF_Erro::mustWait(const PendingError& error) const {
    return messageShown_ || (error.accounting && listingInconsistencies_);
}

// Lets no exception out, so Translate can go on to the next queued error even when this one could
// not be shown.
void TF_Erro::handle(const PendingError& error) {
    try {
        if (error.accounting)
            listAccountingInconsistencies(error.text);
        else
            showTranslated(error.text);
    } catch (...) {
        // The message form itself could not be shown: the plain message box is the last resort.
        try {
            ui::Application::ShowException(std::runtime_error(error.text.toStdString()));
        } catch (...) {
        }
    }
}

void TF_Erro::showTranslated(const QString& raw) {
    // Checked before any query, since with the connection gone the database could not supply the
    // wording.
    if (std::optional<QString> connection = connectionMessage(raw)) {
        sMensagemTecnica = raw;
        Memo1->setPlainText(*connection);
        showMessage();
        return;
    }
    // Declared outside the try block so that the query is destroyed before the modal window opens.
    QString shown;
    try {
        data::TQuery query(this);
        query.DatabaseName = QStringLiteral("Data_Base");
        query.SQL.SetText(QString::fromLatin1(kMensagemErro));
        query.ParamByName(QStringLiteral("1")).SetAsString(raw);
        query.Open();
        shown = query.FieldByName(QStringLiteral("mensagem")).AsString();
    } catch (...) {
        // currentErrorText must be called here, while the query's exception is still being
        // handled. The user still gets the original error, with the reason for the failed
        // translation in the technical text.
        showUntranslated(raw, i18n::ModuleText({QStringLiteral("Falha ao traduzir a mensagem: "),
                                                QStringLiteral("Fallo al traducir el mensaje: "),
                                                QStringLiteral("Failed to translate the message: ")}) +
                                  currentErrorText());
        return;
    }
    sMensagemTecnica = raw;
    // Only the displayed text is adapted to the language; the technical text keeps the original
    // error.
    Memo1->setPlainText(MensagemNoIdioma(shown));
    showMessage();
}

// Records the inconsistencies, shows them if there are rows, releases the screen and clears the
// records, in that order. Failures are collected along the way and reported once at the end, so a
// failed step does not skip the release.
void TF_Erro::listAccountingInconsistencies(const QString& raw) {
    QStringList failures;
    auto noteFailure = [&failures] { failures << currentErrorText(); };
    // From here until the flag is reset, further accounting errors wait, so a second listing
    // cannot start and clear the rows while the first is on screen.
    listingInconsistencies_ = true;
    bool recorded = false;
    try {
        execBlock(this, QString::fromLatin1(kGravaInconsistencia));
        // Reached only if the block did not throw. After an EAbort it stays false with no failure
        // noted, so nothing is listed or cleared.
        recorded = true;
    } catch (const ui::EAbort&) {
    } catch (...) {
        noteFailure();
    }
    if (recorded) {
        try {
            ui::Application::CreateForm(F_ProcessarContabilizacaoInconsistencia);
            TF_ProcessarContabilizacaoInconsistencia* screen = F_ProcessarContabilizacaoInconsistencia;
            // Closing before opening makes the query read again and include the rows just
            // recorded.
            screen->Q_Inconsistencia->Close();
            screen->Q_Inconsistencia->Open();
            if (!screen->Q_Inconsistencia->IsEmpty())
                screen->ShowModal();
        } catch (const ui::EAbort&) {
        } catch (...) {
            noteFailure();
        }
    }
    // Runs after success, failure or abort. The global pointer is emptied before the release, so
    // nobody reaches the screen through it afterwards; a null pointer means there is nothing to
    // release.
    if (TF_ProcessarContabilizacaoInconsistencia* screen =
            std::exchange(F_ProcessarContabilizacaoInconsistencia, nullptr))
        screen->Release();
    // Once recorded, whatever was recorded belongs to this error only and is cleared. When the
    // recording failed nobody has seen the pending inconsistencies yet: they are kept.
    if (recorded) {
        try {
            execBlock(this, QString::fromLatin1(kZeraInconsistencia));
        } catch (...) {
            noteFailure();
        }
    }
    // Reset before the failure message; while that message is open, messageShown_ takes over the
    // holding back.
    listingInconsistencies_ = false;
    if (!failures.isEmpty())
        showUntranslated(
            raw, i18n::ModuleText({QStringLiteral("Falha ao listar as inconsistências contábeis: "),
                                   QStringLiteral("Fallo al listar las inconsistencias contables: "),
                                   QStringLiteral("Failed to list the accounting inconsistencies: ")}) +
                     failures.join(QLatin1Char('\n')));
}

// Shows the original error as it came and puts the reason for the failure only in the technical
// text, where the copy command finds it. If listing and clearing both failed, the technical text
// has the original error followed by the two reasons on separate lines.
void TF_Erro::showUntranslated(const QString& raw, const QString& failure) {
    sMensagemTecnica = raw + QLatin1Char('\n') + failure;
    Memo1->setPlainText(raw);
    showMessage();
}

void TF_Erro::showMessage() {
    // Set before the window opens, because errors raised while ShowModal runs must find it true
    // and be queued.
    messageShown_ = true;
    struct Reset {
        bool& flag;
        // The destructor clears the flag even when ShowModal throws; left set, it would make every
        // later error wait.
        ~Reset() { flag = false; }
    } reset{messageShown_};
    ShowModal();
}

// The returned handler looks at F_Erro at each exception, not when it is created, so it can be
// installed before the form exists and keeps working after the form is destroyed.
ui::ExceptionEvent TranslateEvent() {
    return [](const std::exception& e) {
        if (F_Erro)
            F_Erro->Translate(nullptr, e);
        else
            ui::Application::ShowException(e);
    };
}

} // namespace tavro::errors
