// The save-as window: the default choice, the name rule, the overwrite question, the copy and its
// messages.
#include "measure/ui/save_as_dialog.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/ui/scripted_prompts.h"

namespace vq {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::ScriptedPrompts;
using test::WriteBytes;

// Every key maps to its own name in square brackets, as the expected texts below show, so a
// comparison proves which key the dialog looked up and does not depend on any language's wording.
CaptionTable Captions() {
    return test::BracketCaptions({"Form1_Save_As_Caption", "Form6_Check_Only_Caption", "Form1_All_Caption",
                                  "Form15_Cancel_Caption", "Form1_Measurements_Caption",
                                  "Form7_Nothing_Marked_Caption", "Form1_Attention_Caption",
                                  "Form14_File_Exist_Caption", "Form14_Saved_To_Caption", "Form14_Files_Caption",
                                  "Form15_OK_Caption", "Form14_File_Not_Created_Caption", "Form14_Error_Caption"});
}

// Slot `i` with the VQ's own good byte and curve bytes of its own.
std::vector<uint8_t> Slot(int i) {
    MeasurementRecord r;
    r.number = static_cast<uint16_t>(40 + i);
    r.good = 1;
    // The sum is cut to one byte: for slot 9, byte 40 is 120 + 153 = 273, stored as 17. At equal
    // positions two of the slots 0 to 9 always differ, because their offsets i * 17 run from 0 to
    // 153 without repeating, so a wrongly copied slot shows up in a byte comparison.
    return test::PackSlot(r, [i](std::size_t k) { return static_cast<uint8_t>(k * 3 + i * 17); });
}

// Joins the slots in the order given, and an index may repeat. The tests use it both to build
// source files and to state the exact bytes expected in a saved one.
std::vector<uint8_t> Slots(std::initializer_list<int> indexes) { return test::JoinSlots(indexes, Slot); }

// `marked` holds zero-based positions in the file, which here equal the `Slot` index: {1, 4, 8}
// selects Slot(1), Slot(4) and Slot(8).
MeasurementSet OpenTen(const std::string& path, std::initializer_list<int> marked) {
    return test::WriteAndOpenSet(path, Slots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), marked);
}

TEST(SaveAsDialog, ThreeOfTenMarkedSavesThoseSlotsAndReportsThree) {
    ScratchDir dir;
    MeasurementSet set = OpenTen(dir.file("source.meas"), {1, 4, 8});
    CaptionTable captions = Captions();
    ScriptedPrompts prompts;
    // The answer has no extension, yet the file is looked for as results.meas below: the dialog
    // has to add it. Answers must be queued before `onSave` asks for them.
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("results")));
    SaveAsDialog saveAs(set, captions, prompts);
    saveAs.show();

    EXPECT_EQ(saveAs.size(), QSize(537, 131));
    EXPECT_EQ(saveAs.windowTitle(), "[Form1_Save_As_Caption]");
    EXPECT_EQ(saveAs.choiceGroup->geometry(), QRect(208, 8, 185, 73));
    EXPECT_EQ(saveAs.onlyMarkedRadio->text(), "[Form6_Check_Only_Caption]");
    EXPECT_EQ(saveAs.allRadio->text(), "[Form1_All_Caption]");
    // With marks present, the window starts on the marked choice without a click.
    EXPECT_TRUE(saveAs.onlyMarkedRadio->isChecked());
    EXPECT_EQ(saveAs.saveButton->text(), "[Form1_Save_As_Caption]");
    EXPECT_EQ(saveAs.cancelButton->text(), "[Form15_Cancel_Caption]");
    // Writes a picture of the window only when VQ_GRAB_DIR is set; no expectation depends on it.
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) saveAs.grab().save(QString(grabs) + "/save_as_dialog.png");

    saveAs.onSave();
    EXPECT_EQ(prompts.lastFilter, "[Form1_Measurements_Caption] (*.meas)");
    // The whole file is compared, so it must hold the three slots back to back in source order and
    // nothing else.
    EXPECT_EQ(ReadBytes(dir.file("results.meas")), Slots({1, 4, 8}));
    // An assertion rather than an expectation, since indexing `shown` below is invalid if no
    // message came.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, u"[Form14_Saved_To_Caption] 3 [Form14_Files_Caption]\r\nresults.meas");
    EXPECT_EQ(prompts.shown[0].title, u"[Form15_OK_Caption]");
    EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Information);
    EXPECT_FALSE(saveAs.isVisible());
}

TEST(SaveAsDialog, NothingMarkedOpensWithAllAndRefusesOnlyMarkedBeforeAnyDialog) {
    ScratchDir dir;
    MeasurementSet set = OpenTen(dir.file("source.meas"), {});
    CaptionTable captions = Captions();
    ScriptedPrompts prompts;
    SaveAsDialog saveAs(set, captions, prompts);
    saveAs.show();
    EXPECT_TRUE(saveAs.allRadio->isChecked());

    // The default avoids this choice when nothing is marked, so the test has to select it by hand
    // to reach the refusal.
    saveAs.onlyMarkedRadio->setChecked(true);
    saveAs.onSave();
    EXPECT_EQ(prompts.fileDialogs, 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, u"[Form7_Nothing_Marked_Caption]");
    EXPECT_EQ(prompts.shown[0].title, u"[Form1_Attention_Caption]");
    EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Error);
    EXPECT_TRUE(saveAs.isVisible());

    // A cancelled dialog leaves the window open and silent.
    saveAs.allRadio->setChecked(true);
    saveAs.onSave();
    EXPECT_EQ(prompts.fileDialogs, 1);
    // Still the one message from the refusal above; the cancel added none.
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(saveAs.isVisible());
}

TEST(SaveAsDialog, AnOverwriteAnsweredNoLeavesTheOldFile) {
    ScratchDir dir;
    MeasurementSet set = OpenTen(dir.file("source.meas"), {2});
    const std::string target = dir.file("old.meas");
    // The old content differs from the marked slot 2 in both length and bytes, so any write to the
    // target would be noticed.
    WriteBytes(target, Slots({7, 7}));
    CaptionTable captions = Captions();
    ScriptedPrompts prompts;
    prompts.fileAnswers.push_back(QString::fromStdString(target));
    prompts.yesNoAnswers.push_back(false);
    SaveAsDialog saveAs(set, captions, prompts);
    saveAs.show();
    saveAs.onSave();

    // The question itself is recorded in `shown`, so a count of one also proves that no saved
    // message followed the No.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].question);
    EXPECT_EQ(prompts.shown[0].text, u"[Form14_File_Exist_Caption]");
    EXPECT_EQ(prompts.shown[0].title, u"[Form1_Attention_Caption]");
    EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(ReadBytes(target), Slots({7, 7}));
    EXPECT_TRUE(saveAs.isVisible());
}

TEST(SaveAsDialog, SavingMarkedOntoTheSetsOwnFileKeepsTheChosenSlots) {
    ScratchDir dir;
    const std::string own = dir.file("own.meas");
    // Marking the first and last slots means one keeps its place while the other moves from
    // position 9 to 1.
    MeasurementSet set = OpenTen(own, {0, 9});
    CaptionTable captions = Captions();
    ScriptedPrompts prompts;
    prompts.fileAnswers.push_back(QString::fromStdString(own));
    prompts.yesNoAnswers.push_back(true);
    SaveAsDialog saveAs(set, captions, prompts);
    saveAs.show();
    saveAs.onSave();

    // Source and target are the same file, which shrinks from ten slots to two. Emptying it before
    // the marked slots had been read would lose them.
    EXPECT_EQ(ReadBytes(own), Slots({0, 9}));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, u"[Form14_Saved_To_Caption] 2 [Form14_Files_Caption]\r\nown.meas");
}

TEST(SaveAsDialog, ALiveResultWritesNoFileAndReportsItNotCreated) {
    ScratchDir dir;
    // Built in memory instead of through `OpenTen`, so no file is written for this set. The single
    // mark keeps the save from ending at the nothing-marked refusal.
    MeasurementSet live;
    live.records.resize(1);
    live.count = 1;
    live.marked = {0};
    CaptionTable captions = Captions();
    ScriptedPrompts prompts;
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("live")));
    SaveAsDialog saveAs(live, captions, prompts);
    saveAs.show();
    saveAs.onSave();

    EXPECT_FALSE(std::filesystem::exists(dir.file("live.meas")));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, u"[Form14_File_Not_Created_Caption]\r\nlive.meas");
    EXPECT_EQ(prompts.shown[0].title, u"[Form14_Error_Caption]");
    EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Error);
    // A failed save closes the window just as a successful one does, whereas a refusal, a cancel
    // or a No leaves it open.
    EXPECT_FALSE(saveAs.isVisible());
}

}  // namespace
}  // namespace vq
