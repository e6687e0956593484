// `vqtool report`, run as a user runs it, and the PDF/A read back with poppler: pages, header
// fields, metadata, and red exactly where a value fails.
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::ScratchDir;

using test::Shell;

// Joins the pieces into one shell line, so args is split by the shell as typed and its file names
// are relative to dir. The && keeps vqtool from running in another folder when cd fails.
test::CommandRun VqtoolReport(const std::string& dir, const std::string& args) {
    return Shell("cd '" + dir + "' && '" + std::string(VQ_BINARY_DIR) + "/tools/vqtool' report " + args +
                 " --languages '" + std::string(VQ_SOURCE_DIR) + "/languages'");
}

// A set of `n` results with curves; result number 2 fails on its channel-2 vacuum only.
void WriteReportSet(const ScratchDir& dir, int n) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i) {
        MeasurementRecord r = test::GoldenRecord();
        r.number = static_cast<uint16_t>(i + 1);
        r.channel1.vacuum = 500;
        // Vacuum is held in tenths of a kPa: 530 is printed as 53.0 and lies above the upper limit
        // of 50 ± 2, while 500 is 50.0 and passes.
        r.channel2.vacuum = i == 1 ? 530 : 500;
        // k is a byte offset. Even bytes form a square wave, 0 for k = 0 to 38, 200 for k = 40 to
        // 78, then 0 again from k = 80; odd bytes stay 1.
        const std::vector<uint8_t> slot = test::PackSlot(r, [](std::size_t k) {
            return static_cast<uint8_t>(k % 2 == 0 ? (k / 40) % 2 * 200 : 1);
        });
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    test::WriteBytes(dir.file("obora.meas"), bytes);
}

// The bytes go out unchanged and with no line end added, so a test can also write text that is not
// valid UTF-8.
void WriteText(const std::string& path, const std::string& text) {
    test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Returns the rest of the line after the first "name:" in pdfinfo's output. The name becomes part
// of a regular expression, so it must hold no special characters; an absent field gives "(none)",
// which then shows in the failure message.
std::string Field(const std::string& pdfinfo, const std::string& name) {
    std::smatch m;
    return std::regex_search(pdfinfo, m, std::regex(name + R"(:\s+([^\n]*))")) ? m[1].str() : std::string("(none)");
}

// Corners as pdftotext gives them, with y growing downwards: (x1, y1) is top left, (x2, y2) bottom
// right.
struct Box {
    double x1, y1, x2, y2;
    std::string text;
};

// The words of page 1, in points.
std::vector<Box> WordBoxes(const std::string& pdf) {
    const std::string out = Shell("pdftotext -f 1 -l 1 -bbox '" + pdf + "' -").out;
    std::vector<Box> words;
    // The raw string needs its own delimiter because the pattern contains )" itself, which would
    // end a plain R"( string.
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

TEST(VqtoolReport, HeaderFieldsPagesAndMetadata) {
    ScratchDir dir;
    WriteReportSet(dir, 30);
    WriteText(dir.file("obora.meas.report"),
              "customer = Gospodarstwo Żółw\naddress = ul. Polna 7\\n21-040 Świdnik\ninstallation = hala 2×8\n"
              "remarks = Membrany do wymiany.\n");
    // The technician's details sit in a separate file beside the set, so they still apply when
    // --info later replaces the customer's.
    WriteText(dir.file("technician.report"), "technician = Jan Kowalski\ncompany = Serwis Sp. z o.o.\nplace = Lublin\n");
    const test::CommandRun run = VqtoolReport(dir.path(), "obora.meas out.pdf --language polski");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("out.pdf: 2 pages"), std::string::npos) << run.out;

    const std::string info = Shell("pdfinfo '" + dir.file("out.pdf") + "'").out;
    // Read from the PDF itself, so the page count vqtool printed is checked against a second
    // source.
    EXPECT_EQ(Field(info, "Pages"), "2");
    EXPECT_EQ(Field(info, "Title"), "Protokół badania pulsatorów – obora.meas");
    EXPECT_EQ(Field(info, "Author"), "Jan Kowalski");
    EXPECT_EQ(Field(info, "Subject"), "Gospodarstwo Żółw, 05-03-2021 14:07");  // every result at one minute
    // PDF/A-1b expects the XMP metadata to agree with the document information, so author and
    // subject are looked for in both places.
    const std::string xmp = Shell("pdfinfo -meta '" + dir.file("out.pdf") + "'").out;
    for (const char* expected : {"pdfaid:part=\"1\"", "pdfaid:conformance=\"B\"", "<rdf:li>Jan Kowalski</rdf:li>",
                                 "Gospodarstwo Żółw, 05-03-2021 14:07</rdf:li>"})
        EXPECT_NE(xmp.find(expected), std::string::npos) << expected << "\n" << xmp;
    // The appended document information keeps the file whole: its cross-references check out.
    const test::CommandRun check = Shell("qpdf --check '" + dir.file("out.pdf") + "'");
    // qpdf exits with 3 for warnings alone, so a cross-reference table it had to rebuild fails
    // here too.
    EXPECT_EQ(check.status, 0) << check.out;

    // -layout keeps words of one printed line together, which the phrases below need in order to
    // be found as single strings.
    const std::string text = Shell("pdftotext -layout '" + dir.file("out.pdf") + "' -").out;
    for (const char* expected : {"Gospodarstwo Żółw", "21-040 Świdnik", "hala 2×8", "Jan Kowalski", "Serwis Sp. z o.o.",
                                 "Membrany do wymiany.", "Lublin, ", "Strona 1 z 2", "Strona 2 z 2",
                                 "1 pulsator poza wartościami roboczymi.", "V2 poza 50 ± 2 kPa"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    // --info takes the place of the set's file; with charts the pages grow.
    WriteText(dir.file("other.txt"), "customer = Farm Smith\n");
    ASSERT_EQ(VqtoolReport(dir.path(), "obora.meas charts.pdf --charts --only 1,2,3 --info other.txt").status, 0);
    const std::string charts = Shell("pdfinfo '" + dir.file("charts.pdf") + "'").out;
    EXPECT_EQ(Field(charts, "Pages"), "2");
    EXPECT_EQ(Field(charts, "Subject"), "Farm Smith, 05-03-2021 14:07");
    EXPECT_EQ(Field(charts, "Author"), "Jan Kowalski");  // from technician.report
    const std::string images = Shell("pdfimages -list '" + dir.file("charts.pdf") + "'").out;
    // pdfimages lists width, then height, in pixels; the encoding column would say jpeg for a
    // lossy image.
    EXPECT_NE(images.find(" 2000   260 "), std::string::npos) << images;
    EXPECT_EQ(images.find("jpeg"), std::string::npos) << images;
}

TEST(VqtoolReport, RedOnlyOnTheFailedValues) {
    ScratchDir dir;
    WriteReportSet(dir, 3);
    ASSERT_EQ(VqtoolReport(dir.path(), "obora.meas out.pdf").status, 0);
    const std::vector<Box> words = WordBoxes(dir.file("out.pdf"));
    // Result 2's line holds "53.0" (V of channel 2, on its second line) and "Wrong"; below, "V2 outside".
    // The failed line stands under the values (from the channel column, about 150 pt in); its
    // blanks do not break, so the text tools may see it as one word or several.
    std::vector<Box> red;
    for (const Box& w : words)
        if (w.text == "53.0" || (w.text == "Wrong" && w.x1 > 400) || (w.text.rfind("V2", 0) == 0 && w.x1 > 100 && w.x1 < 200))
            red.push_back(w);
    ASSERT_EQ(red.size(), 3u);
    const Box failed = *std::find_if(red.begin(), red.end(), [](const Box& b) { return b.text.rfind("V2", 0) == 0; });
    std::string line;
    for (const Box& w : words)
        if (std::abs((w.y1 + w.y2) / 2 - (failed.y1 + failed.y2) / 2) < 1 && w.x1 >= failed.x1) {
            if (w.x1 > failed.x1) red.push_back(w);
            line += w.text;
        }
    for (const char* piece : {"V2", "outside", "50", "±", "2", "kPa"}) EXPECT_NE(line.find(piece), std::string::npos) << line;

    Shell("pdftoppm -r 144 -f 1 -l 1 -png '" + dir.file("out.pdf") + "' '" + dir.file("p") + "'");
    const QImage page(QString::fromStdString(dir.file("p-1.png")));
    ASSERT_FALSE(page.isNull());
    const double scale = 144.0 / 72.0;
    auto inRed = [&](int x, int y) {
        for (const Box& b : red)
            if (x >= b.x1 * scale - 2 && x <= b.x2 * scale + 2 && y >= b.y1 * scale - 2 && y <= b.y2 * scale + 2) return true;
        return false;
    };
    int inside = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 110 && c.blue() < 110) (inRed(x, y) ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
}

TEST(VqtoolReport, BadInputGivesAMessageOrBlankFieldsNeverACrash) {
    ScratchDir dir;
    WriteReportSet(dir, 2);
    // The set's own file not UTF-8: a message, blank fields, the report all the same.
    WriteText(dir.file("obora.meas.report"), "customer = Bad \xC3\x28 text\n");
    test::CommandRun run = VqtoolReport(dir.path(), "obora.meas out.pdf");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("not UTF-8 text"), std::string::npos) << run.out;
    EXPECT_EQ(Shell("pdftotext '" + dir.file("out.pdf") + "' -").out.find("Bad"), std::string::npos);
    // The same file named with --info is bad data.
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas out2.pdf --info obora.meas.report").status, 65);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out2.pdf")));
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas out2.pdf --info missing.report").status, 74);

    // A huge field (under the file limit) is printed whole, over as many pages as it takes.
    WriteText(dir.file("obora.meas.report"), "customer = " + std::string(20000, 'W') + "\nremarks = " +
                                                 std::string(20000, 'r') + "\n");
    run = VqtoolReport(dir.path(), "obora.meas huge.pdf");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string huge = Shell("pdftotext '" + dir.file("huge.pdf") + "' -").out;
    EXPECT_GE(std::count(huge.begin(), huge.end(), 'r'), 20000);
    EXPECT_GE(std::count(huge.begin(), huge.end(), 'W'), 20000);
    // Over the limit: blank fields and a message.
    WriteText(dir.file("obora.meas.report"), "customer = " + std::string(70000, 'W') + "\n");
    run = VqtoolReport(dir.path(), "obora.meas big.pdf");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("too large"), std::string::npos) << run.out;

    // Arguments, unwritable targets.
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas").status, 64);
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas x.pdf --only 9").status, 64);
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas x.pdf --bogus").status, 64);
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas ./obora.meas").status, 64);
    EXPECT_EQ(VqtoolReport(dir.path(), "missing.meas x.pdf").status, 74);
    run = VqtoolReport(dir.path(), "obora.meas no/such/folder/x.pdf");
    EXPECT_EQ(run.status, 74);
    EXPECT_NE(run.out.find("the folder no/such/folder does not exist"), std::string::npos) << run.out;
    ASSERT_EQ(::mkfifo(dir.file("fifo.pdf").c_str(), 0600), 0);
    run = VqtoolReport(dir.path(), "obora.meas fifo.pdf");
    EXPECT_EQ(run.status, 74);
    EXPECT_NE(run.out.find("is not a regular file"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo.pdf")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".vq-", 0), std::string::npos) << entry.path();
    const test::CommandRun help = VqtoolReport(dir.path(), "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    EXPECT_NE(help.out.find("Example:"), std::string::npos);
}

// A result at 120/min with D 15 % (75 ms): good in the results table, "D2 < 150 ms" in the
// report, counted in the summary by fault; a unit label beside result 3 and in the wrong list.
TEST(VqtoolReport, MillisecondsJudgedAndUnitsNamed) {
    ScratchDir dir;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i) {
        MeasurementRecord r = test::GoldenRecord();
        r.number = static_cast<uint16_t>(i == 3 ? 65535 : 1001 + i);
        r.channel1.vacuum = r.channel2.vacuum = 500;
        r.rate = 1200;
        r.channel1.phaseD = r.channel2.phaseD = 320;  // 160 ms
        if (i == 2) r.channel2.phaseD = 150;          // 75 ms
        const std::vector<uint8_t> slot = test::PackSlot(r, [](std::size_t) { return uint8_t{0}; });
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    test::WriteBytes(dir.file("obora.meas"), bytes);
    // kryteria: V 50, A+B 65, R 120.
    const int32_t criteria[3] = {500, 650, 1200};
    test::WriteBytes(dir.file("kryteria"), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(criteria),
                                                                reinterpret_cast<const uint8_t*>(criteria) + 12));
    WriteText(dir.file("technician.report"), "technician = Jan\ncalibration = 03-02-2026\n");
    const test::CommandRun run = VqtoolReport(dir.path(), "obora.meas out.pdf --unit 3=\"Stall 3\" --unit=1=Stall\\ 1");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string text = Shell("pdftotext -layout '" + dir.file("out.pdf") + "' -").out;
    for (const char* expected : {"D2 < 150 ms", "Stall 3", "Stall 1", "1003 (Stall 3)", "D < 150 ms: 1 — Stall 3",
                                 "65535", "D ≥ 150 ms", "ISO 6690", "calibrated 03-02-2026", "B ≥ 30 %"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("-1 "), std::string::npos);
    // The report number is kept beside the set, and it is the one printed.
    const std::vector<uint8_t> side = test::ReadBytes(dir.file("obora.meas.report"));
    const std::string sideText(side.begin(), side.end());
    std::smatch number;
    ASSERT_TRUE(std::regex_search(sideText, number, std::regex("report_number = ([0-9]{8}-[0-9A-F]{6})"))) << sideText;
    EXPECT_NE(text.find(number[1].str()), std::string::npos);
    EXPECT_NE(sideText.find("set = 8192 "), std::string::npos) << sideText;
    // Polish: decimal comma, the data sheet's words.
    ASSERT_EQ(VqtoolReport(dir.path(), "obora.meas pl.pdf --language polski").status, 0);
    const std::string polish = Shell("pdftotext -layout '" + dir.file("pl.pdf") + "' -").out;
    EXPECT_NE(polish.find("120,0"), std::string::npos);
    EXPECT_EQ(polish.find("120.0"), std::string::npos);
    EXPECT_NE(polish.find("Złe"), std::string::npos);
    EXPECT_EQ(polish.find("Zły"), std::string::npos);
    // --unit beyond the set, or without a label: bad arguments.
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas x.pdf --unit 5=Five").status, 64);
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas x.pdf --unit 2=").status, 64);
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas x.pdf --unit Stall").status, 64);
}

TEST(VqtoolReport, EmptySetReadOnlyTargetsAndLinks) {
    ScratchDir dir;
    test::WriteBytes(dir.file("empty.meas"), {});
    test::CommandRun run = VqtoolReport(dir.path(), "empty.meas out.pdf");
    EXPECT_EQ(run.status, 65);
    EXPECT_NE(run.out.find("is not a set file: it is empty"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));

    WriteReportSet(dir, 2);
    // A read-only target is refused and left as it was.
    WriteText(dir.file("locked.pdf"), "old");
    ::chmod(dir.file("locked.pdf").c_str(), 0444);
    run = VqtoolReport(dir.path(), "obora.meas locked.pdf");
    if (::geteuid() != 0) {
        EXPECT_EQ(run.status, 74);
        EXPECT_NE(run.out.find("read-only"), std::string::npos) << run.out;
        EXPECT_EQ(test::ReadBytes(dir.file("locked.pdf")).size(), 3u);
    }
    // A link to one's own file: written through, the link kept and said.
    std::filesystem::create_directory(dir.file("kept"));
    WriteText(dir.file("kept/real.pdf"), "old");
    std::filesystem::create_symlink(dir.file("kept/real.pdf"), dir.file("link.pdf"));
    run = VqtoolReport(dir.path(), "obora.meas link.pdf");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("is a symbolic link: written through to"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pdf")));
    EXPECT_GT(test::ReadBytes(dir.file("kept/real.pdf")).size(), 1000u);
    // A link to nothing is refused.
    std::filesystem::create_symlink(dir.file("nowhere.pdf"), dir.file("dangling.pdf"));
    run = VqtoolReport(dir.path(), "obora.meas dangling.pdf");
    EXPECT_EQ(run.status, 74);
    EXPECT_NE(run.out.find("symbolic link to nothing"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere.pdf")));
}

// The set's side file of another set (a name reused after a delete) is set aside, not printed;
// comments and unknown keys stay when the program writes the file back.
TEST(VqtoolReport, SideFileOfAnotherSetIsSetAside) {
    ScratchDir dir;
    WriteReportSet(dir, 3);
    WriteText(dir.file("obora.meas.report"), "# farm phone 555\nherd = 120 cows\ncustomer = Farm Nowak\n");
    ASSERT_EQ(VqtoolReport(dir.path(), "obora.meas first.pdf").status, 0);
    std::vector<uint8_t> bytes = test::ReadBytes(dir.file("obora.meas.report"));
    std::string side(bytes.begin(), bytes.end());
    EXPECT_EQ(side.rfind("set = ", 0), 0u) << side;  // stamped with its set
    for (const char* kept : {"# farm phone 555\n", "herd = 120 cows\n", "customer = Farm Nowak\n", "report_number = "})
        EXPECT_NE(side.find(kept), std::string::npos) << kept << "\n" << side;
    EXPECT_NE(Shell("pdftotext '" + dir.file("first.pdf") + "' -").out.find("Farm Nowak"), std::string::npos);

    // The set is deleted and a new one downloaded under its name.
    WriteReportSet(dir, 5);
    const test::CommandRun run = VqtoolReport(dir.path(), "obora.meas second.pdf");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("set aside"), std::string::npos) << run.out;
    EXPECT_EQ(Shell("pdftotext '" + dir.file("second.pdf") + "' -").out.find("Farm Nowak"), std::string::npos);
    bytes = test::ReadBytes(dir.file("obora.meas.report.other-set"));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("customer = Farm Nowak"), std::string::npos);
    bytes = test::ReadBytes(dir.file("obora.meas.report"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("Farm Nowak"), std::string::npos);
}

}  // namespace
}  // namespace vq
