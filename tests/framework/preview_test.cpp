/*
 * Runs the preview form over a small in-memory report and checks the page, scroll position, zoom
 * and focus that keys, buttons and menu commands leave behind. The fixture holds the data source,
 * the report and the owner, and most tests hand their actions to whileShown, which registers them
 * before Execute blocks in its modal showing. The report is generated when the page field is
 * entered, so the window must be active before pages are checked. Keys go mainly to the page
 * field, and the effect is read from the viewer's page number and scroll bars.
 */
#include "NumEdit.h"
#include "U_Preview.h"
#include "ui_testing.h"
#include "widget_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace tavro::report;
using tavro::framework::TF_Preview;
using tavro::test::pressKey;
using tavro::test::typeText;
using tavro::ui::TForm;

namespace {

// A four-page report: 100 numbered rows of 10 mm on A4 with 10 mm margins (27 rows a page).
struct PreviewFixture : ::testing::Test {
    // Declared before the report, which keeps a plain pointer to it, so it is destroyed after the
    // report.
    MemoryDataSource data{{"N"}};
    Report report;
    tavro::ui::TForm owner;

    // A4 is 297 mm high, so the margins leave 277 mm: 27 rows on a page and 19 on the fourth. The
    // page numbers expected in the tests rest on this, so changing the row count or the band
    // height changes them too.
    PreviewFixture() {
        report.page = PageSetup::a4();
        report.dataSource = &data;
        for (int i = 1; i <= 100; ++i)
            data.addRow({i});
        report.band(BandKind::Detail, 10).add(Element::dataField("N", "N", 0, 0, 50, 8));
    }

    // Creates the preview as a caller does, shows the report through Execute and acts on the form
    // while it is up; the preview is closed afterwards if the actions left it open, then freed.
    void whileShown(const std::function<void(TF_Preview&)>& act) {
        auto* preview = TForm::Create<TF_Preview>(&owner);
        bool acted = false;
        // The callback has to be registered first, because Execute does not return until the form
        // is closed. A failing ASSERT leaves the lambda and not the test, so acted stays false and
        // the check after Execute reports it. An ASSERT inside act leaves just act, and the
        // closing below still runs.
        tavro::ui::testing::whileModal<TF_Preview>([&](TF_Preview* shown) {
            ASSERT_EQ(shown, preview);
            ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
            QApplication::processEvents();
            act(*shown);
            acted = true;
            if (shown->isVisible())
                shown->Close();
        });
        preview->Execute(report);
        EXPECT_TRUE(acted);
        EXPECT_FALSE(preview->isVisible());
        preview->Free();
    }
};

// Pages count from 1. Reads the viewer and not the page field, so the tests can compare the two.
int pageShown(TF_Preview& f) {
    return f.ppViewer1->absolutePageNo();
}

TEST_F(PreviewFixture, OpensOnPageOneAtPageWidthWithTheFieldReadingOne) {
    whileShown([](TF_Preview& f) {
        EXPECT_EQ(f.windowTitle(), "Visualização");
        EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(f.Executed);
        EXPECT_TRUE(f.NumEdit1->hasFocus());
        EXPECT_EQ(f.ppViewer1->pageCount(), 4);
        EXPECT_EQ(pageShown(f), 1);
        EXPECT_EQ(f.NumEdit1->Value(), 1);
        EXPECT_EQ(f.ppViewer1->zoomMode(), ReportViewer::ZoomMode::PageWidth);
        EXPECT_EQ(f.AdrockComboBox1->currentText(), "Largura da Página");
        EXPECT_EQ(f.L_Status->text(), "") << "the status strip follows the viewer's status";
    });
}

// Counts generations by the status text for page 1, which passes once in each run. The same form
// is shown twice, so a count of 2 proves both that the second Execute generates afresh and that
// going back into the field during a showing does not.
TEST_F(PreviewFixture, EachShowingGeneratesAgainOnItsFirstEntry) {
    auto* preview = TForm::Create<TF_Preview>(&owner);
    int generations = 0;
    QObject::connect(preview->ppViewer1, &ReportViewer::statusChanged, [&] {
        if (preview->ppViewer1->statusText() == "Gerando página 1...")
            ++generations;
    });
    for (int showing = 0; showing < 2; ++showing) {
        tavro::ui::testing::whileModal<TF_Preview>([&](TF_Preview* shown) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
            // Entering the field again within the same showing generates nothing more.
            shown->AdrockComboBox1->setFocus();
            // The focus must go elsewhere first, since setting it on a field that already has it
            // raises no entry.
            shown->NumEdit1->setFocus();
            QApplication::processEvents();
            shown->Close();
        });
        preview->Execute(report);
    }
    EXPECT_EQ(generations, 2);
    preview->Free();
}

TEST_F(PreviewFixture, TypedPageWithEnterOrTab) {
    whileShown([](TF_Preview& f) {
        // Selecting first makes the digit replace the old value. Without it the 1 already there
        // would join the 3 as 13 or 31, both beyond the last page, and the viewer would end on
        // page 4.
        f.NumEdit1->selectAll();
        typeText(f.NumEdit1, "3");
        pressKey(f.NumEdit1, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(pageShown(f), 3);
        EXPECT_TRUE(f.NumEdit1->hasFocus());

        f.NumEdit1->selectAll();
        typeText(f.NumEdit1, "2");
        // Tab commits the typed page by leaving the field, where Enter above commits it and keeps
        // the focus.
        QTest::keyClick(f.NumEdit1, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(pageShown(f), 2);
        EXPECT_FALSE(f.NumEdit1->hasFocus());

        // A page beyond the report goes to the last one, and the field shows it.
        f.NumEdit1->setFocus();
        QApplication::processEvents();
        f.NumEdit1->selectAll();
        typeText(f.NumEdit1, "99");
        pressKey(f.NumEdit1, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(pageShown(f), 4);
        EXPECT_EQ(f.NumEdit1->Value(), 4);
    });
}

// A page key scrolls ten single steps while there is room and turns the page only from the edge.
// Going down lands at the top of the next page, and going up lands at the bottom of the previous
// one, so reading continues without a gap.
TEST_F(PreviewFixture, PageDownAndUpCrossPagesAtTheEdges) {
    whileShown([](TF_Preview& f) {
        QScrollBar* v = f.ppViewer1->verticalScrollBar();
        // With nothing to scroll, the first PageDown would already be at the edge and would turn
        // the page.
        ASSERT_GT(v->maximum(), 0);
        pressKey(f.NumEdit1, Qt::Key_PageDown);
        EXPECT_EQ(pageShown(f), 1);
        EXPECT_EQ(v->value(), std::min(v->maximum(), 10 * v->singleStep()));

        pressKey(f.NumEdit1, Qt::Key_End);
        EXPECT_EQ(v->value(), v->maximum());
        pressKey(f.NumEdit1, Qt::Key_PageDown);
        EXPECT_EQ(pageShown(f), 2);
        EXPECT_EQ(v->value(), 0);
        EXPECT_EQ(f.NumEdit1->Value(), 2);

        pressKey(f.NumEdit1, Qt::Key_PageUp);
        EXPECT_EQ(pageShown(f), 1);
        EXPECT_EQ(v->value(), v->maximum());
        // The bar is at the bottom of page 1 here, so this press has room and scrolls inside the
        // page.
        pressKey(f.NumEdit1, Qt::Key_PageUp);
        EXPECT_EQ(pageShown(f), 1);
        EXPECT_EQ(v->value(), v->maximum() - 10 * v->singleStep());
    });
}

struct KeyCase {
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    int startPage;
    int expectedPage;
    // expected vertical position: 0 top, 1 bottom, 2 one increment below the middle, -1 unchanged
    int expectedVertical;
};

class PreviewKeys : public PreviewFixture, public ::testing::WithParamInterface<KeyCase> {};

// Each case starts halfway down its page, so top, bottom, one step either way and no movement all
// give different bar values.
TEST_P(PreviewKeys, KeyTable) {
    const KeyCase& c = GetParam();
    whileShown([&](TF_Preview& f) {
        QScrollBar* v = f.ppViewer1->verticalScrollBar();
        // The page is changed before the bar is placed, so whatever position the change leaves
        // does not disturb the starting point.
        f.ppViewer1->gotoPage(c.startPage);
        const int middle = v->maximum() / 2;
        v->setValue(middle);
        pressKey(f.NumEdit1, c.key, c.mods);
        EXPECT_EQ(pageShown(f), c.expectedPage);
        switch (c.expectedVertical) {
        case 0:
            EXPECT_EQ(v->value(), 0);
            break;
        case 1:
            EXPECT_EQ(v->value(), v->maximum());
            break;
        case 2:
            EXPECT_EQ(v->value(), middle + v->singleStep());
            break;
        // The value 3 stands for one increment above the middle; -1 falls to the default below.
        case 3:
            EXPECT_EQ(v->value(), middle - v->singleStep());
            break;
        default:
            EXPECT_EQ(v->value(), middle);
        }
    });
}

// The start pages lie away from the targets, so a jump shows: Ctrl+Home goes from 3 to 1 and
// Ctrl+End from 2 to 4. Ctrl+End lands at the top of the last page, although End alone goes to the
// bottom, and adding Shift to Ctrl+Home turns it back into plain scrolling.
INSTANTIATE_TEST_SUITE_P(
    Table, PreviewKeys,
    ::testing::Values(KeyCase{"CtrlHomeFirstPage", Qt::Key_Home, Qt::ControlModifier, 3, 1, 0},
                      KeyCase{"CtrlShiftHomeOnlyScrollsUp", Qt::Key_Home,
                              Qt::ControlModifier | Qt::ShiftModifier, 3, 3, 0},
                      KeyCase{"HomeScrollsToTheTop", Qt::Key_Home, Qt::NoModifier, 3, 3, 0},
                      KeyCase{"CtrlEndLastPage", Qt::Key_End, Qt::ControlModifier, 2, 4, 0},
                      KeyCase{"EndScrollsToTheBottom", Qt::Key_End, Qt::NoModifier, 2, 2, 1},
                      KeyCase{"ShiftEndScrollsToTheBottom", Qt::Key_End, Qt::ShiftModifier, 2, 2, 1},
                      KeyCase{"DownOneIncrement", Qt::Key_Down, Qt::NoModifier, 2, 2, 2},
                      KeyCase{"UpOneIncrement", Qt::Key_Up, Qt::NoModifier, 2, 2, 3},
                      KeyCase{"LeftAndRightLeaveTheVerticalBar", Qt::Key_Right, Qt::NoModifier, 2, 2, -1}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(PreviewFixture, ArrowsMoveTheHorizontalBar) {
    whileShown([](TF_Preview& f) {
        f.AdrockComboBox1->setCurrentText("150%");
        // Called directly, so the test does not depend on which signal the combo raises for a
        // change made in code. At 150% the page must be wider than the window, or the horizontal
        // bar would have no range.
        f.AdrockComboBox1Change();
        QScrollBar* h = f.ppViewer1->horizontalScrollBar();
        ASSERT_GT(h->maximum(), 0);
        pressKey(f.NumEdit1, Qt::Key_Right);
        pressKey(f.NumEdit1, Qt::Key_Right);
        // The bar starts at 0, so two presses right give two steps, and one press left brings it
        // back to one.
        EXPECT_EQ(h->value(), 2 * h->singleStep());
        pressKey(f.NumEdit1, Qt::Key_Left);
        EXPECT_EQ(h->value(), h->singleStep());
    });
}

TEST_F(PreviewFixture, ButtonsPageThroughTheReport) {
    whileShown([](TF_Preview& f) {
        std::vector<int> shown;
        // The clicks are last, previous, first and next, in an order that makes every one of them
        // change the page: 1 to 4, 3, 1 and then 2.
        for (auto* b : {f.SpeedButton6, f.SpeedButton4, f.SpeedButton3, f.SpeedButton5}) {
            QTest::mouseClick(b, Qt::LeftButton);
            shown.push_back(pageShown(f));
        }
        EXPECT_EQ(shown, std::vector<int>({4, 3, 1, 2}));
        EXPECT_EQ(f.NumEdit1->Value(), 2);
        EXPECT_TRUE(f.NumEdit1->hasFocus()) << "the speed buttons do not take the focus";
    });
}

TEST_F(PreviewFixture, ZoomList) {
    whileShown([](TF_Preview& f) {
        // Qt emits activated for a user's choice and not for a text set in code, so it is emitted
        // by hand. The focus is put in the list first so that its return to the page field can be
        // seen.
        auto choose = [&](const QString& item) {
            f.AdrockComboBox1->setFocus();
            f.AdrockComboBox1->setCurrentText(item);
            emit f.AdrockComboBox1->activated(f.AdrockComboBox1->currentIndex());
            EXPECT_TRUE(f.NumEdit1->hasFocus()) << item.toStdString();
            return f.ppViewer1->pageSizeOnScreen();
        };
        const QSize normal = choose("Tamanho Normal");
        EXPECT_EQ(f.ppViewer1->zoomMode(), ReportViewer::ZoomMode::Percentage);
        EXPECT_EQ(choose("100%"), normal);
        // The viewer must round as qRound does: a normal width of 793 would be expected as 397 at
        // 50% (396.5) and as 79 at 10% (79.3).
        EXPECT_EQ(choose("50%").width(), qRound(normal.width() / 2.0));
        EXPECT_EQ(choose("10%").width(), qRound(normal.width() / 10.0));
        choose("Página Inteira");
        EXPECT_EQ(f.ppViewer1->zoomMode(), ReportViewer::ZoomMode::WholePage);
        choose("Largura da Página");
        EXPECT_EQ(f.ppViewer1->zoomMode(), ReportViewer::ZoomMode::PageWidth);
    });
}

// Ctrl+Z is also undo in Qt's text fields, so the field could swallow the key before the menu saw
// it. Focus landing in the zoom list shows that the menu's shortcut won.
TEST_F(PreviewFixture, MenuShortcutsWinOverTheField) {
    whileShown([](TF_Preview& f) {
        QTest::keyClick(f.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(f.AdrockComboBox1->hasFocus());
        QTest::keyClick(f.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(f.NumEdit1->hasFocus());
        QTest::keyClick(f.NumEdit1, Qt::Key_Escape);
        EXPECT_EQ(f.ModalResult(), tavro::ui::mrCancel) << "Esc ends the showing";
    });
}

TEST_F(PreviewFixture, CtrlPOpensThePrintDialogAndCancelPrintsNothing) {
    whileShown([](TF_Preview& f) {
        bool dialogSeen = false;
        // Queued before the key press because the print dialog runs its own event loop inside
        // keyClick; the timer fires in that loop and rejects the dialog, which lets keyClick
        // return. Had no dialog opened, the active modal widget would be the preview and the cast
        // would give null.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            dialogSeen = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        QTest::keyClick(f.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(dialogSeen);
        EXPECT_TRUE(f.isVisible());
    });
}

// The handler refers to a local list, so it is cleared once the showing ends, and before the
// ASSERT that could leave the test early.
TEST_F(PreviewFixture, AReportErrorReachesTheApplicationsExceptionEvent) {
    QStringList errors;
    tavro::ui::Application::OnException = [&](const std::exception& e) {
        errors << QString::fromUtf8(e.what());
    };
    // Throws at the first detail row, before a page is complete, which is why the viewer ends with
    // no pages.
    report.detail->beforePrint = [](Band&) { throw std::runtime_error("falha ao gerar"); };
    whileShown([](TF_Preview& f) {
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(f.Executed) << "the next entry into the page field tries again";
        EXPECT_EQ(f.ppViewer1->pageCount(), 0);
    });
    tavro::ui::Application::clearOnException();
    ASSERT_FALSE(errors.isEmpty());
    // Each entry into the page field tries again, so the number of errors is not fixed; what is
    // checked is that all of them carry the same message.
    EXPECT_EQ(errors.count("falha ao gerar"), errors.size());
}

TEST_F(PreviewFixture, PopupMenuItemsInOrder) {
    TF_Preview f(&owner);
    QStringList items;
    // Folds each action into one string of text and shortcut, so a single comparison covers order,
    // captions, keys and separators. The form need not be shown, as the menu is already filled by
    // its constructor.
    for (const QAction* a : f.PopupMenu1->actions())
        items << (a->isSeparator() ? "-" : a->text() + " " + a->shortcut().toString());
    EXPECT_EQ(items, QStringList({"Imprime Ctrl+P", "-", "Ir para página ... Ctrl+G", "Zoom Ctrl+Z", "-",
                                  "Sair Esc"}));
}

} // namespace
