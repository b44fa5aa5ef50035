// The module's lifetime: the exports driven through dlopen on a real host connection, and the same
// steps in-process where the test must look inside (parameters, language, the clock check).

#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "U_SeparacaoLotes.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "module_entry.h"
#include "ui_application.h"
#include "ui_handlers.h"
#include "ui_testing.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>

namespace {

using tavro::session::DataModule_Library;

std::string scalar(sqlite3* db, const std::string& sql) {
    tavro::data::Statement statement(db, sql);
    if (!statement.step())
        return "<none>";
    auto value = statement.column(0);
    if (auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    if (auto* s = std::get_if<std::string>(&value))
        return *s;
    return "<other>";
}

// Plays the host's part before a DBSync: one row for each pair, the name prefixed with *BDE* and
// N_VALUE counting from 1 in the order given. As third pair, {"LANGUAGE", "3"} is stored as
// ('*BDE*LANGUAGE', '3', 3).
void insertSessionRows(sqlite3* db, const std::vector<std::pair<std::string, std::string>>& rows) {
    int order = 0;
    for (const auto& [name, value] : rows) {
        tavro::data::Statement insert(
            db, "INSERT INTO \"TAVRO.TAVRO_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)");
        insert.bind(1, "*BDE*" + name);
        insert.bind(2, value);
        insert.bind(3, std::int64_t{++order});
        insert.step();
    }
}

// The text carries no offset, so Qt reads it as local time.
QDateTime at(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Runs the module's steps inside the test program: loaded before each test and released after it,
// while the connection is still open. DBSync is left to the tests, because some look at the state
// between loading and attaching.
class Lifetime : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        tavro::host::ModuleLoad();
    }
    void TearDown() override { tavro::host::LibExit(); }
    tavro::test::HostFixture host;
    tavro::data::Connection connection;
};

TEST_F(Lifetime, DBSyncConsumesTheSessionRowsAndReplacesTheParameters) {
    insertSessionRows(connection.handle(),
                      {{"SERVER NAME", host.path()}, {"USER NAME", "OPERADOR"}, {"LANGUAGE", "3"}});
    tavro::host::DBSync(connection.handle());
    // Each row becomes NAME=value without the *BDE* prefix, in the order the rows were numbered.
    EXPECT_EQ(DataModule_Library->Database1.Params(),
              (QStringList{QStringLiteral("SERVER NAME=") + QString::fromStdString(host.path()),
                           QStringLiteral("USER NAME=OPERADOR"), QStringLiteral("LANGUAGE=3")}));
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.ActiveLanguage(), 3);
    EXPECT_EQ(scalar(connection.handle(), "SELECT count(*) FROM \"TAVRO.TAVRO_SESSION\""), "0");
    EXPECT_EQ(DataModule_Library->Database1.Handle(), connection.handle());

    // A second DBSync finds no rows: an empty parameter list and language 1.
    tavro::host::DBSync(connection.handle());
    // The first call deleted its rows, so this one has nothing to read. The old parameters must
    // not survive it: they are replaced, not merged.
    EXPECT_TRUE(DataModule_Library->Database1.Params().isEmpty());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.ActiveLanguage(), 1);
}

// A missing, empty or non-numeric LANGUAGE falls back to 1. A number is returned as it stands,
// even 7, and the parameter is found by name, wherever it is in the list.
TEST(Language, FromTheLanguageParameter) {
    struct Case {
        QStringList params;
        int language;
    };
    const std::vector<Case> cases = {
        {{}, 1},
        {{QStringLiteral("LANGUAGE=")}, 1},
        {{QStringLiteral("LANGUAGE=inglês")}, 1},
        {{QStringLiteral("LANGUAGE=2")}, 2},
        {{QStringLiteral("USER NAME=X"), QStringLiteral("LANGUAGE=3")}, 3},
        {{QStringLiteral("LANGUAGE=7")}, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavro::host::languageFromParams(c.params), c.language) << c.params.join(',').toStdString();
}

TEST_F(Lifetime, ClockCheckAllowsExactlyThreeHoursEitherWay) {
    tavro::host::DBSync(connection.handle());
    // The server clock stands still and the local one is passed in below, so a second going by
    // during the test cannot tip a case over the limit.
    tavro::hostdb::setServerClockFixed(connection.handle(), "2026-12-15 12:00:00");
    struct Case {
        const char* local;
        bool shown;
    };
    // Three hours are 10800 seconds. Against 12:00:00, 09:00:00 differs by exactly 10800 and is
    // allowed; 08:59:59 differs by 10801 and is refused.
    const std::vector<Case> cases = {
        {"2026-12-15T09:00:00", true},  // server exactly 3 hours ahead
        {"2026-12-15T15:00:00", true},  // server exactly 3 hours behind
        {"2026-12-15T08:59:59", false}, // just above, server ahead
        {"2026-12-15T15:00:01", false}, // just above, server behind
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so the count below holds this case's dialogs alone.
        tavro::ui::testing::DialogRecorder dialogs;
        bool shown = false;
        // Registered before the screen opens, because the modal call returns only once the screen
        // is closed; setting the modal result closes it. When the clock check refuses, the screen
        // never becomes modal and shown stays false.
        tavro::ui::testing::whileModal([&](QWidget* w) {
            shown = w->objectName() == QLatin1String("F_SeparacaoLotes");
            static_cast<tavro::ui::TForm*>(w)->setModalResult(tavro::ui::mrOk);
        });
        tavro::ui::Application::CreateForm(tavro::lots::F_SeparacaoLotes);
        // A QPointer turns null when its widget is destroyed, so the destruction can be checked
        // even after the global has been cleared.
        QPointer<QWidget> screen = tavro::lots::F_SeparacaoLotes;
        tavro::host::ExibeSeparacaoLotes(tavro::lots::F_SeparacaoLotes, true, [&] { return at(c.local); });
        EXPECT_EQ(shown, c.shown) << c.local;
        EXPECT_EQ(dialogs.count(), c.shown ? 0u : 1u) << c.local;
        if (!c.shown) {
            EXPECT_EQ(dialogs.last().request.text, QString::fromUtf8(tavro::host::kClockWarning));
        }
        // A refused case leaves its action unused. Kept, it would fire in the next case and write
        // to a shown that no longer exists.
        tavro::ui::testing::clearModalActions();
        QApplication::processEvents();
        EXPECT_TRUE(screen.isNull()) << "the modal screen is destroyed either way";
        EXPECT_EQ(tavro::lots::F_SeparacaoLotes, nullptr);
    }
}

TEST_F(Lifetime, AModelessScreenOpensWhateverTheClocksSay) {
    tavro::host::DBSync(connection.handle());
    // Years away from the real local clock, which applies here as no clock function is passed: a
    // modal opening would be refused.
    tavro::hostdb::setServerClockFixed(connection.handle(), "2020-01-01 00:00:00");
    tavro::ui::testing::DialogRecorder dialogs;
    tavro::ui::Application::CreateForm(tavro::lots::F_SeparacaoLotes);
    tavro::host::ExibeSeparacaoLotes(tavro::lots::F_SeparacaoLotes, false);
    EXPECT_TRUE(tavro::lots::F_SeparacaoLotes->isVisible());
    EXPECT_EQ(dialogs.count(), 0u);
    // LibExit (in TearDown) frees what the module still owns.
}

TEST_F(Lifetime, LibExitEmptiesTheReferences) {
    tavro::host::DBSync(connection.handle());
    QPointer<QWidget> form = tavro::errors::F_Erro;
    tavro::host::LibExit();
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(tavro::errors::F_Erro, nullptr);
    EXPECT_TRUE(form.isNull()) << "the message form is freed";
    // The handler must go together with the form; one left behind would send the next error to a
    // freed object.
    EXPECT_FALSE(static_cast<bool>(tavro::ui::Application::OnException));
    // An error after the release reaches the platform's default handler, never the freed form.
    tavro::ui::testing::DialogRecorder dialogs;
    tavro::ui::guarded([] { throw std::runtime_error("depois do LibExit"); });
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text, QStringLiteral("depois do LibExit"));
    tavro::host::ModuleLoad(); // for TearDown
}

TEST_F(Lifetime, TheErrorFormExistsFromLoadAndTranslatesOnceSynced) {
    ASSERT_NE(tavro::errors::F_Erro, nullptr);
    EXPECT_FALSE(tavro::errors::F_Erro->isVisible());
    EXPECT_EQ(tavro::errors::F_Erro->Owner(), &tavro::ui::Application::Owner());

    // Loaded, not attached: the platform's default handler shows the raw text.
    {
        // The recorder lasts only for this block, so it is gone before the message form is
        // expected below.
        tavro::ui::testing::DialogRecorder dialogs;
        tavro::ui::guarded([] { throw std::runtime_error("ORA-01031: insufficient privileges"); });
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("ORA-01031: insufficient privileges")});
    }
    // Attached: F_Erro.Translate shows the user's wording.
    tavro::host::DBSync(connection.handle());
    QString shown;
    // Registered first, since guarded does not return while the message form is open. The text is
    // read before the click that closes the form. A failed ASSERT here leaves only the lambda, not
    // the test.
    tavro::ui::testing::whileModal<tavro::errors::TF_Erro>([&](tavro::errors::TF_Erro* f) {
        ASSERT_NE(f, nullptr);
        shown = f->Memo1->toPlainText();
        f->SpeedButton1Click();
    });
    // The same error as before the DBSync, so the different text comes from the attached handler
    // alone. Without session rows the language is 1, hence the Portuguese wording.
    tavro::ui::guarded([] { throw std::runtime_error("ORA-01031: insufficient privileges"); });
    EXPECT_EQ(shown, QStringLiteral("Usuário sem permissão para executar esta operação."));
}

// --- through the shared library, as the host uses it ---

struct Module {
    // RTLD_NOW resolves the library's functions at once, so an unresolved one shows here as a null
    // handle and not later in the middle of a call.
    void* handle = dlopen(TAVRO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    void (*dbSync)(void*, void*, void*) = nullptr;
    void (*open)(void*, unsigned char) = nullptr;
    void (*exit)() = nullptr;
    // After a failed load the three pointers stay null, so a test checks the handle before it
    // calls through them.
    Module() {
        if (!handle)
            return;
        dbSync = reinterpret_cast<decltype(dbSync)>(dlsym(handle, "DBSync"));
        open = reinterpret_cast<decltype(open)>(dlsym(handle, "Ex_F_SeparacaoLotes"));
        exit = reinterpret_cast<decltype(exit)>(dlsym(handle, "LibExit"));
    }
    // Only closes the library. The test calls exit before this runs, since widgets still alive
    // would need code that may no longer be mapped.
    ~Module() {
        if (handle)
            dlclose(handle);
    }
};

// Acts on the next modal window once it is up: the module processes the waiting events while it
// creates its screen, so a plain zero timer could run before the window exists.
void onNextModal(std::function<void(QWidget*)> act) {
    // On the heap because it outlives this function; it deletes itself once it has acted or given
    // up.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act = std::move(act)] {
        QWidget* window = QApplication::activeModalWidget();
        // Tries are counted only while no modal window is up: 2000 ticks of 5 ms, about 10
        // seconds. After that the timer stops and act is never called.
        if (!window && ++*tries < 2000)
            return;
        // Stopped before act runs, so that events processed inside act cannot set it off a second
        // time.
        timer->stop();
        timer->deleteLater();
        if (window)
            act(window);
    });
    timer->start(5);
}

// Finds the screen by object name among the application's top-level widgets, which takes no
// pointer from the module; nullptr means that no such screen exists.
QWidget* lotScreen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_SeparacaoLotes"))
            return w;
    return nullptr;
}

TEST(Exports, TheHostLoadsSyncsOpensAndReleasesTheModule) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    auto connection = host.connect();
    insertSessionRows(connection.handle(), {{"USER NAME", "OPERADOR"}, {"LANGUAGE", "2"}});
    {
        Module module;
        ASSERT_NE(module.handle, nullptr) << dlerror();
        ASSERT_TRUE(module.dbSync && module.open && module.exit) << "the three exports";
        // The SQLite handle travels as the second argument; the other two are null here.
        module.dbSync(nullptr, connection.handle(), nullptr);
        EXPECT_EQ(scalar(connection.handle(), "SELECT count(*) FROM \"TAVRO.TAVRO_SESSION\""), "0");

        // Modal: the call returns once the screen is closed, and the screen is gone.
        // The screen reads its data while it comes up: wait until it is the modal window.
        QString caption;
        // Set up before open, which blocks until this closes the screen. The caption is taken
        // first, while the window still exists.
        onNextModal([&](QWidget* screen) {
            caption = screen->windowTitle();
            screen->close();
        });
        module.open(nullptr, 1);
        EXPECT_EQ(caption, QStringLiteral("Lotes de Producción"))
            << "the language the session chose (2, Spanish)";
        QApplication::processEvents();
        EXPECT_EQ(lotScreen(), nullptr);

        // Modeless: the call returns at once with the screen shown.
        module.open(nullptr, 0);
        ASSERT_NE(lotScreen(), nullptr);
        EXPECT_TRUE(lotScreen()->isVisible());

        // A server clock far off refuses the modal screen with the warning.
        tavro::hostdb::setServerClockOffset(connection.handle(), 5 * 3600);
        QString warning;
        onNextModal([&](QWidget* window) {
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                warning = box->text();
                box->accept();
            } else {
                // Should the screen come up after all, it is closed so that open returns; warning
                // then stays empty and the check below fails instead of the test hanging.
                window->close();
            }
        });
        module.open(nullptr, 1);
        EXPECT_EQ(warning, QString::fromUtf8(tavro::host::kClockWarning));

        // Must come before the end of the block, where the destructor closes the library.
        module.exit();
        QApplication::processEvents();
        EXPECT_EQ(lotScreen(), nullptr) << "LibExit frees the screen left open";
    }
    // Loaded again after being released, the module works as on its first load.
    insertSessionRows(connection.handle(), {{"LANGUAGE", "1"}});
    // Declared after the connection, so at the end of the test the library is closed before the
    // connection is.
    Module again;
    ASSERT_NE(again.handle, nullptr) << dlerror();
    again.dbSync(nullptr, connection.handle(), nullptr);
    EXPECT_EQ(scalar(connection.handle(), "SELECT count(*) FROM \"TAVRO.TAVRO_SESSION\""), "0");
    again.open(nullptr, 0);
    EXPECT_NE(lotScreen(), nullptr);
    again.exit();
    QApplication::processEvents();
    EXPECT_EQ(lotScreen(), nullptr);
}

} // namespace
