// Keyboard letters in captions.
#include "lang/mnemonic.h"

namespace vq {

// Strips or reads the "&" marks of a caption. Both functions take an "&" together with the
// character after it, and a lone "&" at the end is kept as text and marks nothing.
std::u16string WithoutMnemonic(std::u16string_view text) {
    std::u16string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;  // the marked letter, or the second "&" of "&&"
        }
        plain += text[i];
    }
    return plain;
}

char16_t MnemonicOf(std::u16string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            // Steps over the pair; otherwise "&&x" would seem to mark "x".
            ++i;
            continue;
        }
        const char16_t c = text[i + 1];
        if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
        return c;
    }
    return 0;
}

}  // namespace vq
