// The one table from language file names to locales.
#include "lang/language_locale.h"

#include <array>
#include <utility>

namespace vq {

std::string LocaleOfLanguage(std::string_view languageName) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kLocales{{
        {"polski", "pl"},
        {"english", "en"},
    }};
    for (const auto& [name, locale] : kLocales) {
        if (name == languageName) return std::string(locale);
    }
    return {};
}

}  // namespace vq
