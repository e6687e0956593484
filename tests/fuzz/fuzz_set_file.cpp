// Any bytes as a measurement-set file: reading, rating, curve access and the table lines of every
// record must neither crash nor read outside their buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "measure/record.h"
#include "measure/result_rows.h"
#include "measure/set_file.h"

// Writes the input to disk and reads it back through the real file reader, so each later step
// works on records made from arbitrary bytes; an abort marks a broken rule.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once per process; the process id keeps parallel runs from overwriting each other's
    // file.
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_set_file." + std::to_string(::getpid()) + ".meas";
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::optional<vq::MeasurementSet> set = vq::ReadSetFile(path);
    if (!set) std::abort();
    // Integer division: a trailing partial slot is not counted, so one byte short of two slots
    // must give 1, and an empty file 0.
    if (set->count != static_cast<int32_t>(size / vq::kSlotSize)) std::abort();

    // The working values come from the input's first bytes, as a criteria file would hold them.
    vq::WorkingValues wv;
    if (size >= 12) {
        // Little-endian; the top byte is widened to unsigned before its shift so that it cannot
        // overflow int. FF FF FF FF gives -1, so negative values are tried too.
        wv.V_work = static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24);
        wv.AB_work = static_cast<int32_t>(data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24);
        wv.R_work = static_cast<int32_t>(data[8] | data[9] << 8 | data[10] << 16 | static_cast<uint32_t>(data[11]) << 24);
    }
    if (vq::RateSet(*set, wv) != set->count) std::abort();

    // Goes one past each end: with 2 records it tries -1, 0, 1 and 2, and only 0 and 1 may
    // succeed.
    for (int i = -1; i <= set->count; ++i) {
        vq::PulsationCurve curve;
        uint16_t number = 0;
        const bool read = vq::ReadCurve(*set, i, curve, number);
        if (read != (i >= 0 && i < set->count)) std::abort();
        if (read && number != set->records[static_cast<std::size_t>(i)].number) std::abort();
    }
    for (const vq::MeasurementRecord& record : set->records) {
        for (bool ratingSwitch : {false, true}) {
            const auto items = vq::ResultRowItems(record, wv, ratingSwitch, u"good %%", u"wrong");
            if (items.size() != 21) std::abort();
            for (const vq::RowItem& item : items) {
                // Red may appear only with the rating switched on.
                if (item.red && !ratingSwitch) std::abort();
            }
        }
    }
    vq::CriteriaRowText(u"criteria", wv);
    set->release();
    std::remove(path.c_str());
    return 0;
}
