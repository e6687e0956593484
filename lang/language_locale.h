// The locale of a language file: which of Qt's own translations (file dialogs, standard buttons)
// go with the chosen language.
#pragma once

#include <string>
#include <string_view>

namespace vq {

// "polski" -> "pl", "english" -> "en"; empty for a language the program has no locale for, whose
// windows then keep Qt's built-in English texts.
std::string LocaleOfLanguage(std::string_view languageName);

}  // namespace vq
