// CSV export: lines built as bytes exactly as the spreadsheet file holds them.
#include "measure/csv_export.h"

#include <algorithm>
#include <cstdio>

#include "base/regular_file.h"
#include "base/replace_file.h"
#include "measure/result_rows.h"

namespace vq {

// Written as it stands in every language and with either separator: spreadsheets and scripts
// made for these files know this header, "czas" and "+/3" included.
std::string CsvHeaderLine() {
    return std::string("no;rating;R (R_work +/3);L (<=5);") +
           "V0(V_work +/-2);A0;B0 (>=30);C0;D0 (>=15);A0+B0((A+B)_work +/-5);C0+D0;" +
           "V1(V_work +/-2);A1;B1 (>=30);C1;D1 (>=15);A1+B1((A+B)_work +/-5);C1+D1;" +
           "V_work;R_work;(A+B)_work;czas;\r\n";
}

std::string CsvRatingText(bool good, bool ratingSwitch, const std::string& languageName) {
    if (!ratingSwitch) return {};
    if (languageName.find("polski") != std::string::npos) return good ? "Dobry" : "Z\xB3y";
    return good ? "Good" : "Wrong";
}

namespace {

// "%2.1f" of tenths / 10, built from the digits so every stored value prints exactly; it is
// always at least "d.d", so the width never pads.
void appendTenths(std::string& line, int value) {
    line += FormatTenths(value, 1);
    line += ';';
}

void appendChannel(std::string& line, const ChannelValues& channel) {
    appendTenths(line, channel.vacuum);
    appendTenths(line, channel.phaseA);
    appendTenths(line, channel.phaseB);
    appendTenths(line, channel.phaseC);
    appendTenths(line, channel.phaseD);
    appendTenths(line, channel.phaseAB);
    appendTenths(line, channel.phaseCD);
}

}  // namespace

std::string CsvRecordLine(const MeasurementRecord& record, bool ratingSwitch,
                          const std::string& languageName, const WorkingValues& wv,
                          bool decimalComma) {
    std::string line = std::to_string(static_cast<int16_t>(record.number)) + ";" +
                       CsvRatingText(record.good != 0, ratingSwitch, languageName) + ";";
    appendTenths(line, record.rate);
    appendTenths(line, record.limping);
    appendChannel(line, record.channel1);
    appendChannel(line, record.channel2);
    appendTenths(line, wv.V_work);
    appendTenths(line, wv.R_work);
    appendTenths(line, wv.AB_work);

    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%2d-%02d-%4d %2d:%02d:%02d;\r\n", record.day, record.month,
                  2000 + record.year, record.hour, record.minute, record.second);
    line += stamp;
    if (line.size() > kCsvLineLimit) line.resize(kCsvLineLimit);

    if (decimalComma) {
        for (char& c : line)
            if (c == '.') c = ',';
    }
    return line;
}

std::string CsvFileName(const MeasurementSet& set) { return set.sourcePath + ".csv"; }

int CsvIncludedCount(const MeasurementSet& set, bool onlyMarked) {
    return onlyMarked ? set.markedCount() : std::max<int>(set.count, 0);
}

CsvExportResult ExportCsv(const MeasurementSet& set, bool onlyMarked, bool ratingSwitch,
                          const std::string& languageName, const WorkingValues& wv,
                          bool decimalComma, const std::function<void()>& pause) {
    return ExportCsvTo(CsvFileName(set), set, onlyMarked, ratingSwitch, languageName, wv, decimalComma, pause);
}

CsvExportResult ExportCsvTo(const std::string& path, const MeasurementSet& set, bool onlyMarked, bool ratingSwitch,
                            const std::string& languageName, const WorkingValues& wv, bool decimalComma,
                            const std::function<void()>& pause) {
    CsvExportResult result;
    result.path = path;
    if (onlyMarked && CsvIncludedCount(set, true) == 0) {
        result.status = CsvExportStatus::NothingMarked;
        return result;
    }

    // Through a temporary file renamed over the old export when complete: a full disk leaves
    // the old export, and a link at the name is replaced, never written through.
    FileReplacement file(result.path);
    if (!file.isOpen()) {
        result.status = CsvExportStatus::CannotCreate;
        return result;
    }
    bool written = true;
    auto put = [&](const std::string& bytes) { written = file.write(bytes.data(), bytes.size()) && written; };
    put(CsvHeaderLine());
    const int count = std::min<int>(set.count, static_cast<int>(set.records.size()));
    for (int i = 0; i < count; ++i) {
        if (onlyMarked && !set.isMarked(i)) continue;
        put(CsvRecordLine(set.records[i], ratingSwitch, languageName, wv, decimalComma));
        ++result.lines;
    }
    written = written && file.commit();

    if (pause) pause();

    // A failed write must not be confirmed just because a (partial or older) file is there.
    std::FILE* again = OpenRegularFile(result.path);
    if (again) std::fclose(again);
    result.status = (again && written) ? CsvExportStatus::Created : CsvExportStatus::NotCreated;
    return result;
}

std::string ShortFileName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace vq
