// Arbitrary bytes as a language file's contents: decoding them and one lookup an input, of a key
// the input chooses (a required key, or a key cut from the text itself so that some are found).
// Looking up every key of every input, or reading a file each time, would make the run a hundred
// times slower; the unit tests cover the loading from files and every key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lang/caption_table.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the key; the rest is the file.
    const uint8_t choice = data[0];
    const uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;
    vq::CaptionTable table;
    table.languageText = vq::DecodeLanguageText(file, fileSize);
    Check(table.languageText.size() == fileSize / 2);

    std::u16string text;
    const auto& keys = vq::requiredLanguageKeys();
    if (choice < 128 && !keys.empty()) {
        text = vq::LookupCaption(table, keys[choice % keys.size()]);
    } else {
        const std::size_t length = 1 + choice % 16;
        const std::size_t from = table.languageText.size() > length ? (choice * 7u) % (table.languageText.size() - length) : 0;
        text = vq::LookupCaption(table, std::u16string_view(table.languageText).substr(from, length));
    }
    Check(text.size() <= table.languageText.size());
    Check(vq::FormatWithoutArguments(text, 249).size() <= 249);
    vq::ToUtf8(text);
    // The UTF-8 decoding on a piece of the input (the whole of it adds nothing but time).
    const std::string narrow(reinterpret_cast<const char*>(file), std::min<std::size_t>(fileSize, 256));
    Check(vq::ToU16(narrow).size() <= narrow.size());
    return 0;
}
