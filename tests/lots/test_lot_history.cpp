// The weight-limit history under the lot detail's header: every change saved through the screen,
// newest first, with the reason typed in "Motivo"; its captions in the module's three languages and
// as a screen reader reads them.

#include "SeparacaoLotesTraducao.h"
#include "lot_screen_fixture.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QTableView>

using namespace tavro;

namespace {

using Detalhe = lots::TF_SeparacaoLotesDetalhe;

// Drives the lot detail's weight-limit history through the screen itself, with typed limits and
// reasons and a click on save, then checks the result both in the grid and in the database. The
// two helpers split the work: one opens a lot's detail and saves a change, the other flattens the
// history grid into one string per row for comparison. Tests share the fixture's list window, and
// each visit to a lot opens its detail anew through withDetail. Rows written by earlier saves are
// what later openings are expected to show, so the order of the saves matters.
class LotHistory : public test::LotScreenTest {
protected:
    // Types the limit and the reason into the lot's detail and saves: true when it closed saved.
    bool save(lots::TF_SeparacaoLotes* list, int lot, const QString& limit, const QString& reason) {
        // Stays false unless the lambda runs to its last line, so callers wrap the call in
        // ASSERT_TRUE before relying on the new history row.
        bool saved = false;
        withDetail(list, lot, [&](Detalhe* detail) {
            EXPECT_EQ(detail->edtMotivo->text(), QString()) << "every change starts without a reason";
            // Selecting the shown limit first makes the typed digits replace it instead of being
            // added to it.
            detail->edtPesoLimite->selectAll();
            test::typeInto(detail->edtPesoLimite, limit);
            detail->edtMotivo->setFocus();
            test::typeInto(detail->edtMotivo, reason);
            detail->B_Grava->click();
            // A refused save leaves the modal result at mrNone; any other value counts as saved.
            saved = detail->ModalResult() != ui::mrNone;
        });
        return saved;
    }
    // The rows of the history grid as shown, cells joined by '|'.
    static QStringList shown(Detalhe* detail) {
        ui::TGridTableView* grid = detail->grdHistoricoDBTableView1;
        QStringList rows;
        for (int row = 0; row < grid->Model()->rowCount(); ++row) {
            QStringList cells;
            // Cells are taken as display text, so numbers come formatted (1200.5 reads
            // "1.200,500"), and an empty reason leaves the row ending in '|'.
            for (int i = 0; i < grid->ColumnCount(); ++i)
                cells << grid->DisplayText(row, grid->Columns(i));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

TEST_P(LotHistory, EverySaveThroughTheScreenIsListedNewestFirstWithItsReason) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        EXPECT_EQ(shown(detail), QStringList()) << "no change yet";
        EXPECT_EQ(detail->edtMotivo->maxLength(), 200);
        EXPECT_FALSE(detail->grdHistoricoDBTableView1->Editing());
    });

    // A reason longer than the field takes is cut at 200 characters as it is typed.
    const QString longReason = QString(250, QLatin1Char('x'));
    // Each save starts from the limit the previous one left: 1000 to 1100, to 1200,5, to 1300. The
    // expected "De" and "Para" cells below follow that chain.
    ASSERT_TRUE(save(list, 1000, QStringLiteral("1100"), QStringLiteral("Ajuste da ordem nº 500")));
    ASSERT_TRUE(save(list, 1000, QStringLiteral("1200,5"), QString()));
    ASSERT_TRUE(save(list, 1000, QStringLiteral("1300"), longReason));
    EXPECT_EQ(dialogs.texts(), QStringList());
    // 250 characters were typed, so 200 here shows that the stored reason was cut too, not just
    // the displayed one.
    EXPECT_EQ(
        db("SELECT length(MOTIVO) FROM TAVRO_PCP.LOTE_SEPARACAO_HISTORICO WHERE PESO_LIMITE_NOVO = 1300"),
        "200");
    // nvl turns a null into '~'. The last save did carry a reason, so '~' shows that none stayed
    // on the lot's own row.
    EXPECT_EQ(db("SELECT nvl(MOTIVO_ALTERACAO_PESO, '~') FROM TAVRO_PCP.LOTE_SEPARACAO WHERE "
                 "ID_LOTE_SEPARACAO = 1000"),
              "~")
        << "the reason belongs to its change alone";

    withDetail(list, 1000, [&](Detalhe* detail) {
        // All three rows carry the same time, so the time alone cannot put 1300 first; the order
        // has to hold for changes saved within one second.
        EXPECT_EQ(shown(detail),
                  (QStringList{
                      QStringLiteral("15/12/2026 10:20:30|OPERADOR|1.200,500|1.300,000|990,500|") +
                          longReason.left(200),
                      QStringLiteral("15/12/2026 10:20:30|OPERADOR|1.100,000|1.200,500|990,500|"),
                      QStringLiteral(
                          "15/12/2026 10:20:30|OPERADOR|1.000,000|1.100,000|990,500|Ajuste da ordem nº 500"),
                  }));
        EXPECT_EQ(detail->edtMotivo->text(), QString());
    });
    // Another lot has a history of its own.
    withDetail(list, 1001, [&](Detalhe* detail) { EXPECT_EQ(shown(detail), QStringList()); });
}

TEST_P(LotHistory, AReasonLeftBehindByARefusedSaveIsNotKeptForTheNextLot) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    // Typed, refused (below the produced weight), and left without saving.
    withDetail(list, 1000, [&](Detalhe* detail) {
        detail->edtPesoLimite->selectAll();
        test::typeInto(detail->edtPesoLimite, QStringLiteral("900"));
        detail->edtMotivo->setFocus();
        test::typeInto(detail->edtMotivo, QStringLiteral("engano"));
        detail->B_Grava->click();
        // Lot 1000 has 990,500 produced, so a limit of 900 is refused and the detail stays open.
        EXPECT_EQ(detail->ModalResult(), ui::mrNone);
        EXPECT_EQ(detail->edtMotivo->text(), QStringLiteral("engano")) << "kept for the corrected save";
    });
    EXPECT_EQ(dialogs.count(), 1u);
    // The reason is deliberately not touched here: an "engano" left over from lot 1000 would be
    // saved with this change.
    withDetail(list, 1001, [&](Detalhe* detail) {
        detail->edtPesoLimite->selectAll();
        test::typeInto(detail->edtPesoLimite, QStringLiteral("600"));
        detail->B_Grava->click();
    });
    // The query has no WHERE, so the single row proves two things: the refused 900 wrote no
    // history, and lot 1001 was saved with a null reason.
    EXPECT_EQ(test::rowsOf(host->admin(), "SELECT ID_LOTE_SEPARACAO, PESO_LIMITE_NOVO, nvl(MOTIVO, '~') FROM "
                                          "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO"),
              std::vector<std::string>{"1001|600|~"});
}

TEST_P(LotHistory, CaptionsInEveryLanguageAndForScreenReaders) {
    auto* list = showList();
    // Gives the grid the one row that the row count and the cell text below depend on.
    ASSERT_TRUE(save(list, 1000, QStringLiteral("1100"), QStringLiteral("Reforço")));
    auto& dispatcher = session::DataModule_Library->siLangDispatcher_Main;
    // Language 1 comes last, so the shared dispatcher ends the loop in Portuguese.
    const struct {
        int language;
        const char* title;
        const char* columns;
        const char* reason;
    } cases[] = {
        {2, "Historial del Peso Límite", "Fecha|Usuario|De|Para|Producido|Motivo", "Motivo"},
        {3, "Weight Limit History", "Date|User|From|To|Produced|Reason", "Reason"},
        {1, "Histórico do Peso Limite", "Data|Usuário|De|Para|Produzido|Motivo", "Motivo"},
    };
    // Bound by reference on purpose: the check for the first pass compares the address of c with
    // that of cases[0], which a copy would never match.
    for (const auto& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        withDetail(list, 1000, [&](Detalhe* detail) {
            EXPECT_EQ(detail->lblHistorico->text(), QString::fromUtf8(c.title));
            QAccessibleInterface* table =
                QAccessible::queryAccessibleInterface(detail->grdHistoricoDBTableView1->Grid());
            // A failed ASSERT inside the lambda leaves only the lambda, so the loop still goes on
            // to the next language.
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(detail->grdHistoricoDBTableView1->accessibleName(), QString::fromUtf8(c.title));
            QAccessibleTableInterface* cells = table->tableInterface();
            ASSERT_NE(cells, nullptr);
            QStringList columns;
            for (int i = 0; i < cells->columnCount(); ++i)
                columns << cells->columnDescription(i);
            EXPECT_EQ(columns.join(QLatin1Char('|')), QString::fromUtf8(c.columns)) << c.language;
            ASSERT_EQ(cells->rowCount(), 1);
            // Cells are read at the first opening: without an assistive technology listening, Qt
            // keeps the cells it handed out before the grid was read again.
            if (&c == &cases[0]) {
                // Column 5, counted from zero, is the last of the six captions, the reason.
                EXPECT_EQ(cells->cellAt(0, 5)->text(QAccessible::Name), QStringLiteral("Reforço"));
            }
            // The label's text is compared without its accelerator mark, while the field's
            // accessible name must already be the plain word.
            EXPECT_EQ(lots::SemAcelerador(detail->lblMotivo->text()), QString::fromUtf8(c.reason));
            EXPECT_EQ(detail->edtMotivo->accessibleName(), QString::fromUtf8(c.reason));
        });
    }
}

TAVRO_ON_BOTH_BACKENDS(LotHistory);

} // namespace
