// Languages: the dispatcher, a form's translation table and the grid translation file.

#include "grid_localizer.h"
#include "si_lang.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tavro::i18n;

namespace {

// A browse-form-like window with two tool buttons and its translation table.
struct EntryGrid {
    // The widgets come first and the dispatcher is linked last: linking applies the dispatcher's
    // active language at once, so the table must already be filled. With English active
    // beforehand, B_Novo reads "&New" as soon as the constructor ends.
    explicit EntryGrid(TsiLangDispatcher* dispatcher) {
        form = std::make_unique<QWidget>();
        form->setObjectName("F_EntryGrid5");
        form->setWindowTitle("EntryGrid5");
        novo = new QToolButton(form.get());
        novo->setObjectName("B_Novo");
        novo->setText("&Novo");
        novo->setToolTip("Cria um novo registro");
        pesquisa = new QToolButton(form.get());
        pesquisa->setObjectName("B_Pesquisa_Principal");
        pesquisa->setText("&Pesquisa");
        lbl = new QLabel(form.get());
        lbl->setObjectName("lblEmpresa");

        lang = new TsiLang(form.get(), "siLang_F_EntryGrid5");
        // The texts stand in the order Portuguese, Spanish, English, while languages are numbered
        // from 1, so language n takes the entry at index n - 1. Language 3 gives "&New".
        lang->addCaption("B_Novo", {"&Novo", "&Nuevo", "&New"});
        // A list may be shorter than the number of languages. The hint has no second or third
        // entry, so Spanish and English show the Portuguese one.
        lang->addHint("B_Novo", {"Cria um novo registro"});
        // A null QString counts as no translation given, just like a missing entry, and falls back
        // to the first text.
        lang->addCaption("B_Pesquisa_Principal", {"&Pesquisa", QString(), QString()});
        lang->addCaption("lblEmpresa", {"Empresa", "Empresa", "Company"});
        lang->addCaption("F_EntryGrid5", {"EntryGrid5"});
        lang->addCaption("B_Removido", {"x", "y", "z"}); // a component the form no longer has
        lang->addString("IDS_0", {"Listagem ", "Listado", "Report"});
        // Holds both kinds of blank on purpose: the Spanish entry is empty but not null and is
        // used as it stands, while the null English entry falls back to the Portuguese question.
        lang->addString("IDS_1", {"Dados alterados. Deseja gravar o registro?", "", QString()});
        lang->setLangDispatcher(dispatcher);
    }
    // Owns everything below: the buttons, the label and the table are its children, so the raw
    // pointers are valid only as long as this form lives.
    std::unique_ptr<QWidget> form;
    QToolButton* novo;
    QToolButton* pesquisa;
    QLabel* lbl;
    TsiLang* lang;
};

} // namespace

TEST(LanguageDispatcher, NumbersLanguagesFromOneAndPassesUnknownNumbersOn) {
    TsiLangDispatcher dispatcher;
    EXPECT_EQ(dispatcher.ActiveLanguage(), 1);
    EXPECT_EQ(dispatcher.LangNames(), (QStringList{"Portuguese", "Spanish", "English"}));
    EXPECT_EQ(dispatcher.LanguageName(langSpanish), "Spanish");
    EXPECT_EQ(dispatcher.LanguageName(0), "");
    EXPECT_EQ(dispatcher.LanguageName(4), "");

    EntryGrid screen(&dispatcher);
    // The dispatcher does not check the number against its three names. It stores 7 and passes it
    // to the table, and it is the table that falls back to the first text when it finds no entry.
    dispatcher.setActiveLanguage(7);
    EXPECT_EQ(dispatcher.ActiveLanguage(), 7);
    EXPECT_EQ(screen.lang->ActiveLanguage(), 7) << "handed on unchanged";
    EXPECT_EQ(screen.novo->text(), "&Novo") << "an unknown language shows the design texts";
    EXPECT_EQ(screen.lang->GetText("IDS_0"), "Listagem ");
}

TEST(TranslationTable, FollowsTheDispatcherWithCaptionsHintsAndStrings) {
    TsiLangDispatcher dispatcher;
    EntryGrid screen(&dispatcher);
    // Linking in the EntryGrid constructor must register the table exactly once.
    ASSERT_EQ(dispatcher.linkedTables(), QList<TsiLang*>{screen.lang});

    dispatcher.setActiveLanguage(langEnglish);
    EXPECT_EQ(screen.novo->text(), "&New");
    EXPECT_EQ(screen.lbl->text(), "Company");
    EXPECT_EQ(screen.lang->GetText("IDS_0"), "Report");
    // No translation given: the Portuguese text.
    EXPECT_EQ(screen.pesquisa->text(), "&Pesquisa");
    EXPECT_EQ(screen.novo->toolTip(), "Cria um novo registro");
    EXPECT_EQ(screen.form->windowTitle(), "EntryGrid5");
    EXPECT_EQ(screen.lang->GetText("IDS_1"), "Dados alterados. Deseja gravar o registro?");

    // Switching straight from English to Spanish shows that the texts are looked up in the table
    // each time and not derived from what the widgets currently display.
    dispatcher.setActiveLanguage(langSpanish);
    EXPECT_EQ(screen.novo->text(), "&Nuevo");
    EXPECT_EQ(screen.lang->GetText("IDS_0"), "Listado");
    EXPECT_EQ(screen.lang->GetText("IDS_1"), "") << "an empty translation given is used as such";
    // An id that was never added gives an empty string, the same result as the empty Spanish IDS_1
    // above, so a caller cannot tell the two apart.
    EXPECT_EQ(screen.lang->GetText("IDS_9"), "");

    dispatcher.setActiveLanguage(langPortuguese);
    EXPECT_EQ(screen.novo->text(), "&Novo");
    EXPECT_EQ(screen.lbl->text(), "Empresa");
    EXPECT_EQ(screen.lang->GetText("IDS_0"), "Listagem ");
}

TEST(TranslationTable, ALaterFormTakesTheActiveLanguageAndAFreedOneLeavesTheDispatcher) {
    TsiLangDispatcher dispatcher;
    dispatcher.setActiveLanguage(langEnglish);
    // A QPointer turns null when its object is destroyed, which lets the test see after the block
    // that the form took its table with it.
    QPointer<TsiLang> table;
    {
        EntryGrid screen(&dispatcher);
        table = screen.lang;
        EXPECT_EQ(screen.novo->text(), "&New");
        int changes = 0;
        // Adds up the language numbers instead of counting signals, so one check covers both the
        // number and the single emission: one signal for Spanish gives 2, a repeated one would
        // give 4. The connection is made after linking, so the switch to English is not included.
        QObject::connect(screen.lang, &TsiLang::languageChanged, [&](int n) { changes += n; });
        dispatcher.setActiveLanguage(langSpanish);
        EXPECT_EQ(changes, langSpanish);
    }
    EXPECT_TRUE(table.isNull());
    EXPECT_TRUE(dispatcher.linkedTables().isEmpty());
    dispatcher.setActiveLanguage(langPortuguese); // must not reach the freed table

    // A table outliving its dispatcher is simply unlinked.
    auto other = std::make_unique<TsiLangDispatcher>();
    EntryGrid screen(other.get());
    other.reset();
    EXPECT_EQ(screen.lang->LangDispatcher(), nullptr);
}

namespace {

class GridTranslationFile : public ::testing::Test {
protected:
    // The program folder is a setting outside the fixture object, so each test points it at its
    // own temporary folder before a localizer looks for the file.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setProgramFolderOverride(dir.path());
    }
    // Runs before the destructor of dir deletes the folder, so the override does not go on naming
    // a folder that is gone.
    void TearDown() override { setProgramFolderOverride(QString()); }
    // Writes the bytes exactly as given, so a test controls the byte order mark and the line ends.
    // The file closes when the helper returns, which puts the content on disk before a localizer
    // reads it.
    void write(const QByteArray& content) {
        QFile file(dir.filePath(gridTranslationFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(GridTranslationFile, AbsentFileLeavesTheLocalizerInactive) {
    GridLocalizer localizer;
    EXPECT_FALSE(localizer.LoadFromProgramFolder());
    EXPECT_FALSE(localizer.Active());
    EXPECT_EQ(GridLocalizer::active(), nullptr);
    EXPECT_EQ(GridLocalizer::text(gridtext::NoDataToDisplay), "<No data to display>");
}

TEST_F(GridTranslationFile, PresentFileActivatesTheSecondLanguage) {
    // Packs the reader's tolerances into one file: a byte order mark before the first comment,
    // both comment signs, CRLF line ends, blanks around the equals sign and languages listed out
    // of order. The doubled backslash puts a backslash and an n into the file, which the reader
    // turns into a line break.
    write("\xEF\xBB\xBF; grid texts\r\n"
          "[Languages]\r\n"
          "1=Portugues\r\n"
          "0=English\r\n"
          "[English]\r\n"
          "NoDataToDisplay=<No data to display>\r\n"
          "[Portugues]\r\n"
          "NoDataToDisplay = <Não há dados para exibir>\r\n"
          "# a comment\r\n"
          "GroupByBox=Arraste o título de uma coluna\\npara agrupar\r\n");
    {
        GridLocalizer localizer;
        ASSERT_TRUE(localizer.LoadFromProgramFolder());
        EXPECT_EQ(localizer.FileName(), dir.filePath(gridTranslationFileName));
        // The number before each name decides the place, not the order of the lines: 1=Portugues
        // comes first in the file but ends up at index 1.
        EXPECT_EQ(localizer.Languages(), (QStringList{"English", "Portugues"}));
        // Loading selects index 1 by itself, so the Portuguese texts apply without a call to
        // setLanguageIndex.
        EXPECT_EQ(localizer.LanguageIndex(), 1);
        EXPECT_TRUE(localizer.Active());
        // The static text() answers through the localizer that is currently active, so grids need
        // no reference to it. The block around it ends the localizer's life and with it this
        // answer.
        EXPECT_EQ(GridLocalizer::text(gridtext::NoDataToDisplay), "<Não há dados para exibir>");
        EXPECT_EQ(GridLocalizer::text(gridtext::GroupByBox), "Arraste o título de uma coluna\npara agrupar");
        // Not in the file: the built-in text.
        EXPECT_EQ(GridLocalizer::text(gridtext::SortAscending), "Sort Ascending");

        localizer.setLanguageIndex(0);
        EXPECT_EQ(GridLocalizer::text(gridtext::NoDataToDisplay), "<No data to display>");
    }
    EXPECT_EQ(GridLocalizer::active(), nullptr) << "a freed localizer answers no more";
}

TEST_F(GridTranslationFile, LanguagesComeFromTheSectionsWhenTheListIsMissing) {
    GridLocalizer localizer;
    // Without a [Languages] list, the sections are numbered from 0 in the order they appear, so
    // Portugues gets index 1.
    localizer.LoadFromText(
        "[Espanol]\nNoDataToDisplay=<Sin datos>\n[Portugues]\nNoDataToDisplay=<Sem dados>\n");
    EXPECT_EQ(localizer.Languages(), (QStringList{"Espanol", "Portugues"}));
    localizer.setLanguageIndex(1);
    EXPECT_EQ(localizer.translation(gridtext::NoDataToDisplay), "<Sem dados>");

    // A file with a single language: index 1 selects nothing and the built-in texts stay.
    write("[Languages]\n0=English\n[English]\nNoDataToDisplay=<Nothing>\n");
    // Loading again replaces the earlier languages, otherwise "<Sem dados>" would still be found
    // at index 1. The file's only text, "<Nothing>", differs from the built-in one so that the
    // check can tell which of them was used.
    ASSERT_TRUE(localizer.LoadFromProgramFolder());
    EXPECT_EQ(GridLocalizer::text(gridtext::NoDataToDisplay), "<No data to display>");
}

TEST(GridTranslationSample, TheShippedFileTranslatesEveryGridTextIntoPortuguese) {
    setProgramFolderOverride(TAVRO_I18N_DIR);
    GridLocalizer localizer;
    const bool loaded = localizer.LoadFromProgramFolder();
    // The override is taken back before the assertion, because a failed ASSERT leaves the test at
    // once and would keep the folder set for the tests that follow.
    setProgramFolderOverride(QString());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(localizer.Languages().value(1), "Português (Brasil)");
    // An empty id list would let the loop below pass without checking anything.
    ASSERT_FALSE(gridtext::all().isEmpty());
    for (const QString& id : gridtext::all()) {
        EXPECT_FALSE(localizer.translation(id).isEmpty()) << id.toStdString();
        // Stricter than having a translation: a grid text whose Portuguese wording equals the
        // built-in English one fails here too. The id in the message names the entry.
        EXPECT_NE(GridLocalizer::text(id), gridtext::builtIn(id)) << id.toStdString();
    }
    EXPECT_EQ(GridLocalizer::text(gridtext::SummarySum), "SOMA=");
}

TEST(GridTranslationSample, TheGridsFollowTheModulesLanguage) {
    setProgramFolderOverride(TAVRO_I18N_DIR);
    GridLocalizer localizer;
    const bool loaded = localizer.LoadFromProgramFolder();
    setProgramFolderOverride(QString());
    ASSERT_TRUE(loaded);
    // Nothing connects the dispatcher to the localizer here. Switching the dispatcher's language
    // is enough to change what text() returns.
    TsiLangDispatcher dispatcher;
    const struct {
        int language;
        const char* empty;
        const char* all;
    } cases[] = {
        {langSpanish, "<No hay datos para mostrar>", "(Todos)"},
        {langEnglish, "<No data to display>", "(All)"},
        {langPortuguese, "<Nenhum dado para exibir>", "(Todos)"},
    };
    for (const auto& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        EXPECT_EQ(GridLocalizer::text(gridtext::NoDataToDisplay), QString::fromUtf8(c.empty)) << c.language;
        EXPECT_EQ(GridLocalizer::text(gridtext::FilterAll), QString::fromUtf8(c.all)) << c.language;
    }
    // A file without the language's section leaves the grids their built-in (English) texts.
    localizer.LoadFromText(
        QStringLiteral("[Languages]\n0=English\n1=Portugues\n[Portugues]\nFilterAll=(Todos)\n"));
    localizer.setLanguageIndex(1);
    dispatcher.setActiveLanguage(langSpanish);
    EXPECT_EQ(GridLocalizer::text(gridtext::FilterAll), "(All)");
    // The section is found under "Portugues" here and under "Português (Brasil)" in the shipped
    // file, so the language is not tied to one exact spelling.
    dispatcher.setActiveLanguage(langPortuguese);
    EXPECT_EQ(GridLocalizer::text(gridtext::FilterAll), "(Todos)");
}
