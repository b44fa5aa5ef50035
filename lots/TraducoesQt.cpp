#include "TraducoesQt.h"

#include "si_lang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <map>
#include <memory>
#include <string>

namespace tavro::lots {

namespace {

// The translator installed for the module, if any.
QTranslator*& installed() {
    static QTranslator* translator = nullptr;
    return translator;
}

// Qt's translations by language, each read from its file once: every list the host opens installs
// them again.
QTranslator* loaded(const char* name) {
    static std::map<std::string, std::unique_ptr<QTranslator>> translators;
    auto& translator = translators[name];
    if (!translator) {
        auto fresh = std::make_unique<QTranslator>();
        if (!fresh->load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            return nullptr;
        translator = std::move(fresh);
    }
    return translator.get();
}

} // namespace

void RemoveTraducoesQt() {
    if (QTranslator*& translator = installed()) {
        QCoreApplication::removeTranslator(translator);
        translator = nullptr;
    }
}

bool InstalaTraducoesQt(int language) {
    RemoveTraducoesQt();
    const char* name = nullptr;
    switch (language) {
    case i18n::langSpanish:
        name = "qt_es";
        break;
    case i18n::langEnglish:
        return true;
    default:
        name = "qt_pt_BR";
        break;
    }
    QTranslator* translator = loaded(name);
    if (!translator)
        return false;
    QCoreApplication::installTranslator(translator);
    installed() = translator;
    return true;
}

} // namespace tavro::lots
