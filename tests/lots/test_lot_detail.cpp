// The lot detail on real widgets: the weight-limit rule through "Grava", the sample marks written at
// once, the read-only view, a refused save and a refused mark, and "Altera" finding its lot again.

#include "SeparacaoLotesRegras.h"
#include "U_TAVRO.h"
#include "db_controls.h"
#include "lot_screen_fixture.h"
#include "round_trips.h"

#include <QTableView>
#include <QTest>

using namespace tavro;
using tavro::test::LotScreenTest;

namespace {

using Detalhe = lots::TF_SeparacaoLotesDetalhe;

// Adds to the lot screen fixture a way to type a limit and two readers of the stored rows. The
// readers ask the database instead of the form's datasets, so a test sees what was written and not
// just what the screen shows.
class LotDetail : public LotScreenTest {
protected:
    static void typeLimit(Detalhe* detail, const QString& text) {
        // Selecting the old text first makes the typed limit replace it.
        detail->edtPesoLimite->selectAll();
        test::typeInto(detail->edtPesoLimite, text);
    }

    // The column goes into the SELECT as it stands, so it may also be an expression, as in
    // "round(PESO_LIMITE_LOTE, 3)". A NULL comes back as "~".
    std::string lot(int id, const char* column) {
        return db("SELECT " + std::string(column) +
                  " FROM TAVRO_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = " + std::to_string(id));
    }
    std::string label(int id, const char* column) {
        return db("SELECT " + std::string(column) +
                  " FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = " + std::to_string(id));
    }
};

// Halves are settled on the thousandths: 1000.0015 is 1000001.5 thousandths and goes up to the
// even 1000002, while 1000.0025 is 1000002.5 and comes down to the same 1000002. Just above the
// half, 1000.00251 goes up to 1000.003. Most of these decimals have no exact double, so the rule
// must hold for the nearest one.
TEST(WeightRounding, ThreeDecimalsHalvesToEven) {
    const std::vector<std::pair<double, double>> cases = {
        {1000.0004, 1000.0},
        {1000.0005, 1000.0},
        {1000.0015, 1000.002},
        {1000.0025, 1000.002},
        {1000.00251, 1000.003},
        {990.5, 990.5},
        {0.0005, 0.0},
        {-1.0005, -1.0},
        {9.9995, 9.9995 + 0.0005},
        {123456789.1234, 123456789.123},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which the case expected as the sum
    // 9.9995 + 0.0005 may need.
    for (const auto& [value, rounded] : cases)
        EXPECT_DOUBLE_EQ(lots::ArredondaPeso(value), rounded) << value;
}

TEST_P(LotDetail, WeightLimitRule) {
    struct Case {
        const char* name;
        bool nullLimit;     // the lot has no limit stored yet
        const char* typed;  // typed into "Peso Limite" (lot 1000 produced 990,5; limit 1000)
        bool refused;       // the message, the form left open in edit with the typed value
        const char* stored; // PESO_LIMITE_LOTE afterwards
        bool stamped;       // user and server time of the change recorded
    };
    // The limit is refused only when strictly below the 990,5 produced: 990,4 fails and 990,5
    // passes. A change is judged after rounding to three decimals, so 1000,0004 equals the stored
    // 1000 and is not stamped, while 1200,0025 becomes 1200.002 and is. With no limit stored the
    // same minimum holds: 900 is refused and 995 accepted.
    const std::vector<Case> cases = {
        {"below the produced weight", false, "990,4", true, "1000", false},
        {"equal to the produced weight", false, "990,5", false, "990.5", true},
        {"unchanged", false, "1000", false, "1000", false},
        {"differs only beyond the third decimal", false, "1000,0004", false, "1000", false},
        // Even: no change, nothing stamped, and the limit stored stays the one compared.
        {"a half at the fourth decimal rounds to even", false, "1000,0005", false, "1000", false},
        {"a change written rounded as compared", false, "1200,0025", false, "1200.002", true},
        {"raised", false, "1200,25", false, "1200.25", true},
        {"first limit below the produced weight", true, "900", true, "~", false},
        {"first limit", true, "995", false, "995", true},
    };
    auto* list = showList();
    for (const Case& c : cases) {
        // The cases share lot 1000, so each starts by restoring the limit and clearing both stamp
        // columns. Otherwise the stamp left by an accepted case would show up in the next one that
        // expects none.
        host->admin().execute(
            std::string("UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = ") +
            (c.nullLimit ? "NULL" : "1000") +
            ", USUARIO_ALTERACAO_PESO = NULL, DATA_ALTERACAO_PESO = NULL WHERE ID_LOTE_SEPARACAO = 1000");
        // Lists the lots again after the direct update, so the list does not keep the values of
        // the previous case.
        list->B_Localiza->click();
        // A new recorder for each case, so that the counts below hold that case's messages alone.
        ui::testing::DialogRecorder dialogs;
        withDetail(list, 1000, [&](Detalhe* detail) {
            typeLimit(detail, QString::fromLatin1(c.typed));
            detail->B_Grava->click();
            // mrNone means the form was not told to close. Comparing it with the flag checks both
            // ways: a refused limit keeps the form open and an accepted one, even unchanged,
            // closes it.
            EXPECT_EQ(detail->ModalResult() == ui::mrNone, c.refused) << c.name;
            if (c.refused) {
                // Guards the reads of dialogs.last() below. A failed ASSERT leaves only this
                // lambda, so the database checks after it still run.
                ASSERT_EQ(dialogs.count(), 1u) << c.name;
                EXPECT_EQ(dialogs.last().request.text,
                          QStringLiteral("Atenção! o Peso Limite não pode ser menor que o peso produzido!"));
                EXPECT_EQ(dialogs.last().request.type, ui::mtInformation);
                EXPECT_EQ(detail->MainTable->State(), data::TDataSetState::dsEdit) << c.name;
                // The typed limit stays in the row (shown in the field's display format).
                EXPECT_EQ(detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsString(),
                          QString::fromLatin1(c.typed))
                    << c.name;
            } else {
                EXPECT_EQ(dialogs.count(), 0u) << c.name;
            }
        });
        // Read at the column's scale (NUMBER(12,3)): what the database keeps of the typed digits.
        EXPECT_EQ(lot(1000, "round(PESO_LIMITE_LOTE, 3)"), c.stored) << c.name;
        // User and time go together: both are recorded for a real change, and both stay NULL for a
        // refused or unchanged limit.
        EXPECT_EQ(lot(1000, "USUARIO_ALTERACAO_PESO"), c.stamped ? "OPERADOR" : "~") << c.name;
        EXPECT_EQ(lot(1000, "DATA_ALTERACAO_PESO"), c.stamped ? test::kServerTime : "~") << c.name;
    }
}

// The steps build on each other. Three samples are marked at the start (9001, 9003 and 9005);
// marking 9002 makes four, unmarking 9003 three, marking 9004 four again, and the refused unmark
// of 9001 leaves four.
TEST_P(LotDetail, SamplesMarkedAndUnmarkedAtOnce) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        EXPECT_EQ(detail->txtEmpresa->text(), QStringLiteral("1 - Frigorífico Modelo Ltda"));
        EXPECT_EQ(detail->txtData->text(), QStringLiteral("15/12/2026"));
        EXPECT_EQ(detail->txtLote->text(), QStringLiteral("L261215-100100-0001"));
        // The first field has the focus: its edit form, every decimal kept.
        EXPECT_EQ(detail->edtPesoLimite->text(), QStringLiteral("1000,000"));
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        ui::TGridColumn& peso = *grid->ColumnByFieldName(QStringLiteral("PESO_LIQUIDO"));
        EXPECT_EQ(grid->DisplayText(0, *grid->ColumnByFieldName(QStringLiteral("HORA_PESAGEM"))),
                  QStringLiteral("14:37"));
        EXPECT_EQ(grid->DisplayText(0, *grid->ColumnByFieldName(QStringLiteral("NUMERO_CAIXA"))),
                  QStringLiteral("CX-000123"));
        EXPECT_EQ(grid->FooterText(amostra), QStringLiteral("3"));
        // The net weights of the five pre-labels: 20,5 + 21,25 + 19,75 + 22 + 18 = 101,5, marked
        // or not.
        EXPECT_EQ(grid->FooterText(peso), QStringLiteral("101,500"));

        // A click in the "Amostra" cell of 9002 (row 1) marks it by hand.
        QTableView* table = grid->Grid();
        // Lets the pending layout finish, since the cell's rectangle is taken next and the click
        // lands at its centre.
        QApplication::processEvents();
        const QRect cell = table->visualRect(table->model()->index(1, amostra.Index));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        // Read while the form is still open and before any "Grava": the click alone has written
        // the mark.
        EXPECT_EQ(label(9002, "AMOSTRA"), "S");
        EXPECT_EQ(label(9002, "AMOSTRA_AUTOMATICA"), "0");
        EXPECT_EQ(label(9002, "DATA_SEPARACAO_AMOSTRA"), test::kServerTime);
        EXPECT_EQ(label(9002, "USER_SEPARACAO_AMOSTRA"), "OPERADOR");
        EXPECT_EQ(grid->FooterText(amostra), QStringLiteral("4"));

        // 9003 was marked by hand: unmarking clears who and when.
        grid->ToggleCheckBox(2, amostra);
        EXPECT_EQ(label(9003, "AMOSTRA"), "N");
        EXPECT_EQ(label(9003, "DATA_SEPARACAO_AMOSTRA"), "~");
        EXPECT_EQ(label(9003, "USER_SEPARACAO_AMOSTRA"), "~");
        EXPECT_EQ(grid->FooterText(amostra), QStringLiteral("3"));

        // 9004 had no mark stored at all.
        grid->ToggleCheckBox(3, amostra);
        EXPECT_EQ(label(9004, "AMOSTRA"), "S");

        // 9001 was drawn automatically: it stays marked.
        EXPECT_EQ(dialogs.count(), 0u);
        // No message had come up until here, so the one counted next belongs to this unmark.
        grid->ToggleCheckBox(0, amostra);
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_EQ(
            dialogs.last().request.text,
            QStringLiteral("Atenção! Esta amostra foi gerada automaticamente, não é permitido desmarcar!"));
        EXPECT_EQ(label(9001, "AMOSTRA"), "S");
        EXPECT_EQ(label(9001, "AMOSTRA_AUTOMATICA"), "1");
        EXPECT_EQ(grid->DisplayText(0, amostra), QStringLiteral("S"));
        // The refused unmark must not leave the row in edit, and the cell and the footer still
        // count the sample.
        EXPECT_EQ(detail->Q_PreEtiqueta->State(), data::TDataSetState::dsBrowse);
        EXPECT_EQ(grid->FooterText(amostra), QStringLiteral("4"));

        // Leaving after marks only asks nothing.
        dialogs.clear();
        detail->B_Sair->click();
        EXPECT_NE(detail->ModalResult(), ui::mrNone);
        EXPECT_EQ(dialogs.count(), 0u);
    });
    // Reads id and mark of all five pre-labels in one string, so a mark written to a neighbouring
    // row would show too.
    EXPECT_EQ(test::listOf(host->admin(), "SELECT ID_PRE_ETIQUETA || AMOSTRA FROM TAVRO_PCP.PRE_ETIQUETA "
                                          "WHERE ID_LOTE_SEPARACAO = 1000 ORDER BY ID_PRE_ETIQUETA"),
              "9001S,9002S,9003N,9004S,9005S");
    EXPECT_EQ(lot(1000, "USUARIO_ALTERACAO_PESO"), "~") << "the lot itself was not saved";
}

// A mark or an unmark costs at most three round trips with the database (the server's date and the
// write; on the file, statements), once the detail's first mark has read the session's user.
TEST_P(LotDetail, ASampleClickTakesAtMostThreeRoundTrips) {
    auto* list = showList();
    withDetail(list, 1000, [&](Detalhe* detail) {
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        // This first mark stays outside the count because it also reads the session's user. It
        // leaves 9004 marked, which is why the third click below unmarks it.
        grid->ToggleCheckBox(3, amostra);
        ASSERT_EQ(label(9004, "AMOSTRA"), "S");
        const struct {
            int row, label;
            const char* mark;
        } clicks[] = {{1, 9002, "S"}, {2, 9003, "N"}, {3, 9004, "N"}};
        for (const auto& click : clicks) {
            // One counter per click, attached to the connection of the backend under test just
            // before the toggle.
            std::unique_ptr<test::RoundTripCounter> counter =
                GetParam() == test::Backend::Postgres
                    ? std::make_unique<test::RoundTripCounter>(login->oracle().host().pgHandle())
                    : std::make_unique<test::RoundTripCounter>(login->sqliteHandle());
            grid->ToggleCheckBox(click.row, amostra);
            EXPECT_LE(counter->roundTrips(), 3) << click.label;
            // The lower bound shows that the counter did see the write; a counter that saw nothing
            // would pass the upper bound.
            EXPECT_GE(counter->statements(), 1) << click.label;
            // Ends the counting before the check sends its own query.
            counter.reset();
            EXPECT_EQ(label(click.label, "AMOSTRA"), click.mark);
        }
    });
}

TEST_P(LotDetail, AMarkTheDatabaseRefusesIsNotShownAsWritten) {
    // A trigger refuses every change of 9002 as a locked row is refused.
    if (GetParam() == test::Backend::Sqlite)
        host->execNative(
            "CREATE TRIGGER trava_9002 BEFORE UPDATE ON \"TAVRO_PCP.PRE_ETIQUETA\" WHEN OLD.ID_PRE_ETIQUETA "
            "= 9002 BEGIN SELECT RAISE(ABORT, 'ORA-00054: resource busy and acquire with NOWAIT specified'); "
            "END;");
    else
        host->execNative(
            "CREATE FUNCTION tavro_pcp.trava_9002() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'ORA-00054: resource busy and acquire with NOWAIT specified'; END $$; "
            "CREATE TRIGGER trava_9002 BEFORE UPDATE ON tavro_pcp.pre_etiqueta FOR EACH ROW "
            "WHEN (OLD.id_pre_etiqueta = 9002) EXECUTE FUNCTION tavro_pcp.trava_9002()");
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        EXPECT_FALSE(ui::guarded([&] { grid->ToggleCheckBox(1, amostra); }));
        ASSERT_EQ(dialogs.count(), 1u) << "the error reaches the application's handler";
        EXPECT_TRUE(dialogs.last().request.text.contains(QStringLiteral("ORA-00054")));
        QApplication::processEvents();
        EXPECT_EQ(grid->DisplayText(1, amostra), QStringLiteral("N"));
        EXPECT_EQ(grid->FooterText(amostra), QStringLiteral("3"));
        // A change of 9002 left pending could be sent again with the next mark and refused again.
        EXPECT_FALSE(detail->Q_PreEtiqueta->UpdatesPending());
        // The next mark goes through.
        grid->ToggleCheckBox(3, amostra);
        EXPECT_EQ(label(9004, "AMOSTRA"), "S");
    });
    // Read once the detail is closed: leaving it did not write the refused mark either.
    EXPECT_EQ(label(9002, "AMOSTRA"), "N");
}

TEST_P(LotDetail, ARefusedSaveRollsBackAndKeepsTheTypedLimit) {
    // Lot 1002 is closed; its company now posts to accounting online.
    host->admin().execute("UPDATE TAVRO_FIS.EMPRESA SET CONTABILIZACAO_ONLINE = 1 WHERE CODIGO_EMPRESA = 1");
    auto* list = showList();
    // 1002 is a closed lot of 14/12/2026, so the period must reach back to that day and the closed
    // lots be ticked for the list to hold it.
    list->edtPeriodoIni->SetDate(QDate(2026, 12, 14));
    list->chkFechados->setChecked(true);
    list->B_Localiza->click();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1002, [&](Detalhe* detail) {
        // 900 differs from the 800 stored, so there is a change to write and the refusal comes
        // from the save itself.
        typeLimit(detail, QStringLiteral("900"));
        detail->B_Grava->click();
        EXPECT_EQ(detail->ModalResult(), ui::mrNone) << "the form stays open";
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_TRUE(dialogs.last().request.text.contains(QStringLiteral("CTB_ONLINE")));
        EXPECT_EQ(detail->MainTable->State(), data::TDataSetState::dsEdit);
        EXPECT_EQ(detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat(), 900.0);
        EXPECT_EQ(detail->edtPesoLimite->text(), QStringLiteral("900,000"));
        // A transaction left open would keep the refused changes alive and could carry them into
        // the next save.
        EXPECT_FALSE(session::DataModule_Library->Database1.InTransaction());
    });
    EXPECT_EQ(lot(1002, "PESO_LIMITE_LOTE"), "800");
    EXPECT_EQ(lot(1002, "USUARIO_ALTERACAO_PESO"), "~");
    EXPECT_EQ(mine("SELECT count(*) FROM TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"), "0");
}

TEST_P(LotDetail, AlteraFindsItsLotAgainAfterTheListChanged) {
    auto* list = showList();
    list->edtPeriodoIni->SetDate(QDate(2026, 12, 14));
    list->edtPeriodoFin->SetDate(QDate(2026, 12, 16));
    list->chkFechados->setChecked(true);
    list->B_Localiza->click();
    ASSERT_EQ(listed(list), (std::vector<int>{1004, 1001, 1000, 1002}));
    // The insert runs while the detail is open, so the list has to find 1000 again once the form
    // closes.
    withDetail(list, 1000, [&](Detalhe*) {
        // Meanwhile another workstation opens a newer lot: 1000 moves down the list.
        host->admin().execute(
            "INSERT INTO TAVRO_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, "
            "SEQUENCIAL_PRODUTO, DATA_LOTE, SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, "
            "SITUACAO) VALUES (1005, 1, 10, TO_DATE('15/12/2026', 'DD/MM/YYYY'), 5, 600, 0, 'A')");
    });
    // 1005 has the date of 1001 and 1000 but sequence 5, so it comes after 1004, dated the 16th,
    // and before 1001 with sequence 2. Lot 1000 moves from row 2 to row 3, and a list that only
    // remembered the row would now stand on 1001.
    EXPECT_EQ(listed(list), (std::vector<int>{1004, 1005, 1001, 1000, 1002}));
    EXPECT_EQ(list->MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsInteger(), 1000);
    EXPECT_EQ(list->grdLoteSeparacaoDBTableView1->FocusedRow(), 3);
    EXPECT_TRUE(list->btnPendencias->isEnabled());

    // A double click opens the current lot as well.
    list->MainTable->First();
    bool opened = false;
    // Set up before the double click, because the modal form holds the caller until something
    // closes it.
    ui::testing::whileModal([&](QWidget* w) {
        opened = w->objectName() == QLatin1String("F_SeparacaoLotesDetalhe");
        static_cast<ui::TForm*>(w)->setModalResult(ui::mrCancel);
    });
    emit list->grdLoteSeparacaoDBTableView1->DblClick();
    EXPECT_TRUE(opened);
    EXPECT_EQ(list->MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsInteger(), 1004);
}

// The same screen and helpers under a user without the update right. Only the login changes.
class LotDetailWithoutUpdateRight : public LotDetail {
protected:
    std::string user() const override { return "CONSULTA"; }
};

TEST_P(LotDetailWithoutUpdateRight, ShowsTheLotButChangesNothing) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        QApplication::processEvents();
        EXPECT_EQ(detail->Q_PreEtiqueta->RecordCount(), 5);
        EXPECT_FALSE(detail->B_Grava->isEnabled());
        EXPECT_TRUE(detail->edtPesoLimite->isReadOnly());
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        // Goes straight to the grid's toggle, so the read-only rule has to hold there too,
        // silently and with the cell still "N".
        grid->ToggleCheckBox(1, *grid->ColumnByFieldName(QStringLiteral("AMOSTRA")));
        EXPECT_EQ(grid->DisplayText(1, *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"))),
                  QStringLiteral("N"));
        detail->B_Sair->click();
        EXPECT_NE(detail->ModalResult(), ui::mrNone);
    });
    // The recorder was created before the form opened, so this covers opening, the toggle and
    // leaving.
    EXPECT_EQ(dialogs.count(), 0u) << "no question and no error";
    EXPECT_EQ(label(9002, "AMOSTRA"), "N");
    EXPECT_EQ(lot(1000, "PESO_LIMITE_LOTE"), "1000");
}

TAVRO_ON_BOTH_BACKENDS(LotDetail);
// A derived suite does not inherit the instantiation of its base: without this line its test would
// not run on either backend.
TAVRO_ON_BOTH_BACKENDS(LotDetailWithoutUpdateRight);

} // namespace
