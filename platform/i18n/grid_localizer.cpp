/*
 * Supplies the display texts of the grids from an INI-like translation file, with built-in English
 * texts behind it. Loading splits the file into sections and turns them into an ordered list of
 * languages, each with its own texts by id. At most one localizer is active at a time; it is held
 * as a plain pointer that setActive and the destructor maintain. The static text() asks that
 * localizer, lets the module's language decide which section applies, and falls back to the
 * built-in text when there is no translation.
 */
#include "grid_localizer.h"

#include "si_lang.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace tavro::i18n {

namespace gridtext {
namespace {
// Built on the first call and kept for the life of the program. The order of the entries is the
// order in which all() returns the ids.
const QList<std::pair<QString, QString>>& table() {
    static const QList<std::pair<QString, QString>> texts{
        {NoDataToDisplay, QStringLiteral("<No data to display>")},
        {GroupByBox, QStringLiteral("Drag a column header here to group by that column")},
        {SortAscending, QStringLiteral("Sort Ascending")},
        {SortDescending, QStringLiteral("Sort Descending")},
        {ClearSorting, QStringLiteral("Clear Sorting")},
        {FilterAll, QStringLiteral("(All)")},
        {FilterCustom, QStringLiteral("(Custom...)")},
        {FilterBlanks, QStringLiteral("(Blanks)")},
        {FilterNonBlanks, QStringLiteral("(NonBlanks)")},
        {BoolTrue, QStringLiteral("True")},
        {BoolFalse, QStringLiteral("False")},
        {SummarySum, QStringLiteral("SUM=")},
        {SummaryCount, QStringLiteral("COUNT=")},
    };
    return texts;
}
} // namespace

QString builtIn(const QString& id) {
    for (const auto& [key, text] : table())
        if (key == id)
            return text;
    // An unknown id gives a null string, so text() can also return an empty result.
    return QString();
}

QStringList all() {
    QStringList ids;
    for (const auto& entry : table())
        ids.append(entry.first);
    return ids;
}
} // namespace gridtext

namespace {
QString& folderOverride() {
    static QString folder;
    return folder;
}

// Returns a reference to the pointer so that callers can reassign it. The pointer does not own the
// localizer.
GridLocalizer*& activeLocalizer() {
    static GridLocalizer* localizer = nullptr;
    return localizer;
}

// Turns the two characters \n into a line break; a backslash before another character stays as it
// is.
QString unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u'n') {
            out += u'\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}
} // namespace

QString programFolder() {
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

void setProgramFolderOverride(const QString& folder) {
    folderOverride() = folder;
}

// Clears the shared pointer if it refers to this object, since text() would otherwise read a
// destroyed localizer.
GridLocalizer::~GridLocalizer() {
    if (activeLocalizer() == this)
        activeLocalizer() = nullptr;
}

bool GridLocalizer::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LoadFromText(QString::fromUtf8(file.readAll()));
    // Must follow LoadFromText, which clears fileName_. If the file cannot be opened, the
    // languages loaded earlier remain.
    fileName_ = path;
    return true;
}

void GridLocalizer::LoadFromText(const QString& text) {
    struct Section {
        QString name;
        QList<std::pair<QString, QString>> entries;
    };
    QList<Section> sections;
    QString body = text;
    // A byte order mark is not white space to trimmed(), so the first section header would not be
    // recognised with it in front.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    for (QString line : body.split(u'\n')) {
        // Trimming also removes the carriage return of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        // Splits at the first '=' only, so the line X=SUM= gives the key X and the value SUM=.
        // Lines with no key, or placed before the first section, are dropped.
        const auto eq = line.indexOf(u'=');
        if (eq <= 0 || sections.isEmpty())
            continue;
        sections.last().entries.append({line.left(eq).trimmed(), unescape(line.mid(eq + 1).trimmed())});
    }

    // Returns the first section with that name, ignoring case. The pointer leads into sections,
    // which must not grow while it is in use.
    const auto find = [&sections](const QString& name) -> const Section* {
        for (const auto& s : sections)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return &s;
        return nullptr;
    };

    QStringList names;
    if (const Section* list = find(QStringLiteral("Languages"))) {
        // The map sorts by number, so 10 comes after 2, and a repeated index keeps its last value.
        // Gaps close up: indexes 0 and 2 become positions 0 and 1. Keys that are negative or not
        // numbers are ignored.
        std::map<int, QString> byIndex;
        for (const auto& [key, value] : list->entries) {
            bool ok = false;
            const int index = key.toInt(&ok);
            if (ok && index >= 0)
                byIndex[index] = value;
        }
        for (const auto& [index, name] : byIndex)
            names.append(name);
    } else {
        // Without a Languages section each section counts as a language, in file order.
        for (const auto& s : sections)
            names.append(s.name);
    }

    // Replaces the languages but leaves languageIndex_ alone, so the index may lie outside the new
    // list; translation() checks for that.
    languages_.clear();
    for (const auto& name : names) {
        Language language{name, {}};
        // A listed language without a section stays in the list with no texts, which keeps the
        // positions of those after it.
        if (const Section* s = find(name))
            for (const auto& [key, value] : s->entries)
                language.texts.insert(key, value);
        languages_.append(std::move(language));
    }
    fileName_.clear();
}

bool GridLocalizer::LoadFromProgramFolder() {
    // Beside the program (a plant's own texts), else where the package installs the module's
    // (<prefix>/share/tavro beside <prefix>/bin).
    QString path = QDir(programFolder()).filePath(QString::fromLatin1(gridTranslationFileName));
    if (!QFileInfo(path).isFile())
        path =
            QDir(programFolder())
                .filePath(QStringLiteral("../share/tavro/") + QString::fromLatin1(gridTranslationFileName));
    if (!QFileInfo(path).isFile())
        return false;
    if (!LoadFromFile(path))
        return false;
    // Positions count from 0, so this selects the second language of the file.
    setLanguageIndex(1);
    setActive(true);
    return true;
}

QStringList GridLocalizer::Languages() const {
    QStringList names;
    for (const auto& language : languages_)
        names.append(language.name);
    return names;
}

bool GridLocalizer::Active() const {
    return activeLocalizer() == this;
}

void GridLocalizer::setActive(bool active) {
    if (active)
        activeLocalizer() = this;
    else if (activeLocalizer() == this)
        activeLocalizer() = nullptr;
}

// An index out of range and a missing id both give an empty string, which text() takes as "not
// translated".
QString GridLocalizer::translation(const QString& id) const {
    if (languageIndex_ < 0 || languageIndex_ >= languages_.size())
        return QString();
    return languages_.at(languageIndex_).texts.value(id);
}

QString GridLocalizer::text(const QString& id) {
    if (const GridLocalizer* localizer = activeLocalizer()) {
        // The selected language is the one of the module's design (Portuguese); in Spanish or
        // English the grids take the file's section of that language, else their built-in
        // (English) texts, never Portuguese ones.
        const int module = ModuleLanguage();
        if (module == langSpanish || module == langEnglish) {
            const QStringList names = module == langSpanish
                                          ? QStringList{QStringLiteral("Español"), QStringLiteral("Spanish")}
                                          : QStringList{QStringLiteral("English")};
            // Sections are matched by language name here, not by languageIndex_, and the first
            // match decides even if it lacks this id.
            for (const auto& language : localizer->languages_)
                if (names.contains(language.name, Qt::CaseInsensitive)) {
                    const QString translated = language.texts.value(id);
                    return translated.isEmpty() ? gridtext::builtIn(id) : translated;
                }
            // Returns at once, so the selected language's text cannot show up in a Spanish or
            // English module.
            return gridtext::builtIn(id);
        }
        const QString translated = localizer->translation(id);
        if (!translated.isEmpty())
            return translated;
    }
    return gridtext::builtIn(id);
}

GridLocalizer* GridLocalizer::active() {
    return activeLocalizer();
}

} // namespace tavro::i18n
