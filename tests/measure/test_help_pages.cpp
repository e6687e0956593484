// The help pages say what the program does: the rating's limits as the rating's own table holds
// them, what a live result offers, which colour is which channel, what the print preview shows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "lang/caption_table.h"
#include "lang/mnemonic.h"
#include "measure/record.h"

namespace vq {
namespace {

std::string ReadHelp(const std::string& name) {
    std::ifstream in(std::string(VQ_SOURCE_DIR) + "/help/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// From the heading with this id to the next second-level heading.
std::string Section(const std::string& html, const std::string& id) {
    const std::size_t begin = html.find("id=\"" + id + "\"");
    if (begin == std::string::npos) return {};
    const std::size_t end = html.find("<h2", begin);
    return html.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The text a reader sees: tags dropped, every run of blanks one blank.
std::string Plain(const std::string& html) {
    const std::string untagged = std::regex_replace(html, std::regex("<[^>]*>"), "");
    return std::regex_replace(untagged, std::regex("\\s+"), " ");
}

std::set<std::string> MenuNames(const std::string& html) {
    std::set<std::string> names;
    const std::regex span("<span class=\"menu\">([^<]*)</span>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), span); it != std::sregex_iterator(); ++it)
        names.insert(std::regex_replace((*it)[1].str(), std::regex("\\s+"), " "));
    return names;
}

// A control's caption as the pages name it: without its keyboard letter.
std::string Caption(const CaptionTable& table, const char* key) {
    return ToUtf8(WithoutMnemonic(LookupCaption(table, key)));
}

std::string Tenths(int value) {
    return value % 10 == 0 ? std::to_string(value / 10) : std::to_string(value / 10) + "." + std::to_string(value % 10);
}

TEST(HelpPages, TellTheTruthInBothLanguages) {
    const std::map<std::string, std::string> limits = {
        {"vacuum", Tenths(kRatingLimits.vacuumTolerance)}, {"ab", Tenths(kRatingLimits.abTolerance)},
        {"rate", Tenths(kRatingLimits.rateTolerance)},     {"limping", Tenths(kRatingLimits.limpingMax)},
        {"phaseB", Tenths(kRatingLimits.phaseBMin)},       {"phaseD", Tenths(kRatingLimits.phaseDMin)},
    };
    const struct {
        const char* page;
        const char* language;
        std::vector<std::string> notForALiveResult;  // words of what a live result does not offer
        std::vector<std::string> channels;           // channel 1's colour, channel 2's
        std::string overPromise;                     // what the preview is not
    } pages[] = {
        {"VQ-SERVICE HELP-EN.html", "english", {"export", "save"}, {"channel 1 in green", "channel 2 in blue"},
         "exactly as"},
        {"VQ-SERVICE HELP-PL.html", "polski", {"eksport", "zapis"}, {"kanał 1 na zielono", "kanał 2 na niebiesko"},
         "dokładnie tak"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        const std::string html = ReadHelp(page.page);
        ASSERT_FALSE(html.empty());
        CaptionTable captions;
        ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/" + page.language + ".lang", captions));

        // Every limit the page states is marked, and each is the rating's.
        std::map<std::string, std::string> stated;
        const std::regex limit("data-limit=\"(\\w+)\">([^<]*)<");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), limit); it != std::sregex_iterator(); ++it)
            stated[(*it)[1].str()] = (*it)[2].str();
        EXPECT_EQ(stated, limits);

        // A live result shows only the rating switch and the print button beside it.
        const std::string live = Section(html, "live");
        ASSERT_FALSE(live.empty());
        const std::set<std::string> controls = MenuNames(live);
        EXPECT_TRUE(controls.count(Caption(captions, "Form1_Rate_It_Caption")));
        EXPECT_TRUE(controls.count(Caption(captions, "Form1_Print_Caption")));
        const std::string liveText = Plain(live);
        for (const std::string& word : page.notForALiveResult) EXPECT_EQ(liveText.find(word), std::string::npos) << word;

        const std::string text = Plain(html);
        for (const std::string& words : page.channels) EXPECT_NE(text.find(words), std::string::npos) << words;
        EXPECT_EQ(text.find(page.overPromise), std::string::npos);
    }
}

}  // namespace
}  // namespace vq
