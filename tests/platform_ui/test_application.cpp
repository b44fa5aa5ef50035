// The application object's error routing, the handler wrapper, message dialogs and the wait cursor.

#include "ui_application.h"
#include "ui_cursor.h"
#include "ui_dialogs.h"
#include "ui_handlers.h"
#include "ui_testing.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace tavro::ui;
using tavro::ui::testing::DialogRecorder;

namespace {

// A type of its own, so that a dynamic_cast back to it succeeds only on the object that was
// thrown; a copy sliced down to std::exception would fail the cast.
class DatabaseFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Installs an exception event that records what reaches it; clears the event afterwards.
class ExceptionLog {
public:
    // The event captures this, so the log has to stay alive while it is installed. Installing
    // replaces an earlier event, and the destructor leaves none rather than putting the earlier
    // one back.
    ExceptionLog() {
        Application::OnException = [this](const std::exception& e) {
            messages.push_back(e.what());
            fromDatabase.push_back(dynamic_cast<const DatabaseFailure*>(&e) != nullptr);
        };
    }
    ~ExceptionLog() { Application::clearOnException(); }
    std::vector<std::string> messages;
    std::vector<bool> fromDatabase;
};

class ApplicationTest : public ::testing::Test {
protected:
    // OnException is shared by the whole program, and one test installs its lambdas without an
    // ExceptionLog. Clearing it here, which also runs after a failed ASSERT, keeps a lambda from
    // reaching into the next test.
    void TearDown() override {
        Application::clearOnException();
        Application::DestroyForms();
    }
};

} // namespace

TEST_F(ApplicationTest, ErrorsGoToTheDefaultHandlerUntilAnEventIsInstalledAndAfterItIsCleared) {
    DialogRecorder dialogs;
    Application::setTitle("Lotes de Produção");

    Application::HandleException(DatabaseFailure("ORA-00942: table or view does not exist"));
    ASSERT_EQ(dialogs.count(), 1u);
    const auto& shown = dialogs.last().request;
    EXPECT_EQ(shown.kind, DialogRequest::MessageBoxCall);
    EXPECT_EQ(shown.text, "ORA-00942: table or view does not exist");
    EXPECT_EQ(shown.caption, "Lotes de Produção");
    EXPECT_EQ(shown.type, mtError);
    EXPECT_EQ(shown.buttons, TMsgDlgButtons{mbOK});

    {
        // The log lives only in this block: its destructor clears the event at the closing brace,
        // and the call after the block relies on that to reach the default handler again.
        ExceptionLog log;
        Application::HandleException(DatabaseFailure("ORA-00001: unique constraint"));
        // An ASSERT, because the next line indexes fromDatabase[0]; the two vectors grow together,
        // one entry per exception.
        ASSERT_EQ(log.messages, std::vector<std::string>{"ORA-00001: unique constraint"});
        EXPECT_TRUE(log.fromDatabase[0]) << "the event receives the original exception object";
        EXPECT_EQ(dialogs.count(), 1u) << "with an event installed nothing is shown by the default handler";
    }

    Application::HandleException(std::runtime_error("depois de liberado"));
    ASSERT_EQ(dialogs.count(), 2u);
    EXPECT_EQ(dialogs.last().request.text, "depois de liberado");
}

TEST_F(ApplicationTest, SilentAbortIsNeverShownNorHandedToTheEvent) {
    DialogRecorder dialogs;
    EXPECT_THROW(Abort(), EAbort);
    try {
        Abort();
    } catch (const std::exception& e) {
        Application::HandleException(e); // no event installed: the default handler must stay silent
    }
    {
        ExceptionLog log;
        // The same abort with an event installed: guarded must swallow it without handing it to
        // the event, so the log stays empty.
        guarded([] { Abort(); });
        EXPECT_TRUE(log.messages.empty());
    }
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(ApplicationTest, AnEventThatFailsItselfHasItsErrorShownAndNothingEscapes) {
    DialogRecorder dialogs;
    // The event replaces the error being reported with one of its own, and the dialog must carry
    // the second text, "tradutor falhou", not "original".
    Application::OnException = [](const std::exception&) { throw std::runtime_error("tradutor falhou"); };
    EXPECT_NO_THROW(Application::HandleException(std::runtime_error("original")));
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text, "tradutor falhou");

    // An abort raised inside the event ends the report silently: the count stays at the 1 left by
    // the first half, so neither the abort nor "original" is shown.
    Application::OnException = [](const std::exception&) { Abort(); };
    EXPECT_NO_THROW(Application::HandleException(std::runtime_error("original")));
    EXPECT_EQ(dialogs.count(), 1u);
}

TEST_F(ApplicationTest, ConnectedHandlersNeverThrowThroughTheSignal) {
    ExceptionLog log;
    QPushButton button;
    QObject receiver;
    int clicks = 0;
    // Starts as true because a button that is not checkable emits clicked(false); finding false
    // afterwards proves that the second handler ran.
    bool checkedSeen = true;

    // Three handlers share one signal, and Qt calls them in the order connected. The first one
    // throws, so the later two run only if its exception is stopped inside the wrapper.
    connectHandler(&button, &QPushButton::clicked, &receiver, [&] {
        ++clicks;
        throw DatabaseFailure("ORA-20001: erro na gravação");
    });
    connectHandler(&button, &QPushButton::clicked, &receiver, [&](bool checked) { checkedSeen = checked; });
    // An int is no std::exception and has no what(), so the event receives the fixed text "Erro
    // desconhecido." instead.
    connectHandler(&button, &QPushButton::clicked, &receiver, [] { throw 42; });

    EXPECT_NO_THROW(button.click());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(checkedSeen) << "a handler may take the signal's arguments";
    // Three handlers but two messages: the middle one does not throw, so index 1 belongs to the
    // thrown 42.
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0], "ORA-20001: erro na gravação");
    EXPECT_TRUE(log.fromDatabase[0]);
    EXPECT_EQ(log.messages[1], "Erro desconhecido.");
}

namespace {
class Screen1 : public QObject {
public:
    int exits = 0;
    void edtProdutoExit() {
        // Counted before the abort, so the count shows that the handler was entered even though it
        // never returns normally.
        ++exits;
        Abort();
    }
};
} // namespace

TEST_F(ApplicationTest, MemberHandlersAreGuardedAndDisconnectedWithTheirReceiver) {
    ExceptionLog log;
    DialogRecorder dialogs;
    QPushButton button;
    auto* screen = new Screen1;
    connectHandler(&button, &QPushButton::clicked, screen, &Screen1::edtProdutoExit);

    button.click();
    EXPECT_EQ(screen->exits, 1);
    EXPECT_TRUE(log.messages.empty()) << "the silent abort ends the handler quietly";

    // The screen has no parent, so the test deletes it. Qt drops a connection when its receiver
    // dies; otherwise the next click would call a member of a destroyed object.
    delete screen;
    EXPECT_NO_THROW(button.click());
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(ApplicationTest, DialogsAreAnsweredByTheHookAndRecorded) {
    DialogRecorder dialogs;
    // Answers are used up in call order: the first dialog gets mrCancel, the second mrNo, and the
    // later ones fall back to their default button.
    dialogs.answers({mrCancel, mrNo});

    EXPECT_EQ(MessageDlg("Dados alterados. Deseja gravar o registro?", mtConfirmation, mbYesNoCancel, 0),
              mrCancel);
    EXPECT_EQ(MessageDlg("Deseja excluir registro?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    // Unscripted: the default button answers (OK, else Yes).
    EXPECT_EQ(MessageDlg("Atenção! Produto não cadastrado no Sistema!", mtInformation, {mbOK}, 0), mrOk);
    EXPECT_EQ(MessageDlg("Continuar?", mtConfirmation, mbYesNo, 0), mrYes);
    EXPECT_EQ(Application::MessageBox("Data/hora do servidor é muito diferente do computador local.",
                                      "Lotes de Produção", MB_OK | MB_ICONWARNING),
              IDOK);
    ShowMessage("Concluído");

    ASSERT_EQ(dialogs.count(), 6u);
    EXPECT_EQ(dialogs.texts().first(), "Dados alterados. Deseja gravar o registro?");
    const auto& question = dialogs.shown()[0].request;
    EXPECT_EQ(question.type, mtConfirmation);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(question.buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
    EXPECT_EQ(question.caption, "Confirmação");

    const auto& info = dialogs.shown()[2].request;
    EXPECT_EQ(info.type, mtInformation);
    EXPECT_EQ(info.buttons, TMsgDlgButtons{mbOK});

    // Index 4 is the MessageBox call, after four MessageDlg calls. Its flags arrive translated:
    // MB_ICONWARNING as mtWarning, MB_OK as the single button mbOK.
    const auto& clock = dialogs.shown()[4].request;
    EXPECT_EQ(clock.kind, DialogRequest::MessageBoxCall);
    EXPECT_EQ(clock.type, mtWarning);
    EXPECT_EQ(clock.buttons, TMsgDlgButtons{mbOK});
    EXPECT_EQ(clock.caption, "Lotes de Produção");

    EXPECT_EQ(dialogs.last().request.kind, DialogRequest::ShowMessageCall);
    EXPECT_EQ(dialogs.last().request.type, mtCustom);
    EXPECT_EQ(dialogs.pendingAnswers(), 0u);
}

TEST_F(ApplicationTest, RealMessageBoxHasPortugueseButtonsAndMapsTheAnswer) {
    QStringList captions;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set up before the dialog is opened, because MessageDlg blocks until the box is answered. No
    // DialogRecorder exists in this test, so a real QMessageBox appears.
    tavro::ui::testing::whileModal<QMessageBox>([&](QMessageBox* box) {
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        for (auto* b : box->buttons())
            captions.append(b->text());
        for (auto* b : box->buttons())
            if (b->text() == "&Não")
                b->click();
    });
    EXPECT_EQ(MessageDlg("Deseja excluir registro?", mtConfirmation, mbYesNoCancel), mrNo);
    EXPECT_EQ(icon, QMessageBox::Question);
    // Sorted so that the check does not depend on the order in which the box lists its buttons;
    // "&" sorts before letters, which puts "Cancelar" last.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&Não", "&Sim", "Cancelar"}));

    // Closing the box without a button gives the cancelling button's result.
    tavro::ui::testing::whileModal([](QWidget* box) { box->close(); });
    EXPECT_EQ(MessageDlg("Gravar?", mtConfirmation, mbYesNoCancel), mrCancel);
    tavro::ui::testing::whileModal([](QWidget* box) { box->close(); });
    // With OK as the only button, closing the box counts as OK, unlike the mrCancel above.
    EXPECT_EQ(Application::MessageBox("Aviso", "Título", MB_OK | MB_ICONWARNING), IDOK);
}

TEST_F(ApplicationTest, WaitCursorIsRestoredWhenTheWorkFails) {
    EXPECT_THROW(
        {
            ScreenCursor wait(crSQLWait);
            EXPECT_EQ(Screen().Cursor(), crSQLWait);
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                ScreenCursor nested(crSQLWait); // the old code sets it again inside its own calls
            }
            throw DatabaseFailure("ORA-01722: invalid number");
        },
        DatabaseFailure);
    // The throw leaves the block without any explicit reset, so only the destructor of wait can
    // have restored the cursor. Qt stacks override cursors, and a null one here means that both
    // the nested and the outer setting were undone.
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
