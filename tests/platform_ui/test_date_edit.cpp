// The date editor as a user types into it: a typed date is taken exactly as typed (with or without
// the separators, over the whole text or over a selection), or refused with a message in the
// module's language, the previous date kept and the field ready for a new try. The calendar
// drop-down, the read-only state and the bound field (typed dates reach it, values written by the
// data layer are no typing, the empty value) stay as they were.

#include "DBTables.h"
#include "db_date_edit.h"
#include "format_settings.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "si_lang.h"
#include "ui_application.h"
#include "ui_form.h"
#include "ui_testing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Readable failures for Qt's strings and dates.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QDate& date, std::ostream* os) {
    *os << date.toString(Qt::ISODate).toStdString();
}

using namespace tavro::data;
using namespace tavro::ui;
using tavro::ui::testing::DialogRecorder;

namespace {

const QString kInvalidPt = QStringLiteral("Data inválida: informe a data no formato DD/MM/AAAA");

// The line the user types into (the control itself, or the one inside it).
QLineEdit* lineOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line;
    return w->findChild<QLineEdit*>();
}

// The module's language for one test; Portuguese again afterwards.
class ModuleLanguage {
public:
    explicit ModuleLanguage(int language) { dispatcher_.setActiveLanguage(language); }
    ~ModuleLanguage() { dispatcher_.setActiveLanguage(tavro::i18n::langPortuguese); }

private:
    tavro::i18n::TsiLangDispatcher dispatcher_;
};

enum class Leave { Tab, Enter, Localiza, Click };

const char* nameOf(Leave how) {
    switch (how) {
    case Leave::Tab:
        return "Tab";
    case Leave::Enter:
        return "Enter";
    case Leave::Localiza:
        return "Localiza";
    case Leave::Click:
        return "a click on the next field";
    }
    return "";
}

// A screen's form: the date field, a field after it, Enter moving to the next field as the
// screens' key preview does.
class DateEditTyping : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&form);
        edit = new TDBDateEdit(&form);
        next = new QLineEdit(&form);
        layout->addWidget(edit);
        layout->addWidget(next);
        form.setKeyPreview(true);
        form.OnKeyPress = [this](QChar& key) {
            if (key == QChar(u'\r')) {
                key = QChar();
                form.SelectNext(true);
            }
        };
        QObject::connect(qApp, &QApplication::focusChanged, &form,
                         [this](QWidget*, QWidget* now) { focusedSince.push_back(now); });
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->SetDate(QDate(2026, 10, 5));
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        focusedSince.clear();
    }

    // Selects the whole text and types over it.
    void typeOver(const QString& keys) {
        lineOf(edit)->selectAll();
        QTest::keyClicks(edit, keys);
    }

    void leave(Leave how) {
        switch (how) {
        case Leave::Tab:
            QTest::keyClick(edit, Qt::Key_Tab);
            break;
        case Leave::Enter:
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        case Leave::Localiza: // the browse form's search first takes the focus off the filter fields
            form.setActiveControl(nullptr);
            break;
        case Leave::Click:
            QTest::mouseClick(next, Qt::LeftButton);
            break;
        }
        QApplication::processEvents();
    }

    bool nextWasFocused() const {
        return std::find(focusedSince.begin(), focusedSince.end(), next) != focusedSince.end();
    }

    DialogRecorder dialogs;
    std::vector<QWidget*> focusedSince; // every widget that got the focus, in order
    TForm form;
    TDBDateEdit* edit = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(DateEditTyping, TypedDateIsTakenExactlyAsTyped) {
    struct Case {
        QDate before;
        QString keys;
        bool dayOnly; // only the day is selected before typing
        QDate typed;
    };
    const Case cases[] = {
        {QDate(2026, 10, 5), "25/11/2026", false, QDate(2026, 11, 25)},
        {QDate(2026, 10, 5), "25112026", false, QDate(2026, 11, 25)},
        {QDate(2026, 1, 1), "05/10/2026", false, QDate(2026, 10, 5)},
        {QDate(2026, 11, 5), "25", true, QDate(2026, 11, 25)},
        {QDate(2026, 10, 5), "29022028", false, QDate(2028, 2, 29)},
    };
    for (Leave how : {Leave::Tab, Leave::Enter, Leave::Localiza, Leave::Click}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 then %2").arg(c.keys, nameOf(how)).toStdString());
            edit->SetDate(c.before);
            edit->setFocus(Qt::TabFocusReason);
            if (c.dayOnly) {
                lineOf(edit)->setSelection(0, 2);
                QTest::keyClicks(edit, c.keys);
            } else {
                typeOver(c.keys);
            }
            EXPECT_EQ(edit->Date(), c.typed); // read before leaving: the complete text counts
            leave(how);
            EXPECT_EQ(edit->text(), c.typed.toString("dd/MM/yyyy"));
            EXPECT_EQ(edit->Date(), c.typed);
            EXPECT_FALSE(edit->hasFocus());
            EXPECT_EQ(dialogs.count(), 0u) << dialogs.texts().join('\n').toStdString();
            dialogs.clear();
        }
    }
}

TEST_F(DateEditTyping, RefusedDateKeepsThePreviousOneAndSaysSo) {
    const char* refused[] = {"31/02/2026", "00/00/0000", "13/13/2026", "25/1", "ab/cd/efgh", "2a/11/2026"};
    for (Leave how : {Leave::Tab, Leave::Enter, Leave::Localiza, Leave::Click}) {
        for (const char* keys : refused) {
            SCOPED_TRACE(QStringLiteral("%1 then %2").arg(keys, nameOf(how)).toStdString());
            edit->SetDate(QDate(2026, 10, 5));
            edit->setFocus(Qt::TabFocusReason);
            focusedSince.clear();
            typeOver(QString::fromLatin1(keys));
            EXPECT_EQ(edit->Date(), QDate(2026, 10, 5)); // never a half-typed or impossible date
            leave(how);
            ASSERT_EQ(dialogs.count(), 1u);
            EXPECT_EQ(dialogs.last().request.text, kInvalidPt);
            EXPECT_EQ(dialogs.last().request.buttons, TMsgDlgButtons{mbOK});
            EXPECT_EQ(edit->text(), "05/10/2026");
            EXPECT_EQ(edit->Date(), QDate(2026, 10, 5));
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_EQ(lineOf(edit)->selectedText(), "05/10/2026");
            if (how != Leave::Click) { // the keys and the search never take the next field in passing
                EXPECT_FALSE(nextWasFocused());
            }
            dialogs.clear();

            // The user types again at once: the selection is replaced.
            QTest::keyClicks(edit, "01122026");
            leave(Leave::Tab);
            EXPECT_EQ(edit->Date(), QDate(2026, 12, 1));
            EXPECT_EQ(dialogs.count(), 0u);
        }
    }
}

TEST_F(DateEditTyping, ClearedUnboundFieldIsRefused) {
    lineOf(edit)->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    leave(Leave::Tab);
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text, kInvalidPt);
    EXPECT_EQ(edit->text(), "05/10/2026");
    EXPECT_EQ(edit->Date(), QDate(2026, 10, 5));
}

TEST_F(DateEditTyping, MessageIsInTheModulesLanguage) {
    struct Case {
        int language;
        QString text;
    };
    const Case cases[] = {
        {tavro::i18n::langPortuguese, kInvalidPt},
        {tavro::i18n::langSpanish,
         QStringLiteral("Fecha inválida: informe la fecha en el formato DD/MM/AAAA")},
        {tavro::i18n::langEnglish, QStringLiteral("Invalid date: enter the date as DD/MM/YYYY")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ModuleLanguage language(c.language);
        edit->setFocus(Qt::TabFocusReason);
        typeOver("31/02/2026");
        leave(Leave::Tab);
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_EQ(dialogs.last().request.text, c.text);
        dialogs.clear();
    }
}

// The calendar drop-down open, or null.
QCalendarWidget* openCalendar() {
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? popup->findChild<QCalendarWidget*>() : nullptr;
}

// Clicks the given day of the month the calendar shows.
void clickDay(QCalendarWidget* calendar, int day) {
    auto* view = calendar->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (model->data(index).toInt() == day && (model->flags(index) & Qt::ItemIsSelectable)) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return;
            }
        }
    FAIL() << "day " << day << " not shown";
}

TEST_F(DateEditTyping, CalendarDropDownSetsTheDayClicked) {
    struct Case {
        const char* how;
        std::function<void()> open;
        int day;
    };
    const Case cases[] = {
        {"Alt+Down", [this] { QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier); }, 20},
        {"F4", [this] { QTest::keyClick(edit, Qt::Key_F4); }, 21},
        {"the button",
         [this] {
             auto* button = edit->findChild<QToolButton*>();
             ASSERT_NE(button, nullptr);
             QTest::mouseClick(button, Qt::LeftButton);
         },
         22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        edit->setFocus(Qt::TabFocusReason);
        c.open();
        QCalendarWidget* calendar = openCalendar();
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->selectedDate(), QDate(2026, 10, 5));
        clickDay(calendar, c.day);
        QApplication::processEvents();
        EXPECT_EQ(openCalendar(), nullptr);
        EXPECT_EQ(edit->Date(), QDate(2026, 10, c.day));
        EXPECT_EQ(edit->text(), QDate(2026, 10, c.day).toString("dd/MM/yyyy"));
        edit->SetDate(QDate(2026, 10, 5));
    }
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(DateEditTyping, ReadOnlyFieldTakesNoTypingAndNoCalendar) {
    edit->SetReadOnly(true);
    EXPECT_TRUE(edit->ReadOnly());
    typeOver("25112026");
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(openCalendar(), nullptr);
    leave(Leave::Tab);
    EXPECT_EQ(edit->text(), "05/10/2026");
    EXPECT_EQ(edit->Date(), QDate(2026, 10, 5));
    EXPECT_EQ(dialogs.count(), 0u);
}

// ------------------------------------------------------------------------------- bound to a field

// The date editor on lot 1000's date (15/12/2026) in a shown window.
class BoundDateEdit : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        database.DatabaseName = "Data_Base";
        database.AttachHandle(connection.handle());
        query.DatabaseName = "Data_Base";
        query.CachedUpdates = true;
        query.SQL.SetText("select id_lote_separacao, data_lote from tavro_pcp.lote_separacao\n"
                          "where id_lote_separacao = 1000");
        source.SetDataSet(&query);
        query.Open();

        auto* layout = new QVBoxLayout(&window);
        edit = new TDBDateEdit(&window);
        next = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(next);
        edit->SetDataSource(&source, "DATA_LOTE");
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus(Qt::TabFocusReason);
    }
    void TearDown() override {
        query.Close();
        database.DetachHandle();
    }

    QDateTime fieldValue() { return query.FieldByName("DATA_LOTE").AsDateTime(); }
    void typeOver(const QString& keys) {
        lineOf(edit)->selectAll();
        QTest::keyClicks(edit, keys);
    }

    tavro::test::HostFixture host;
    Connection connection;
    TDatabase database;
    TQuery query;
    TDataSource source;
    DialogRecorder dialogs;
    QWidget window;
    TDBDateEdit* edit = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(BoundDateEdit, TypedDateReachesTheFieldWhenThePostComes) {
    EXPECT_EQ(edit->text(), "15/12/2026");
    EXPECT_EQ(edit->DataField(), "DATA_LOTE");
    EXPECT_EQ(edit->DataSource(), &source);
    typeOver("20122026");
    EXPECT_EQ(query.State(), TDataSetState::dsEdit); // typing starts the edit
    query.Post();                                    // the focus still in the field
    EXPECT_EQ(fieldValue(), wallClock(QDate(2026, 12, 20)));
    EXPECT_EQ(edit->text(), "20/12/2026");
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(BoundDateEdit, RefusedDateStopsThePostWithTheMessage) {
    typeOver("31/02/2026");
    EXPECT_THROW(query.Post(), EAbort);
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text, kInvalidPt);
    EXPECT_EQ(query.State(), TDataSetState::dsEdit);
    EXPECT_EQ(fieldValue(), wallClock(QDate(2026, 12, 15)));
    EXPECT_EQ(edit->text(), "15/12/2026");
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(lineOf(edit)->selectedText(), "15/12/2026");
    query.Post(); // the date kept is saved as it was
    EXPECT_EQ(fieldValue(), wallClock(QDate(2026, 12, 15)));
}

TEST_F(BoundDateEdit, ValueFromTheDataLayerIsNoTypingAndEmptyIsNull) {
    query.Edit();
    query.FieldByName("DATA_LOTE").SetAsDateTime(wallClock(QDate(2026, 12, 24)));
    EXPECT_EQ(edit->text(), "24/12/2026");
    QTest::keyClick(edit, Qt::Key_Tab);
    query.Post();
    EXPECT_EQ(fieldValue(), wallClock(QDate(2026, 12, 24)));

    query.Edit();
    query.FieldByName("DATA_LOTE").Clear();
    EXPECT_EQ(edit->text(), "");
    EXPECT_FALSE(edit->Date().isValid());
    query.Post();
    EXPECT_TRUE(query.FieldByName("DATA_LOTE").IsNull());

    // The user empties the field: the field becomes null, no message.
    query.Edit();
    query.FieldByName("DATA_LOTE").SetAsDateTime(wallClock(QDate(2026, 12, 24)));
    query.Post();
    edit->setFocus(Qt::TabFocusReason);
    lineOf(edit)->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(query.FieldByName("DATA_LOTE").IsNull());
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(BoundDateEdit, ReadOnlyWhenTheDatasetCannotChange) {
    query.Close();
    query.CachedUpdates = false; // no update object either: nothing can be changed
    query.Open();
    typeOver("20122026");
    EXPECT_EQ(query.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(edit->text(), "15/12/2026");
}

} // namespace
