// The detail form over the list's own query on a real host database: the save with a failure at
// each step (the database unchanged, the record in edit with what was typed, a corrected save
// going through), the close question's three answers, the read-only view of a user without the
// update right, deletion and the view mode.

#include "form_fixture.h"
#include "widget_helpers.h"

#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace tavro;
using namespace tavro::framework;
using tavro::test::TF_TesteDetalhe;
using tavro::test::TF_TesteLista;
using ui::testing::whileModal;

namespace {

// Opens the detail form on the list's own data source, so both work on one record buffer: what is
// typed in the detail shows at once in the list's MainTable, while the database changes only when
// a save commits. The tests compare those two places.
class DetailGrid : public tavro::test::FormFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the list reads its records from the host
        // database it prepares.
        FormFixture::SetUp();
        lista = ui::Application::CreateForm(listaRef);
        lista->Show();
        detalhe = ui::TForm::Create<TF_TesteDetalhe>(lista, lista->DS_MainTable);
        // Show has opened the query by now, so the record can be found. Lot 1000 starts with a
        // weight limit of 1000, which later tests expect to see after a discard. If it is missing,
        // the ASSERT keeps the test body from running.
        ASSERT_TRUE(lista->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
    }
    // Typing goes through key events, as a user's would. Selecting first replaces the content;
    // otherwise 1234 typed over 1000 would be joined to it.
    static void digita(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        tavro::test::typeText(edit, text);
    }
    // Reads the stored value with separate SQL, past the dataset, so an unsaved edit does not show
    // here. The quotes make the dotted name a single identifier.
    std::string pesoNoBanco(int lote = 1000) const {
        return valor("SELECT PESO_LIMITE_LOTE FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = " +
                     std::to_string(lote));
    }
    // Reads the current record of the list's dataset, unsaved edits included, so the right lot
    // must be located first.
    double pesoNaLista() const {
        return lista->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat();
    }

    TF_TesteLista* listaRef = nullptr;
    TF_TesteLista* lista = nullptr;
    TF_TesteDetalhe* detalhe = nullptr;
};

TEST_F(DetailGrid, TypedValueIsSavedInOneTransactionAndTheFormCloses) {
    bool committed = false;
    // Runs inside the click on B_Grava. The flag tells a save (false) from a deletion (true).
    detalhe->OnCommit = [&](bool exclusao) {
        EXPECT_FALSE(exclusao);
        EXPECT_TRUE(database.InTransaction()); // after the apply, before the commit
        committed = true;
    };
    // Registered before AlteraRegistro, which blocks until the form closes. The record is already
    // in edit when the callback runs, so it is AlteraRegistro that starts the edit.
    whileModal([&](QWidget*) {
        EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsEdit);
        digita(detalhe->edtPesoLimite, QStringLiteral("1234"));
        detalhe->B_Grava->click();
    });
    detalhe->AlteraRegistro(lista->MainTable);
    EXPECT_TRUE(committed);
    EXPECT_EQ(pesoNoBanco(), "1234");
    EXPECT_FALSE(database.InTransaction());
    // The applied change must also leave the dataset's pending updates, or a later apply would
    // send it again.
    EXPECT_FALSE(lista->MainTable->UpdatesPending());
    EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(dialogs.count(), 0u) << dialogs.texts().join(" | ").toStdString();
}

// A failure at each step of the save: before the post, while the update is applied (a trigger, a
// value too large for its column), at the commit. Each leaves the database as it was and the
// record in edit with what the user typed; once the cause is gone the same record saves.
TEST_F(DetailGrid, FailedSaveRollsBackAndKeepsTheEditAtEveryStep) {
    // The deferred foreign key lets a child row with an unknown lot be inserted and is checked at
    // the commit, which gives the test a failure at that last step.
    admin("CREATE TABLE \"TAVRO.TESTE_FILHO\" (ID NUMBER, ID_LOTE NUMBER REFERENCES "
          "\"TAVRO_PCP.LOTE_SEPARACAO\" (ID_LOTE_SEPARACAO) DEFERRABLE INITIALLY DEFERRED)");
    // One way for the save to fail: falha sets up the cause before the form is shown, and corrige
    // removes it while the form is still open, so the second click saves the same edit.
    struct Caso {
        const char* nome;
        // Differs in every case, because each case ends saved and its weight is the next one's
        // starting value: 1000, 1500, 999, 1600 and at last 1700.
        QString peso;
        QString usuario;
        std::function<void()> falha;
        std::function<void()> corrige;
    };
    const std::vector<Caso> casos = {
        {"post recusado", "1500", "ANA",
         [&] {
             // Refuses the record before it is posted, so no update has reached the database yet.
             lista->MainTable->BeforePost = [](data::TDataSet&) {
                 throw std::runtime_error("Peso recusado pela regra do lote");
             };
         },
         [&] { lista->MainTable->BeforePost = nullptr; }},
        {"trigger recusa", "999", "ANA",
         [&] {
             // Fires only for the weight this case types, and refuses the update while it is being
             // applied. Dropping it lets the same 999 through.
             admin("CREATE TRIGGER TESTE_RECUSA BEFORE UPDATE ON \"TAVRO_PCP.LOTE_SEPARACAO\" "
                   "WHEN NEW.PESO_LIMITE_LOTE = 999 BEGIN SELECT RAISE(ABORT, 'ORA-20001: peso recusado'); "
                   "END");
         },
         [&] { admin("DROP TRIGGER TESTE_RECUSA"); }},
        {"valor grande", "1600", QString(31, u'X'), [] {},
         [&] {
             // The cause here is the typed user name of 31 characters, so there is nothing to set
             // up beforehand, and correcting means typing a shorter one into the open form. The
             // weight is left as typed.
             detalhe->edtUsuario->setFocus();
             detalhe->edtUsuario->selectAll();
             tavro::test::typeText(detalhe->edtUsuario, QStringLiteral("ANA"));
         }},
        {"commit falha", "1700", "ANA",
         [&] {
             // The insert runs in the save's open transaction and succeeds; lot 99999 does not
             // exist, so the commit is what fails. The rollback then has to undo this row together
             // with the lot's update.
             detalhe->OnCommit = [](bool) {
                 data::TQuery q;
                 q.DatabaseName = QStringLiteral("Data_Base");
                 q.SQL.SetText(
                     QStringLiteral("INSERT INTO TAVRO.TESTE_FILHO (ID, ID_LOTE) VALUES (1, 99999)"));
                 q.ExecSQL();
             };
         },
         [&] { detalhe->OnCommit = [](bool) {}; }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ASSERT_TRUE(lista->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
        // Taken anew in each round, since the previous case changed the stored weight.
        const std::string antes = pesoNoBanco();
        dialogs.clear();
        caso.falha();
        bool fechou = false;
        whileModal([&](QWidget*) {
            digita(detalhe->edtPesoLimite, caso.peso);
            digita(detalhe->edtUsuario, caso.usuario);
            detalhe->B_Grava->click();
            // The single dialog is the error message; the form must stay up behind it.
            EXPECT_EQ(dialogs.count(), 1u);
            EXPECT_TRUE(detalhe->isVisible());
            EXPECT_FALSE(database.InTransaction());
            EXPECT_EQ(pesoNoBanco(), antes);
            EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsEdit);
            EXPECT_EQ(detalhe->edtPesoLimite->text(), caso.peso);
            EXPECT_EQ(detalhe->edtUsuario->text(), caso.usuario);
            // The list shows the typed weight while the database still holds the old one: in the
            // trigger case 999 against 1500.
            EXPECT_EQ(pesoNaLista(), caso.peso.toDouble());
            caso.corrige();
            detalhe->B_Grava->click();
            fechou = detalhe->ModalResult() != ui::mrNone; // the showing ends once the action returns
            // If the corrected save fails as well, the showing is ended by hand; otherwise
            // AlteraRegistro would never return and the test would hang.
            if (!fechou)
                detalhe->setModalResult(ui::mrCancel);
        });
        dialogs.answer(ui::mrNo); // only asked when the corrected save failed too
        detalhe->AlteraRegistro(lista->MainTable);
        EXPECT_TRUE(fechou) << dialogs.texts().join(" | ").toStdString();
        EXPECT_EQ(pesoNoBanco(), caso.peso.toStdString());
        EXPECT_FALSE(database.InTransaction());
    }
}

// The close question appears when there are changes. Yes must leave 2222 in both database and
// list, No must bring 1000 back in both, and Cancel must leave the edit as it was.
TEST_F(DetailGrid, CloseQuestionYesSavesNoDiscardsCancelStays) {
    struct Caso {
        int resposta;
        std::string noBanco;
        double naLista;
    };
    for (const Caso& caso : {Caso{ui::mrYes, "2222", 2222}, Caso{ui::mrNo, "1000", 1000}}) {
        SCOPED_TRACE(caso.resposta);
        dialogs.clear();
        dialogs.answer(caso.resposta);
        whileModal([&](QWidget*) {
            // Qt delivers a shortcut only to the active window, so Esc would do nothing before
            // this.
            ASSERT_TRUE(QTest::qWaitForWindowActive(detalhe));
            digita(detalhe->edtPesoLimite, QStringLiteral("2222"));
            QTest::keyClick(detalhe->edtPesoLimite, Qt::Key_Escape); // Sair1's shortcut
            EXPECT_NE(detalhe->ModalResult(), ui::mrNone);
            if (detalhe->ModalResult() == ui::mrNone)
                detalhe->setModalResult(ui::mrCancel);
        });
        detalhe->AlteraRegistro(lista->MainTable);
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_EQ(dialogs.last().request.text, QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        EXPECT_TRUE(dialogs.last().request.buttons == ui::mbYesNoCancel);
        EXPECT_EQ(pesoNoBanco(), caso.noBanco);
        EXPECT_EQ(pesoNaLista(), caso.naLista);
        EXPECT_FALSE(lista->MainTable->UpdatesPending());
        // Puts the lot back to 1000 for the next round, since Yes has stored 2222. The update
        // bypasses the dataset, so the query is closed and reopened to read it, and the lot is
        // located again because reopening loses the position.
        admin(
            "UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET PESO_LIMITE_LOTE = 1000 WHERE ID_LOTE_SEPARACAO = 1000");
        lista->MainTable->Close();
        lista->MainTable->Open();
        ASSERT_TRUE(lista->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
    }

    // Cancel: the form stays open with the change; the next close (No) discards it.
    dialogs.clear();
    // Answers are used in order: Cancel for the first close and No for the second. They must be
    // queued before AlteraRegistro blocks.
    dialogs.answers({ui::mrCancel, ui::mrNo});
    bool conferido = false;
    whileModal([&](QWidget*) {
        digita(detalhe->edtPesoLimite, QStringLiteral("3333"));
        detalhe->B_Sair->click();
        // The question comes as the showing ends; once answered the form goes on being shown.
        QTimer::singleShot(0, detalhe, [&] {
            // Runs after the outer callback has returned, which works because it refers to the
            // test's locals and members and to nothing declared in that callback.
            EXPECT_TRUE(detalhe->isVisible());
            EXPECT_EQ(detalhe->edtPesoLimite->text(), QStringLiteral("3333"));
            EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsEdit);
            conferido = true;
            detalhe->B_Sair->click();
        });
    });
    detalhe->AlteraRegistro(lista->MainTable);
    EXPECT_TRUE(conferido);
    EXPECT_EQ(dialogs.count(), 2u);
    EXPECT_EQ(pesoNaLista(), 1000);

    // Nothing changed: no question.
    dialogs.clear();
    // The record was put in edit by AlteraRegistro but not touched, so closing just cancels the
    // edit.
    whileModal([&](QWidget*) { detalhe->B_Sair->click(); });
    detalhe->AlteraRegistro(lista->MainTable);
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsBrowse);
}

TEST_F(DetailGrid, FailingExitValidationStopsTheSaveWithTheFocusInTheBox) {
    int saidas = 0;
    // Reads the field and not the box, so the typed text must be in the record before the exit
    // handler runs. With the limit at 5000, 6000 throws and 4000 passes.
    detalhe->edtPesoLimite->OnExit = [&] {
        ++saidas;
        if (detalhe->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat() > 5000)
            throw std::runtime_error("Peso acima do permitido");
    };
    whileModal([&](QWidget*) {
        digita(detalhe->edtPesoLimite, QStringLiteral("6000"));
        // In Qt, click() does not move the focus, so the save itself has to complete the exit from
        // the box. The exception then stops it before anything is written.
        detalhe->B_Grava->click();
        EXPECT_EQ(saidas, 1); // exactly once, not again as the focus left
        EXPECT_TRUE(detalhe->isVisible());
        EXPECT_EQ(detalhe->ActiveControl(), detalhe->edtPesoLimite);
        EXPECT_EQ(pesoNoBanco(), "1000");
        digita(detalhe->edtPesoLimite, QStringLiteral("4000"));
        detalhe->B_Grava->click();
    });
    detalhe->AlteraRegistro(lista->MainTable);
    EXPECT_EQ(pesoNoBanco(), "4000");
}

TEST_F(DetailGrid, DeletionAsksThenDeletesOrRestoresTheRefusedRecord) {
    // Declined, and a Retorno other than Yes: nothing happens.
    dialogs.answer(ui::mrNo);
    // The second argument asks the user, and the answer No outweighs the Yes passed as Retorno.
    // Without the question, as in the next call, Retorno alone decides.
    detalhe->ExcluiRegistro(lista->MainTable, true, ui::mrYes);
    EXPECT_EQ(dialogs.last().request.text, QStringLiteral("Deseja excluir registro?"));
    detalhe->ExcluiRegistro(lista->MainTable, false, ui::mrNo);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = 1000"), "1");

    // Lot 1000 has pre-labels: the foreign key refuses, the record comes back in the list.
    EXPECT_ANY_THROW(detalhe->ExcluiRegistro(lista->MainTable, false, ui::mrYes));
    // The refusal reaches the caller as an exception. By then the transaction must be over and the
    // deletion gone from the pending updates, or the next apply would try it again.
    EXPECT_FALSE(database.InTransaction());
    EXPECT_FALSE(lista->MainTable->UpdatesPending());
    EXPECT_TRUE(lista->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = 1000"), "1");

    ASSERT_TRUE(lista->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1004.0));
    bool exclusao = false;
    // Set only now, so the flag can come from this deletion alone and not from the refused one
    // above.
    detalhe->OnCommit = [&](bool e) { exclusao = e; };
    detalhe->ExcluiRegistro(lista->MainTable, false, ui::mrYes);
    EXPECT_TRUE(exclusao);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = 1004"), "0");
    EXPECT_FALSE(lista->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1004.0));
}

TEST_F(DetailGrid, ViewModeDisablesSaveAndNewOnlyWhileShown) {
    // Disables the button but not its menu item, so the checks after the showing can tell
    // restoring from enabling: B_Novo has to come back disabled while Novo1 comes back enabled.
    detalhe->B_Novo->setEnabled(false);
    whileModal([&](QWidget*) {
        EXPECT_FALSE(detalhe->B_Grava->isEnabled());
        EXPECT_FALSE(detalhe->Grava1->isEnabled());
        EXPECT_FALSE(detalhe->B_Novo->isEnabled());
        EXPECT_FALSE(detalhe->Novo1->isEnabled());
        // Viewing starts no edit, unlike AlteraRegistro, so there is nothing to save or discard on
        // leaving.
        EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsBrowse);
        detalhe->B_Sair->click();
    });
    detalhe->ConsultaRegistro(lista->MainTable);
    EXPECT_TRUE(detalhe->B_Grava->isEnabled());
    EXPECT_TRUE(detalhe->Grava1->isEnabled());
    EXPECT_FALSE(detalhe->B_Novo->isEnabled());
    EXPECT_TRUE(detalhe->Novo1->isEnabled());
}

TEST_F(DetailGrid, NewCommandSavesTheRecordAndStartsAnother) {
    detalhe->MainTable = lista->MainTable;
    // The statement is nothing but an SQL comment, which is enough here because the new record is
    // closed untouched and never applied.
    lista->UPD_MainTable->InsertSQL.SetText(QStringLiteral("/* inserido para permitir inserir */"));
    int mostras = 0;
    detalhe->OnShow = [&] { ++mostras; };
    whileModal([&](QWidget*) {
        digita(detalhe->edtPesoLimite, QStringLiteral("1111"));
        detalhe->B_Novo->click();
        EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsInsert);
        // One for the opening and one for the new record: OnShow runs again although the form
        // never left its modal showing, which is why this callback simply goes on after the click.
        EXPECT_EQ(mostras, 2);
        detalhe->B_Sair->click(); // an untouched new record: no question
    });
    detalhe->AlteraRegistro(lista->MainTable);
    EXPECT_EQ(pesoNoBanco(), "1111");
    EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsBrowse);
}

// Repeats the set-up as a user who may neither update nor insert; the other tests run with the
// fixture's default user.
class DetailGridSemDireitos : public DetailGrid {
protected:
    std::string user() const override { return "CONSULTA"; }
};

// Without the update right AlteraRegistro still opens the form, but with its commands, boxes and
// grid locked and the record in browse. The lock belongs to the record shown and must be lifted by
// the next new one.
TEST_F(DetailGridSemDireitos, ReadOnlyViewUntilTheNextNewRecord) {
    whileModal([&](QWidget*) {
        EXPECT_TRUE(detalhe->ReadOnlyView());
        EXPECT_FALSE(detalhe->B_Grava->isEnabled());
        EXPECT_FALSE(detalhe->B_Novo->isEnabled());
        EXPECT_FALSE(detalhe->Grava1->isEnabled());
        EXPECT_FALSE(detalhe->Novo1->isEnabled());
        EXPECT_TRUE(detalhe->B_Sair->isEnabled());
        EXPECT_TRUE(detalhe->Sair1->isEnabled());
        EXPECT_TRUE(detalhe->grdDetalhe->ReadOnly);
        EXPECT_TRUE(detalhe->edtPesoLimite->isReadOnly());
        // Keys sent to the locked box must reach neither the text nor the field, which still reads
        // 1000.
        tavro::test::typeText(detalhe->edtPesoLimite, QStringLiteral("5"));
        EXPECT_EQ(lista->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat(), 1000);
        detalhe->Sair1->trigger();
    });
    detalhe->AlteraRegistro(lista->MainTable);
    EXPECT_EQ(dialogs.count(), 0u); // closing asks nothing
    EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(pesoNoBanco(), "1000");

    // A new record gives every command and grid its state from before the read-only view.
    whileModal([&](QWidget*) {
        EXPECT_FALSE(detalhe->ReadOnlyView());
        EXPECT_TRUE(detalhe->B_Grava->isEnabled());
        EXPECT_TRUE(detalhe->Grava1->isEnabled());
        EXPECT_FALSE(detalhe->B_Novo->isEnabled()); // CONSULTA may not insert either
        EXPECT_FALSE(detalhe->grdDetalhe->ReadOnly);
        EXPECT_FALSE(detalhe->edtPesoLimite->isReadOnly());
        detalhe->B_Sair->click();
    });
    // Closing the untouched new record cancels the insert and returns the list to browse.
    detalhe->NovoRegistro(lista->MainTable);
    EXPECT_EQ(lista->MainTable->State(), data::TDataSetState::dsBrowse);
}

} // namespace
