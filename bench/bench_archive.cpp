// The farms' archive at the size of a service company's years: 1 000 customers x 20 visits x
// 50 units, one million results, filled once into a temporary folder.
//
// Import: archiving a 500-result set (its file read and hashed, its report file read once, customer,
// units, visit and results written, one transaction) against the least that puts the same rows
// into the same archive: one prepared INSERT for the visit and one for the results, stepped 500
// times inside one transaction. Five runs each, alternating, each new visit removed again
// (untimed), so both write into the same million-row tables and indexes. The archive keeps its
// prepared statements per connection, as a program that imports again would. Ratio = median
// import / median bare loop, goal at most 1.5.
// Queries: a customer's units x visits table and one unit's trend, each timed 20 times on
// different customers; the median and the largest, goal at most 50 ms each.
// Farms window (with the windows built): from its construction to the first paint of its
// customer list on that archive (the archive opened, the 1 000 customers listed, the first
// customer's 20 visits, table and trend shown), offscreen, five times; the median and the
// largest, goal at most 300 ms.
// Exits non-zero only when the archive could not be filled or an import failed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/archive.h"
#include "archive/database.h"
#include "measure/record.h"
#include "measure/set_file.h"

#ifdef VQ_BENCH_FARMS_WINDOW
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeWidget>

#include "archive/ui/farms_window.h"
#include "lang/caption_table.h"
#include "ui_common/prompts.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kCustomers = 1000, kVisits = 20, kUnits = 50, kSetResults = 500, kRuns = 5, kQueryRuns = 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

vq::MeasurementRecord Plausible(int i) {
    vq::MeasurementRecord r;
    r.number = static_cast<uint16_t>(i + 1);
    const int16_t b = static_cast<int16_t>(280 + (i * 37) % 120);
    r.channel1 = {150, b, 120, static_cast<int16_t>(170 + i % 30), 650, 290, static_cast<int16_t>(490 + i % 25)};
    r.channel2 = r.channel1;
    r.rate = static_cast<int16_t>(590 + i % 25);
    r.limping = static_cast<int16_t>(i % 60);
    r.day = static_cast<uint8_t>(1 + i % 28);
    r.month = static_cast<uint8_t>(1 + i % 12);
    r.year = 25;
    r.hour = 9;
    return r;
}

const char* kInsertResult =
    "INSERT INTO results (visit_id, position, unit_id, number, taken_at,"
    " a1, b1, c1, d1, ab1, cd1, v1, a2, b2, c2, d2, ab2, cd2, v2, rate, limping, d1_ms, d2_ms, good)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void BindResult(vq::Statement& s, int64_t visit, int position, int64_t unit, const vq::MeasurementRecord& r) {
    s.bind(1, visit).bind(2, int64_t{position}).bind(3, unit).bind(4, int64_t{r.number}).bind(5, "2025-01-01 09:00:00");
    int column = 6;
    for (const vq::ChannelValues* c : {&r.channel1, &r.channel2})
        for (int16_t v : {c->phaseA, c->phaseB, c->phaseC, c->phaseD, c->phaseAB, c->phaseCD, c->vacuum})
            s.bind(column++, int64_t{v});
    s.bind(20, int64_t{r.rate}).bind(21, int64_t{r.limping}).bind(22, int64_t{200}).bind(23, int64_t{200});
    s.bind(24, int64_t{1});
}

// The million results, written straight into the tables (the fill is not what is timed).
bool Fill(const std::string& db) {
    vq::Archive archive;
    if (archive.open(db) != vq::ArchiveStatus::Ok) return false;
    archive.close();
    vq::Database raw;
    if (raw.open(db, false, 5000) != vq::ArchiveStatus::Ok || raw.begin() != vq::ArchiveStatus::Ok) return false;
    vq::Statement customer(raw, "INSERT INTO customers (name, address, customer_number, search_key) VALUES (?, '', ?, ?)");
    vq::Statement unit(raw, "INSERT INTO units (customer_id, label) VALUES (?, ?)");
    vq::Statement visit(raw,
                        "INSERT INTO visits (customer_id, visit_date, technician, report_number, set_path, set_sha256,"
                        " next_test, v_work, ab_work, r_work, imported_at) VALUES (?, ?, '', '', ?, ?, NULL, 500, 650, 600, '')");
    vq::Statement result(raw, kInsertResult);
    for (int c = 0; c < kCustomers; ++c) {
        const std::string name = "Farm " + std::to_string(c + 1);
        if (customer.bind(1, name).bind(2, std::to_string(c)).bind(3, vq::SearchFold(name)).run() != vq::ArchiveStatus::Ok)
            return false;
        const int64_t customerId = raw.lastInsertId();
        std::vector<int64_t> units;
        for (int u = 0; u < kUnits; ++u) {
            if (unit.bind(1, customerId).bind(2, "Stall " + std::to_string(u + 1)).run() != vq::ArchiveStatus::Ok) return false;
            units.push_back(raw.lastInsertId());
        }
        for (int v = 0; v < kVisits; ++v) {
            char date[32];
            std::snprintf(date, sizeof date, "%04d-%02d-01 09:00", 2006 + v / 2, v % 2 ? 9 : 3);
            const std::string path = "c" + std::to_string(c) + "v" + std::to_string(v) + ".meas";
            if (visit.bind(1, customerId).bind(2, std::string_view(date)).bind(3, path).bind(4, path).run() !=
                vq::ArchiveStatus::Ok)
                return false;
            const int64_t visitId = raw.lastInsertId();
            for (int u = 0; u < kUnits; ++u) {
                BindResult(result, visitId, u + 1, units[u], Plausible(c * 7 + v * 3 + u));
                if (result.run() != vq::ArchiveStatus::Ok) return false;
            }
        }
    }
    return raw.commit() == vq::ArchiveStatus::Ok && raw.exec("PRAGMA wal_checkpoint(TRUNCATE)") == vq::ArchiveStatus::Ok;
}

bool WriteSet(const std::string& path, int seed) {
    std::vector<uint8_t> bytes(kSetResults * vq::kSlotSize, 0);
    for (int i = 0; i < kSetResults; ++i) vq::PackRecord(Plausible(seed + i), bytes.data() + i * vq::kSlotSize);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::string report = "customer = Farm 17\n";
    for (int i = 1; i <= kSetResults; ++i)
        report += "unit." + std::to_string(i) + " = Stall " + std::to_string((i - 1) % kUnits + 1) + "\n";
    std::FILE* side = std::fopen((path + ".report").c_str(), "wb");
    const bool sideOk = side && std::fwrite(report.data(), 1, report.size(), side) == report.size();
    if (side) std::fclose(side);
    return std::fclose(f) == 0 && ok && sideOk;
}

// The bare loop: the visit row and 500 result rows, one transaction.
bool BareInsert(vq::Database& raw, const std::vector<vq::MeasurementRecord>& records, int64_t customerId,
                const std::vector<int64_t>& units, const std::string& path) {
    if (raw.begin() != vq::ArchiveStatus::Ok) return false;
    vq::Statement visit(raw,
                        "INSERT INTO visits (customer_id, visit_date, technician, report_number, set_path, set_sha256,"
                        " next_test, v_work, ab_work, r_work, imported_at) VALUES (?, '2026-01-01 09:00', '', '', ?, ?,"
                        " NULL, 500, 650, 600, '')");
    if (visit.bind(1, customerId).bind(2, path).bind(3, path).run() != vq::ArchiveStatus::Ok) return false;
    const int64_t visitId = raw.lastInsertId();
    vq::Statement result(raw, kInsertResult);
    for (int i = 0; i < kSetResults; ++i) {
        BindResult(result, visitId, i + 1, units[i % units.size()], records[i]);
        if (result.run() != vq::ArchiveStatus::Ok) return false;
    }
    return raw.commit() == vq::ArchiveStatus::Ok;
}

bool RemoveVisit(vq::Database& raw, const std::string& path) {
    vq::Statement remove(raw, "DELETE FROM visits WHERE set_path = ?");
    return raw.begin() == vq::ArchiveStatus::Ok && remove.bind(1, path).run() == vq::ArchiveStatus::Ok &&
           raw.commit() == vq::ArchiveStatus::Ok;
}

#ifdef VQ_BENCH_FARMS_WINDOW
// Notes the first paint of the watched widget.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Boxes are not expected; any would be answered No.
class SilentPrompts : public vq::Prompts {
public:
    void show(std::u16string_view, std::u16string_view, vq::MessageIcon) override {}
    bool askYesNo(std::u16string_view, std::u16string_view, vq::MessageIcon) override { return false; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

// Milliseconds from the window's construction to its customer list's first paint; -1 when it
// never painted or showed no customers.
double FarmsWindowFirstPaint(const std::string& folder) {
    vq::CaptionTable captions;
    SilentPrompts prompts;
    QElapsedTimer clock;
    clock.start();
    vq::FarmsWindow window(folder, captions, prompts, vq::WorkingValues{}, {});
    FirstPaint watch;
    window.customerList->viewport()->installEventFilter(&watch);
    window.show();
    while (!watch.painted && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return watch.painted && window.customerList->topLevelItemCount() == kCustomers ? ms : -1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef VQ_BENCH_FARMS_WINDOW
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
    char pattern[] = "/tmp/bench_archive.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    const std::string db = dir + "/" + vq::kArchiveFile;
    int rc = 0;
    const auto fillStart = Clock::now();
    if (!Fill(db)) {
        std::fprintf(stderr, "bench_archive: the archive could not be filled\n");
        fs::remove_all(dir);
        return 1;
    }
    std::printf("filled %d customers x %d visits x %d units (%d results) in %.1f s, %.0f MB\n", kCustomers, kVisits,
                kUnits, kCustomers * kVisits * kUnits, Ms(Clock::now() - fillStart) / 1000,
                static_cast<double>(fs::file_size(db)) / 1e6);

    vq::Archive archive;
    vq::Database raw;
    if (archive.open(db) != vq::ArchiveStatus::Ok || raw.open(db, false, 5000) != vq::ArchiveStatus::Ok) return 1;
    const int64_t farm = archive.findCustomer("Farm 17")->id;
    std::vector<int64_t> units;
    {
        vq::Statement s(raw, "SELECT id FROM units WHERE customer_id = ? ORDER BY id");
        s.bind(1, farm);
        while (s.step()) units.push_back(s.integer(0));
    }
    std::vector<double> imports, bare;
    for (int run = 0; run < kRuns && rc == 0; ++run) {
        const std::string set = dir + "/import " + std::to_string(run) + ".meas";
        if (!WriteSet(set, run * 1000)) rc = 1;
        std::vector<vq::MeasurementRecord> records;
        for (int i = 0; i < kSetResults; ++i) records.push_back(Plausible(run * 1000 + i));

        vq::ImportRequest request;
        request.setPath = set;
        auto start = Clock::now();
        const vq::ImportResult imported = archive.importSet(request);
        imports.push_back(Ms(Clock::now() - start));
        if (imported.outcome != vq::ImportOutcome::Added) {
            std::fprintf(stderr, "bench_archive: the import failed: %s %s\n", vq::ImportOutcomeText(imported.outcome),
                         imported.detail.c_str());
            rc = 1;
            break;
        }
        const std::string barePath = "bare " + std::to_string(run) + ".meas";
        start = Clock::now();
        if (!BareInsert(raw, records, farm, units, barePath)) rc = 1;
        bare.push_back(Ms(Clock::now() - start));
        if (!RemoveVisit(raw, "import " + std::to_string(run) + ".meas") || !RemoveVisit(raw, barePath)) rc = 1;
    }
    if (rc == 0) {
        const double ratio = Median(imports) / Median(bare);
        std::printf("import of %d results: archive %.2f ms, bare insert loop %.2f ms, ratio %.2f (goal <= 1.5);"
                    " archive %.2f to %.2f ms, bare %.2f to %.2f ms over %d runs\n",
                    kSetResults, Median(imports), Median(bare), ratio, *std::min_element(imports.begin(), imports.end()),
                    *std::max_element(imports.begin(), imports.end()), *std::min_element(bare.begin(), bare.end()),
                    *std::max_element(bare.begin(), bare.end()), kRuns);
    }

    std::vector<double> tables, trends;
    for (int i = 0; i < kQueryRuns; ++i) {
        const auto customer = archive.findCustomer("Farm " + std::to_string(1 + (i * 47) % kCustomers));
        if (!customer) return 1;
        auto start = Clock::now();
        const vq::UnitTable table = archive.unitTable(customer->id, vq::Figure::D);
        tables.push_back(Ms(Clock::now() - start));
        start = Clock::now();
        const vq::UnitTrend trend = archive.trend(customer->id, "Stall 37", vq::Figure::B);
        trends.push_back(Ms(Clock::now() - start));
        if (table.units.size() != kUnits || table.visits.size() != kVisits || trend.points.size() != kVisits) rc = 1;
    }
    std::printf("units x visits table (%d x %d): median %.2f ms, largest %.2f ms (goal <= 50 ms)\n", kUnits, kVisits,
                Median(tables), *std::max_element(tables.begin(), tables.end()));
    std::printf("one unit's trend (%d visits): median %.2f ms, largest %.2f ms (goal <= 50 ms)\n", kVisits,
                Median(trends), *std::max_element(trends.begin(), trends.end()));
    archive.close();
    raw.close();
#ifdef VQ_BENCH_FARMS_WINDOW
    std::vector<double> paints;
    for (int i = 0; i < kRuns && rc == 0; ++i) {
        const double ms = FarmsWindowFirstPaint(dir);
        if (ms < 0) rc = 1;
        paints.push_back(ms);
    }
    if (rc == 0)
        std::printf("Farms window to its first paint (%d customers): median %.1f ms, largest %.1f ms (goal <= 300 ms)\n",
                    kCustomers, Median(paints), *std::max_element(paints.begin(), paints.end()));
#endif
    fs::remove_all(dir);
    return rc;
}
