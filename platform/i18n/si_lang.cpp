/*
 * Keeps the visible texts of forms in step with one language number. A change made on the
 * dispatcher is stored there and in a module-wide variable, then passed to each linked table,
 * which writes its texts into the form's components by object name and signals afterwards. A table
 * should be filled before it is linked, because linking applies the texts at once. Dispatcher and
 * tables refer to each other through guarded pointers and unlink on destruction, so either side
 * may go first.
 */
#include "si_lang.h"

#include <QGroupBox>
#include <QMenu>
#include <QWidget>

namespace tavro::i18n {

QString TranslatedText::text(int language) const {
    if (has(language))
        return texts_.at(language - 1);
    return texts_.isEmpty() ? QString() : texts_.first();
}

bool TranslatedText::has(int language) const {
    return language >= 1 && language <= texts_.size() && !texts_.at(language - 1).isNull();
}

void TranslatedText::set(int language, const QString& text) {
    if (language < 1)
        return;
    // Skipped languages are filled with null texts, which has() reports as missing: set(3, "x") on
    // an empty object leaves languages 1 and 2 without a translation.
    while (texts_.size() < language)
        texts_.append(QString());
    texts_[language - 1] = text;
}

// --- dispatcher --------------------------------------------------------------------------------

namespace {
int moduleLanguage = langPortuguese;
} // namespace

int ModuleLanguage() {
    return moduleLanguage;
}

QString ModuleText(const TranslatedText& text) {
    return text.text(moduleLanguage);
}

TsiLangDispatcher::TsiLangDispatcher(QObject* parent)
    : QObject(parent), names_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                              QStringLiteral("English")} {
    // Creating a dispatcher also puts the module language back to Portuguese, whatever an earlier
    // one had set.
    moduleLanguage = active_;
}

TsiLangDispatcher::~TsiLangDispatcher() {
    for (const auto& table : linked_)
        if (table)
            table->dispatcher_ = nullptr;
}

QString TsiLangDispatcher::LanguageName(int n) const {
    return n >= 1 && n <= names_.size() ? names_.at(n - 1) : QString();
}

void TsiLangDispatcher::setActiveLanguage(int n) {
    active_ = n;
    // Set before the tables are walked, so a languageChanged handler that calls ModuleText()
    // already gets the new language.
    moduleLanguage = n;
    // A table may unlink itself while applying (a form closing on a language change); walk a copy.
    const auto tables = linked_;
    // The copy holds guarded pointers too: a table deleted by an earlier step reads as null here
    // and is skipped.
    for (const auto& table : tables)
        if (table)
            table->setActiveLanguage(n);
    emit languageChanged(n);
}

QList<TsiLang*> TsiLangDispatcher::linkedTables() const {
    QList<TsiLang*> out;
    for (const auto& table : linked_)
        if (table)
            out.append(table);
    return out;
}

void TsiLangDispatcher::link(TsiLang* table) {
    linked_.removeIf([](const QPointer<TsiLang>& p) { return p.isNull(); });
    if (!linked_.contains(table))
        linked_.append(table);
}

void TsiLangDispatcher::unlink(TsiLang* table) {
    linked_.removeIf([table](const QPointer<TsiLang>& p) { return p.isNull() || p == table; });
}

// --- translation table -------------------------------------------------------------------------

TsiLang::TsiLang(QObject* form, const QString& name) : QObject(form), form_(form) {
    setObjectName(name);
}

TsiLang::~TsiLang() {
    if (dispatcher_)
        dispatcher_->unlink(this);
}

void TsiLang::addCaption(const QString& component, const TranslatedText& texts) {
    // Only recorded here; the component shows the text at the next Apply(). Entries are applied in
    // the order added, so the last one for the same component and property wins.
    properties_.append({component, QByteArray(), texts});
}

void TsiLang::addHint(const QString& component, const TranslatedText& texts) {
    properties_.append({component, QByteArrayLiteral("toolTip"), texts});
}

void TsiLang::addProperty(const QString& component, const char* property, const TranslatedText& texts) {
    properties_.append({component, QByteArray(property), texts});
}

void TsiLang::addString(const QString& id, const TranslatedText& texts) {
    strings_.insert(id, texts);
}

QString TsiLang::GetText(const QString& id) const {
    return GetTextIn(id, active_);
}

QString TsiLang::GetTextIn(const QString& id, int language) const {
    const auto it = strings_.constFind(id);
    return it == strings_.constEnd() ? QString() : it->text(language);
}

void TsiLang::setActiveLanguage(int n) {
    active_ = n;
    Apply();
    emit languageChanged(n);
}

void TsiLang::setLangDispatcher(TsiLangDispatcher* dispatcher) {
    if (dispatcher_ == dispatcher)
        return;
    if (dispatcher_)
        dispatcher_->unlink(this);
    dispatcher_ = dispatcher;
    // With nullptr the table just stops following and keeps its last language and texts.
    if (dispatcher_) {
        dispatcher_->link(this);
        setActiveLanguage(dispatcher_->ActiveLanguage());
    }
}

void TsiLang::Apply() {
    for (const auto& entry : properties_)
        applyOne(entry);
}

QObject* TsiLang::component(const QString& name) const {
    if (!form_)
        return nullptr;
    if (form_->objectName() == name)
        return form_;
    // findChild searches descendants only, at any depth, which is why the form's own name is
    // compared first.
    return form_->findChild<QObject*>(name);
}

void TsiLang::applyOne(const PropertyText& entry) const {
    QObject* target = component(entry.component);
    if (!target)
        return;
    const QString text = entry.texts.text(active_);
    if (!entry.property.isEmpty()) {
        // Qt accepts an undeclared property name by creating a dynamic property, so a misspelt
        // name changes nothing on screen.
        target->setProperty(entry.property.constData(), text);
        return;
    }
    // The caption: the title of a window, group box or menu; otherwise the "text" property.
    if (auto* menu = qobject_cast<QMenu*>(target)) {
        menu->setTitle(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(target)) {
        box->setTitle(text);
    } else if (target->isWidgetType() && static_cast<QWidget*>(target)->isWindow()) {
        static_cast<QWidget*>(target)->setWindowTitle(text);
    } else if (target->metaObject()->indexOfProperty("text") >= 0) {
        target->setProperty("text", text);
    } else if (target->metaObject()->indexOfProperty("title") >= 0) {
        target->setProperty("title", text);
    }
}

} // namespace tavro::i18n
