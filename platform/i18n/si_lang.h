#pragma once
// The module's languages: one dispatcher that holds the active language, and one translation table
// per form that follows it.
//
// Languages are numbered from 1: 1 "Portuguese" (the language the forms are designed in), 2 "Spanish",
// 3 "English". A text that has no translation in the active language shows its Portuguese text; a
// language number outside 1..3 is kept as given and every text then shows in Portuguese.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace tavro::i18n {

inline constexpr int langPortuguese = 1;
inline constexpr int langSpanish = 2;
inline constexpr int langEnglish = 3;

// One text in every language, indexed by language number. A null QString (or a missing entry) means
// "no translation"; an empty but non-null QString is a real, empty translation.
class TranslatedText {
public:
    TranslatedText() = default;
    // Texts in language order: Portuguese, Spanish, English. Pass QString() for "none given".
    TranslatedText(std::initializer_list<QString> texts) : texts_(texts) {}
    explicit TranslatedText(QStringList texts) : texts_(std::move(texts)) {}

    // The text in `language`, or the Portuguese text when that language has none.
    QString text(int language) const;
    bool has(int language) const;
    void set(int language, const QString& text);

private:
    QStringList texts_;
};

class TsiLang;

// The language of the module's texts that belong to no form (the controls' own messages): the
// language a dispatcher was last set to, Portuguese before any.
int ModuleLanguage();
// The text of that language.
QString ModuleText(const TranslatedText& text);

// The module-wide language dispatcher: every linked translation table follows its active language.
class TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit TsiLangDispatcher(QObject* parent = nullptr);
    ~TsiLangDispatcher() override;

    // Names of the known languages, in number order ("Portuguese", "Spanish", "English").
    const QStringList& LangNames() const { return names_; }
    int NumOfLanguages() const { return int(names_.size()); }
    // The name of language n, or an empty text for a number outside the list.
    QString LanguageName(int n) const;

    int ActiveLanguage() const { return active_; }
    // Stores n as given (also a number outside 1..3) and hands it to every linked table.
    void setActiveLanguage(int n);

    // The tables currently linked (tables link themselves with TsiLang::setLangDispatcher).
    QList<TsiLang*> linkedTables() const;

signals:
    void languageChanged(int language);

private:
    friend class TsiLang;
    void link(TsiLang* table);
    void unlink(TsiLang* table);

    QStringList names_;
    int active_ = langPortuguese;
    QList<QPointer<TsiLang>> linked_;
};

// One form's translation table: captions, hints and other text properties of its components (found
// by objectName under the form, the form itself included) and its message strings IDS_0, IDS_1, ...
//
// Fill the table once the form's widgets exist, then link it to the dispatcher: linking takes the
// dispatcher's language and applies it at once.
class TsiLang : public QObject {
    Q_OBJECT
public:
    // `form` is the widget whose components are translated; the table becomes its child object.
    explicit TsiLang(QObject* form, const QString& name = QString());
    ~TsiLang() override;

    // Caption of a component: a window's title, a button's, label's or action's text, a group box's
    // or menu's title.
    void addCaption(const QString& component, const TranslatedText& texts);
    // Hint of a component (its tool tip).
    void addHint(const QString& component, const TranslatedText& texts);
    // Any other text property of a component, by its Qt property name.
    void addProperty(const QString& component, const char* property, const TranslatedText& texts);
    // A message string, conventionally named IDS_0, IDS_1, ...
    void addString(const QString& id, const TranslatedText& texts);

    // The string `id` in the active language (Portuguese when not translated); empty when unknown.
    QString GetText(const QString& id) const;
    QString GetTextIn(const QString& id, int language) const;
    bool hasString(const QString& id) const { return strings_.contains(id); }

    int ActiveLanguage() const { return active_; }
    // Switches the table (and the form) to language n.
    void setActiveLanguage(int n);

    TsiLangDispatcher* LangDispatcher() const { return dispatcher_; }
    // Links the table to a dispatcher (or unlinks it with nullptr); the table takes its language now.
    void setLangDispatcher(TsiLangDispatcher* dispatcher);

    // Writes every caption, hint and property of the active language into the form's components.
    // Components that do not exist (any more) are skipped.
    void Apply();

signals:
    // After the texts were applied; forms connect here for texts they compose themselves.
    void languageChanged(int language);

private:
    friend class TsiLangDispatcher;
    struct PropertyText {
        QString component;
        QByteArray property; // empty: the component's caption
        TranslatedText texts;
    };
    void applyOne(const PropertyText& entry) const;
    QObject* component(const QString& name) const;

    QPointer<QObject> form_;
    QList<PropertyText> properties_;
    QHash<QString, TranslatedText> strings_;
    int active_ = langPortuguese;
    QPointer<TsiLangDispatcher> dispatcher_;
};

} // namespace tavro::i18n
