#pragma once
// Translations of the grid controls' built-in texts ("No data to display", the sort and filter
// commands, ...), read from the optional file "traducaodevexpress.ini" beside the running program.
//
// File layout (INI, UTF-8, an optional byte-order mark; lines "key=value"; blank lines and lines
// starting with ';' or '#' are ignored; keys and values are trimmed):
//
//     [Languages]
//     0=English
//     1=Portugues
//     [English]
//     NoDataToDisplay=<No data to display>
//     [Portugues]
//     NoDataToDisplay=<Nenhum dado para exibir>
//
// [Languages] lists the languages of the file, each under its index counted from 0 (the lines may
// come in any order; entries whose key is not a number are ignored). Each language's texts are in
// the section named after it; a language without a section translates nothing. Without a
// [Languages] section the languages are the file's other sections in the order they appear.
// The text keys are the identifiers in `gridtext` below; a key the file does not give keeps the
// grid's built-in (English) text. "\n" in a value stands for a line break. A ready file with English
// and Portuguese (index 1) sits beside this header.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavro::i18n {

// Identifiers and built-in texts of the grid controls. Grids ask GridLocalizer::text(id).
namespace gridtext {
inline constexpr const char* NoDataToDisplay = "NoDataToDisplay";
inline constexpr const char* GroupByBox = "GroupByBox";
inline constexpr const char* SortAscending = "SortAscending";
inline constexpr const char* SortDescending = "SortDescending";
inline constexpr const char* ClearSorting = "ClearSorting";
inline constexpr const char* FilterAll = "FilterAll";
inline constexpr const char* FilterCustom = "FilterCustom";
inline constexpr const char* FilterBlanks = "FilterBlanks";
inline constexpr const char* FilterNonBlanks = "FilterNonBlanks";
inline constexpr const char* BoolTrue = "BoolTrue";
inline constexpr const char* BoolFalse = "BoolFalse";
inline constexpr const char* SummarySum = "SummarySum";
inline constexpr const char* SummaryCount = "SummaryCount";
// The built-in text of an identifier; empty for an unknown one.
QString builtIn(const QString& id);
// Every identifier above.
QStringList all();
} // namespace gridtext

inline constexpr const char* gridTranslationFileName = "traducaodevexpress.ini";

// The folder of the running program's file; tests may point it elsewhere (an empty text restores it).
QString programFolder();
void setProgramFolderOverride(const QString& folder);

class GridLocalizer {
public:
    GridLocalizer() = default;
    ~GridLocalizer();
    GridLocalizer(const GridLocalizer&) = delete;
    GridLocalizer& operator=(const GridLocalizer&) = delete;

    // Reads a translation file. Returns false (and keeps nothing) when the file cannot be read.
    bool LoadFromFile(const QString& path);
    // Parses the text of a translation file.
    void LoadFromText(const QString& text);
    // Looks for gridTranslationFileName in programFolder(), else in ../share/tavro beside it (where
    // the package installs it); when present, loads it, selects the
    // language with index 1 and activates the localizer. Returns whether it did; an absent file
    // leaves the localizer inactive and is not an error.
    bool LoadFromProgramFolder();

    QString FileName() const { return fileName_; }
    // The languages of the loaded file, by index from 0.
    QStringList Languages() const;
    // The selected language's index (-1 for none). An index outside Languages() selects no
    // translation: the built-in texts stay.
    int LanguageIndex() const { return languageIndex_; }
    void setLanguageIndex(int index) { languageIndex_ = index; }

    // While active, this localizer answers GridLocalizer::text(); activating one localizer
    // deactivates any other. A destroyed localizer is no longer active.
    bool Active() const;
    void setActive(bool active);

    // The text for `id` in the selected language, or an empty text when the file gives none.
    QString translation(const QString& id) const;

    // What a grid shows for `id`: the active localizer's translation, else the built-in text.
    static QString text(const QString& id);
    static GridLocalizer* active();

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts;
    };
    QString fileName_;
    QList<Language> languages_;
    int languageIndex_ = -1;
};

} // namespace tavro::i18n
