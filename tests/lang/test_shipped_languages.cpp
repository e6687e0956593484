// The language files shipped in languages/: every key, the key order, and the texts that have to
// fit a layout (table head, criteria row, chart label).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "lang/caption_table.h"
#include "tests/lang/lang_test_support.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// The path is fixed at build time through VQ_SOURCE_DIR, so the tests find the shipped files from
// any working directory. They only read here: the fixture loads copies, and the generator writes
// into a scratch folder.
const std::string kLanguages = std::string(VQ_SOURCE_DIR) + "/languages";

// The parameter is a language's base name, and each TEST_P below runs once for each of them. A
// test body sees a table already loaded through LoadLanguage, and reads captions from it with
// text().
class ShippedLanguage : public ::testing::TestWithParam<std::string> {
protected:
    // The files of both languages are copied whatever the parameter is, so the loader has more
    // than one to choose from and must go by lang_choosed. A failed ASSERT here keeps the test
    // body from running on an empty table.
    void SetUp() override {
        // Must come before the copies, because copy_file does not create missing folders and
        // throws instead.
        fs::create_directory(dir.file("languages"));
        for (const char* file : {"english.lang", "english.bmp", "polski.lang", "polski.bmp"}) {
            fs::copy_file(kLanguages + "/" + file, dir.file(std::string("languages/") + file));
        }
        // The choice file holds the bare name, with no line end and no terminator after it.
        test::WriteBytes(dir.file("lang_choosed"), {GetParam().begin(), GetParam().end()});
        ASSERT_EQ(LoadLanguage(table, messages, dir.path()), LoadLanguageResult::Loaded);
    }
    std::u16string text(std::string_view key) { return LookupCaption(table, key); }

    test::ScratchDir dir;
    CaptionTable table;
    test::RecordingMessages messages;
};

TEST_P(ShippedLanguage, LoadsWithItsFlag) {
    EXPECT_TRUE(messages.shown.empty());
    // The flag is found by name: the picture must share the base name of its language file and lie
    // in the same folder.
    EXPECT_EQ(table.flagPath, dir.file("languages/" + table.languageName + ".bmp"));
    // The byte order mark stays in languageText as element 0, so the first key starts at index 1.
    // The two key tests below count on this.
    EXPECT_EQ(table.languageText.substr(0, 1), u"\uFEFF");
    const auto flag = test::ReadBytes(dir.file("languages/" + table.languageName + ".bmp"));
    // 54 bytes are the 14-byte BMP file header and the 40-byte info header. The check is fatal
    // because the next lines index into the bytes.
    ASSERT_GE(flag.size(), 54u);
    EXPECT_EQ(flag[0], 'B');
    EXPECT_EQ(flag[1], 'M');
}

// Works on the raw text as well as on the lookup: find() gives the first occurrence of a key, and
// the checks then show that this occurrence is a real "key=" entry and not part of another key or
// of a caption.
TEST_P(ShippedLanguage, EveryKeyHasATextOnItsOwnLine) {
    const std::u16string& whole = table.languageText;
    for (std::string_view key : requiredLanguageKeys()) {
        const std::u16string wide = ToU16(key);
        const std::size_t at = whole.find(wide);
        // Fatal, since the position is used as an index below. The first missing key therefore
        // ends the test, and the keys after it are not reported.
        ASSERT_NE(at, std::u16string::npos) << key;
        // The first occurrence starts a line and is the whole key, so a key contained in a longer
        // key ("Form1_Attention" in "Form1_Attention_Caption") still finds its own text.
        const bool lineStart = at == 1 || (at >= 2 && whole.compare(at - 2, 2, u"\r\n") == 0);
        EXPECT_TRUE(lineStart) << key;
        // If the key were the very last thing in the text, this index equals the length, where a
        // const string yields a null character. The check then fails without reading out of range.
        EXPECT_EQ(whole[at + wide.size()], u'=') << key;
        const std::u16string caption = text(key);
        EXPECT_FALSE(caption.empty()) << key;
        // Looks for the four characters backslash, r, backslash, n, which would show up literally
        // on screen. A real line break in the caption passes.
        EXPECT_EQ(caption.find(u"\\r\\n"), std::u16string::npos) << key;
    }
}

// Guards the lookup against taking a longer key's line for a shorter key. The expected text is cut
// out of the file independently, by searching for the key with a line start before it and "="
// after it.
TEST_P(ShippedLanguage, ContainedKeysFindTheirOwnLines) {
    for (const char* key : {"Form1_Attention", "Form1_Not_commited_local_work"}) {
        // The key's own line, which may be the first line, right after the byte order mark.
        const std::u16string line = u"\n" + ToU16(key) + u"=";
        // The byte order mark is swapped for a newline, so that the first line can be found like
        // the others. With "Form1_Attention=Hi" as the first line, the pattern matches at 0 and is
        // 17 long, so the text starts at 17 and ends before the CR at 19: "Hi".
        const std::u16string whole = u"\n" + table.languageText.substr(1);
        const std::size_t at = whole.find(line);
        ASSERT_NE(at, std::u16string::npos) << key;
        const std::size_t from = at + line.size();
        // On a last line without a CR, find gives npos and the length becomes huge, which substr
        // cuts to the rest of the text. The raw text is compared, so it must be one that the
        // lookup returns unchanged.
        const std::u16string own = whole.substr(from, whole.find(u'\r', from) - from);
        EXPECT_EQ(text(key), own) << key;
    }
}

TEST_P(ShippedLanguage, ShortTextsFitTheirPlaces) {
    // Criteria row "%22s...", chart label "%s: %3d" of a 16-bit record number cut to 9 characters.
    EXPECT_LE(text("Form1_Criteria_Caption").size(), 22u);
    // ": 65535" takes 7 of the 9 characters, which leaves 2 for the caption. A longer one would
    // push out digits of the largest record number.
    EXPECT_LE(text("Form1_No_Caption").size() + std::string(": 65535").size(), 9u);
    // Rating words: printed right-aligned with "%6s" beside the number.
    EXPECT_LE(text("Form1_Good_Caption").size(), 6u);
    EXPECT_LE(text("Form1_Wrong_Caption").size(), 6u);
}

// Titles are right-aligned over their values, so what has to agree is the column where each one
// ends. The test computes those columns from the row's layout and compares them with the ends
// found in the caption.
TEST_P(ShippedLanguage, TableHeadTitlesEndWithTheirValueFields) {
    // Value fields of a result row in 8-pixel characters: offset and width.
    struct Field {
        // Offset is in pixels but width is in characters, so only the offset is divided by 8 when
        // the two are added.
        int offset;
        int width;
    };
    const Field fields[] = {
        {0, 4},                                              // number "%4d"
        {144, 2},                                            // channel "%2d"
        {160, 10}, {240, 10},                                // V, R: "%8d.%1d"
        {320, 9},                                            // L: "%7d.%1d"
        {392, 8}, {456, 8}, {520, 8}, {584, 8}, {648, 8}, {712, 8},  // A B C D A+B C+D: "%6d.%1d"
        {776, 22},                                           // "%8d-%02d-%4d %2d:%02d"
    };
    std::set<std::size_t> expectedEnds;
    // The end is the column just after the field. V starts at 160 / 8 = 20 and is 10 wide, so it
    // ends at 30; the date starts at 97 and ends at 119. The whole set is 4, 20, 30, 40, 49, 57,
    // 65, 73, 81, 89, 97, 119.
    for (const Field& f : fields) expectedEnds.insert(f.offset / 8 + f.width);

    const std::u16string head = FormatWithoutArguments(text("Form1_Table_Head_Caption"), 249);
    std::set<std::size_t> titleEnds;
    for (std::size_t i = 0; i < head.size(); ++i) {
        // A title ends at a non-blank followed by a blank or by the end of the head. In "  No  "
        // the "o" is at index 3, so 4 is stored, measured like the expected ends. A title of two
        // words would give two ends, so titles must not contain spaces.
        if (head[i] != u' ' && (i + 1 == head.size() || head[i + 1] == u' ')) titleEnds.insert(i + 1);
    }
    // Comparing whole sets catches a missing title as well as an extra one.
    EXPECT_EQ(titleEnds, expectedEnds) << ToUtf8(head);
    // In a printf format a percent sign is written as "%%". A pair still here after formatting
    // would be printed doubled.
    EXPECT_EQ(head.find(u"%%"), std::u16string::npos);
    // Nothing is written over the rating word (from character 5) up to the channel.
    EXPECT_EQ(head.substr(5, 12), std::u16string(12, u' '));
}

// The values serve as file base name, content of lang_choosed and test name suffix at once.
// GoogleTest accepts only letters, digits and underscores in that suffix, so a language name with
// a hyphen would need another name function.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguage, ::testing::Values("english", "polski"),
                         [](const auto& info) { return info.param; });

// The texts of window titles, menus, buttons, boxes and field labels, by kind; of the report's
// texts every one, with its sentences and the words that stand inside a line of values.
enum class Kind { Title, Command, Field, Sentence, InLine };
// The kind selects the checks in EnglishTitleCaseAndPolishSentenceCase, so a wrong kind holds a
// text to the wrong rule. A new "Report_" key in english.lang needs a row here, or
// EveryReportTextHasItsKind fails.
const std::pair<const char*, Kind> kInterfaceTexts[] = {
    {"Form1_About_Caption", Kind::Command}, {"Form1_All_Caption", Kind::Command},
    {"Form1_Criteria_Caption", Kind::Title}, {"Form1_Delete_Caption", Kind::Command},
    {"Form1_Exit_Caption", Kind::Command}, {"Form1_Export_Caption", Kind::Command},
    {"Form1_Finish_Caption", Kind::Command}, {"Form1_Good_Caption", Kind::Command},
    {"Form1_Help_Caption", Kind::Command}, {"Form1_Index_Caption", Kind::Command},
    {"Form1_Language_Caption", Kind::Command}, {"Form1_Open_Caption", Kind::Command},
    {"Form1_VQ_PREVIEW_Caption", Kind::Command}, {"Form1_VQ_TURN_OFF_Caption", Kind::Command},
    {"Form1_VQ_setup_Caption", Kind::Command}, {"Form1_Print_Caption", Kind::Command},
    {"Form1_Rate_It_Caption", Kind::Command}, {"Form1_Results_Caption", Kind::Command},
    {"Form1_Save_As_Caption", Kind::Command}, {"Form1_Send_to_PC_Caption", Kind::Command},
    {"Form1_Wrong_Caption", Kind::Command}, {"Form1_Chart_Caption", Kind::Title},
    {"Form3_Auto_Shutdown_Caption", Kind::Field}, {"Form3_Check_Update_Caption", Kind::Command},
    {"Form3_Number_Of_Meas_Caption", Kind::Field}, {"Form3_Printer_Caption", Kind::Field}, {"Form3_VQ_Version_Caption", Kind::Field},
    {"Form3_Send_To_PC_Caption", Kind::Command}, {"Form3_Set_By_PC_Caption", Kind::Command},
    {"Form3_Time_IN_VQ_Caption", Kind::Field}, {"Form4_Available_Version_Caption", Kind::Field},
    {"Form4_Current_Version_Caption", Kind::Field}, {"Form4_Download_Install_Caption", Kind::Command},
    {"Form5_Send_To_Pc_Caption", Kind::Title}, {"Form6_Cancel_Caption", Kind::Command},
    {"Form6_Caption", Kind::Title}, {"Form6_Check_Only_Caption", Kind::Command},
    {"Form6_Graphs_Only_Caption", Kind::Command}, {"Form6_Preview_Caption", Kind::Command},
    {"Form6_Print_Caption", Kind::Command}, {"Form6_Printer_Caption", Kind::Command},
    {"Form6_Results_Caption", Kind::Command}, {"Form7_Comma_Caption", Kind::Command},
    {"Form7_Decimal_Separator_Caption", Kind::Title}, {"Form7_Dot_Caption", Kind::Command},
    {"Form8_Cancel_Caption", Kind::Command}, {"Form8_Preview_Caption", Kind::Title},
    {"Form8_Print_Caption", Kind::Command}, {"Form8_Printer_Caption", Kind::Command},
    {"Form9_Difference_Of_Pulsator_Coefficients_Caption", Kind::Field},
    {"Form9_Maximum_Vacuum_Phase_Caption", Kind::Field}, {"Form9_Minimum_Vacuum_Pphase_Caption", Kind::Field},
    {"Form9_Pulsator_Coefficient_Caption", Kind::Field}, {"Form9_Pulsator_Rating_Criteria_Caption", Kind::Title},
    {"Form9_Pulse_Frequency_Caption", Kind::Field}, {"Form9_Vacuum_Caption", Kind::Field},
    {"Form9_Working_Vacuum_Caption", Kind::Title}, {"Form12_Current_Mac_Info_Caption", Kind::Field},
    {"Form12_New_Mac_Address_Caption", Kind::Field}, {"Form12_Printer_Settings_Caption", Kind::Title},
    {"Form12_Set_Caption", Kind::Command}, {"Form13_VQ_Programming_Caption", Kind::Title},
    {"Form15_Apply_Caption", Kind::Command}, {"Form15_Cancel_Caption", Kind::Command},
    {"Form15_Caption", Kind::Title}, {"Form15_OK_Caption", Kind::Command},
    {"Form2_Caption", Kind::Title}, {"Form8_Zoom_In_Caption", Kind::Command},
    {"Form8_Whole_Page_Caption", Kind::Command},
    {"Form1_Devices_Menu_Caption", Kind::Command}, {"Form1_Connect_Menu_Caption", Kind::Command},
    {"Devices_Window_Caption", Kind::Title}, {"Devices_Known_Caption", Kind::Command},
    {"Devices_Found_Caption", Kind::Command}, {"Devices_Name_Column", Kind::Command},
    {"Devices_Endpoint_Column", Kind::Command}, {"Devices_Paired_Column", Kind::Command},
    {"Devices_Address_Column", Kind::Command}, {"Devices_Signal_Column", Kind::Command},
    {"Devices_Search_Button", Kind::Command}, {"Devices_Stop_Button", Kind::Command},
    {"Devices_Pair_Button", Kind::Command}, {"Devices_Add_Button", Kind::Command},
    {"Devices_Remove_Button", Kind::Command}, {"Devices_Up_Button", Kind::Command},
    {"Devices_Down_Button", Kind::Command}, {"Devices_Add_Address_Button", Kind::Command},
    {"Devices_Close_Button", Kind::Command}, {"Devices_Power_On_Button", Kind::Command},
    {"Devices_Yes", Kind::InLine}, {"Devices_No", Kind::InLine}, {"Devices_Not_Known", Kind::InLine},
    // The test report: its pages, then its window.
    {"Report_Title", Kind::Title}, {"Report_Page_Of", Kind::Command},
    {"Report_Customer", Kind::Field}, {"Report_Address", Kind::Field},
    {"Report_Installation", Kind::Field}, {"Report_Technician", Kind::Field},
    {"Report_Company", Kind::Field}, {"Report_Place", Kind::Field},
    {"Report_Test_Date", Kind::Field}, {"Report_Report_Date", Kind::Field},
    {"Report_Instrument", Kind::Field}, {"Report_Set_File", Kind::Field},
    {"Report_Working_Values", Kind::Field}, {"Report_Head_Number", Kind::Command},
    {"Report_Head_Time", Kind::Command}, {"Report_Head_Channel", Kind::Command},
    {"Report_Head_Verdict", Kind::Command}, {"Report_Good", Kind::Command},
    {"Report_Wrong", Kind::Command}, {"Report_Outside", Kind::InLine},
    {"Report_No_Results", Kind::Sentence}, {"Report_Summary", Kind::Title},
    {"Report_Tested", Kind::Command}, {"Report_Wrong_Numbers", Kind::Field},
    {"Report_Mean", Kind::Command}, {"Report_Minimum", Kind::Command},
    {"Report_Maximum", Kind::Command}, {"Report_All_Within", Kind::Sentence},
    {"Report_One_Outside", Kind::Sentence}, {"Report_N_Outside", Kind::Sentence},
    {"Report_Remarks", Kind::Title}, {"Report_Remarks_Label", Kind::Field},
    {"Report_Place_Date", Kind::Field}, {"Report_Signature_Technician", Kind::Command},
    {"Report_Signature_Customer", Kind::Command}, {"Report_Charts", Kind::Command},
    {"Report_Channel_1", Kind::Command}, {"Report_Channel_2", Kind::Command},
    {"Report_Firmware", Kind::InLine}, {"Report_Button", Kind::Command},
    {"Report_Dialog_Caption", Kind::Title}, {"Report_Pdf", Kind::Command},
    {"Report_Previous_Page", Kind::Command}, {"Report_Next_Page", Kind::Command},
    {"Report_Pdf_Written", Kind::Sentence}, {"Report_Pdf_Not_Written", Kind::Sentence},
    {"Report_Info_Not_Saved", Kind::Sentence}, {"Report_Info_Too_Large_Caption", Kind::Sentence},
    {"Report_Info_Not_Text_Caption", Kind::Sentence}, {"Report_Info_Unreadable_Caption", Kind::Sentence},
    // The report's number, method, rules, faults, unit labels, charts' scales and side files.
    {"Report_Number", Kind::Field}, {"Report_Method", Kind::Field}, {"Report_Conditions", Kind::Field},
    {"Report_Calibrated", Kind::InLine}, {"Report_Rules_Applied", Kind::Field}, {"Report_Rules_Text", Kind::Sentence},
    {"Report_Decimal_Separator", Kind::Sentence},  // "." and ",": a sign, no letter
    {"Report_Impossible_Date", Kind::InLine}, {"Report_Faults", Kind::Field}, {"Report_Recommendations", Kind::Title},
    {"Report_Next_Test", Kind::Field}, {"Report_Chart_Scales", Kind::Sentence}, {"Report_No_Results_Refused", Kind::Sentence},
    {"Report_Info_Other_Set_Caption", Kind::Sentence}, {"Report_Info_Set_Aside_Caption", Kind::Sentence},
    {"Report_Info_Not_Replaced_Caption", Kind::Sentence}, {"Report_Info_Read_Only_Caption", Kind::Sentence},
    // The report window: its new fields, the units table, its notices and the PDF target's checks.
    {"Report_Recommendations_Label", Kind::Field},
    {"Report_Units_Label", Kind::Field},
    {"Report_Unit_Column", Kind::Command},
    {"Report_Newer_Results", Kind::Sentence},
    {"Report_Info_Filter", Kind::Command},
    {"Report_Target_No_Folder", Kind::Sentence},
    {"Report_Target_Not_A_Folder", Kind::Sentence},
    {"Report_Target_Folder_Read_Only", Kind::Sentence},
    {"Report_Target_Read_Only", Kind::Sentence},
    {"Report_Target_Not_A_File", Kind::Sentence},
    {"Report_Target_Broken_Link", Kind::Sentence},
    {"Report_Target_Foreign_Link", Kind::Sentence},
    {"Report_Target_Choose_Other", Kind::Sentence},
    {"Report_Target_Through_Link", Kind::Sentence},
    {"Report_Write_Disk_Full", Kind::Sentence},
    {"Report_Write_Failed_In", Kind::Sentence},
};

// Whether a text begins with a small letter, Polish ones included.
bool StartsSmall(const std::u16string& text) {
    // Each of these letters is a single UTF-16 unit, so comparing one element of the text is
    // enough.
    static const std::u16string polishSmall = u"ąćęłńóśźż";
    // An empty text, a digit or a sign does not count as small. That is why a sentence consisting
    // only of "." passes the capital check.
    return !text.empty() && ((text[0] >= u'a' && text[0] <= u'z') || polishSmall.find(text[0]) != std::u16string::npos);
}

// Title case: every word capitalised, the small words after the first excepted.
bool TitleCase(const std::u16string& text) {
    // Words are compared together with any punctuation attached to them: "to" is excepted, but
    // "to:" is not in the set and fails.
    static const std::set<std::u16string> small = {u"a",  u"an", u"the", u"and", u"or",   u"nor", u"but",
                                                   u"of", u"in", u"on",  u"at",  u"to",   u"by",  u"for",
                                                   u"from", u"with", u"as", u"per", u"via"};
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        // After the last space find gives npos, and min turns that into the length. For "Save as"
        // the words are 0 to 4 and 5 to 7; at then becomes 8 and the loop ends.
        const std::size_t end = std::min(text.find(u' ', at), text.size());
        const std::u16string word = text.substr(at, end - at);
        at = end + 1;
        // Only a to z counts as a small first letter here. The empty word between two spaces
        // passes too. A number takes the place of the first word, so in "4 of 5" the "of" is
        // allowed.
        if (word.empty() || !(word[0] >= u'a' && word[0] <= u'z') ) {
            first = false;
            continue;  // capitalised, a number or a sign
        }
        // A small word is refused in first place even when it is in the set: "of Pages" fails,
        // "Number of Pages" passes.
        if (first || !small.count(word)) return false;
        first = false;
    }
    return true;
}

TEST(ShippedLanguages, EnglishTitleCaseAndPolishSentenceCase) {
    CaptionTable english, polish;
    // Loaded straight from the shipped folder by path, with no choice file, because both languages
    // are needed side by side.
    ASSERT_TRUE(LoadLanguageFile(kLanguages + "/english.lang", english));
    ASSERT_TRUE(LoadLanguageFile(kLanguages + "/polski.lang", polish));
    for (const auto& [key, kind] : kInterfaceTexts) {
        // Adds the key to every failure below, since the expectations themselves print only the
        // text.
        SCOPED_TRACE(key);
        const std::u16string text = LookupCaption(english, key);
        const std::u16string polski = LookupCaption(polish, key);
        // Both texts must be non-empty before back() is called on them, which is undefined for an
        // empty string. Hence the fatal checks.
        ASSERT_FALSE(text.empty());
        ASSERT_FALSE(polski.empty());
        if (kind == Kind::InLine) {
            // A word inside a line of values ("VQ-1, firmware 4.80"): small letters in both.
            EXPECT_TRUE(StartsSmall(text)) << ToUtf8(text);
            EXPECT_TRUE(StartsSmall(polski)) << ToUtf8(polski);
            // Skips the capital check at the end of the loop, which a word inside a line must not
            // meet.
            continue;
        }
        if (kind == Kind::Sentence) {
            // A message: a capital first, the end a full stop, or a colon before the file it names.
            EXPECT_FALSE(StartsSmall(text)) << ToUtf8(text);
            // Only the English sentence is held to this ending; the Polish one is checked for its
            // first letter alone.
            EXPECT_TRUE(text.back() == u'.' || text.back() == u':') << ToUtf8(text);
        } else {
            // Reached by titles, commands and fields. A field's colon belongs to its last word and
            // does no harm as long as that word is capitalised.
            EXPECT_TRUE(TitleCase(text)) << ToUtf8(text);
        }
        if (kind == Kind::Title) {
            EXPECT_EQ(text.find(u"..."), std::u16string::npos) << ToUtf8(text);
        }
        if (kind == Kind::Field) {
            EXPECT_EQ(text.back(), u':') << ToUtf8(text);
            EXPECT_EQ(polski.back(), u':') << ToUtf8(polski);
        }
        // Polish: the first letter a capital.
        EXPECT_FALSE(StartsSmall(polski)) << ToUtf8(polski);
    }
}

// Every text of the report is in the table above, so none escapes the rule.
TEST(ShippedLanguages, EveryReportTextHasItsKind) {
    CaptionTable english;
    ASSERT_TRUE(LoadLanguageFile(kLanguages + "/english.lang", english));
    std::set<std::string> kinded;
    for (const auto& [key, kind] : kInterfaceTexts) kinded.insert(key);
    const std::u16string& whole = english.languageText;
    int reportKeys = 0;
    // The newline in the pattern keeps out "Report_" in the middle of a line. The match is on the
    // newline, so the key starts one later: for "\nReport_Good=" found at 0 the "=" is at 12, and
    // the key is the 12 - 0 - 1 = 11 characters from 1.
    for (std::size_t at = whole.find(u"\nReport_"); at != std::u16string::npos; at = whole.find(u"\nReport_", at + 1)) {
        const std::string key = ToUtf8(whole.substr(at + 1, whole.find(u'=', at) - at - 1));
        EXPECT_TRUE(kinded.count(key)) << key << " has no kind in kInterfaceTexts";
        ++reportKeys;
    }
    // Without a lower bound the test would pass when the search finds nothing, for example after a
    // change of line format.
    EXPECT_GT(reportKeys, 40);
}

// The shipped files are the output of make_languages.py. Editing a .lang or .bmp by hand without
// changing the script fails here, because the script is run again and its files are compared byte
// by byte.
TEST(ShippedLanguages, MatchTheirGenerator) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    test::ScratchDir out;
    // The command goes through a shell, so the quotes keep paths with spaces in one piece.
    const std::string command =
        "/usr/bin/python3 '" + kLanguages + "/make_languages.py' '" + out.path() + "'";
    // Fatal, because after a failed run there may be no output files to compare.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* file : {"english.lang", "english.bmp", "polski.lang", "polski.bmp"}) {
        EXPECT_EQ(test::ReadBytes(out.file(file)), test::ReadBytes(kLanguages + "/" + file)) << file;
    }
}

}  // namespace
}  // namespace vq
