// Forms: creation through the application, the modal showing and its close handlers, acting on a
// modal form while it is up, release and ownership, key preview and the active control.

#include "ui_application.h"
#include "ui_cursor.h"
#include "ui_form.h"
#include "ui_handlers.h"
#include "ui_testing.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tavro::ui;
using tavro::ui::testing::DialogRecorder;
using tavro::ui::testing::whileModal;

namespace {

// All the forms here share it, so each entry carries the form's name, as in "F.Create". SetUp
// empties it, and some tests clear it again midway when only later entries matter.
std::vector<std::string> journal;

// A form that writes each handler it runs into the journal, with hooks to change what they do.
class TF_Diario : public TForm {
public:
    explicit TF_Diario(FormOwner* owner, std::string name = "F") : TForm(owner), name_(std::move(name)) {
        auto* layout = new QVBoxLayout(this);
        edt1 = new QLineEdit(this);
        // The ownership test looks this box up by its object name through findChild.
        edt1->setObjectName("edt1");
        edt2 = new QLineEdit(this);
        edt2->setObjectName("edt2");
        layout->addWidget(edt1);
        layout->addWidget(edt2);
    }
    QLineEdit* edt1;
    QLineEdit* edt2;
    // FormClose passes this on. With caHide a closed form stays allocated, which lets a test show
    // the same form modally twice.
    TCloseAction closeAction = caHide;
    // Counts down in FormCloseQuery: with 1, the first attempt is refused and the next goes
    // through.
    int refuseCloses = 0;
    bool failOnClose = false;
    bool failOnShow = false;
    // FormCreate calls this, so a constructor has to set it; assigning it once the form is created
    // comes too late.
    std::function<TForm*()> readReference;
    TForm* referenceSeenAtCreate = nullptr;

protected:
    void FormCreate() override {
        TForm::FormCreate();
        log("Create");
        if (readReference)
            referenceSeenAtCreate = readReference();
    }
    void FormShow() override {
        TForm::FormShow();
        log("Show");
        // Thrown after the journal entry, so a failed showing still leaves "F.Show" behind.
        if (failOnShow)
            throw std::runtime_error("falha ao exibir");
    }
    void FormActivate() override { log("Activate"); }
    // canClose is written only to refuse; otherwise the caller's value stands.
    void FormCloseQuery(bool& canClose) override {
        log("CloseQuery");
        if (refuseCloses > 0) {
            --refuseCloses;
            canClose = false;
        }
    }
    // On failure the exception leaves before action is assigned, so closeAction plays no part in
    // that attempt.
    void FormClose(TCloseAction& action) override {
        log("Close");
        if (failOnClose)
            throw std::runtime_error("falha ao gravar");
        action = closeAction;
    }
    void FormDestroy() override { log("Destroy"); }

private:
    void log(const std::string& what) { journal.push_back(name_ + "." + what); }
    std::string name_;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    // The tests' modal actions and OnException lambdas capture locals by reference that are gone
    // by now, so both are cleared before DestroyForms runs more form code. Events are processed
    // last, so that work put off until then does not run into the next test.
    void TearDown() override {
        tavro::ui::testing::clearModalActions();
        Application::clearOnException();
        Application::DestroyForms();
        QCoreApplication::processEvents();
    }
};

using Journal = std::vector<std::string>;

} // namespace

TEST_F(FormTest, CreateFormStoresTheReferenceBeforeTheCreateHandlerRuns) {
    TF_Diario* F_Diario = nullptr;
    // The constructor argument after the owner is the journal name.
    Application::CreateForm(F_Diario, "F");
    ASSERT_NE(F_Diario, nullptr);
    EXPECT_EQ(journal, Journal{"F.Create"});
    ASSERT_EQ(Application::Owner().OwnedForms().size(), 1u);
    EXPECT_EQ(Application::Owner().OwnedForms()[0], F_Diario);
    EXPECT_FALSE(F_Diario->isVisible()) << "created forms stay hidden until shown";

    // The global reference is already set while FormCreate runs (screens use it there).
    struct TF_Ref : TF_Diario {
        // The constructor runs before FormCreate, so the hook is in place in time. It keeps the
        // address of the caller's variable and reads it only when the handler runs.
        TF_Ref(FormOwner* owner, TF_Ref** ref) : TF_Diario(owner) {
            readReference = [ref] { return *ref; };
        }
    };
    TF_Ref* F_Ref = nullptr;
    // The form gets the address of the very pointer CreateForm fills. Were that pointer stored
    // only after FormCreate, referenceSeenAtCreate would stay null.
    Application::CreateForm(F_Ref, &F_Ref);
    EXPECT_EQ(F_Ref->referenceSeenAtCreate, F_Ref);
}

TEST_F(FormTest, ShowModalRunsTheHandlersAndReturnsTheResultSetWhileUp) {
    auto* form = TForm::Create<TF_Diario>(nullptr);
    QWidget* seen = nullptr;
    bool wasModalAndVisible = false;
    // The action has to be registered first, since ShowModal returns only after the form has
    // closed. The result set inside it is what ends the showing.
    whileModal([&](QWidget* w) {
        seen = w;
        wasModalAndVisible = form->Modal() && form->isVisible() && form->isModal();
        form->setModalResult(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(seen, form);
    EXPECT_TRUE(wasModalAndVisible);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Modal());
    EXPECT_EQ(journal, (Journal{"F.Create", "F.Show", "F.Activate", "F.CloseQuery", "F.Close"}));
    // The modal showing left the form hidden, so Show makes it visible again before the second
    // ShowModal is refused.
    EXPECT_THROW(
        {
            form->Show();
            form->ShowModal();
        },
        EInvalidOperation)
        << "a visible form cannot be shown modally";
    // Created without an owner, so the test frees it itself.
    form->Free();
}

TEST_F(FormTest, CloseAndTheWindowsCloseButtonEndAModalShowingWithCancel) {
    auto* form = TForm::Create<TF_Diario>(nullptr);
    whileModal([&](QWidget*) {
        // Esc alone does not close a form.
        QTest::keyClick(form->edt1, Qt::Key_Escape);
        if (form->ModalResult() == mrNone)
            form->Close();
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);

    // This takes the window's own QWidget::close instead of the form's Close, and has to give the
    // same result.
    whileModal([](QWidget* w) { w->close(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    form->Free();
}

TEST_F(FormTest, CloseHandlersCanKeepAModalFormOpen) {
    std::vector<std::string> errors;
    Application::OnException = [&](const std::exception& e) { errors.push_back(e.what()); };
    auto* form = TForm::Create<TF_Diario>(nullptr);
    form->refuseCloses = 1; // FormCloseQuery refuses once
    // Already set during the first attempt, but that one is refused in FormCloseQuery and never
    // reaches FormClose; hence the single entry in errors at the end.
    form->failOnClose = true;
    std::vector<bool> stillUp;
    whileModal([&](QWidget*) {
        form->setModalResult(mrOk); // refused by FormCloseQuery
        // A zero timer fires once control is back in the event loop, so the refused result has
        // been dealt with before it is checked. Each step is nested in the one before to keep the
        // four attempts in order.
        QTimer::singleShot(0, form, [&] {
            stillUp.push_back(form->isVisible() && form->ModalResult() == mrNone);
            form->setModalResult(mrOk); // FormClose fails: the error is shown, the form stays
            QTimer::singleShot(0, form, [&] {
                stillUp.push_back(form->isVisible() && form->ModalResult() == mrNone);
                form->failOnClose = false;
                form->closeAction = caNone; // "Cancel" in a save question
                form->setModalResult(mrYes);
                QTimer::singleShot(0, form, [&] {
                    stillUp.push_back(form->isVisible());
                    form->closeAction = caHide;
                    form->setModalResult(mrYes);
                });
            });
        });
    });
    EXPECT_EQ(form->ShowModal(), mrYes);
    EXPECT_EQ(stillUp, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(errors, std::vector<std::string>{"falha ao gravar"});
    form->Free();
}

TEST_F(FormTest, AnActionThatFailsClosesTheFormAndItsErrorComesOutOfShowModal) {
    auto* form = TForm::Create<TF_Diario>(nullptr);
    whileModal([](QWidget*) { throw std::logic_error("botão não encontrado"); });
    EXPECT_THROW(form->ShowModal(), std::logic_error);
    EXPECT_FALSE(form->isVisible());
    // An action left waiting would run in the next modal showing and fail there.
    EXPECT_EQ(tavro::ui::testing::pendingModalActions(), 0u);
    form->Free();
}

TEST_F(FormTest, HandlerErrorsOfCreateAndShowAreRoutedAndTheFormStillComesUp) {
    std::vector<std::string> errors;
    Application::OnException = [&](const std::exception& e) { errors.push_back(e.what()); };
    struct TF_Falha : TF_Diario {
        using TF_Diario::TF_Diario;
        void FormCreate() override {
            // The base handler runs first, so the journal entry is written before the failure.
            TF_Diario::FormCreate();
            throw std::runtime_error("falha ao criar");
        }
    };
    auto* form = TForm::Create<TF_Falha>(nullptr);
    form->failOnShow = true;
    form->Show();
    EXPECT_TRUE(form->isVisible());
    // Both errors arrive in the order they were raised, and neither leaves Create or Show: the
    // form is still returned and still visible.
    EXPECT_EQ(errors, (std::vector<std::string>{"falha ao criar", "falha ao exibir"}));
    form->Free();
}

TEST_F(FormTest, ReleaseFreesTheFormOnlyOnceWaitingEventsAreProcessed) {
    // QPointer turns null when its object is destroyed, so deletion can be checked without
    // touching a dangling pointer.
    QPointer<TF_Diario> form = TForm::Create<TF_Diario>(nullptr);
    form->Show();
    form->Release();
    EXPECT_FALSE(form.isNull());
    // The activation is still the last entry, so the destroy handler has not run yet.
    EXPECT_EQ(journal.back(), "F.Activate");
    Application::ProcessMessages();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(journal.back(), "F.Destroy");

    // Released from inside its own modal showing: freed after the showing, not under it.
    QPointer<TF_Diario> modal = TForm::Create<TF_Diario>(nullptr, "M");
    // Outside a modal showing, processing messages would delete the released form. Here it has to
    // survive them, since the result is still to be set and ShowModal has yet to return.
    whileModal([&](QWidget*) {
        modal->Release();
        Application::ProcessMessages();
        modal->setModalResult(mrOk);
    });
    EXPECT_EQ(modal->ShowModal(), mrOk);
    ASSERT_FALSE(modal.isNull());
    Application::ProcessMessages();
    EXPECT_TRUE(modal.isNull());

    // caFree from the close handler of a modeless form.
    QPointer<TF_Diario> modeless = TForm::Create<TF_Diario>(nullptr, "L");
    // This takes the same delayed path as Release: Close returns with the form intact, and the
    // next processed events free it.
    modeless->closeAction = caFree;
    modeless->Show();
    modeless->Close();
    EXPECT_FALSE(modeless.isNull());
    Application::ProcessMessages();
    EXPECT_TRUE(modeless.isNull());
}

TEST_F(FormTest, FreeingAnOwnerFreesItsFormsAfterItsOwnDestroyHandler) {
    TF_Diario* F_Lista = nullptr;
    Application::CreateForm(F_Lista, "Lista");
    QPointer<TF_Diario> detalhe = TForm::Create<TF_Diario>(F_Lista, "Detalhe");
    QPointer<TF_Diario> pesquisa = TForm::Create<TF_Diario>(F_Lista, "Pesquisa");
    EXPECT_EQ(detalhe->Owner(), F_Lista);
    EXPECT_EQ(detalhe->parent(), nullptr) << "owned forms are windows of their own";
    EXPECT_EQ(F_Lista->findChild<QLineEdit*>("edt1"), F_Lista->edt1);

    pesquisa->Free(); // an owned form freed early leaves its owner's list
    // This drops "Pesquisa.Destroy" as well, so a second freeing of that form by its owner would
    // show up as an extra entry below.
    journal.clear();
    F_Lista->Free();
    EXPECT_TRUE(detalhe.isNull());
    EXPECT_EQ(journal, (Journal{"Lista.Destroy", "Detalhe.Destroy"}));
    EXPECT_TRUE(Application::Owner().OwnedForms().empty());

    TF_Diario* F_A = nullptr;
    TF_Diario* F_B = nullptr;
    Application::CreateForm(F_A, "A");
    Application::CreateForm(F_B, "B");
    journal.clear();
    Application::DestroyForms();
    // Application forms go in reverse order of creation, so a later form can still rely on an
    // earlier one.
    EXPECT_EQ(journal, (Journal{"B.Destroy", "A.Destroy"}));
}

TEST_F(FormTest, ShowModalShowsTheDefaultCursorAndPutsTheWaitCursorBack) {
    auto* form = TForm::Create<TF_Diario>(nullptr);
    // Starts as the wait cursor, so the check for crDefault fails if the modal action never ran.
    TCursor during = crSQLWait;
    {
        // The block limits the guard's life: inside it the wait cursor must be back after
        // ShowModal, and once it ends no override cursor may be left.
        ScreenCursor wait(crSQLWait);
        whileModal([&](QWidget*) {
            during = Screen().Cursor();
            form->setModalResult(mrOk);
        });
        form->ShowModal();
        EXPECT_EQ(Screen().Cursor(), crSQLWait);
    }
    EXPECT_EQ(during, crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    form->Free();
}

namespace {
// Enter moves to the next field (the old forms' key preview); a key no control takes counts once.
class TF_Enter : public TF_Diario {
public:
    using TF_Diario::TF_Diario;
    int keyDowns = 0;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers) override {
        if (key == Qt::Key_F5)
            ++keyDowns;
    }
    void FormKeyPress(QChar& key) override {
        if (key == u'\r') {
            // The key comes in by reference, so the blank character is what the caller gets back
            // for Return.
            key = QChar();
            SelectNext();
        }
    }
};
} // namespace

TEST_F(FormTest, KeyPreviewSeesEachKeyOnceBeforeTheFocusedControl) {
    auto* form = TForm::Create<TF_Enter>(nullptr);
    form->setKeyPreview(true);
    form->Show();
    form->edt1->setFocus();
    QTest::keyClicks(form->edt1, "12");
    QTest::keyClick(form->edt1, Qt::Key_Return);
    EXPECT_EQ(form->edt1->text(), "12");
    EXPECT_EQ(form->ActiveControl(), form->edt2);

    // F5 is not taken by the edit box and travels on to the form: the preview sees it once.
    QTest::keyClick(form->edt2, Qt::Key_F5);
    QTest::keyClick(form->edt2, Qt::Key_F5);
    // Two presses give two counts. If the preview ran again when the untaken key reached the form,
    // this would be 4.
    EXPECT_EQ(form->keyDowns, 2);

    form->setKeyPreview(false);
    QTest::keyClick(form->edt2, Qt::Key_F5);
    EXPECT_EQ(form->keyDowns, 2);
    form->Free();
}

TEST_F(FormTest, ClearingTheActiveControlCompletesThePendingEdit) {
    auto* form = TForm::Create<TF_Diario>(nullptr);
    int finished = 0;
    // A line edit emits editingFinished when it loses the focus, so clearing the active control
    // has to take the focus away, and exactly once.
    connectHandler(form->edt1, &QLineEdit::editingFinished, form, [&] { ++finished; });
    form->Show();
    form->setActiveControl(form->edt1);
    EXPECT_EQ(form->ActiveControl(), form->edt1);
    QTest::keyClicks(form->edt1, "150");
    form->setActiveControl(nullptr);
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_EQ(finished, 1);
    form->Free();
}

TEST_F(FormTest, CanFocusAsTheShowHandlerSeesIt) {
    auto* form = TForm::Create<TF_Diario>(nullptr);
    EXPECT_TRUE(CanFocus(form->edt1)) << "the window may still be hidden while its show handler runs";
    form->edt1->setEnabled(false);
    // hide() marks the box itself as hidden, unlike a box that is out of sight only because its
    // window is not shown yet.
    form->edt2->hide();
    EXPECT_FALSE(CanFocus(form->edt1));
    EXPECT_FALSE(CanFocus(form->edt2));
    EXPECT_FALSE(CanFocus(nullptr));
    form->Free();
}
