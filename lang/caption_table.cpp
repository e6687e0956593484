// The language: loading the chosen language file and looking a text up by its key.
#include "lang/caption_table.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/regular_file.h"

namespace vq {
namespace {

// The "=" and its text fill at most 1023 characters of the result; with line-break escapes the
// converted text is at most 510 characters.
constexpr std::size_t kMaxRawText = 1022;
// Counted after conversion, when each four-character escape has become two characters.
constexpr std::size_t kMaxConvertedText = 510;
// The relative path "languages/NAME.lang" is built in 80 characters.
constexpr std::size_t kMaxLanguagePath = 79;

// Four visible characters, a backslash and "r", then a backslash and "n", as typed in the language
// file; not a real CR LF, which would end the text there.
constexpr std::u16string_view kLineBreakEscape = u"\\r\\n";

// The text up to its first zero character, as the loaded text ends there.
std::u16string_view untilZero(std::u16string_view text) {
    // Without a zero the whole view is returned. The result points into the caller's text, so that
    // text must outlive it.
    const std::size_t zero = text.find(u'\0');
    return zero == std::u16string_view::npos ? text : text.substr(0, zero);
}

// Copies the stretches between escapes and puts a real CR LF in place of each. For a\r\nb the
// escape is found at 1: "a" and CR LF are copied, the search goes on from 5 and "b" follows, so 6
// characters become 4.
std::u16string convertLineBreaks(std::u16string_view text) {
    std::u16string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(kLineBreakEscape, from);
        if (at == std::u16string_view::npos) {
            out.append(text.substr(from));
            break;
        }
        out.append(text.substr(from, at - from));
        out.append(u"\r\n");
        from = at + kLineBreakEscape.size();
    }
    // The cut comes after the conversion, so it counts the characters that are shown.
    if (out.size() > kMaxConvertedText) out.resize(kMaxConvertedText);
    return out;
}

// An empty `dir` and "." both mean the working directory and leave the path relative. A slash is
// added only when `dir` does not end in one already.
std::string joinPath(const std::string& dir, const std::string& relative) {
    if (dir.empty() || dir == ".") return relative;
    if (dir.back() == '/') return dir + relative;
    return dir + "/" + relative;
}

// A fixed set that does not depend on the locale. Taking a plain char also avoids std::isspace,
// which is undefined for negative values.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The first word of the choice file: leading white space skipped, at most 79 characters, ending
// at white space or a zero byte.
std::string firstWord(std::FILE* in) {
    std::string word;
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::getc(in)) != EOF && isWhiteSpace(static_cast<char>(c))) {
    }
    // `c` already holds the first character past the white space, or EOF. An empty file therefore
    // gives an empty name.
    while (c != EOF && !isWhiteSpace(static_cast<char>(c)) && c != '\0') {
        word.push_back(static_cast<char>(c));
        if (word.size() >= kMaxLanguageName) break;
        c = std::getc(in);
    }
    return word;
}

// A name read from a file may not lead out of the languages folder.
bool isSafeLanguageName(const std::string& name) {
    // LoadNamedLanguage treats a refused name like a missing language file. Two dots in a row are
    // refused anywhere, so "a..b" fails as well.
    return name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

std::string languageRelativePath(const std::string& name, const char* extension) {
    std::string path = "languages/" + name + extension;
    // "languages/" takes 10 characters and ".lang" 5, so names of up to 64 characters keep their
    // whole extension; the cut takes characters off the end of a longer path.
    if (path.size() > kMaxLanguagePath) path.resize(kMaxLanguagePath);
    return path;
}

// The chosen language's name, or "english" written into a new choice file; when neither works
// the name stays as it is. Anything but a regular file there counts as no choice file, and is
// not written into.
void readLanguageChoice(CaptionTable& table, Messages& messages, const std::string& choicePath) {
    if (std::FILE* choice = OpenRegularFile(choicePath)) {
        table.languageName = firstWord(choice);
        std::fclose(choice);
        return;
    }
    static const char kEnglish[] = "english\r\n";
    bool created = false;
    if (std::FILE* file = CreateRegularFile(choicePath)) {
        // The array's closing zero is not written: sizeof gives 10, and 9 bytes go out.
        created = std::fwrite(kEnglish, 1, sizeof kEnglish - 1, file) == sizeof kEnglish - 1;
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts too, since buffered bytes may reach the disk only then.
        created = std::fclose(file) == 0 && created;
    }
    if (created) {
        table.languageName = "english";
    } else {
        // Fixed texts, as no language file need be loaded yet to look them up in.
        messages.show(u"Błąd odczytu pliku języka", u"UWAGA!", MessageIcon::Error);
    }
}

}  // namespace

// Finds the key, then the first "=" after it, and takes what follows up to the CR. With "Key=Text"
// and a CR the result is "Text". A missing key, a missing "=" and an empty text all give an empty
// string, so callers cannot tell them apart.
std::u16string LookupCaption(const CaptionTable& table, std::u16string_view key) {
    const std::u16string_view text = untilZero(table.languageText);
    const std::size_t keyAt = text.find(key);
    if (keyAt == std::u16string_view::npos) return {};
    const std::size_t equalsAt = text.find(u'=', keyAt);
    if (equalsAt == std::u16string_view::npos) return {};
    const std::size_t textAt = equalsAt + 1;
    const std::size_t crAt = text.find(u'\r', textAt);
    // A last line without a CR is returned as it stands, with neither the length limit nor the
    // escape conversion applied.
    if (crAt == std::u16string_view::npos) return std::u16string(text.substr(textAt));

    std::u16string_view line = text.substr(textAt, crAt - textAt);
    // Cut before the escapes are looked for, so one lying beyond the limit has no effect.
    if (line.size() > kMaxRawText) line = line.substr(0, kMaxRawText);
    if (line.find(kLineBreakEscape) == std::u16string_view::npos) return std::u16string(line);
    return convertLineBreaks(line);
}

std::u16string LookupCaption(const CaptionTable& table, std::string_view key) {
    // The converted key is a temporary that lives until the call returns. That is long enough,
    // because the result is a string of its own.
    return LookupCaption(table, std::u16string_view(ToU16(key)));
}

// Settles the name first, then loads by it. When the choice can be neither read nor created, the
// load goes on with the name already in the table.
LoadLanguageResult LoadLanguage(CaptionTable& table, Messages& messages, const std::string& dir) {
    readLanguageChoice(table, messages, joinPath(dir, kLanguageChoiceFile));
    return LoadNamedLanguage(table, messages, dir);
}

LoadLanguageResult LoadNamedLanguage(CaptionTable& table, Messages& messages, const std::string& dir) {
    const std::string choicePath = joinPath(dir, kLanguageChoiceFile);
    // The name is checked first, and && stops there, so no file is opened for a refused name.
    const bool loaded = isSafeLanguageName(table.languageName) &&
                        LoadLanguageFile(joinPath(dir, languageRelativePath(table.languageName, ".lang")), table);
    if (!loaded) {
        messages.show(u"Brak pliku języka", u"UWAGA!", MessageIcon::Error);
        std::error_code ec;
        // With the choice file gone, the next LoadLanguage tries to write "english" into a new one
        // instead of failing on the same name again. The error code overload does not throw, and a
        // choice file that is already absent does no harm here.
        std::filesystem::remove(choicePath, ec);
        return LoadLanguageResult::MissingLanguageFile;
    }

    const std::string flagPath = joinPath(dir, languageRelativePath(table.languageName, ".bmp"));
    // Opened only to learn whether it can be; the path is what the table keeps.
    if (std::FILE* flag = OpenRegularFile(flagPath)) {
        std::fclose(flag);
        table.flagPath = flagPath;
    } else {
        // Cleared so that the flag of a language loaded earlier does not stay. A missing flag is
        // reported but the language still counts as loaded. Both captions come from the new
        // language file, so this must follow LoadLanguageFile.
        table.flagPath.clear();
        messages.show(LookupCaption(table, "Form1_NoFile_Caption") + ToU16(flagPath),
                      LookupCaption(table, "Form1_Attention_Caption"), MessageIcon::Error);
    }
    return LoadLanguageResult::Loaded;
}

bool LoadLanguageFile(const std::string& path, CaptionTable& table) {
    std::vector<uint8_t> bytes;
    // Read into a local buffer, so a failure returns before the table is touched.
    if (!ReadRegularFile(path, bytes, kMaxLanguageFileBytes)) return false;
    table.languageText = DecodeLanguageText(bytes.data(), bytes.size());
    return true;
}

std::u16string DecodeLanguageText(const uint8_t* bytes, std::size_t size) {
    // Little-endian pairs of bytes become code units; a trailing odd byte is ignored.
    std::u16string text;
    text.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        // The second byte is the high one: 0x42 0x01 gives 0x0142, "ł". A leading byte order mark
        // is kept as U+FEFF, which LookupCaption's search simply passes over.
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return text;
}

std::u16string FormatWithoutArguments(std::u16string_view text, std::size_t limit) {
    text = untilZero(text);
    std::u16string out;
    // `limit` counts characters written, so a "%%" uses up one of them.
    for (std::size_t i = 0; i < text.size() && out.size() < limit; ++i) {
        out.push_back(text[i]);
        // Skips the second "%" of a pair: "50%% of" becomes "50% of". A single "%" stays, with
        // whatever follows it.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'%') ++i;
    }
    return out;
}

// One pass over `text` alone; inserted arguments are not scanned again, so a "%2" inside the first
// argument is not filled.
std::u16string WithArguments(std::u16string_view text, std::initializer_list<std::string_view> arguments) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        // Anything but a digit 1 to 9 maps to arguments.size(), which the next test refuses.
        // Places have one digit: "%12" is the first argument followed by "2".
        const std::size_t place = next >= u'1' && next <= u'9' ? static_cast<std::size_t>(next - u'1') : arguments.size();
        if (text[i] == u'%' && place < arguments.size()) {
            out += ToU16(*(arguments.begin() + place));
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

namespace {

// UTF-8 into UTF-16 code units, in room made up front. An invalid byte becomes U+FFFD and is
// skipped, or, when `strict`, ends the decoding with false.
bool decodeUtf8(std::string_view utf8, std::u16string& out, bool strict) {
    out.clear();
    // Enough for any input: one to three bytes give one code unit, four bytes give two, and an
    // invalid byte gives one.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        // Stays 0 for a byte that cannot begin a sequence, such as a stray continuation byte, and
        // is then refused below.
        std::size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        }
        // A sequence running past the end is refused before its bytes are read.
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            // Each continuation byte adds six bits: 0xC5 0x82 starts with 5 and ends as 5 * 64 + 2
            // = 0x142, "ł".
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses longer forms than needed (0xC0 0x80 would give 0, below 0x80), values past
        // Unicode's end, and surrogates, which stand for no character in UTF-8.
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (!valid) {
            if (strict) return false;
            out.push_back(u'\uFFFD');
            // Steps over one byte, not the whole sequence, so decoding picks up at the next
            // possible lead byte. A cut-off 0xE2 0x82 thus gives two U+FFFD.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits
            // give 0xD83D and lower ten 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return true;
}

}  // namespace

std::u16string ToU16(std::string_view utf8) {
    std::u16string out;
    decodeUtf8(utf8, out, false);
    return out;
}

bool DecodeUtf8(std::string_view utf8, std::u16string& out) { return decodeUtf8(utf8, out, true); }

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // A first guess only: text beyond ASCII needs more bytes than code units, and the string then
    // grows.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair again, undoing the split in decodeUtf8, and the ++i steps
            // over the second half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form and becomes U+FFFD.
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            // Four, six and six bits: U+20AC becomes 0xE2 0x82 0xAC.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::u16string LookupCaptionOr(const CaptionTable& table, std::string_view key, std::span<const DefaultCaption> defaults) {
    std::u16string found = LookupCaption(table, key);
    // A key that is present with an empty text also falls through to the defaults.
    if (!found.empty()) return found;
    for (const DefaultCaption& d : defaults)
        if (d.key == key) return ToU16(d.english);
    return found;
}

}  // namespace vq
