// Arbitrary bytes as a language file: loading it and looking up every key and keys cut from the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lang/caption_table.h"

namespace {

class QuietMessages : public vq::Messages {
public:
    void show(std::u16string_view text, std::u16string_view title, vq::MessageIcon) override {
        volatile std::size_t sink = text.size() + title.size();
        (void)sink;
    }
    bool askYesNo(std::u16string_view, std::u16string_view, vq::MessageIcon) override { return false; }
};

std::string scratchFolder;

void RemoveScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(scratchFolder, ec);
}

// One folder for the whole run, removed when the fuzzer ends normally.
const std::string& ScratchFolder() {
    if (scratchFolder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqfuzz-lang-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::filesystem::create_directory(pattern + "/languages");
        scratchFolder = pattern;
        std::atexit(RemoveScratchFolder);
    }
    return scratchFolder;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = ScratchFolder();
    {
        std::ofstream out(dir + "/languages/english.lang", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        std::ofstream choice(dir + "/lang_choosed", std::ios::binary | std::ios::trunc);
        choice << "english\r\n";
    }

    vq::CaptionTable table;
    QuietMessages messages;
    Check(vq::LoadLanguage(table, messages, dir) == vq::LoadLanguageResult::Loaded);
    Check(table.languageText.size() == size / 2);

    for (std::string_view key : vq::requiredLanguageKeys()) {
        const std::u16string text = vq::LookupCaption(table, key);
        Check(text.size() <= table.languageText.size());
        vq::FormatWithoutArguments(text, 249);
        vq::ToUtf8(text);
    }
    // Keys taken from the input itself, so that some of them are found.
    for (std::size_t length = 1; length <= 8 && length <= table.languageText.size(); length *= 2) {
        const std::u16string_view key(table.languageText.data() + (table.languageText.size() - length) / 2, length);
        const std::u16string text = vq::LookupCaption(table, key);
        Check(text.size() <= table.languageText.size());
    }
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    Check(vq::ToU16(narrow).size() <= size);
    vq::ToUtf8(table.languageText);
    return 0;
}
