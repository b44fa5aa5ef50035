// Scanning boxes in the lot detail: what a keyboard-wedge scanner types into "Leitura" (F2, the code,
// Enter) finds the pre-label and, with "Marcar ao ler", marks it through the grid's own click; codes
// of no pre-label or of another lot's change nothing and say so; the choice is kept per user; a
// user without the update right finds but does not mark. Stored values checked on both backends.

#include "SeparacaoLotesLeitura.h"
#include "SeparacaoLotesTraducao.h"
#include "lot_screen_fixture.h"
#include "si_lang.h"

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro;
using tavro::test::LotScreenTest;
using tavro::test::paintedWith;

namespace {

using Detalhe = lots::TF_SeparacaoLotesDetalhe;

// Drives the open lot detail with synthetic keystrokes and checks each scan in three places: the
// widgets, the dataset's current record and the row stored in the database. The fixture points the
// per-user choices at a temporary file before the shared screen fixture starts, and its helpers
// send keys to whatever has the focus, so pressF2 has to come before scan. The parsing of codes is
// tested first, without any screen or database. The tests after it open lot 1000 and run on both
// backends, and a derived fixture repeats the scans as a user without the update right.
class LotScan : public LotScreenTest {
protected:
    void SetUp() override {
        // The users' choices go to a file of this test.
        qputenv("TAVRO_USER_SETTINGS", settings.filePath(QStringLiteral("usuarios.ini")).toUtf8());
        // Runs after the variable is set, so whatever the shared fixture starts already sees the
        // temporary file. TearDown goes the other way round and keeps the variable until the
        // screens are gone.
        LotScreenTest::SetUp();
    }
    void TearDown() override {
        LotScreenTest::TearDown();
        qunsetenv("TAVRO_USER_SETTINGS");
    }

    // What the scanner does: the code's characters, then Enter, into whatever has the focus.
    static void scan(const QString& code) {
        QWidget* target = QApplication::focusWidget();
        // A fatal assertion leaves only this helper, not the test that called it; the caller goes
        // on to its own checks.
        ASSERT_NE(target, nullptr);
        test::typeInto(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    static void pressF2(Detalhe* detail) {
        // With no focused widget the key goes to the detail itself, so the shortcut can be tried
        // from any starting point.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : detail, Qt::Key_F2);
    }
    static QString focusedKey(Detalhe* detail) {
        // Reads the dataset's current record, not the grid's row; the marking test compares the
        // two separately.
        return detail->Q_PreEtiqueta->FieldByName(QStringLiteral("ID_PRE_ETIQUETA")).AsString();
    }

    std::string label(int id, const char* column) {
        return db("SELECT " + std::string(column) +
                  " FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = " + std::to_string(id));
    }
    // Joins the three fields that tell the kinds of sample apart, with "-" for NULL:
    // "S/0/OPERADOR" is marked by hand, "S/1/-" is drawn automatically, and "-/-/-" has never been
    // touched, unlike "N/-/-".
    std::string stored(int id) {
        return label(id, "NVL(AMOSTRA, '-') || '/' || NVL(TO_CHAR(AMOSTRA_AUTOMATICA), '-') || '/' || "
                         "NVL(USER_SEPARACAO_AMOSTRA, '-')");
    }

    // A fixture object is created for each test, so no choice saved by one test reaches the next.
    QTemporaryDir settings;
};

TEST(ScannedCodes, EtiquetaAndBareKey) {
    // A full code has 19 characters: nine of product, then ten of key, both padded with zeros.
    // 100100 and 9002 give 000100100 and 0000009002. A shorter run of digits is a bare key, which
    // names no product and therefore matches any.
    struct Case {
        const char* read;
        bool valid;
        double key;
        const char* product; // the product whose pre-label the code must be
        bool matches;
    } const cases[] = {
        {"0001001000000009002", true, 9002, "100100", true},
        {" 0001001000000009002 ", true, 9002, "100100", true},
        {"0001001000000009002", true, 9002, "100200", false},
        {"9002", true, 9002, "100200", true},
        {"0000009002", true, 9002, "100100", true},
        // A code longer than nine characters is cut, as the report's LPAD cuts it.
        {"1234567890000009002", true, 9002, "1234567890123", true},
        {"ABC", false, 0, "100100", false},
        {"", false, 0, "100100", false},
        {"0", false, 0, "100100", false},
        {"00010010000000090AB", false, 0, "100100", false},
        {"L261215-100100-0001", false, 0, "100100", false},
    };
    for (const Case& c : cases) {
        const lots::Leitura read = lots::InterpretaLeitura(QString::fromLatin1(c.read));
        EXPECT_EQ(read.valida, c.valid) << c.read;
        // Codes that cannot be read must also give key 0, which is why "0" itself counts as
        // invalid.
        EXPECT_EQ(read.ID_PRE_ETIQUETA, c.key) << c.read;
        EXPECT_EQ(read.confere(QString::fromLatin1(c.product)), c.matches) << c.read << " " << c.product;
    }
    EXPECT_EQ(lots::EtiquetaPreEtiqueta(QStringLiteral("100100"), 9002),
              QStringLiteral("0001001000000009002"));
    // Both parts are too long here and keep their leading characters: the product becomes
    // 123456789 and the eleven-digit key 12345678901 becomes 1234567890.
    EXPECT_EQ(lots::EtiquetaPreEtiqueta(QStringLiteral("1234567890123"), 12345678901.0),
              QStringLiteral("1234567891234567890"));
}

TEST_P(LotScan, ScansFindAndMarkThroughTheClickPath) {
    // Stored before the detail opens, because the check box is expected to be ticked already when
    // the form appears.
    lots::GuardaMarcarAoLer(QStringLiteral("OPERADOR"), true);
    // The expected lot number is built by the database's own package function, so the message is
    // compared with what the database would print; it replaces %L in the cases.
    const QString otherLot = QString::fromStdString(mine(
        "SELECT SUBSTR(TAVRO_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE(DATA_LOTE, '100200', SEQUENCIA_LOTE, 2), "
        "1, 40) FROM TAVRO_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = 1001"));
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        EXPECT_TRUE(detail->chkMarcarAoLer->isChecked()) << "the user's choice of an earlier session";
        pressF2(detail);
        ASSERT_EQ(QApplication::focusWidget(), detail->edtLeitura);
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        // The cases share one open detail and run in order, so the sample count carries over: the
        // lot starts with three samples, 9002 makes four and 9004 five, and nothing later may
        // change it.
        struct Case {
            const char* what;
            const char* read;
            const char* focused; // the pre-label the grid shows, "" = where it was
            const char* message; // "%L" the other lot's number
            bool refused;
            int key;             // the pre-label checked in the database
            const char* stored;  // AMOSTRA/AMOSTRA_AUTOMATICA/USER_SEPARACAO_AMOSTRA afterwards
            const char* samples; // the footer's count
        } const cases[] = {
            {"the box's ETIQUETA marks it", "0001001000000009002", "9002",
             "Pré-etiqueta 9002 marcada como amostra.", false, 9002, "S/0/OPERADOR", "4"},
            {"a bare key, a pre-label without any mark", "9004", "9004",
             "Pré-etiqueta 9004 marcada como amostra.", false, 9004, "S/0/OPERADOR", "5"},
            {"an automatic sample stays as drawn", "0001001000000009001", "9001",
             "Pré-etiqueta 9001 já é amostra.", false, 9001, "S/1/-", "5"},
            {"a hand-marked sample is not unmarked", "9003", "9003", "Pré-etiqueta 9003 já é amostra.", false,
             9003, "S/0/SUPERVISOR", "5"},
            {"a pre-label of another lot", "0001002000000009010", "",
             "O código lido 0001002000000009010 é de uma pré-etiqueta do lote %L, não deste lote.", true,
             9010, "N/-/-", "5"},
            {"a code of no pre-label", "0001001000000009999", "",
             "Nenhuma pré-etiqueta tem o código lido: 0001001000000009999", true, 9999, "<none>", "5"},
            {"this lot's key under another product's code", "0001002000000009005", "",
             "Nenhuma pré-etiqueta tem o código lido: 0001002000000009005", true, 9005, "S/1/-", "5"},
            {"what is no code at all", "L261215-100100-0001", "",
             "Nenhuma pré-etiqueta tem o código lido: L261215-100100-0001", true, 9002, "S/0/OPERADOR", "5"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Taken before the scan, since a refused code must leave the current record where it
            // was.
            const QString before = focusedKey(detail);
            scan(QString::fromLatin1(c.read));
            EXPECT_EQ(focusedKey(detail), *c.focused ? QString::fromLatin1(c.focused) : before);
            EXPECT_EQ(detail->lblMensagemLeitura->text(),
                      QString::fromUtf8(c.message).replace(QStringLiteral("%L"), otherLot));
            EXPECT_EQ(detail->edtLeitura->accessibleDescription(), detail->lblMensagemLeitura->text());
            EXPECT_TRUE(detail->edtLeitura->text().isEmpty()) << "ready for the next box";
            EXPECT_EQ(QApplication::focusWidget(), detail->edtLeitura);
            // Read straight after the scan, with no save button pressed: the mark has to be in the
            // database already. The key checked need not be the one scanned; the last case looks
            // at 9002 to see that its earlier mark survived.
            EXPECT_EQ(stored(c.key), c.stored);
            EXPECT_EQ(grid->FooterText(amostra), QString::fromLatin1(c.samples));
        }
        EXPECT_EQ(dialogs.count(), 0u)
            << "a scan never stops on a dialog: " << dialogs.texts().join(" / ").toStdString();
        EXPECT_EQ(label(9002, "DATA_SEPARACAO_AMOSTRA"), test::kServerTime);
        // No edit may be left pending once the scans are done.
        EXPECT_EQ(detail->Q_PreEtiqueta->State(), data::TDataSetState::dsBrowse);
        // The grid shows the row it went to.
        EXPECT_EQ(grid->FocusedRow(), grid->Model()->rowOfRecNo(detail->Q_PreEtiqueta->RecNo()));
    });
    // Lists the pre-labels of the other lots too, so a mark that landed on the wrong row would
    // show up here.
    EXPECT_EQ(test::listOf(host->admin(), "SELECT ID_PRE_ETIQUETA || NVL(AMOSTRA, '-') FROM "
                                          "TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA >= 9001 ORDER BY 1"),
              "9001S,9002S,9003S,9004S,9005S,9010N,9020N");
}

TEST_P(LotScan, TwentyBoxesInARowWithoutTheMouse) {
    std::vector<std::string> boxes;
    for (int i = 0; i < 20; ++i)
        boxes.push_back(
            "INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, "
            "SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, DATA_CRIACAO, USUARIO_CRIACAO, PESO_LIQUIDO, "
            "PECAS, AMOSTRA) VALUES (" +
            std::to_string(9100 + i) + ", 1000, 500, 10, " + std::to_string(10 + i) +
            ", TO_DATE('15/12/2026 15:00', 'DD/MM/YYYY HH24:MI'), 'B', 10, 1, 'N')");
    // Inserted before the list and detail are opened, so the new boxes are among the records the
    // detail loads.
    test::runBlock(host->admin(), boxes);
    auto* list = showList();
    withDetail(list, 1000, [&](Detalhe* detail) {
        ASSERT_EQ(QApplication::focusWidget(), detail->edtPesoLimite) << "the weight limit comes first";
        // The choice made with the keyboard: to the field, Tab to the box, Space, back with F2.
        pressF2(detail);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), detail->chkMarcarAoLer);
        QTest::keyClick(detail->chkMarcarAoLer, Qt::Key_Space);
        ASSERT_TRUE(detail->chkMarcarAoLer->isChecked());
        pressF2(detail);
        // Counts down, so 9100 is the last box read; the message and the current record checked
        // below depend on that.
        for (int i = 19; i >= 0; --i)
            scan(lots::EtiquetaPreEtiqueta(QStringLiteral("100100"), 9100 + i));
        EXPECT_EQ(detail->lblMensagemLeitura->text(),
                  QStringLiteral("Pré-etiqueta 9100 marcada como amostra."));
        // What the scan did, as painted: navy, then red for a code no pre-label has.
        const auto painted = [&](const QColor& colour) {
            // Grabs the label anew on each call, so the colours are those of the message showing
            // at that moment.
            const QImage image = detail->lblMensagemLeitura->grab().toImage();
            return paintedWith(image, image.rect(), colour);
        };
        EXPECT_TRUE(painted(QColor(0, 0, 0x80)));
        EXPECT_FALSE(painted(QColor(0xb0, 0, 0)));
        // 77 is a well-formed bare key, so it passes the parsing and is refused only because no
        // pre-label has it.
        scan(QStringLiteral("77"));
        EXPECT_TRUE(painted(QColor(0xb0, 0, 0)));
        EXPECT_FALSE(painted(QColor(0, 0, 0x80)));
        EXPECT_EQ(focusedKey(detail), QStringLiteral("9100"));
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        // The lot's three original samples plus the twenty just marked.
        EXPECT_EQ(grid->FooterText(*grid->ColumnByFieldName(QStringLiteral("AMOSTRA"))),
                  QStringLiteral("23"));
    });
    const std::string boxesMarked =
        " FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA BETWEEN 9100 AND 9119 AND "
        "AMOSTRA = 'S' AND AMOSTRA_AUTOMATICA = 0 AND USER_SEPARACAO_AMOSTRA = 'OPERADOR'";
    EXPECT_EQ(db("SELECT COUNT(*)" + boxesMarked), "20");
    // The earliest and the latest date both equal the server time, so no marked box carries a
    // different one.
    EXPECT_EQ(db("SELECT MIN(DATA_SEPARACAO_AMOSTRA)" + boxesMarked), test::kServerTime);
    EXPECT_EQ(db("SELECT MAX(DATA_SEPARACAO_AMOSTRA)" + boxesMarked), test::kServerTime);
    // The choice outlives the session, for this user only.
    EXPECT_TRUE(lots::LeMarcarAoLer(QStringLiteral("OPERADOR")));
    // Nothing was saved for this user, so this also shows that the choice is off by default.
    EXPECT_FALSE(lots::LeMarcarAoLer(QStringLiteral("CONSULTA")));
}

TEST_P(LotScan, CaptionsInEveryLanguageAndForScreenReaders) {
    auto* list = showList();
    auto& dispatcher = session::DataModule_Library->siLangDispatcher_Main;
    withDetail(list, 1000, [&](Detalhe* detail) {
        struct Case {
            int language;
            const char* field;
            const char* mark;
            const char* unknown;
        } const cases[] = {
            {2, "Lectura", "Marcar al leer", "Ninguna pre-etiqueta tiene el código leído: 77"},
            {3, "Scan", "Mark when scanned", "No pre-label has the code read: 77"},
            {1, "Leitura", "Marcar ao ler", "Nenhuma pré-etiqueta tem o código lido: 77"},
        };
        for (const Case& c : cases) {
            // Switched while the detail is open, so captions already on screen must change too.
            // Portuguese comes last, which makes it a real change and leaves the form in that
            // language.
            dispatcher.setActiveLanguage(c.language);
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(detail->edtLeitura);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(QAccessible::Name), QString::fromUtf8(c.field));
            QAccessibleInterface* mark = QAccessible::queryAccessibleInterface(detail->chkMarcarAoLer);
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(mark->text(QAccessible::Name), QString::fromUtf8(c.mark));
            // The visible caption may carry an accelerator mark, which is removed before
            // comparing; the accessible name must come without it.
            EXPECT_EQ(lots::SemAcelerador(detail->lblLeitura->text()), QString::fromUtf8(c.field));
            pressF2(detail);
            scan(QStringLiteral("77"));
            EXPECT_EQ(detail->lblMensagemLeitura->text(), QString::fromUtf8(c.unknown));
        }
    });
}

// Same set-up and helpers under another login; only the tests declared for this class run with it,
// not those of the base.
class LotScanWithoutUpdateRight : public LotScan {
protected:
    std::string user() const override { return "CONSULTA"; }
};

TEST_P(LotScanWithoutUpdateRight, FindsButDoesNotMark) {
    // Switched on in advance, so that the missing mark below comes from the user's rights and not
    // from an unset choice.
    lots::GuardaMarcarAoLer(QStringLiteral("CONSULTA"), true);
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](Detalhe* detail) {
        EXPECT_FALSE(detail->chkMarcarAoLer->isEnabled());
        pressF2(detail);
        scan(QStringLiteral("0001001000000009002"));
        EXPECT_EQ(focusedKey(detail), QStringLiteral("9002"));
        EXPECT_EQ(detail->lblMensagemLeitura->text(), QStringLiteral("Pré-etiqueta 9002 encontrada."));
        scan(QStringLiteral("9004"));
        EXPECT_EQ(focusedKey(detail), QStringLiteral("9004"));
    });
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_EQ(stored(9002), "N/-/-");
    // The empty mark must stay NULL and not turn into 'N'.
    EXPECT_EQ(stored(9004), "-/-/-");
}

// Parameterised tests need their fixture instantiated, so a new fixture class needs its own line
// here; the plain ScannedCodes test does not.
TAVRO_ON_BOTH_BACKENDS(LotScan);
TAVRO_ON_BOTH_BACKENDS(LotScanWithoutUpdateRight);

} // namespace
