// The loaded language: the chosen name, the whole language file, and the lookup of a text by key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <initializer_list>
#include <string>
#include <string_view>

#include "lang/messages.h"

namespace vq {

inline constexpr const char* kLanguageChoiceFile = "lang_choosed";
inline constexpr std::size_t kMaxLanguageName = 79;
// A language file larger than this is refused unread (the shipped ones are about 10 KiB).
inline constexpr std::size_t kMaxLanguageFileBytes = 1 << 20;

struct CaptionTable {
    std::string languageName;     // at most 79 characters, e.g. "english"
    std::u16string languageText;  // the raw UTF-16 LE file, decoded to code units
    std::string flagPath;         // languages/<name>.bmp when it could be opened, else empty
};

// The text after the first "=" that follows the first occurrence of `key`; empty when missing.
std::u16string LookupCaption(const CaptionTable& table, std::u16string_view key);
// Convenience for ASCII keys.
std::u16string LookupCaption(const CaptionTable& table, std::string_view key);

// A window's English text for a key its language file may lack (a file made before the key).
struct DefaultCaption {
    std::string_view key;
    std::string_view english;
};
// The key's text, else its entry of `defaults`, else empty.
std::u16string LookupCaptionOr(const CaptionTable& table, std::string_view key, std::span<const DefaultCaption> defaults);

enum class LoadLanguageResult { Loaded, MissingLanguageFile };

// Reads lang_choosed, the language file and checks the flag file, all relative to `dir`.
// MissingLanguageFile means: the message was shown, lang_choosed deleted, and the program must
// end with exit code 1.
LoadLanguageResult LoadLanguage(CaptionTable& table, Messages& messages, const std::string& dir = ".");
// The same without reading lang_choosed: loads the language named in table.languageName.
LoadLanguageResult LoadNamedLanguage(CaptionTable& table, Messages& messages, const std::string& dir = ".");

// Reads one UTF-16 LE language file (a regular file only) into table.languageText; nothing else of the
// table and no choice file is touched. False, with the text unchanged, when it cannot be read.
bool LoadLanguageFile(const std::string& path, CaptionTable& table);

// The bytes of a language file as its text: UTF-16 LE, a trailing odd byte dropped.
std::u16string DecodeLanguageText(const uint8_t* bytes, std::size_t size);

// printf with no arguments: "%%" becomes "%", cut to `limit` characters.
std::u16string FormatWithoutArguments(std::u16string_view text, std::size_t limit = 249);

// A caption with its places filled: "%1" is the first argument (UTF-8), "%2" the second, ...; a
// place without an argument, and whatever an argument holds, stay as they are.
std::u16string WithArguments(std::u16string_view text, std::initializer_list<std::string_view> arguments);

// UTF-8 to UTF-16; every invalid byte becomes U+FFFD.
std::u16string ToU16(std::string_view utf8);
// Strict UTF-8 to UTF-16: false (with `out` partly filled) when the bytes are not valid UTF-8.
bool DecodeUtf8(std::string_view utf8, std::u16string& out);
std::string ToUtf8(std::u16string_view text);

// Every key a language file has to provide.
std::span<const std::string_view> requiredLanguageKeys();

}  // namespace vq
