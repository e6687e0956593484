// The criteria dialog: the lists, the states of its buttons, the criteria file and the re-rating.
#include "measure/ui/criteria_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tests/ui/scripted_prompts.h"

namespace vq {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::ScriptedPrompts;
using test::WorkingDir;
using test::WriteBytes;

// Only the keys listed here have a text, so a test that checks a further caption has to add its
// key first.
CaptionTable CriteriaCaptions() {
    return test::BracketCaptions({"Form1_Criteria_Caption", "Form9_Vacuum_Caption", "Form15_OK_Caption",
                                  "Form15_Cancel_Caption", "Form15_Apply_Caption"});
}

// Builds the bytes the criteria file must hold: three 32-bit values in the order vacuum, A+B,
// rate, each in tenths. For example 65 % is 650, or 0x028A, and gives 8A 02 00 00; the whole file
// is 12 bytes.
std::vector<uint8_t> CriteriaBytes(int32_t v, int32_t ab, int32_t r) {
    std::vector<uint8_t> bytes;
    // Shifting the value puts the low byte first whatever the byte order of the machine running
    // the test.
    for (int32_t value : {v, ab, r})
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
    return bytes;
}

// Record 0 passes the defaults 50 kPa / 65 % / 60 per minute, record 1 passes 50 / 60 / 90.
MeasurementSet TwoRecords() {
    MeasurementSet set;
    for (int i = 0; i < 2; ++i) {
        MeasurementRecord r;
        // Both channels get the same values, so the two records differ in A+B and rate alone.
        for (ChannelValues* c : {&r.channel1, &r.channel2}) {
            c->vacuum = 500;
            c->phaseB = 500;
            c->phaseD = 300;
            c->phaseAB = i == 0 ? 650 : 600;
        }
        // The rate is what separates the records: at the defaults record 1's A+B of 600 still
        // passes on the edge of 650 ± 50, but its rate of 900 is far outside 600 ± 30.
        r.rate = i == 0 ? 600 : 900;
        set.records.push_back(r);
    }
    set.count = 2;
    // One mark per record; this list and the count are set by hand and must stay in step with the
    // records.
    set.marked = {0, 0};
    return set;
}

std::vector<uint8_t> GoodFlags(const MeasurementSet& set) {
    std::vector<uint8_t> flags;
    for (const MeasurementRecord& r : set.records) flags.push_back(r.good);
    return flags;
}

// findText returns -1 for a text the list lacks, which would clear the selection, so the item must
// be spelled as the list shows it. setCurrentIndex emits currentIndexChanged but not activated; a
// dialog listening only to activated would miss the choice.
void Choose(QComboBox* list, const char* item) { list->setCurrentIndex(list->findText(item)); }

// Compared as a whole, so one EXPECT_EQ checks the three buttons together.
struct Buttons {
    bool ok, cancel, apply;
    bool operator==(const Buttons&) const = default;
};
Buttons State(const CriteriaDialog& criteria) {
    return {criteria.okButton->isEnabled(), criteria.cancelButton->isEnabled(), criteria.applyButton->isEnabled()};
}
// Nothing chosen and nothing to undo: OK alone is enabled.
const Buttons kClean{true, false, false};
// A choice is waiting: OK stays disabled until it is applied or cancelled.
const Buttons kPending{false, true, true};
// The choice is stored: OK can close, and Cancel can still bring back the earlier values.
const Buttons kApplied{true, true, false};

TEST(CriteriaDialog, ApplyStoresTheChosenValuesInFileOrderAndReRates) {
    ScratchDir dir;
    // The dialog is given no path for its criteria file and uses the current directory, so each
    // test moves into its own scratch directory before building the dialog.
    WorkingDir cwd(dir.path());
    WorkingValues wv;
    MeasurementSet set = TwoRecords();
    // Rated with the defaults first, so the flags start as 1, 0 and the swap checked at the end
    // can only come from Apply.
    RateSet(set, wv);
    CaptionTable captions = CriteriaCaptions();
    ScriptedPrompts prompts;
    int redraws = 0;
    CriteriaDialog criteria(wv, set, captions, prompts, [&] { ++redraws; });
    // The results are checked right after onApply with no event loop in between, so the delay has
    // to run out inside that call; 1 keeps it short.
    criteria.setReadBackDelay(1);
    criteria.show();

    EXPECT_EQ(criteria.size(), QSize(698, 404));
    EXPECT_EQ(criteria.windowTitle(), "[Form1_Criteria_Caption]");
    EXPECT_EQ(criteria.vacuumLabel->text(), "[Form9_Vacuum_Caption]");
    EXPECT_EQ(criteria.vacuumLimitLabel->text(), QString::fromUtf8("V  ±  2 [kPa]"));
    EXPECT_EQ(criteria.workingVacuumCombo->count(), 21);
    EXPECT_EQ(criteria.workingVacuumCombo->itemText(20), "55");
    EXPECT_FALSE(criteria.workingVacuumCombo->isEditable());
    EXPECT_EQ(criteria.workingVacuumCombo->currentText(), "50");
    EXPECT_EQ(criteria.workingFrequencyCombo->currentText(), "60");
    EXPECT_EQ(criteria.workingCoefficientCombo->currentText(), "65");
    EXPECT_EQ(State(criteria), kClean);
    // The missing criteria file was created with the defaults.
    EXPECT_EQ(ReadBytes(dir.file("kryteria")), CriteriaBytes(500, 650, 600));
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) criteria.grab().save(QString(grabs) + "/criteria_dialog.png");

    Choose(criteria.workingFrequencyCombo, "90");
    Choose(criteria.workingCoefficientCombo, "60");
    EXPECT_EQ(State(criteria), kPending);
    criteria.onApply();

    // The file order is vacuum, A+B, rate, though the rate was chosen first; the untouched vacuum
    // is written again as 500.
    EXPECT_EQ(ReadBytes(dir.file("kryteria")), CriteriaBytes(500, 600, 900));
    EXPECT_EQ(wv.V_work, 500);
    EXPECT_EQ(wv.AB_work, 600);
    EXPECT_EQ(wv.R_work, 900);
    EXPECT_EQ(criteria.workingFrequencyCombo->currentText(), "90");
    EXPECT_EQ(criteria.workingCoefficientCombo->currentText(), "60");
    EXPECT_EQ(State(criteria), kApplied);
    // Record 0 now fails by its rate, 600 against 900 ± 30, while its A+B of 650 still passes at
    // 600 + 50. Record 1 matches both new values.
    EXPECT_EQ(GoodFlags(set), (std::vector<uint8_t>{0, 1}));
    // One redraw for the one Apply: choosing in the two lists caused none.
    EXPECT_EQ(redraws, 1);
}

TEST(CriteriaDialog, FixedLimitTextsStateTheLimitsTheRatingUses) {
    ScratchDir dir;
    WorkingDir cwd(dir.path());
    WorkingValues wv;
    MeasurementSet set = TwoRecords();
    CaptionTable captions = CriteriaCaptions();
    ScriptedPrompts prompts;
    CriteriaDialog criteria(wv, set, captions, prompts, {});
    criteria.show();

    // Each text with the boundary value in tenths that still passes and the first one that fails.
    struct Limit {
        QLabel* label;
        const char* text;
        bool passesAtLimit, failsBeyond;
    };
    // Filled by position as vacuum, A+B, rate, all in tenths.
    const WorkingValues at{500, 650, 600};
    // Ties each label to the rating functions at one edge of its limit: 520 passes for 50 ± 2 kPa
    // and 521 fails, 570 passes for 60 ± 3 per minute and 569 fails. A changed limit then fails
    // here until its text is changed too.
    const Limit limits[] = {
        {criteria.vacuumLimitLabel, "V  ±  2 [kPa]", VacuumPasses(500 + 20, at), !VacuumPasses(500 + 21, at)},
        {criteria.frequencyLimitLabel, "R  ±  3 [1/min]", RatePasses(600 - 30, at), !RatePasses(600 - 31, at)},
        {criteria.coefficientLimitLabel, "A+B ±  5 [%]", PhaseABPasses(650 + 50, at), !PhaseABPasses(650 + 51, at)},
        {criteria.coefficientDifferenceLimitLabel, "L <=  5 [%]", LimpingPasses(50), !LimpingPasses(51)},
        {criteria.maximumPhaseLimitLabel, "B >= 30 [%]", PhaseBPasses(300), !PhaseBPasses(299)},
        {criteria.minimumPhaseLimitLabel, "D >= 15 [%]", PhaseDPasses(150), !PhaseDPasses(149)},
    };
    for (const Limit& limit : limits) {
        EXPECT_EQ(limit.label->text(), QString::fromUtf8(limit.text));
        EXPECT_TRUE(limit.passesAtLimit) << limit.text;
        EXPECT_TRUE(limit.failsBeyond) << limit.text;
    }
}

TEST(CriteriaDialog, CancelAfterTwoAppliesRestoresFileListsAndRating) {
    ScratchDir dir;
    WorkingDir cwd(dir.path());
    WriteBytes("kryteria", CriteriaBytes(500, 650, 600));
    WorkingValues wv;
    LoadCriteria(wv);
    MeasurementSet set = TwoRecords();
    RateSet(set, wv);
    const std::vector<uint8_t> goodBefore = GoodFlags(set);
    CaptionTable captions = CriteriaCaptions();
    ScriptedPrompts prompts;
    int redraws = 0;
    CriteriaDialog criteria(wv, set, captions, prompts, [&] { ++redraws; });
    criteria.setReadBackDelay(1);
    criteria.show();

    Choose(criteria.workingVacuumCombo, "45");
    // A working vacuum of 450 puts both records out, as their 500 is beyond 450 ± 20. The flags
    // compared after Cancel are therefore right only if Cancel rates the set again.
    criteria.onApply();
    Choose(criteria.workingFrequencyCombo, "90");
    Choose(criteria.workingCoefficientCombo, "60");
    criteria.onApply();
    EXPECT_EQ(ReadBytes("kryteria"), CriteriaBytes(450, 600, 900));

    criteria.onCancel();
    // Cancel goes back to the values from when the window opened, not to those before the last
    // Apply, which were 450, 650, 600.
    EXPECT_EQ(ReadBytes("kryteria"), CriteriaBytes(500, 650, 600));
    EXPECT_EQ(criteria.workingVacuumCombo->currentText(), "50");
    EXPECT_EQ(criteria.workingFrequencyCombo->currentText(), "60");
    EXPECT_EQ(criteria.workingCoefficientCombo->currentText(), "65");
    EXPECT_EQ(GoodFlags(set), goodBefore);
    EXPECT_EQ(wv.V_work, 500);
    EXPECT_EQ(State(criteria), kClean);
    // Two for the Applies and one for Cancel.
    EXPECT_EQ(redraws, 3);

    criteria.onOk();
    EXPECT_FALSE(criteria.isVisible());
}

TEST(CriteriaDialog, AValueNoListOffersShowsNoSelectionAndApplyKeepsIt) {
    ScratchDir dir;
    WorkingDir cwd(dir.path());
    // 45.5 kPa, a valid stored value that the vacuum list has no item for.
    WriteBytes("kryteria", CriteriaBytes(455, 650, 600));
    WorkingValues wv;
    MeasurementSet set = TwoRecords();
    CaptionTable captions = CriteriaCaptions();
    ScriptedPrompts prompts;
    // No redraw callback is given, and the Apply below has to work without one.
    CriteriaDialog criteria(wv, set, captions, prompts, {});
    criteria.setReadBackDelay(1);
    criteria.show();

    EXPECT_EQ(criteria.workingVacuumCombo->currentIndex(), -1);
    EXPECT_EQ(criteria.workingFrequencyCombo->currentText(), "60");
    // The test never calls LoadCriteria, so 455 shows that the dialog itself read the file into
    // the working values.
    EXPECT_EQ(wv.V_work, 455);

    Choose(criteria.workingFrequencyCombo, "90");
    criteria.onApply();
    // A list without a selection must leave its stored value alone; writing the empty selection
    // would lose the 455.
    EXPECT_EQ(ReadBytes("kryteria"), CriteriaBytes(455, 650, 900));
    EXPECT_EQ(criteria.workingVacuumCombo->currentIndex(), -1);
}

}  // namespace
}  // namespace vq
