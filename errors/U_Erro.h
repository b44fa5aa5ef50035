#pragma once
// TF_Erro (form F_Erro, "Mensagem"): the application-wide error translator. Every error that escapes
// a handler of the module's forms reaches Translate once DBSync has installed it: the host database
// words the raw text for the user (tavro.pkg_erro.mensagem_erro) and the small borderless message
// form shows it, with the technical details one menu item away. An error of the online accounting
// integration ("CTB_ONLINE") shows no message: its inconsistencies are recorded, listed in
// "Inconsistências Contábeis" and cleared.
//
// Translate never lets an error escape. When its own statements fail, the message form shows the
// raw text and the technical details name the failure as well. An error that arrives while the
// message form is on screen (or while the inconsistencies are being listed, for another accounting
// error) waits and is shown right after, in the order the errors came.

#include "ui_application.h"
#include "ui_form.h"

#include <QString>

#include <deque>
#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace tavro::errors {

class TF_Erro : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_Erro(ui::FormOwner* owner = nullptr);
    ~TF_Erro() override;

    QLabel* Image1;
    QLabel* Image2;
    QPlainTextEdit* Memo1;
    QToolButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;

    // The application's exception event: E's message text is translated and shown (Sender is not used).
    void Translate(QObject* Sender, const std::exception& E);
    // Ends the showing with the OK result ("&OK", and "Fechar" on Enter).
    void SpeedButton1Click();
    // Puts the shown message and the raw text on the clipboard.
    void Copiarinformaestcnicas1Click();

    // The raw text of the last error shown.
    const QString& MensagemTecnica() const { return sMensagemTecnica; }
    // The clipboard text of "Copiar informações técnicas".
    QString InformacoesTecnicas() const;

protected:
    void FormShow() override;

private:
    struct PendingError {
        QString text;
        bool accounting = false;
    };
    // Whether an error of that kind has to wait for the one being shown.
    bool mustWait(const PendingError& error) const;
    void handle(const PendingError& error);
    // Steps of the message: word the text, show the form.
    void showTranslated(const QString& raw);
    // The accounting branch: record, list, clear.
    void listAccountingInconsistencies(const QString& raw);
    // The message form with the raw text when the translator itself failed.
    void showUntranslated(const QString& raw, const QString& failure);
    void showMessage();

    QString sMensagemTecnica;
    std::deque<PendingError> pending_;
    bool messageShown_ = false;
    bool listingInconsistencies_ = false;
};

extern TF_Erro* F_Erro;

// The exception event DBSync installs: F_Erro.Translate while the form exists, the platform's
// default handler once it is gone (no error reaches a freed form).
ui::ExceptionEvent TranslateEvent();

// What marks an error of the online accounting integration.
inline constexpr const char* kContabilizacaoOnline = "CTB_ONLINE";

} // namespace tavro::errors
