// `vqtool pdf`, run as a user runs it, and the PDF read back with poppler: text positions with
// pdftotext -bbox, pixels with pdftoppm, images with pdfimages.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::ScratchDir;

using ShellRun = test::CommandRun;
using test::Shell;

// `limits`: shell commands run first (a file size limit standing for a full disk).
ShellRun Vqtool(const std::string& dir, const std::string& args, const std::string& limits = "") {
    return Shell("cd '" + dir + "' && " + limits + " timeout 60 '" + std::string(VQ_BINARY_DIR) + "/tools/vqtool' pdf " +
                 args + " --languages '" + std::string(VQ_SOURCE_DIR) + "/languages'");
}

struct Word {
    double x = 0, y = 0;
    std::string text;
    int page = 0;
};

std::string Unescape(std::string text) {
    for (const auto& [entity, character] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}})
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), character);
    return text;
}

// Every word of the PDF with its top-left corner in points.
std::vector<Word> Words(const std::string& pdf) {
    const ShellRun run = Shell("pdftotext -bbox '" + pdf + "' -");
    std::vector<Word> words;
    int page = 0;
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    std::size_t from = 0;
    while (true) {
        const std::size_t next = run.out.find("<page ", from);
        const std::size_t end = run.out.find("</page>", from);
        if (next == std::string::npos || end == std::string::npos) break;
        ++page;
        const std::string body = run.out.substr(next, end - next);
        for (std::sregex_iterator it(body.begin(), body.end(), word), stop; it != stop; ++it)
            words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), Unescape((*it)[3]), page});
        from = end + 7;
    }
    return words;
}

const Word* FindWord(const std::vector<Word>& words, const std::string& text, int page = 1) {
    for (const Word& w : words)
        if (w.text == text && w.page == page) return &w;
    return nullptr;
}

int PageCount(const std::vector<Word>& words) { return words.empty() ? 0 : words.back().page; }

// Device pixels of a 600 dpi page in points.
double Pt(int pixels) { return pixels * 72.0 / 600.0; }

// Page 1 at 60 dpi: one pixel for ten of the page's.
QImage Page1At60(const std::string& pdf, const std::string& dir) {
    Shell("pdftoppm -r 60 -f 1 -l 1 -png '" + pdf + "' '" + dir + "/p'");
    return QImage(QString::fromStdString(dir + "/p-1.png"));
}

int RedPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
        }
    return n;
}

// A set file of `n` results with curves; result 1 fails on its channel-2 vacuum.
std::string WriteSet(const ScratchDir& dir, int n, const std::string& name = "obora.meas") {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i) {
        MeasurementRecord r = test::GoldenRecord();
        r.number = static_cast<uint16_t>(i + 1);
        r.channel1.vacuum = 500;
        r.channel2.vacuum = i == 1 ? 530 : 500;  // result 1: 3.0 kPa above 50
        const std::vector<uint8_t> slot = test::PackSlot(r, [](std::size_t k) {
            const std::size_t sample = (k - kCurveOffset) / 4;
            return static_cast<uint8_t>((k % 2 == 0) ? (sample < 100 ? sample * 2 : 200) : 1);
        });
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    test::WriteBytes(dir.file(name), bytes);
    return name;
}

TEST(VqtoolPdf, ResultsWithRatingPlaceTitleLabelHeadAndRedValues) {
    ScratchDir dir;
    const std::string set = WriteSet(dir, 3);
    const ShellRun run = Vqtool(dir.path(), "obora.meas out.pdf --results --rate --language english");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("out.pdf: 1 pages"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kryteria")));  // defaults, nothing written

    const std::vector<Word> words = Words(dir.file("out.pdf"));
    EXPECT_EQ(PageCount(words), 1);
    // A4 at 600 dpi on the whole sheet (595 x 842 points): P = 4958, R = 4608.
    const Word* title = FindWord(words, "obora.meas");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->x, Pt((4608 - 35 * 10) / 2), 1.0);
    EXPECT_NEAR(title->y, Pt(100), 1.0);
    const Word* label = FindWord(words, "Page");
    ASSERT_TRUE(label);
    EXPECT_NEAR(label->x, Pt(4608 - 35 * 11), 1.0);  // "Page  1/ 1" right-aligned at R
    const Word* head = FindWord(words, "V[kPa]");
    ASSERT_TRUE(head);
    EXPECT_NEAR(head->y, Pt(500), 1.0);
    const Word* criteria = FindWord(words, "Criteria");
    ASSERT_TRUE(criteria);
    EXPECT_NEAR(criteria->y, Pt(615), 1.0);
    ASSERT_TRUE(FindWord(words, "Wrong"));
    EXPECT_NEAR(FindWord(words, "Wrong")->y, Pt(980), 1.0);  // the second record's line 1
    const Word* badV = FindWord(words, "53.0");  // the fourth item of line 2
    ASSERT_TRUE(badV);
    EXPECT_NEAR(badV->x, Pt(350 + 910), 1.0);
    EXPECT_NEAR(badV->y, Pt(1080), 1.0);

    // Red where the record fails, nowhere on the good ones.
    const QImage page = Page1At60(dir.file("out.pdf"), dir.path());
    ASSERT_EQ(page.size(), QSize(496, 702));
    EXPECT_GT(RedPixels(page, QRect(126, 108, 16, 7)), 3);  // V of channel 2, record 2
    EXPECT_EQ(RedPixels(page, QRect(126, 83, 16, 7)), 0);   // the same on record 1
    EXPECT_EQ(RedPixels(page, QRect(0, 0, 496, 98)), 0);

    // Without the rating switch nothing is red.
    ASSERT_EQ(Vqtool(dir.path(), "obora.meas plain.pdf --results").status, 0);
    std::filesystem::remove(dir.file("p-1.png"));
    EXPECT_EQ(RedPixels(Page1At60(dir.file("plain.pdf"), dir.path()), QRect(0, 0, 496, 702)), 0);
}

// The words of page 1 whose top is at y points, left to right.
std::vector<Word> Line(const std::vector<Word>& words, double y) {
    std::vector<Word> line;
    for (const Word& w : words)
        if (w.page == 1 && std::abs(w.y - y) < 1.0) line.push_back(w);
    std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
    return line;
}

TEST(VqtoolPdf, HeadAndCriteriaStandOverTheirValuesInBothLanguages) {
    ScratchDir dir;
    const std::string set = WriteSet(dir, 2);
    const double c = Pt(35);  // one character
    for (const char* language : {"english", "polski"}) {
        SCOPED_TRACE(language);
        const std::string pdf = std::string(language) + ".pdf";
        ASSERT_EQ(Vqtool(dir.path(), "obora.meas " + pdf + " --results --language " + language).status, 0);
        const std::vector<Word> words = Words(dir.file(pdf));
        const std::vector<Word> head = Line(words, Pt(500));
        const std::vector<Word> criteria = Line(words, Pt(615));
        // Line 1 of the first record: number, channel, V, R, L, A, B, C, D, A+B, C+D, date, time.
        const std::vector<Word> values = Line(words, Pt(730));
        ASSERT_EQ(values.size(), 13u);
        ASSERT_EQ(head.size(), 12u);
        auto end = [&](const Word& w) { return w.x + c * static_cast<double>(QString::fromStdString(w.text).size()); };
        // Each title ends where its values end (the date and time under one title).
        for (std::size_t i = 0; i < head.size(); ++i) {
            const Word& value = values[i + 1 == head.size() ? 12 : i];
            EXPECT_NEAR(end(head[i]), end(value), c / 2) << head[i].text << " over " << value.text;
        }
        EXPECT_LT(end(head.back()), Pt(4608)) << "inside the right rule";
        // Criteria: the working values end where the whole parts of V, R and A+B end, the
        // limits of L, B and D where those values end.
        const struct {
            const char* word;
            std::size_t value;
            int charsBeforeEnd;
        } fields[] = {{"50", 2, 2}, {"60", 3, 2}, {"<=5", 4, 0}, {">=30", 6, 0}, {">=15", 8, 0}, {"65", 9, 2}};
        for (const auto& f : fields) {
            const auto it = std::find_if(criteria.begin(), criteria.end(), [&](const Word& w) { return w.text == f.word; });
            ASSERT_NE(it, criteria.end()) << f.word;
            EXPECT_NEAR(end(*it), end(values[f.value]) - c * f.charsBeforeEnd, c / 2) << f.word;
        }
    }
}

TEST(VqtoolPdf, PagesFollowTheOptionsAndTheCriteriaFile) {
    ScratchDir dir;
    WriteSet(dir, 30);
    test::WriteBytes(dir.file("kryteria"), {0xC7, 0x01, 0, 0, 0x8A, 0x02, 0, 0, 0x58, 0x02, 0, 0});  // 455 650 600
    ASSERT_EQ(Vqtool(dir.path(), "obora.meas out.pdf --results --language polski").status, 0);
    std::vector<Word> words = Words(dir.file("out.pdf"));
    EXPECT_EQ(PageCount(words), 2);  // 23 records a page
    EXPECT_TRUE(FindWord(words, "Strona", 2));
    EXPECT_TRUE(FindWord(words, "2/", 2));
    EXPECT_TRUE(FindWord(words, "45"));  // V_work 45.5 loses its tenths
    EXPECT_TRUE(FindWord(words, "24", 2));  // the 24th record opens page 2
    EXPECT_FALSE(FindWord(words, "24", 1));

    // Charts and results, only the first and the 30th result: one page, the charts as lossless images.
    ASSERT_EQ(Vqtool(dir.path(), "obora.meas charts.pdf --charts --results --only 1,30").status, 0);
    words = Words(dir.file("charts.pdf"));
    EXPECT_EQ(PageCount(words), 1);
    EXPECT_TRUE(FindWord(words, "30"));
    EXPECT_FALSE(FindWord(words, "15"));
    const ShellRun images = Shell("pdfimages -list '" + dir.file("charts.pdf") + "'");
    EXPECT_NE(images.out.find(" 1000   260 "), std::string::npos) << images.out;
    EXPECT_EQ(images.out.find("jpeg"), std::string::npos) << images.out;
}

TEST(VqtoolPdf, NothingChosenIsRefusedWithoutAFile) {
    ScratchDir dir;
    WriteSet(dir, 2);
    const ShellRun run = Vqtool(dir.path(), "obora.meas out.pdf --rate --language english");
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.out.find("Nothing is selected."), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
    EXPECT_EQ(Vqtool(dir.path(), "missing.meas out.pdf --results").status, 74);
    EXPECT_EQ(Vqtool(dir.path(), "obora.meas out.pdf --results --only 3").status, 64);
    EXPECT_EQ(Vqtool(dir.path(), "obora.meas").status, 64);
    // The set file is never written over.
    const std::vector<uint8_t> before = test::ReadBytes(dir.file("obora.meas"));
    EXPECT_EQ(Vqtool(dir.path(), "obora.meas ./obora.meas --results").status, 64);
    EXPECT_EQ(test::ReadBytes(dir.file("obora.meas")), before);
}

TEST(VqtoolPdf, APdfThatCannotBeWrittenIsAnErrorAndLeavesNoFile) {
    struct Case {
        const char* name;
        std::string out;     // OUT.pdf, relative to the folder
        std::string limits;  // run before vqtool
        bool oldFile;        // an earlier out.pdf that must stay as it was
        std::string cause;   // what the message says went wrong
    };
    // Writes past 12 KiB fail as on a full disk (EFBIG; the signal that would end vqtool is ignored).
    const std::string fullDisk = "trap '' XFSZ; prlimit --fsize=12288";
    const Case cases[] = {
        {"the full device", "/dev/full", "", false, "/dev/full is not a regular file"},
        {"a full disk, no file before", "out.pdf", fullDisk, false, "cannot be written in the folder "},
        {"a full disk, an earlier PDF", "out.pdf", fullDisk, true, "cannot be written in the folder "},
        {"a FIFO at the name", "fifo.pdf", "", false, "fifo.pdf is not a regular file"},
        {"a folder that does not exist", "missing/out.pdf", "", false, "the folder missing does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteSet(dir, 3);
        if (c.oldFile) test::WriteBytes(dir.file("out.pdf"), test::Bytes("old"));
        if (c.out == "fifo.pdf") test::MakeFifo(dir.file("fifo.pdf"));
        const ShellRun run = Vqtool(dir.path(), "obora.meas " + c.out + " --charts --results", c.limits);
        EXPECT_EQ(run.status, 74) << run.out;
        EXPECT_NE(run.out.find("cannot write"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.cause), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("pages"), std::string::npos) << run.out;
        if (c.oldFile) {
            EXPECT_EQ(test::ReadBytes(dir.file("out.pdf")), test::Bytes("old"));
        } else if (c.out == "out.pdf") {
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_NE(entry.path().filename().string().rfind(".vq-", 0), 0u) << "a temporary stays: " << entry.path();
    }
    // The same limit leaves room for a PDF of text only, written whole.
    ScratchDir dir;
    WriteSet(dir, 3);
    const ShellRun small = Vqtool(dir.path(), "obora.meas out.pdf --results", fullDisk);
    ASSERT_EQ(small.status, 0) << small.out;
    EXPECT_TRUE(FindWord(Words(dir.file("out.pdf")), "obora.meas"));
}

// A read-only PDF is refused and left as it was; a link to one's own file is written through (the
// link stays), a link to nothing is refused; each is said.
TEST(VqtoolPdf, ReadOnlyTargetsAndLinks) {
    ScratchDir dir;
    WriteSet(dir, 3);
    test::WriteBytes(dir.file("locked.pdf"), test::Bytes("old"));
    ::chmod(dir.file("locked.pdf").c_str(), 0444);
    ShellRun run = Vqtool(dir.path(), "obora.meas locked.pdf --results");
    if (::geteuid() != 0) {
        EXPECT_EQ(run.status, 74) << run.out;
        EXPECT_NE(run.out.find("locked.pdf is read-only and is not replaced (in .)"), std::string::npos) << run.out;
        EXPECT_EQ(test::ReadBytes(dir.file("locked.pdf")), test::Bytes("old"));
    }
    std::filesystem::create_directory(dir.file("kept"));
    test::WriteBytes(dir.file("kept/real.pdf"), test::Bytes("old"));
    std::filesystem::create_symlink(dir.file("kept/real.pdf"), dir.file("link.pdf"));
    run = Vqtool(dir.path(), "obora.meas link.pdf --results");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("link.pdf is a symbolic link: written through to " +
                                    std::filesystem::canonical(dir.file("kept/real.pdf")).string()), std::string::npos)
        << run.out;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pdf")));
    EXPECT_TRUE(FindWord(Words(dir.file("kept/real.pdf")), "obora.meas"));
    std::filesystem::create_symlink(dir.file("nowhere.pdf"), dir.file("dangling.pdf"));
    run = Vqtool(dir.path(), "obora.meas dangling.pdf --results");
    EXPECT_EQ(run.status, 74) << run.out;
    EXPECT_NE(run.out.find("dangling.pdf is a symbolic link to nothing; it is not followed"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere.pdf")));
}

// The data sheet copies the left half of the chart image (250 of the 500 samples). The simulated
// VQ stores a sample each 10 ms, so a printed chart of its result shows whole cycles: every phase
// (rise, hold, fall, rest) more than once.
TEST(VqtoolPdf, APrintedChartOfASimulatedResultShowsAllFourPhases) {
    ScratchDir dir;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3; ++i) {
        const RecordSlot slot = sim::GenerateSlot(1, i);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    test::WriteBytes(dir.file("sim.meas"), bytes);
    ASSERT_EQ(Vqtool(dir.path(), "sim.meas out.pdf --charts --only 1").status, 0);
    ASSERT_EQ(Shell("cd '" + dir.path() + "' && pdfimages -png out.pdf chart").status, 0);
    const QImage chart(QString::fromStdString(dir.file("chart-000.png")));
    ASSERT_FALSE(chart.isNull());
    // Channel 1's green curve, column by column: its height, then the phase each column shows.
    std::vector<int> level;
    for (int x = 0; x < chart.width(); ++x) {
        int top = -1;
        for (int y = 0; y < chart.height() && top < 0; ++y) {
            const QColor c = chart.pixelColor(x, y);
            if (c.green() > 90 && c.red() < 80 && c.blue() < 80) top = y;
        }
        if (top >= 0) level.push_back(chart.height() - top);
    }
    ASSERT_GT(level.size(), static_cast<std::size_t>(chart.width() * 9 / 10));
    const auto [low, high] = std::minmax_element(level.begin(), level.end());
    const int span = *high - *low;
    ASSERT_GT(span, chart.height() / 3);
    // Rest (D) near the bottom, hold (B) near the top, rise (A) and fall (C) between.
    std::string phases;
    for (std::size_t x = 4; x < level.size(); ++x) {
        const int v = level[x] - *low;
        char p = v < span / 8 ? 'd' : v > span * 7 / 8 ? 'b' : level[x] > level[x - 4] ? 'a' : 'c';
        if (phases.empty() || phases.back() != p) phases.push_back(p);
    }
    int cycles = 0;
    for (std::size_t at = phases.find("abcd"); at != std::string::npos; at = phases.find("abcd", at + 1)) ++cycles;
    EXPECT_GE(cycles, 2) << phases;  // two and a half cycles in the left half at about 60/min
}

}  // namespace
}  // namespace vq
