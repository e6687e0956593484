// The print choice kept between runs, and the name offered for a set's PDF.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "print/print_choices.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::ScratchDir;

bool Same(const PrintOptions& a, const PrintOptions& b) {
    return a.onlyMarked == b.onlyMarked && a.charts == b.charts && a.results == b.results;
}

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PrintChoice, TheFirstTimeChartsAndResultsAreTickedThenTheLastChoiceComesBack) {
    ScratchDir dir;
    const std::string file = dir.file(kPrintOptionsFile);
    EXPECT_TRUE(Same(ReadPrintOptions(file), PrintOptions{false, true, true}));
    EXPECT_FALSE(std::filesystem::exists(file));  // reading makes no file

    for (const PrintOptions& choice : {PrintOptions{true, false, true}, PrintOptions{false, false, false},
                                       PrintOptions{true, true, true}, PrintOptions{false, true, false}}) {
        ASSERT_TRUE(WritePrintOptions(file, choice));
        EXPECT_TRUE(Same(ReadPrintOptions(file), choice));
    }
    EXPECT_EQ(Text(file), "only marked = 0\ncharts = 1\nresults = 0\n");
}

TEST(PrintChoice, WhatTheFileDoesNotSayComesFromTheFirstChoice) {
    ScratchDir dir;
    const std::string file = dir.file(kPrintOptionsFile);
    struct Case {
        const char* text;
        PrintOptions read;
    } cases[] = {
        {"", {false, true, true}},
        {"only marked = 1\r\n", {true, true, true}},                          // CR LF, the others missing
        {"charts=0\nresults = 0\nwhatever = 1\n", {false, false, false}},     // unknown keys passed over
        {"charts = yes\nresults = 2\nonly marked\n", {false, true, true}},    // values that are not 0 or 1
        {"results = 0", {false, true, false}},                                // no line end
        {"\xff\xfe\x00garbage", {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(file, std::ios::binary) << c.text;
        EXPECT_TRUE(Same(ReadPrintOptions(file), c.read));
    }
    // Larger than the file ever is, a folder or a FIFO in its place: the first choice, at once.
    std::ofstream(file, std::ios::binary) << "charts = 0\n" << std::string(4096, '#');
    EXPECT_TRUE(Same(ReadPrintOptions(file), kFirstPrintOptions));
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_TRUE(Same(ReadPrintOptions(file), kFirstPrintOptions));
    EXPECT_TRUE(WritePrintOptions(file, {true, false, false}));  // replaced whole, the FIFO never written through
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_TRUE(Same(ReadPrintOptions(file), PrintOptions{true, false, false}));
}

TEST(PrintChoice, AFailedWriteKeepsTheChoiceBefore) {
    ScratchDir dir;
    const std::string file = dir.file(kPrintOptionsFile);
    ASSERT_TRUE(WritePrintOptions(file, {true, true, false}));
    {
        const test::FullDiskAfter full(8);  // the disk fills up in the middle of the file
        EXPECT_FALSE(WritePrintOptions(file, {false, false, true}));
    }
    EXPECT_TRUE(Same(ReadPrintOptions(file), PrintOptions{true, true, false}));
    EXPECT_EQ(Text(file), "only marked = 1\ncharts = 1\nresults = 0\n");
    // No temporary is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) entries += entry.exists() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST(PrintChoice, APdfIsOfferedUnderTheSetsName) {
    struct Case {
        const char* set;
        const char* pdf;
    } cases[] = {
        {"/home/tech/VQ-SERVICE/VQ SIM (  1).meas", "VQ SIM (  1).pdf"},
        {"obora.MEAS", "obora.pdf"},
        {"/w/notes.txt", "notes.txt.pdf"},
        {"/w/.meas", ".meas.pdf"},  // nothing before the extension: kept whole
        {"", "VQ.pdf"},             // a live result has no file
        {"/w/", "VQ.pdf"},
    };
    for (const Case& c : cases) EXPECT_EQ(PdfNameForSet(c.set), c.pdf) << c.set;
}

}  // namespace
}  // namespace vq
