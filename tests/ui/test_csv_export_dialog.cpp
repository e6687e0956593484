// The CSV export window: its captions and defaults, the written file and every message.
#include "measure/ui/csv_export_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "measure/csv_export.h"
#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/ui/scripted_prompts.h"

namespace vq {
namespace {

using test::GoldenRecord;
using test::ReadBytes;
using test::ScratchDir;
using test::ScriptedPrompts;

// The language name matters beyond the captions: the expected CSV line is built for a named
// language, and the golden file is the Polish one.
CaptionTable Captions(const char* language) {
    return test::BracketCaptions({"Form1_Export_Caption", "Form6_Check_Only_Caption", "Form7_Decimal_Separator_Caption",
                                  "Form7_Comma_Caption", "Form7_Dot_Caption", "Form15_Cancel_Caption",
                                  "Form7_Nothing_Marked_Caption", "Form1_Attention_Caption",
                                  "Form7_File_Not_Be_Created_Caption", "Form14_Error_Caption",
                                  "Form7_Created_File_Caption", "Form15_OK_Caption",
                                  "Form14_File_Not_Created_Caption"},
                                 language);
}

// The path decides where the export goes: ".csv" is added to the full set name in the same folder,
// so obora.meas gives obora.meas.csv.
MeasurementSet OneRecordSet(const std::string& path) { return test::SetOf(path, {GoldenRecord()}); }

// The window and the expected line in the test with points both use these values, so a difference
// between them cannot come from the working values.
const WorkingValues kWorking = test::GoldenWorkingValues();

TEST(CsvExportDialog, OpensWithCaptionsCommaAndAllRecordsAndWritesTheGoldenFile) {
    ScratchDir dir;
    MeasurementSet set = OneRecordSet(dir.file("obora.meas"));
    CaptionTable captions = Captions("polski");
    ScriptedPrompts prompts;
    CsvExportDialog exportDialog(set, true, kWorking, captions, prompts);
    // The message is checked directly after onExport returns, so this delay is spent inside the
    // call and is kept short.
    exportDialog.setReopenDelay(1);
    exportDialog.show();

    EXPECT_EQ(exportDialog.size(), QSize(537, 252));
    EXPECT_EQ(exportDialog.windowTitle(), "[Form1_Export_Caption]");
    EXPECT_EQ(exportDialog.onlyMarkedBox->pos(), QPoint(184, 56));
    // Only a lower bound, so the box may be wider than 105.
    EXPECT_GE(exportDialog.onlyMarkedBox->width(), 105);
    EXPECT_EQ(exportDialog.onlyMarkedBox->text(), "[Form6_Check_Only_Caption]");
    EXPECT_FALSE(exportDialog.onlyMarkedBox->isChecked());
    EXPECT_EQ(exportDialog.commaRadio->text(), "[Form7_Comma_Caption]");
    EXPECT_EQ(exportDialog.dotRadio->text(), "[Form7_Dot_Caption]");
    EXPECT_TRUE(exportDialog.commaRadio->isChecked());
    EXPECT_EQ(exportDialog.exportButton->text(), "[Form1_Export_Caption]");
    EXPECT_EQ(exportDialog.cancelButton->text(), "[Form15_Cancel_Caption]");
    if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
        exportDialog.grab().save(QString(grabs) + "/csv_export_dialog.png");

    // No control was touched before this call, so the file shows what the defaults alone produce.
    exportDialog.onExport();
    // Compared byte by byte, so separators, line ends and text encoding all count.
    EXPECT_EQ(ReadBytes(dir.file("obora.meas.csv")),
              ReadBytes(std::string(VQ_TEST_DATA) + "/csv_golden_polish_comma.csv"));
    // Stops the test here if there is no message, since the next lines index the first one.
    ASSERT_EQ(prompts.shown.size(), 1u);
    // The message names the file without its folder.
    EXPECT_EQ(prompts.shown[0].text, u"[Form7_Created_File_Caption]\r\nobora.meas.csv");
    EXPECT_EQ(prompts.shown[0].title, u"[Form15_OK_Caption]");
    EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Information);
    EXPECT_FALSE(exportDialog.isVisible());
}

TEST(CsvExportDialog, DotAndOnlyMarkedWriteTheMarkedRecordsWithPoints) {
    ScratchDir dir;
    MeasurementSet set = OneRecordSet(dir.file("obora.meas"));
    set.records.push_back(GoldenRecord());
    // The second record is otherwise the same as the first, so its number is the only way to tell
    // which row was written.
    set.records[1].number = 8;
    // Adding to the records does not update the count or the marks; both are set by hand to match.
    set.count = 2;
    set.marked = {0, 1};
    CaptionTable captions = Captions("english");
    ScriptedPrompts prompts;
    CsvExportDialog exportDialog(set, false, kWorking, captions, prompts);
    exportDialog.setReopenDelay(1);
    exportDialog.show();
    exportDialog.onlyMarkedBox->setChecked(true);
    exportDialog.dotRadio->setChecked(true);
    exportDialog.onExport();

    std::vector<uint8_t> bytes = ReadBytes(dir.file("obora.meas.csv"));
    // The header and one row are the whole file, so the unmarked first record must be absent.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              CsvHeaderLine() + CsvRecordLine(set.records[1], false, "english", kWorking, false));
    // A literal check beside the one above, whose expected text comes from the exporter's own line
    // functions: it pins the decimal points and the line end before the row.
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\r\n8;;60.2;1.2;"), std::string::npos);
}

TEST(CsvExportDialog, NothingMarkedAndAFileThatCannotBeCreatedAreReportedAndCloseTheWindow) {
    ScratchDir dir;
    CaptionTable captions = Captions("english");
    {
        MeasurementSet set = OneRecordSet(dir.file("obora.meas"));
        ScriptedPrompts prompts;
        CsvExportDialog exportDialog(set, true, kWorking, captions, prompts);
        exportDialog.show();
        // The set has one record and no mark on it, so this choice leaves nothing to export.
        exportDialog.onlyMarkedBox->setChecked(true);
        exportDialog.onExport();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, u"[Form7_Nothing_Marked_Caption]");
        EXPECT_EQ(prompts.shown[0].title, u"[Form1_Attention_Caption]");
        EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Error);
        EXPECT_FALSE(exportDialog.isVisible());
        // The check for marks has to come before the file is created, or an empty file would be
        // left behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("obora.meas.csv")));
    }
    {
        // The folder "missing" is never made, so creating the file in it fails. Only-marked stays
        // off here, so the export gets past the check for marks.
        MeasurementSet set = OneRecordSet(dir.file("missing/obora.meas"));
        ScriptedPrompts prompts;
        CsvExportDialog exportDialog(set, true, kWorking, captions, prompts);
        exportDialog.show();
        exportDialog.onExport();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, u"[Form7_File_Not_Be_Created_Caption]");
        EXPECT_EQ(prompts.shown[0].title, u"[Form14_Error_Caption]");
        // Unlike the message for nothing marked, this one carries no icon.
        EXPECT_EQ(prompts.shown[0].icon, MessageIcon::None);
        EXPECT_FALSE(exportDialog.isVisible());
    }
}

TEST(CsvExportDialog, TheTwoLineMessageIsCutTo249Characters) {
    ScratchDir dir;
    // The exported name is 240 + 5 + 4 = 249 characters, still within the usual limit of 255 for a
    // file name, so the file can be created and the success message appears.
    MeasurementSet set = OneRecordSet(dir.file(std::string(240, 'x') + ".meas"));
    CaptionTable captions = Captions("english");
    ScriptedPrompts prompts;
    CsvExportDialog exportDialog(set, false, kWorking, captions, prompts);
    exportDialog.setReopenDelay(1);
    exportDialog.show();
    exportDialog.onExport();
    ASSERT_EQ(prompts.shown.size(), 1u);
    // Uncut, the text would be 279 characters: 28 for the caption, 2 for the line break and 249
    // for the name. The cut at 249 therefore falls inside the name, after 219 of its x characters.
    EXPECT_EQ(prompts.shown[0].text.size(), 249u);
    // The caption and the line break survive; only the end of the name is lost.
    EXPECT_TRUE(prompts.shown[0].text.starts_with(u"[Form7_Created_File_Caption]\r\nxxx"));
}

}  // namespace
}  // namespace vq
