// The message form of the error translator: the user's wording of real database failures, the
// silent abort, the technical details on the clipboard, Enter, and the translator's own failures.

#include "errors_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

namespace {

using tavro::errors::F_Erro;
using tavro::errors::TF_Erro;
using tavro::test::ErrorsFixture;
namespace ui = tavro::ui;

// Makes handlers fail in chosen ways and compares what the translator's message form showed with
// the text a user should read. A test first queues an action for the next modal window and then
// raises the error through inHandler. The queued action runs while the form is up, copies its
// contents and closes it, so the checks after inHandler see a finished exchange. An action still
// left in the queue afterwards shows that no window was opened.
class Translate : public ErrorsFixture {};

TEST_F(Translate, DatabaseFailuresAreShownInTheUsersWords) {
    // The two texts are checked apart: raw against the technical text, shown against the memo. A
    // correct sentence produced by the wrong database failure is caught that way.
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* raw;   // part of the database's own message
        const char* shown; // the whole message the user reads
    };
    // Shared by the lock and privilege cases. The value 950 differs from the stored 500, so the
    // check after the loop would notice if either update got through.
    const QString lockedLot = QStringLiteral(
        "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 950 WHERE ID_LOTE_SEPARACAO = 1001");
    const std::vector<Case> cases = {
        {"constraint",
         [] {
             execModule("INSERT INTO TAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Outra')");
         },
         "UNIQUE constraint failed",
         "Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma "
         "identificação."},
        {"required field", [] { execModule("INSERT INTO TAVRO_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (9)"); },
         "NOT NULL constraint failed", "Campo obrigatório não informado: RAZAO_SOCIAL."},
        {"lock",
         [&] {
             // Another session holds the lot table for writing.
             tavro::data::Connection::borrow(host.admin()).exec("BEGIN IMMEDIATE");
             // execModule leaves the lambda by an exception, so the rollback sits in a destructor
             // that runs during unwinding. Without it the other session would keep its write
             // transaction, and the later UPDATE cases would meet the lock instead of their own
             // failure.
             struct End {
                 sqlite3* db;
                 ~End() { tavro::data::Connection::borrow(db).exec("ROLLBACK"); }
             } end{host.admin()};
             execModule(lockedLot);
         },
         "locked", "Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente."},
        {"too large", [] { execModule("UPDATE TAVRO_FIS.EMPRESA SET UF = 'RSX' WHERE CODIGO_EMPRESA = 1"); },
         "UF", "Texto maior que o permitido para o campo. Informe um texto menor: UF."},
        {"number too large",
         [] {
             // The sentence expected for a number names no column, while the one for a text that
             // is too long ends with the column, UF.
             execModule("UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1234567890 WHERE "
                        "ID_LOTE_SEPARACAO = 1000");
         },
         "ORA-01438", "Valor maior que o permitido para o campo. Informe um valor menor."},
        {"privilege",
         [&] {
             // Nothing sets this flag back within the test, so an update case added after this one
             // could be refused for privilege instead of its own reason. The case that follows
             // runs no SQL.
             tavro::data::Connection::borrow(host.admin())
                 .exec("UPDATE \"TAVRO.USUARIO\" SET NO_UPDATE = 1 WHERE USUARIO = 'OPERADOR'");
             execModule(lockedLot);
         },
         "ORA-01031", "Usuário sem permissão para executar esta operação."},
        {"unknown", [] { throw std::runtime_error("Balança 3 não respondeu ao pedido de peso."); },
         "Balança 3 não respondeu", "Balança 3 não respondeu ao pedido de peso."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a size of 1 means exactly one form for this error. The ASSERT
        // on that size also guards the shown[0] reads below it.
        shown.clear();
        readMessageAndClose();
        inHandler(c.fail);
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].memo, QString::fromUtf8(c.shown)) << c.name;
        // raw is only a fragment of the database's message, hence contains; the memo is compared
        // whole.
        EXPECT_TRUE(shown[0].tecnica.contains(QString::fromUtf8(c.raw)))
            << c.name << ": " << shown[0].tecnica.toStdString();
        EXPECT_TRUE(shown[0].frameless) << c.name;
        // Closing hides the form without freeing it: the same F_Erro serves the next case.
        EXPECT_FALSE(F_Erro->isVisible()) << c.name;
    }
    EXPECT_EQ(
        scalar("SELECT PESO_LIMITE_LOTE FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = 1001"),
        "500")
        << "no failing change reached the lot";
}

// The database words its errors in Portuguese; the form shows them in the module's language, the
// column a sentence names kept as the database names it.
TEST_F(Translate, DatabaseSentencesInTheModulesLanguage) {
    struct Case {
        int language;
        std::function<void()> fail;
        const char* shown;
    };
    const auto requiredField = [] {
        execModule("INSERT INTO TAVRO_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (9)");
    };
    // -5 lies below a produced weight of zero or more, so the refusal does not depend on how much
    // lot 1001 has produced.
    const auto belowProduced = [] {
        execModule(
            "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = -5 WHERE ID_LOTE_SEPARACAO = 1001");
    };
    const auto unknown = [] { throw std::runtime_error("Balança 3 não respondeu ao pedido de peso."); };
    const std::vector<Case> cases = {
        {tavro::i18n::langSpanish, requiredField, "Campo obligatorio no informado: RAZAO_SOCIAL."},
        {tavro::i18n::langEnglish, requiredField, "Required field not entered: RAZAO_SOCIAL."},
        {tavro::i18n::langSpanish, belowProduced,
         "¡Atención! ¡El Peso Límite no puede ser menor que el peso producido!"},
        {tavro::i18n::langEnglish, belowProduced,
         "Attention! The weight limit cannot be less than the produced weight!"},
        {tavro::i18n::langPortuguese, belowProduced,
         "Atenção! o Peso Limite não pode ser menor que o peso produzido!"},
        // A text the database did not word is shown as it came.
        {tavro::i18n::langEnglish, unknown, "Balança 3 não respondeu ao pedido de peso."},
    };
    for (const Case& c : cases) {
        // The language has to be set before the error is raised, because the sentence is chosen
        // while the error is being shown.
        module.siLangDispatcher_Main.setActiveLanguage(c.language);
        shown.clear();
        readMessageAndClose();
        inHandler(c.fail);
        ASSERT_EQ(shown.size(), 1u) << c.shown;
        EXPECT_EQ(shown[0].memo, QString::fromUtf8(c.shown));
    }
    module.siLangDispatcher_Main.setActiveLanguage(tavro::i18n::langPortuguese);
}

TEST_F(Translate, ASilentAbortShowsNothing) {
    ui::testing::DialogRecorder dialogs;
    // This action is meant to stay unused. If the translator opened its form, the action would
    // run, fill shown and leave the queue empty.
    readMessageAndClose();
    inHandler([] {
        ui::MessageDlg(QStringLiteral("O peso limite não pode ser menor que o peso produzido."),
                       ui::mtInformation, {ui::mbOK});
        // Abort ends the handler by an exception too, but one that carries nothing for the user,
        // so it must pass the translator without a form.
        ui::Abort();
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ui::testing::pendingModalActions(), 1u) << "no modal window was opened";
    EXPECT_EQ(dialogs.count(), 1u) << "only the screen's own message";
}

TEST_F(Translate, TheMessageFormAsDesigned) {
    TF_Erro& f = *F_Erro;
    EXPECT_EQ(f.Caption(), QStringLiteral("Mensagem"));
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(f.size(), QSize(479, 208));
    EXPECT_EQ(f.Memo1->geometry(), QRect(159, 71, 305, 90));
    EXPECT_TRUE(f.Memo1->isReadOnly());
    EXPECT_EQ(f.Memo1->palette().color(QPalette::Text), QColor(0, 0, 128));
    EXPECT_EQ(f.Image2->geometry(), QRect(164, 14, 53, 57));
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(f.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    EXPECT_TRUE(f.SpeedButton1->font().bold());
    QStringList items;
    // Each entry reads text|shortcut. An action without a shortcut ends in the bare bar, as
    // "Copiar informações técnicas|" does, while "Fechar|Return" is bound to Enter.
    for (const QAction* a : f.PopupMenu1->actions())
        items << a->text() + QLatin1Char('|') + a->shortcut().toString();
    EXPECT_EQ(items,
              QStringList({QStringLiteral("Copiar informações técnicas|"), QStringLiteral("Fechar|Return")}));
}

TEST_F(Translate, TechnicalDetailsOfATwoLineMessageAndEnterCloses) {
    const QString raw = QStringLiteral("Falha ao gravar o lote 1002.\nA balança 3 não respondeu.");
    QString clipboard;
    // Starts as mrNone so that the mrOk check fails if the queued action never runs.
    int result = ui::mrNone;
    QString memoAfterEnter;
    ui::testing::whileModal<TF_Erro>([&](TF_Erro* f) {
        ASSERT_NE(f, nullptr);
        // Key events and focus need an active window, so the test waits before it looks at the
        // memo's focus or sends Enter.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        EXPECT_TRUE(f->Memo1->hasFocus());
        f->Copiarinformaestcnicas1->trigger();
        clipboard = QGuiApplication::clipboard()->text();
        QTest::keyClick(f->Memo1, Qt::Key_Return);
        result = f->ModalResult();
        memoAfterEnter = f->Memo1->toPlainText();
        // If Enter did not close the form, OK is clicked instead; otherwise the modal loop would
        // never end and the test would hang.
        if (result == ui::mrNone)
            f->SpeedButton1->click();
    });
    inHandler([&] { throw std::runtime_error(raw.toStdString()); });
    // This error has no translation, so both sections carry the same two lines. A blank line
    // separates them and the text ends with a line break.
    EXPECT_EQ(clipboard, QStringLiteral("****** Mensagem Exibida ******\n"
                                        "Falha ao gravar o lote 1002.\nA balança 3 não respondeu.\n"
                                        "\n"
                                        "****** Mensagem Técnica ******\n"
                                        "Falha ao gravar o lote 1002.\nA balança 3 não respondeu.\n"));
    EXPECT_EQ(result, ui::mrOk) << "Enter closes the message with OK";
    EXPECT_EQ(memoAfterEnter, raw) << "Enter adds no line to the message";
}

TEST_F(Translate, AFailingTranslationShowsTheRawText) {
    // The module's connection is gone: the translation query cannot run.
    module.Database1.DetachHandle();
    // Worded like a unique-key violation, a failure that has a sentence of its own for the user.
    // Seeing it unchanged in the memo shows that the raw text was used.
    const char* raw = "ORA-00001: unique constraint (TAVRO_PCP.PK_LOTE_SEPARACAO) violated";
    QString clipboard;
    ui::testing::whileModal<TF_Erro>([&](TF_Erro* f) {
        shown.push_back({f->Memo1->toPlainText(), f->MensagemTecnica(), true});
        f->Copiarinformaestcnicas1->trigger();
        clipboard = QGuiApplication::clipboard()->text();
        f->SpeedButton1->click();
    });
    inHandler([&] { throw std::runtime_error(raw); });
    // Attached again before the first ASSERT, which would leave the test early and skip the line.
    module.Database1.AttachHandle(connection.handle());
    ASSERT_EQ(shown.size(), 1u) << "the failure does not escape: the message form still shows";
    EXPECT_EQ(shown[0].memo, QString::fromUtf8(raw));
    // The technical text is built in order: the raw error, a line break, then the reason why the
    // translation failed, which names the alias.
    EXPECT_TRUE(shown[0].tecnica.startsWith(QString::fromUtf8(raw) + QLatin1Char('\n')));
    EXPECT_TRUE(shown[0].tecnica.contains(QStringLiteral("Falha ao traduzir a mensagem: ")));
    EXPECT_TRUE(shown[0].tecnica.contains(QStringLiteral("Data_Base"))) << shown[0].tecnica.toStdString();
    EXPECT_TRUE(
        clipboard.startsWith(QStringLiteral("****** Mensagem Exibida ******\n") + QString::fromUtf8(raw)));
    EXPECT_TRUE(clipboard.endsWith(shown[0].tecnica + QLatin1Char('\n')));

    // With the connection back the next error is translated again.
    readMessageAndClose();
    inHandler([] { execModule("UPDATE TAVRO_FIS.EMPRESA SET UF = 'RSX' WHERE CODIGO_EMPRESA = 1"); });
    // shown was not cleared, so the second message is at index 1.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].memo,
              QStringLiteral("Texto maior que o permitido para o campo. Informe um texto menor: UF."));
}

TEST_F(Translate, AnErrorWhileTheMessageIsShownFollowsIt) {
    std::vector<QString> order;
    bool secondWhileFirstShown = false;
    // Raises a second error from inside the first form's modal loop. That inner inHandler call
    // returns without opening a window, which is why the memo can be read again right after it and
    // must still hold the first text.
    ui::testing::whileModal<TF_Erro>([&](TF_Erro* f) {
        order.push_back(f->Memo1->toPlainText());
        // Something behind the message fails (a timer of another screen).
        inHandler([] { throw std::runtime_error("Segundo erro"); });
        secondWhileFirstShown = f->Memo1->toPlainText() == QStringLiteral("Primeiro erro");
        f->SpeedButton1->click();
    });
    // Queued before the first error is raised, because both messages are shown and closed within
    // the single inHandler call below.
    ui::testing::whileModal<TF_Erro>([&](TF_Erro* f) {
        order.push_back(f->Memo1->toPlainText());
        f->SpeedButton1->click();
    });
    inHandler([] { throw std::runtime_error("Primeiro erro"); });
    EXPECT_TRUE(secondWhileFirstShown) << "the second error neither replaced nor interrupted the first";
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("Primeiro erro"), QStringLiteral("Segundo erro")}));
    // The technical text stays readable after the form closes and belongs to the last error shown.
    EXPECT_EQ(F_Erro->MensagemTecnica(), QStringLiteral("Segundo erro"));
    EXPECT_EQ(ui::testing::pendingModalActions(), 0u);
}

TEST_F(Translate, NoErrorReachesAFreedForm) {
    ui::testing::DialogRecorder dialogs;
    F_Erro->Free();
    EXPECT_EQ(F_Erro, nullptr);
    // Must stay unused: with the form freed, the error goes to a standard dialog, which the
    // recorder counts.
    readMessageAndClose();
    inHandler([] { throw std::runtime_error("Depois de liberado"); });
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(dialogs.count(), 1u) << "the platform's default handler shows it";
    EXPECT_EQ(dialogs.last().request.text, QStringLiteral("Depois de liberado"));
}

} // namespace
