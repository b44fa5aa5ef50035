#pragma once
// Qt's own dialogs (print, page set-up, save as, calendar) in the module's language: the Qt
// translations the system carries (Debian's qt6-translations-l10n) for Portuguese (Brazil) and
// Spanish; English needs none.

namespace tavro::lots {

// Installs the translation of Qt's own texts for language 1, 2 or 3 in place of the one installed
// before. False when the system has no translation for it (the dialogs then stay in English).
bool InstalaTraducoesQt(int language);
// Takes the installed translation away again.
void RemoveTraducoesQt();

} // namespace tavro::lots
