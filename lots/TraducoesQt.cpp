#include "TraducoesQt.h"

#include "si_lang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace tavro::lots {

namespace {

std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

void RemoveTraducoesQt() {
    if (auto& translator = installed()) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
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
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

} // namespace tavro::lots
