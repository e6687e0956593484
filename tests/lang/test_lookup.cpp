// Looking texts up by key, the no-argument formatter and the text conversions.
#include <gtest/gtest.h>

#include "lang/caption_table.h"

namespace vq {
namespace {

// Checks how a caption is cut out of a language text in memory, and how the formatter, the
// argument filler and the text conversions treat strings. The lookup is a plain search rather than
// a parser: it takes the first occurrence of the key anywhere, then the next equals sign, then the
// text up to the CR LF, turning written-out line ends into real ones. The cases below run through
// one parameterised test, while the length limits have tests of their own. No files are used.
struct LookupCase {
    const char* name;
    std::u16string text;
    std::u16string key;
    std::u16string expected;
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, GivesTheTextAfterTheEqualsSign) {
    CaptionTable table;
    table.languageText = GetParam().text;
    // The explicit view picks the overload for wide keys; the narrow one is tested further down.
    EXPECT_EQ(LookupCaption(table, std::u16string_view(GetParam().key)), GetParam().expected);
}

// Built by count, because a zero inside a plain literal would end the string when it is converted.
const std::u16string kNul(1, u'\0');

// Two cases follow from the plain search. With the longer key first, "Form1_Attention" matches the
// beginning of "Form1_Attention_Caption" and gets "Long". In "A=see K here" the K inside the text
// matches, but the next equals sign is the one after the second K, so the answer is still "own".
INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup,
    ::testing::Values(
        LookupCase{"OwnLine", u"A=one\r\nB=two\r\n", u"B", u"two"},
        LookupCase{"LongerKeyFirstWins", u"Form1_Attention_Caption=Long\r\nForm1_Attention=Short\r\n",
                   u"Form1_Attention", u"Long"},
        LookupCase{"ShortKeyFirst", u"Form1_Attention=Short\r\nForm1_Attention_Caption=Long\r\n",
                   u"Form1_Attention", u"Short"},
        LookupCase{"LongerKeyAfterShortLine", u"Form1_Attention=Short\r\nForm1_Attention_Caption=Long\r\n",
                   u"Form1_Attention_Caption", u"Long"},
        LookupCase{"CaseSensitive", u"key=lower\r\nKEY=upper\r\n", u"KEY", u"upper"},
        LookupCase{"EscapeInTheMiddle", u"K=first\\r\\nsecond\r\n", u"K", u"first\r\nsecond"},
        LookupCase{"EscapeAtTheEnd", u"K=first\\r\\n\r\n", u"K", u"first\r\n"},
        LookupCase{"SeveralEscapes", u"K=\\r\\na\\r\\n\\r\\nb\r\n", u"K", u"\r\na\r\n\r\nb"},
        LookupCase{"HalfEscapeStays", u"K=a\\rb\\n\r\n", u"K", u"a\\rb\\n"},
        LookupCase{"LastLineWithoutLineEnd", u"A=1\r\nK=rest of the file", u"K", u"rest of the file"},
        LookupCase{"LastLineKeepsEscapes", u"A=1\r\nK=a\\r\\nb", u"K", u"a\\r\\nb"},
        LookupCase{"LastLineOnlyLf", u"K=a\nB=b\n", u"K", u"a\nB=b\n"},
        LookupCase{"BlanksKept", u"K= text  \r\n", u"K", u" text  "},
        LookupCase{"EmptyText", u"K=\r\nB=b\r\n", u"K", u""},
        LookupCase{"MissingKey", u"A=1\r\nB=2\r\n", u"C", u""},
        LookupCase{"NoEqualsAnywhere", u"K text\r\nmore\r\n", u"K", u""},
        LookupCase{"EqualsOnALaterLine", u"K\r\nX=later\r\n", u"K", u"later"},
        LookupCase{"KeyAtTheVeryEnd", u"A=1\r\nK", u"K", u""},
        LookupCase{"EqualsAtTheVeryEnd", u"A=1\r\nK=", u"K", u""},
        LookupCase{"MatchInsideATextRunsOn", u"A=see K here\r\nK=own\r\n", u"K", u"own"},
        LookupCase{"ByteOrderMarkIsNoKey", u"\uFEFFK=v\r\n", u"K", u"v"},
        LookupCase{"PolishText", u"K=Błąd zapisu\r\n", u"K", u"Błąd zapisu"},
        LookupCase{"ZeroEndsTheText", u"A=1\r\n" + kNul + u"K=v\r\n", u"K", u""},
        LookupCase{"EmptyLanguage", u"", u"K", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lookup, LongLineIsCutTo1022Characters) {
    CaptionTable table;
    table.languageText = u"K=" + std::u16string(1500, u'x') + u"\r\nB=b\r\n";
    // The rest of the line is dropped and does not run into the next key.
    EXPECT_EQ(LookupCaption(table, "K"), std::u16string(1022, u'x'));
}

TEST(Lookup, ConvertedTextIsCutTo510Characters) {
    CaptionTable table;
    std::u16string line;
    // 1022 is 170 * 6 + 2, so 170 whole groups and an "ab" survive the first cut. Converted they
    // are 170 * 4 + 2 = 682 characters, and the second cut leaves 510.
    for (int i = 0; i < 200; ++i) line += u"ab\\r\\n";  // 1200 characters, cut to 1022 first
    table.languageText = u"K=" + line + u"\r\n";
    std::u16string expected;
    for (int i = 0; i < 200; ++i) expected += u"ab\r\n";
    expected.resize(510);
    EXPECT_EQ(LookupCaption(table, "K"), expected);
}

TEST(Lookup, NarrowKeyFindsTheSameText) {
    CaptionTable table;
    table.languageText = u"Form1_Good_Caption=Dobre\r\n";
    EXPECT_EQ(LookupCaption(table, std::string_view("Form1_Good_Caption")), u"Dobre");
}

TEST(FormatWithoutArguments, DoubledPercentShowsAsOneOthersStay) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // Pairs are taken from the left: in "%%%" the first two become one sign and the third stays,
    // which gives "%%".
    const Case cases[] = {
        {u"L[%%]", u"L[%]"}, {u"%%%%", u"%%"}, {u"%%%", u"%%"}, {u"100%", u"100%"},
        {u"%d %s", u"%d %s"}, {u"", u""},     {u"a\r\nb", u"a\r\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatWithoutArguments(c.in), c.out) << ToUtf8(c.in);
}

TEST(FormatWithoutArguments, CutToTheLimit) {
    EXPECT_EQ(FormatWithoutArguments(std::u16string(300, u'x')), std::u16string(249, u'x'));
    // The limit counts characters of the result, so the doubled sign uses up one place, not two.
    EXPECT_EQ(FormatWithoutArguments(u"ab%%cd", 3), u"ab%");
    EXPECT_EQ(FormatWithoutArguments(u"abc", 0), u"");
}

TEST(WithArguments, FillsThePlacesOnceAndLeavesTheRest) {
    EXPECT_EQ(WithArguments(u"zaprogramowane: %1 → %2.", {"4.73", "4.80"}), u"zaprogramowane: 4.73 → 4.80.");
    EXPECT_EQ(WithArguments(u"%2 before %1", {"a", "b"}), u"b before a");
    // The "%2" that comes in as an argument stays as it is, and so does the place %2, for which
    // there is no argument.
    EXPECT_EQ(WithArguments(u"%1 of %2, 100%", {"%2"}), u"%2 of %2, 100%") << "an argument is not filled again";
    // Arguments are UTF-8: the two bytes of this letter become one unit.
    EXPECT_EQ(WithArguments(u"wersja %1", {"ł"}), u"wersja ł");
}

TEST(TextConversion, RoundTripsPolishAndSupplementaryCharacters) {
    // The last character takes four bytes in UTF-8 and a surrogate pair in UTF-16, so both
    // directions have to handle pairs.
    const std::string utf8 = "Błąd odczytu pliku języka \xF0\x9D\x84\x9E";  // ends with U+1D11E
    const std::u16string wide = ToU16(utf8);
    EXPECT_EQ(wide, u"Błąd odczytu pliku języka \U0001D11E");
    EXPECT_EQ(ToUtf8(wide), utf8);
}

TEST(TextConversion, BrokenInputBecomesReplacementCharacters) {
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    EXPECT_EQ(ToU16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(ToU16("\xC5"), u"\uFFFD");             // cut sequence
    EXPECT_EQ(ToU16("\xC0\xAF"), u"\uFFFD\uFFFD");   // overlong
    // The three bytes spell U+D800, and each one is replaced by itself.
    EXPECT_EQ(ToU16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    // EF BF BD is U+FFFD in UTF-8. The lone surrogate must not swallow the x after it.
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace vq
