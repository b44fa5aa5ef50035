// A save or a sample mark writes only what the screen read: when another workstation changed the
// lot (or the pre-label) in between, nothing is written, the user is told, and the screen shows the
// lot as it is now, the typed limit kept for another try. Work on another lot disturbs nothing.

#include "lot_screen_fixture.h"

#include <QTimer>

using namespace tavro;

namespace {

using Detalhe = lots::TF_SeparacaoLotesDetalhe;

const QString kAlterado = QStringLiteral(
    "Este lote foi alterado por outro usuário. Os dados foram relidos; confira e grave novamente.");
const QString kAbaixoDoProduzido =
    QStringLiteral("Atenção! o Peso Limite não pode ser menor que o peso produzido!");

class LotStaleSaves : public test::LotScreenTest {
protected:
    // Another workstation, logged in as a user of its own connection, commits at once.
    void elsewhere(const std::vector<std::string>& statements) {
        if (!other) {
            other = host->connect();
            other->setServerClockFixed("2026-12-15 10:25:00");
        }
        test::runBlock(other->oracle(), statements);
    }
    std::string lot(int id, const std::string& columns) {
        return db("SELECT " + columns +
                  " FROM TAVRO_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = " + std::to_string(id));
    }
    std::string label(int id) {
        return db("SELECT nvl(AMOSTRA, 'N') || '|' || nvl(USER_SEPARACAO_AMOSTRA, '~') FROM "
                  "TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = " +
                  std::to_string(id));
    }
    static void typeLimit(Detalhe* detail, const QString& limit) {
        detail->edtPesoLimite->setFocus();
        detail->edtPesoLimite->selectAll();
        test::typeInto(detail->edtPesoLimite, limit);
    }
    static double limitInForm(Detalhe* detail) {
        return detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat();
    }

    std::unique_ptr<test::HostLogin> other;
};

TEST_P(LotStaleSaves, ASaveOverAnotherWorkstationsChangeIsRefusedReadAgainAndSavedOnceChecked) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    bool closed = false;
    withDetail(list, 1000, [&](Detalhe* detail) {
        // Read as 1000 kg with 990.5 kg produced; meanwhile the other workstation raises the limit
        // to 1500 and 1200 kg are produced.
        typeLimit(detail, QStringLiteral("1100"));
        elsewhere(
            {"UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1500 WHERE ID_LOTE_SEPARACAO = 1000",
             "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_PRODUZIDO = 1200 WHERE ID_LOTE_SEPARACAO = 1000"});

        detail->B_Grava->click();
        EXPECT_EQ(dialogs.texts(), QStringList{kAlterado});
        EXPECT_EQ(dialogs.last().request.type, ui::mtInformation);
        EXPECT_EQ(detail->ModalResult(), ui::mrNone) << "the form stays open";
        EXPECT_EQ(detail->MainTable->State(), data::TDataSetState::dsEdit);
        // The lot as it is now behind the typed limit, which stays in the field.
        EXPECT_EQ(detail->MainTable->FieldByName(QStringLiteral("PESO_PRODUZIDO")).AsFloat(), 1200.0);
        EXPECT_EQ(detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).OldValue().toDouble(),
                  1500.0);
        EXPECT_EQ(limitInForm(detail), 1100.0);
        EXPECT_EQ(detail->edtPesoLimite->text(), QStringLiteral("1100,000"));
        EXPECT_EQ(QApplication::focusWidget(), detail->edtPesoLimite);

        // Saved again as it is, the rule now weighs the typed limit against what was produced.
        dialogs.clear();
        detail->B_Grava->click();
        EXPECT_EQ(dialogs.texts(), QStringList{kAbaixoDoProduzido});
        EXPECT_EQ(limitInForm(detail), 1100.0);

        dialogs.clear();
        typeLimit(detail, QStringLiteral("1300"));
        detail->B_Grava->click();
        EXPECT_EQ(dialogs.texts(), QStringList());
        closed = detail->ModalResult() != ui::mrNone;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(lot(1000, "PESO_LIMITE_LOTE || '|' || PESO_PRODUZIDO || '|' || USUARIO_ALTERACAO_PESO"),
              "1300|1200|OPERADOR");
    EXPECT_EQ(list->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat(), 1300.0);
}

TEST_P(LotStaleSaves, NothingIsWrittenWhenOnlyTheLastChangesStampsDiffer) {
    // The other workstation changed the limit and set it back: the limit read is the same, but the
    // lot was changed after it was read.
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        typeLimit(detail, QStringLiteral("1050"));
        elsewhere(
            {"UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1400 WHERE ID_LOTE_SEPARACAO = 1000",
             "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1000 WHERE ID_LOTE_SEPARACAO = 1000"});
        const std::string before = lot(1000, "PESO_LIMITE_LOTE || '|' || nvl(USUARIO_ALTERACAO_PESO, '~')");
        ASSERT_NE(before, "1000|~") << "the other workstation's change is stamped";
        detail->B_Grava->click();
        EXPECT_EQ(dialogs.texts(), QStringList{kAlterado});
        EXPECT_EQ(lot(1000, "PESO_LIMITE_LOTE || '|' || nvl(USUARIO_ALTERACAO_PESO, '~')"), before);
        EXPECT_EQ(limitInForm(detail), 1050.0);

        // Read again, the same limit saves.
        dialogs.clear();
        detail->B_Grava->click();
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_NE(detail->ModalResult(), ui::mrNone);
    });
    EXPECT_EQ(lot(1000, "PESO_LIMITE_LOTE"), "1050");
}

TEST_P(LotStaleSaves, AStaleSaveOnTheWayOutKeepsTheFormOpen) {
    // "Sair" with a typed limit, answered Yes: the save finds the lot changed elsewhere.
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    dialogs.answer(ui::mrYes);
    bool checked = false;
    withDetail(list, 1000, [&](Detalhe* detail) {
        typeLimit(detail, QStringLiteral("1100"));
        elsewhere(
            {"UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1500 WHERE ID_LOTE_SEPARACAO = 1000"});
        detail->B_Sair->click();
        // A modal form closes once this action returns; what it did is looked at right after.
        QTimer::singleShot(0, detail, [&, detail] {
            checked = true;
            EXPECT_EQ(dialogs.texts(),
                      (QStringList{QStringLiteral("Dados alterados. Deseja gravar o registro?"), kAlterado}));
            EXPECT_TRUE(detail->isVisible());
            EXPECT_EQ(detail->ModalResult(), ui::mrNone);
            EXPECT_EQ(detail->MainTable->State(), data::TDataSetState::dsEdit);
            EXPECT_EQ(limitInForm(detail), 1100.0);
            detail->Cancela();
            detail->Close();
        });
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(lot(1000, "PESO_LIMITE_LOTE"), "1500");
}

TEST_P(LotStaleSaves, AMarkOnAPreLabelChangedElsewhereIsReadAgainAsStored) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        data::TQuery& labels = *detail->Q_PreEtiqueta;
        ASSERT_EQ(grid->DisplayText(1, amostra), QStringLiteral("N")) << "9002";
        ASSERT_EQ(grid->FooterText(amostra), QStringLiteral("3"));

        // 9002 is marked by a supervisor elsewhere; this workstation, still showing it unmarked,
        // clicks it.
        elsewhere({"UPDATE TAVRO_PCP.PRE_ETIQUETA SET AMOSTRA = 'S', AMOSTRA_AUTOMATICA = 0 WHERE "
                   "ID_PRE_ETIQUETA = 9002"});
        const std::string stored = label(9002);
        EXPECT_FALSE(ui::guarded([&] { grid->ToggleCheckBox(1, amostra); }));
        EXPECT_EQ(dialogs.texts(), QStringList{kAlterado});
        EXPECT_EQ(label(9002), stored) << "nothing written";
        EXPECT_EQ(labels.State(), data::TDataSetState::dsBrowse);
        EXPECT_FALSE(labels.UpdatesPending());
        EXPECT_EQ(labels.FieldByName(QStringLiteral("ID_PRE_ETIQUETA")).AsInteger(), 9002);
        EXPECT_EQ(grid->DisplayText(1, amostra), QStringLiteral("S")) << "shown as stored";
        EXPECT_EQ(grid->FooterText(amostra), QStringLiteral("4"));

        // Now read as it is, the next click unmarks it.
        dialogs.clear();
        EXPECT_TRUE(ui::guarded([&] { grid->ToggleCheckBox(1, amostra); }));
        EXPECT_EQ(label(9002), "N|~");

        // A pre-label marked and unmarked here in a row is no change by anybody else, although the
        // database stamped the mark itself (9004 has no mark stored at all at first).
        EXPECT_TRUE(ui::guarded([&] { grid->ToggleCheckBox(3, amostra); }));
        EXPECT_EQ(label(9004), "S|OPERADOR");
        EXPECT_TRUE(ui::guarded([&] { grid->ToggleCheckBox(3, amostra); }));
        EXPECT_EQ(label(9004), "N|~");
        EXPECT_EQ(dialogs.texts(), QStringList());
        detail->Close();
    });
}

TEST_P(LotStaleSaves, WorkOnAnotherLotDisturbsNothing) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    bool closed = false;
    withDetail(list, 1000, [&](Detalhe* detail) {
        typeLimit(detail, QStringLiteral("1100"));
        // Elsewhere: lot 1001's limit and one of its marks.
        elsewhere(
            {"UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 650 WHERE ID_LOTE_SEPARACAO = 1001",
             "UPDATE TAVRO_PCP.PRE_ETIQUETA SET AMOSTRA = 'S', AMOSTRA_AUTOMATICA = 0 WHERE "
             "ID_PRE_ETIQUETA = 9010"});
        // A mark here and the limit here are written at once.
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        EXPECT_TRUE(ui::guarded([&] { grid->ToggleCheckBox(1, *grid->ColumnByFieldName("AMOSTRA")); }));
        detail->B_Grava->click();
        closed = detail->ModalResult() != ui::mrNone;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(lot(1000, "PESO_LIMITE_LOTE"), "1100");
    EXPECT_EQ(lot(1001, "PESO_LIMITE_LOTE"), "650");
    EXPECT_EQ(label(9002), "S|OPERADOR");
    EXPECT_EQ(label(9010).substr(0, 1), "S");
}

TAVRO_ON_BOTH_BACKENDS(LotStaleSaves);

} // namespace
