// The visit a written test report adds: one call, added the first time, brought up to date the
// next, a changed set refused; the Farms window's figure texts and the state of a visit's file.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/farms_view.h"
#include "archive/report_visit.h"
#include "measure/set_file.h"
#include "sim/generator.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

void WriteSet(const std::string& path, int count, int16_t phaseB) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        RecordSlot slot = sim::GenerateSlot(3, i);
        MeasurementRecord r = SlotRecord(slot);
        r.channel1 = r.channel2 = {120, phaseB, 80, 350, 650, 350, 500};
        r.rate = 600;
        r.limping = 10;
        slot = sim::MakeSlot(r, SlotCurve(slot));
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    test::WriteBytes(path, bytes);
}

TEST(ReportVisit, AddsThenUpdatesAndRefusesAChangedSet) {
    test::ScratchDir dir;
    const std::string set = dir.file("obora.meas");
    WriteSet(set, 3, 450);
    test::WriteBytes(set + ".report", test::Bytes("customer = Farm Nowak\nunit.2 = Stall 2\n"));
    ImportResult result = ArchiveReportVisit(dir.path(), set);
    EXPECT_EQ(result.outcome, ImportOutcome::Added);
    EXPECT_EQ(result.results, 3);
    EXPECT_TRUE(std::filesystem::exists(dir.file(kArchiveFile)));
    // The report written again, a label added: the same visit, brought up to date.
    test::WriteBytes(set + ".report", test::Bytes("customer = Farm Nowak\nunit.2 = Stall 2\nunit.3 = Stall 3\n"));
    EXPECT_EQ(ArchiveReportVisit(dir.path(), set).outcome, ImportOutcome::Updated);
    // Other bytes under the archived name: refused, the archive as it was.
    WriteSet(set, 3, 250);
    result = ArchiveReportVisit(dir.path(), set);
    EXPECT_EQ(result.outcome, ImportOutcome::Changed);

    Archive archive;
    ASSERT_EQ(archive.open(dir.file(kArchiveFile)), ArchiveStatus::Ok);
    const std::optional<CustomerSummary> farm = archive.findCustomer("Farm Nowak");
    ASSERT_TRUE(farm);
    const std::vector<VisitSummary> visits = archive.visits(farm->id);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(archive.units(farm->id), (std::vector<std::string>{"Stall 2", "Stall 3"}));
    EXPECT_EQ(*archive.unitTable(farm->id, Figure::B).cells[0][0].value, 450);  // the archived bytes
    EXPECT_EQ(StateOfVisitFile(archive, visits[0]), VisitFileState::Changed);
    // A report of a set without a customer, or in a folder that cannot hold the archive, fails
    // without harm.
    WriteSet(dir.file("bare.meas"), 1, 450);
    EXPECT_EQ(ArchiveReportVisit(dir.path(), dir.file("bare.meas")).outcome, ImportOutcome::NoCustomer);
    result = ArchiveReportVisit(dir.file("no such folder"), set);
    EXPECT_EQ(result.outcome, ImportOutcome::Failed);
    EXPECT_NE(result.status, ArchiveStatus::Ok);
}

TEST(FarmsView, FigureTextsScaleAndFileState) {
    const struct {
        Figure figure;
        std::optional<int> value;
        const char* text;
    } cases[] = {{Figure::B, 450, "45.0"}, {Figure::B, 5, "0.5"}, {Figure::V, 487, "48.7"},
                 {Figure::D, 350, "350"},  {Figure::D, {}, "-"},  {Figure::L, -5, "-0.5"}};
    for (const auto& c : cases) EXPECT_EQ(FigureText(c.figure, c.value), c.text) << c.text;

    UnitTrend trend;
    trend.points = {{1, "2025-03-14", 450, false, true}, {2, "2025-10-02", 250, true, false}};
    trend.limit.low = 300;
    const TrendScale scale = ScaleOf(trend);
    EXPECT_LT(scale.low, 250);
    EXPECT_GT(scale.high, 450);

    test::ScratchDir dir;
    WriteSet(dir.file("a.meas"), 2, 450);
    test::WriteBytes(dir.file("a.meas.report"), test::Bytes("customer = A\n"));
    Archive archive;
    ASSERT_EQ(archive.open(dir.file(kArchiveFile)), ArchiveStatus::Ok);
    ImportRequest request;
    request.setPath = dir.file("a.meas");
    ASSERT_EQ(archive.importSet(request).outcome, ImportOutcome::Added);
    VisitSummary visit = archive.visits(archive.findCustomer("A")->id).at(0);
    EXPECT_EQ(StateOfVisitFile(archive, visit), VisitFileState::Archived);
    WriteSet(dir.file("a.meas"), 3, 450);  // a result more: another size
    EXPECT_EQ(StateOfVisitFile(archive, visit), VisitFileState::Changed);
    std::filesystem::remove(dir.file("a.meas"));
    EXPECT_EQ(StateOfVisitFile(archive, visit), VisitFileState::Missing);
}

}  // namespace
}  // namespace vq
