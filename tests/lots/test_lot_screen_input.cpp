// The lot screens as a user drives them: a company chosen in the real drop-down list, the situation
// boxes however they change, the weight limit set by an assistive tool, typed as the field shows
// it, edited digit by digit, erased, and a period that ends before it starts.

#include "db_controls.h"
#include "format_settings.h"
#include "lot_screen_fixture.h"
#include "si_lang.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QTest>

using namespace tavro;
using tavro::test::LotScreenTest;

namespace {

using Detalhe = lots::TF_SeparacaoLotesDetalhe;

class LotInput : public LotScreenTest {
protected:
    std::string lot(int id, const char* column) {
        return db("SELECT " + std::string(column) +
                  " FROM TAVRO_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = " + std::to_string(id));
    }
    // How many times the lot query was opened from now on.
    std::shared_ptr<int> countQueries(lots::TF_SeparacaoLotes* list) {
        auto count = std::make_shared<int>(0);
        QObject::connect(list->DS_MainTable, &data::TDataSource::activeChanged, list,
                         [list, count] { *count += list->MainTable->Active() ? 1 : 0; });
        return count;
    }
};

// The lots listed and the company their detail is headed with agree with the company shown.
void expectCompanyTwoListed(lots::TF_SeparacaoLotes* list, const std::vector<int>& shown) {
    EXPECT_TRUE(list->cmbEmpresa->currentText().startsWith(QStringLiteral("2 - ")));
    EXPECT_EQ(list->EmpresaSelecionada(), 2.0);
    EXPECT_EQ(shown, (std::vector<int>{1003}));
}

TEST_P(LotInput, ACompanyChosenInTheDropDownIsListedAtOnce) {
    auto* list = showList();
    ASSERT_EQ(listed(list), (std::vector<int>{1001, 1000}));
    QComboBox* box = list->cmbEmpresa;
    const int second = box->findText(QStringLiteral("2 - "), Qt::MatchStartsWith);
    ASSERT_GE(second, 0);

    // With the mouse: open the list with a click on the box, click the second company.
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* popup = box->view();
    QTRY_VERIFY(popup->isVisible());
    QTest::qWait(QApplication::doubleClickInterval() + 50); // no release of the opening click
    const QPoint item = popup->visualRect(popup->model()->index(second, 0)).center();
    QTest::mouseMove(popup->viewport(), item);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, item);
    QTRY_VERIFY(!popup->isVisible());
    QTRY_COMPARE(listed(list), (std::vector<int>{1003}));
    expectCompanyTwoListed(list, listed(list));

    // The detail of the lot shown is headed with the company shown.
    withDetail(list, 1003, [](Detalhe* detail) {
        EXPECT_TRUE(detail->txtEmpresa->text().startsWith(QStringLiteral("2 - ")));
    });

    // With the keyboard: Alt+Down opens the list, Up moves to the first company, Enter chooses it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Up);
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_VERIFY(!popup->isVisible());
    QTRY_COMPARE(listed(list), (std::vector<int>{1001, 1000}));
    EXPECT_EQ(list->EmpresaSelecionada(), 1.0);

    // Escape closes the list without a choice: the same company, queried again.
    auto queries = countQueries(list);
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_COMPARE(*queries, 1);
    EXPECT_EQ(list->EmpresaSelecionada(), 1.0);
    EXPECT_EQ(listed(list), (std::vector<int>{1001, 1000}));

    // An arrow key on the closed box moves to the next company and lists it, once.
    *queries = 0;
    QTest::keyClick(box, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(*queries, 1);
    expectCompanyTwoListed(list, listed(list));
}

TEST_P(LotInput, SituationBoxesQueryOnceForEveryChangeOfState) {
    auto* list = showList();
    auto queries = countQueries(list);
    ASSERT_EQ(listed(list), (std::vector<int>{1001, 1000}));
    list->edtPeriodoIni->SetDate(QDate(2026, 12, 14));
    list->edtPeriodoFin->SetDate(QDate(2026, 12, 16));

    // The assistive technology's toggle action, as a screen reader or desktop automation calls it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(list->chkFechados);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_TRUE(list->chkFechados->isChecked());
    EXPECT_EQ(listed(list), (std::vector<int>{1004, 1001, 1000, 1002}));
    EXPECT_EQ(*queries, 1);

    // A mouse click, the space bar and code: one query for each change.
    QTest::mouseClick(list->chkAbertos, Qt::LeftButton);
    EXPECT_EQ(*queries, 2);
    EXPECT_EQ(listed(list), (std::vector<int>{1000, 1002}));
    list->chkInconsistentes->setFocus();
    QTest::keyClick(list->chkInconsistentes, Qt::Key_Space);
    EXPECT_EQ(*queries, 3);
    EXPECT_EQ(listed(list), (std::vector<int>{1002}));
    list->chkFechados->setChecked(false);
    EXPECT_EQ(*queries, 4);
    EXPECT_TRUE(listed(list).empty());
    list->chkFechados->setChecked(false); // no change of state, no query
    EXPECT_EQ(*queries, 4);
}

TEST_P(LotInput, APeriodThatEndsBeforeItStartsIsToldNotListedEmpty) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    list->edtPeriodoIni->SetDate(QDate(2026, 12, 16));
    list->B_Localiza->click();
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text,
              QStringLiteral("Atenção! A data inicial não pode ser posterior à data final!"));
    EXPECT_EQ(listed(list), (std::vector<int>{1001, 1000})) << "the list keeps what it showed";
}

TEST_P(LotInput, ALimitSetByAnAssistiveToolIsSaved) {
    auto* list = showList();
    withDetail(list, 1000, [](Detalhe* detail) {
        // Dictation and assistive tools set the whole text (AT-SPI's SetTextContents).
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(detail->edtPesoLimite);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->editableTextInterface(), nullptr);
        const int length = field->textInterface()->characterCount();
        field->editableTextInterface()->replaceText(0, length, QStringLiteral("1234,5"));
        EXPECT_EQ(detail->edtPesoLimite->text(), QStringLiteral("1234,5"));
        detail->B_Grava->click();
        EXPECT_NE(detail->ModalResult(), ui::mrNone) << "saved and closed";
    });
    EXPECT_EQ(lot(1000, "round(PESO_LIMITE_LOTE, 3)"), "1234.5");
    EXPECT_EQ(lot(1000, "USUARIO_ALTERACAO_PESO"), "OPERADOR");
}

TEST_P(LotInput, TheLimitIsTypedAsTheFieldShowsIt) {
    struct Case {
        const char* typed;
        const char* stored; // "" when refused
    };
    // Lot 1000: produced 990,5, limit 1000.
    const std::vector<Case> cases = {
        {"1.053,768", "1053.768"},
        {"1053,768", "1053.768"},
        {"1.053", "1053"}, // a thousands separator is never a decimal point
        {"1053.768", ""},
        {"1,053.768", ""},
        {"mil", ""},
    };
    auto* list = showList();
    for (const Case& c : cases) {
        host->admin().execute("UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1000 "
                              "WHERE ID_LOTE_SEPARACAO = 1000");
        list->B_Localiza->click();
        ui::testing::DialogRecorder dialogs;
        withDetail(list, 1000, [&](Detalhe* detail) {
            detail->edtPesoLimite->setFocus();
            detail->edtPesoLimite->selectAll();
            test::typeInto(detail->edtPesoLimite, QString::fromLatin1(c.typed));
            detail->B_Grava->click();
            if (*c.stored) {
                EXPECT_EQ(dialogs.count(), 0u) << c.typed;
                return;
            }
            ASSERT_EQ(dialogs.count(), 1u) << c.typed;
            EXPECT_EQ(dialogs.last().request.text.toStdString(),
                      "Valor inválido: informe o número no formato 1.234,567");
            EXPECT_EQ(detail->ModalResult(), ui::mrNone) << "the form stays open";
            EXPECT_EQ(detail->edtPesoLimite->text(), QString::fromLatin1(c.typed)) << "nothing typed is lost";
            EXPECT_TRUE(detail->edtPesoLimite->hasFocus());
            EXPECT_EQ(detail->edtPesoLimite->selectedText(), QString::fromLatin1(c.typed));
        });
        EXPECT_EQ(lot(1000, "round(PESO_LIMITE_LOTE, 3)"), *c.stored ? c.stored : "1000") << c.typed;
    }

    // The message follows the module's language.
    session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(i18n::langEnglish);
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        detail->edtPesoLimite->setFocus();
        detail->edtPesoLimite->selectAll();
        test::typeInto(detail->edtPesoLimite, QStringLiteral("1053.768"));
        detail->B_Grava->click();
    });
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text.toStdString(), "Invalid value: enter the number as 1.234,567");
}

TEST_P(LotInput, EditingTheLimitKeepsItsThreeDecimals) {
    host->admin().execute("UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1100.5 "
                          "WHERE ID_LOTE_SEPARACAO = 1000");
    auto* list = showList();
    withDetail(list, 1000, [](Detalhe* detail) {
        ui::TDBEdit* field = detail->edtPesoLimite;
        // The first field has the focus when the detail opens: its edit form, every decimal.
        ASSERT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), QStringLiteral("1100,500"));
        // Without the focus, the display form.
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(field->text(), QStringLiteral("1.100,500"));
        field->setFocus();
        EXPECT_EQ(field->text(), QStringLiteral("1100,500"));
        // The last three characters deleted and 600 typed: 1100,600, not a hundred times more.
        field->end(false);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("600"));
        EXPECT_EQ(field->text(), QStringLiteral("1100,600"));
        detail->B_Grava->click();
    });
    EXPECT_EQ(lot(1000, "round(PESO_LIMITE_LOTE, 3)"), "1100.6");
}

TEST_P(LotInput, AnErasedLimitIsAskedForAndTypedAgain) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        ui::TDBEdit* field = detail->edtPesoLimite;
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        detail->B_Grava->click();
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_EQ(dialogs.last().request.text, QStringLiteral("Informe o Peso Limite."));
        EXPECT_EQ(detail->ModalResult(), ui::mrNone);
        EXPECT_TRUE(field->hasFocus());

        // Below the produced weight: the field again, its text selected for the next try.
        dialogs.clear();
        test::typeInto(field, QStringLiteral("900"));
        detail->B_Grava->click();
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_EQ(dialogs.last().request.text,
                  QStringLiteral("Atenção! o Peso Limite não pode ser menor que o peso produzido!"));
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), field->text());
        EXPECT_FALSE(field->text().isEmpty());
    });
    EXPECT_EQ(lot(1000, "round(PESO_LIMITE_LOTE, 3)"), "1000");
}

TAVRO_ON_BOTH_BACKENDS(LotInput);

} // namespace
