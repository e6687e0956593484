// The locale that goes with a language file's name.
#include <gtest/gtest.h>

#include "lang/language_locale.h"

namespace vq {
namespace {

TEST(LanguageLocale, ShippedLanguagesHaveTheirLocaleOthersNone) {
    const std::pair<const char*, const char*> cases[] = {
        {"polski", "pl"}, {"english", "en"}, {"Polski", ""}, {"polski.lang", ""}, {"", ""}, {"deutsch", ""}};
    for (const auto& [name, locale] : cases) EXPECT_EQ(LocaleOfLanguage(name), locale) << name;
}

}  // namespace
}  // namespace vq
