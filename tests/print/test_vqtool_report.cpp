// `vqtool report`, run as a user runs it, and the PDF/A read back with poppler: pages, header
// fields, metadata, and red exactly where a value fails.
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Takes the boxes of the words that should be red from the text layer, renders the same page, then
// sorts each red pixel by whether it falls in one of those boxes.
TEST(VqtoolReport, RedOnlyOnTheFailedValues) {
    ScratchDir dir;
    WriteReportSet(dir, 3);
    ASSERT_EQ(VqtoolReport(dir.path(), "obora.meas out.pdf").status, 0);
    const std::vector<Box> words = WordBoxes(dir.file("out.pdf"));
    // Result 2's line holds "53.0" (V of channel 2, on its second line) and "Wrong"; below, "V2 outside".
    std::vector<Box> red;
    // The x limits, in points, pick the verdict at the right and the failure line at the left,
    // leaving out the same words elsewhere on the page.
    for (const Box& w : words)
        if (w.text == "53.0" || (w.text == "Wrong" && w.x1 > 400) || (w.text == "V2" && w.x1 < 100)) red.push_back(w);
    ASSERT_EQ(red.size(), 3u);
    // The whole failed line: "V2 outside 50 ± 2 kPa".
    const Box failed = *std::find_if(red.begin(), red.end(), [](const Box& b) { return b.text == "V2"; });
    // Words share a line when their middles differ by less than 1 point. The strict x1 test leaves
    // out "V2" itself, so five are added (outside, 50, ±, 2, kPa) and 3 becomes 8.
    for (const Box& w : words)
        if (std::abs((w.y1 + w.y2) / 2 - (failed.y1 + failed.y2) / 2) < 1 && w.x1 > failed.x1) red.push_back(w);
    ASSERT_EQ(red.size(), 8u);

    // pdftoppm pads the page number to the width of the page count, so the name p-1.png holds for
    // a report of under ten pages.
    Shell("pdftoppm -r 144 -f 1 -l 1 -png '" + dir.file("out.pdf") + "' '" + dir.file("p") + "'");
    const QImage page(QString::fromStdString(dir.file("p-1.png")));
    ASSERT_FALSE(page.isNull());
    const double scale = 144.0 / 72.0;
    // Turns points into pixels: at 144 dpi the scale is 2, so x1 = 100 becomes pixel 200. The 2
    // pixels of margin, one point, take in glyph edges that spill over the box.
    auto inRed = [&](int x, int y) {
        for (const Box& b : red)
            if (x >= b.x1 * scale - 2 && x <= b.x2 * scale + 2 && y >= b.y1 * scale - 2 && y <= b.y2 * scale + 2) return true;
        return false;
    };
    int inside = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Black fails on red, white on green and blue, and a pale edge such as (255, 128, 128)
            // is not counted either.
            if (c.red() > 180 && c.green() < 110 && c.blue() < 110) (inRed(x, y) ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 30);
    // One red pixel anywhere else on the page is enough to fail.
    EXPECT_EQ(outside, 0);
}

// The statuses follow sysexits: 64 for wrong usage, 65 for bad data, 74 for an input or output
// error. The set's .report file is rewritten between runs, so the order of the steps matters.
TEST(VqtoolReport, BadInputGivesAMessageOrBlankFieldsNeverACrash) {
    ScratchDir dir;
    WriteReportSet(dir, 2);
    // The set's own file not UTF-8: a message, blank fields, the report all the same.
    WriteText(dir.file("obora.meas.report"), "customer = Bad \xC3\x28 text\n");
    // \xC3 opens a two-byte UTF-8 sequence, but \x28 is no continuation byte, so decoding fails;
    // the run must still end with 0.
    test::CommandRun run = VqtoolReport(dir.path(), "obora.meas out.pdf");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("not UTF-8 text"), std::string::npos) << run.out;
    EXPECT_EQ(Shell("pdftotext '" + dir.file("out.pdf") + "' -").out.find("Bad"), std::string::npos);
    // The same file named with --info is bad data.
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas out2.pdf --info obora.meas.report").status, 65);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out2.pdf")));
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas out2.pdf --info missing.report").status, 74);

    // A huge field (under the file limit) wraps and is cut; one page still.
    WriteText(dir.file("obora.meas.report"), "customer = " + std::string(40000, 'W') + "\nremarks = " +
                                                 std::string(20000, 'r') + "\n");
    // This file has 60023 bytes and the later one 70012, so the size limit must lie between them.
    run = VqtoolReport(dir.path(), "obora.meas huge.pdf");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("huge.pdf: 1 pages"), std::string::npos) << run.out;
    // The ellipsis straight after a W shows that the customer field was cut.
    EXPECT_NE(Shell("pdftotext '" + dir.file("huge.pdf") + "' -").out.find("W…"), std::string::npos);
    // Over the limit: blank fields and a message.
    WriteText(dir.file("obora.meas.report"), "customer = " + std::string(70000, 'W') + "\n");
    run = VqtoolReport(dir.path(), "obora.meas big.pdf");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("too large"), std::string::npos) << run.out;

    // Arguments, unwritable targets.
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas").status, 64);
    // The set holds two results, so number 9 selects nothing.
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas x.pdf --only 9").status, 64);
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas x.pdf --bogus").status, 64);
    // The same file spelled differently, which a plain comparison of the two names would miss.
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas ./obora.meas").status, 64);
    EXPECT_EQ(VqtoolReport(dir.path(), "missing.meas x.pdf").status, 74);
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas no/such/folder/x.pdf").status, 74);
    ASSERT_EQ(::mkfifo(dir.file("fifo.pdf").c_str(), 0600), 0);
    // Opening a FIFO for writing normally waits for a reader, so it has to be turned down before
    // such an open.
    EXPECT_EQ(VqtoolReport(dir.path(), "obora.meas fifo.pdf").status, 74);
    // The FIFO must not have been replaced by a regular file under its name.
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo.pdf")));
    // rfind with position 0 matches at the start of the name only, making this a prefix test. It
    // covers what all the runs above left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".vq-", 0), std::string::npos) << entry.path();
    const test::CommandRun help = VqtoolReport(dir.path(), "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    EXPECT_NE(help.out.find("Example:"), std::string::npos);
}

}  // namespace
}  // namespace vq
