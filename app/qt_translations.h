// Qt's own texts (file dialogs, the standard buttons of message boxes) in the chosen language.
#pragma once

#include <string>

namespace vq {

// Replaces the installed Qt translation by the one of `languageName`'s locale, from the system's
// Qt translations folder (Debian's qt6-translations-l10n). Call it after LoadLanguage and whenever
// the language changes. False when there is no translation for it: Qt then shows its built-in
// English texts (the right ones for "english").
bool ApplyQtTranslations(const std::string& languageName);

}  // namespace vq
