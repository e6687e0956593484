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

CaptionTable CriteriaCaptions() {
    return test::BracketCaptions({"Form1_Criteria_Caption", "Form9_Vacuum_Caption", "Form15_OK_Caption",
                                  "Form15_Cancel_Caption", "Form15_Apply_Caption"});
}

std::vector<uint8_t> CriteriaBytes(int32_t v, int32_t ab, int32_t r) {
    std::vector<uint8_t> bytes;
    for (int32_t value : {v, ab, r})
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
    return bytes;
}

// Record 0 passes the defaults 50 kPa / 65 % / 60 per minute, record 1 passes 50 / 60 / 90.
MeasurementSet TwoRecords() {
    MeasurementSet set;
    for (int i = 0; i < 2; ++i) {
        MeasurementRecord r;
        for (ChannelValues* c : {&r.channel1, &r.channel2}) {
            c->vacuum = 500;
            c->phaseB = 500;
            c->phaseD = 300;
            c->phaseAB = i == 0 ? 650 : 600;
        }
        r.rate = i == 0 ? 600 : 900;
        set.records.push_back(r);
    }
    set.count = 2;
    set.marked = {0, 0};
    return set;
}

std::vector<uint8_t> GoodFlags(const MeasurementSet& set) {
    std::vector<uint8_t> flags;
    for (const MeasurementRecord& r : set.records) flags.push_back(r.good);
    return flags;
}

void Choose(QComboBox* list, const char* item) { list->setCurrentIndex(list->findText(item)); }

struct Buttons {
    bool ok, cancel, apply;
    bool operator==(const Buttons&) const = default;
};
Buttons State(const CriteriaDialog& form) {
    return {form.Button1->isEnabled(), form.Button2->isEnabled(), form.Button3->isEnabled()};
}
const Buttons kClean{true, false, false};
const Buttons kPending{false, true, true};
const Buttons kApplied{true, true, false};

TEST(CriteriaDialog, ApplyStoresTheChosenValuesInFileOrderAndReRates) {
    ScratchDir dir;
    WorkingDir cwd(dir.path());
    WorkingValues wv;
    MeasurementSet set = TwoRecords();
    RateSet(set, wv);
    CaptionTable captions = CriteriaCaptions();
    ScriptedPrompts prompts;
    int redraws = 0;
    CriteriaDialog form(wv, set, captions, prompts, [&] { ++redraws; });
    form.setReadBackDelay(1);
    form.show();

    EXPECT_EQ(form.size(), QSize(698, 404));
    EXPECT_EQ(form.windowTitle(), "[Form1_Criteria_Caption]");
    EXPECT_EQ(form.Label8->text(), "[Form9_Vacuum_Caption]");
    EXPECT_EQ(form.Label6->text(), QString::fromUtf8("V  ±  2 [kPa]"));
    EXPECT_EQ(form.ComboBox2->count(), 21);
    EXPECT_EQ(form.ComboBox2->itemText(20), "55");
    EXPECT_FALSE(form.ComboBox2->isEditable());
    EXPECT_EQ(form.ComboBox2->currentText(), "50");
    EXPECT_EQ(form.ComboBox3->currentText(), "60");
    EXPECT_EQ(form.ComboBox4->currentText(), "65");
    EXPECT_EQ(State(form), kClean);
    // The missing criteria file was created with the defaults.
    EXPECT_EQ(ReadBytes(dir.file("kryteria")), CriteriaBytes(500, 650, 600));
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) form.grab().save(QString(grabs) + "/criteria_dialog.png");

    Choose(form.ComboBox3, "90");
    Choose(form.ComboBox4, "60");
    EXPECT_EQ(State(form), kPending);
    form.Button3Click();

    EXPECT_EQ(ReadBytes(dir.file("kryteria")), CriteriaBytes(500, 600, 900));
    EXPECT_EQ(wv.V_work, 500);
    EXPECT_EQ(wv.AB_work, 600);
    EXPECT_EQ(wv.R_work, 900);
    EXPECT_EQ(form.ComboBox3->currentText(), "90");
    EXPECT_EQ(form.ComboBox4->currentText(), "60");
    EXPECT_EQ(State(form), kApplied);
    EXPECT_EQ(GoodFlags(set), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(redraws, 1);
}

TEST(CriteriaDialog, FixedLimitTextsStateTheLimitsTheRatingUses) {
    ScratchDir dir;
    WorkingDir cwd(dir.path());
    WorkingValues wv;
    MeasurementSet set = TwoRecords();
    CaptionTable captions = CriteriaCaptions();
    ScriptedPrompts prompts;
    CriteriaDialog form(wv, set, captions, prompts, {});
    form.show();

    // Each text with the boundary value in tenths that still passes and the first one that fails.
    struct Limit {
        QLabel* label;
        const char* text;
        bool passesAtLimit, failsBeyond;
    };
    const WorkingValues at{500, 650, 600};
    const Limit limits[] = {
        {form.Label6, "V  ±  2 [kPa]", VacuumPasses(500 + 20, at), !VacuumPasses(500 + 21, at)},
        {form.Label14, "R  ±  3 [1/min]", RatePasses(600 - 30, at), !RatePasses(600 - 31, at)},
        {form.Label15, "A+B ±  5 [%]", PhaseABPasses(650 + 50, at), !PhaseABPasses(650 + 51, at)},
        {form.Label16, "L <=  5 [%]", LimpingPasses(50), !LimpingPasses(51)},
        {form.Label17, "B >= 30 [%]", PhaseBPasses(300), !PhaseBPasses(299)},
        {form.Label18, "D >= 15 [%]", PhaseDPasses(150), !PhaseDPasses(149)},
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
    CriteriaDialog form(wv, set, captions, prompts, [&] { ++redraws; });
    form.setReadBackDelay(1);
    form.show();

    Choose(form.ComboBox2, "45");
    form.Button3Click();
    Choose(form.ComboBox3, "90");
    Choose(form.ComboBox4, "60");
    form.Button3Click();
    EXPECT_EQ(ReadBytes("kryteria"), CriteriaBytes(450, 600, 900));

    form.Button2Click();
    EXPECT_EQ(ReadBytes("kryteria"), CriteriaBytes(500, 650, 600));
    EXPECT_EQ(form.ComboBox2->currentText(), "50");
    EXPECT_EQ(form.ComboBox3->currentText(), "60");
    EXPECT_EQ(form.ComboBox4->currentText(), "65");
    EXPECT_EQ(GoodFlags(set), goodBefore);
    EXPECT_EQ(wv.V_work, 500);
    EXPECT_EQ(State(form), kClean);
    EXPECT_EQ(redraws, 3);

    form.Button1Click();
    EXPECT_FALSE(form.isVisible());
}

TEST(CriteriaDialog, AValueNoListOffersShowsNoSelectionAndApplyKeepsIt) {
    ScratchDir dir;
    WorkingDir cwd(dir.path());
    WriteBytes("kryteria", CriteriaBytes(455, 650, 600));
    WorkingValues wv;
    MeasurementSet set = TwoRecords();
    CaptionTable captions = CriteriaCaptions();
    ScriptedPrompts prompts;
    CriteriaDialog form(wv, set, captions, prompts, {});
    form.setReadBackDelay(1);
    form.show();

    EXPECT_EQ(form.ComboBox2->currentIndex(), -1);
    EXPECT_EQ(form.ComboBox3->currentText(), "60");
    EXPECT_EQ(wv.V_work, 455);

    Choose(form.ComboBox3, "90");
    form.Button3Click();
    EXPECT_EQ(ReadBytes("kryteria"), CriteriaBytes(455, 650, 900));
    EXPECT_EQ(form.ComboBox2->currentIndex(), -1);
}

}  // namespace
}  // namespace vq
