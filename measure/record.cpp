// The 48-byte result record in its little-endian byte form, the rating rule and the criteria file.
#include "measure/record.h"

#include <cstdio>
#include <cstring>

#include "base/file_edit.h"
#include "base/regular_file.h"

namespace vq {

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void put32(uint8_t* p, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void putChannel(uint8_t* p, const ChannelValues& c) {
    const int16_t values[7] = {c.phaseA, c.phaseB, c.phaseC, c.phaseD, c.phaseAB, c.phaseCD, c.vacuum};
    for (int i = 0; i < 7; ++i) put16(p + 2 * i, static_cast<uint16_t>(values[i]));
}

ChannelValues getChannel(const uint8_t* p) {
    auto s = [p](int i) { return static_cast<int16_t>(get16(p + 2 * i)); };
    ChannelValues c;
    c.phaseA = s(0);
    c.phaseB = s(1);
    c.phaseC = s(2);
    c.phaseD = s(3);
    c.phaseAB = s(4);
    c.phaseCD = s(5);
    c.vacuum = s(6);
    return c;
}

// Distance in 64-bit arithmetic: the working values come from the criteria file unchecked, and
// the difference of any 32-bit value and a 16-bit one fits only there.
int64_t distance(int32_t reference, int16_t value) {
    const int64_t d = static_cast<int64_t>(reference) - static_cast<int64_t>(value);
    return d < 0 ? -d : d;
}

constexpr std::size_t kCriteriaSize = 12;

void packCriteria(const WorkingValues& wv, uint8_t out[kCriteriaSize]) {
    put32(out, wv.V_work);
    put32(out + 4, wv.AB_work);
    put32(out + 8, wv.R_work);
}

}  // namespace

void PackRecord(const MeasurementRecord& r, uint8_t out[kRecordSize]) {
    put16(out, r.number);
    out[2] = r.second;
    out[3] = r.minute;
    out[4] = r.hour;
    out[5] = r.day;
    out[6] = r.month;
    out[7] = r.year;
    putChannel(out + 8, r.channel1);
    putChannel(out + 22, r.channel2);
    put16(out + 36, static_cast<uint16_t>(r.rate));
    put16(out + 38, static_cast<uint16_t>(r.limping));
    put16(out + 40, r.deviceWord1);
    put16(out + 42, r.deviceWord2);
    put16(out + 44, r.deviceWord3);
    out[46] = r.deviceByte;
    out[47] = r.good;
}

MeasurementRecord UnpackRecord(const uint8_t in[kRecordSize]) {
    MeasurementRecord r;
    r.number = get16(in);
    r.second = in[2];
    r.minute = in[3];
    r.hour = in[4];
    r.day = in[5];
    r.month = in[6];
    r.year = in[7];
    r.channel1 = getChannel(in + 8);
    r.channel2 = getChannel(in + 22);
    r.rate = static_cast<int16_t>(get16(in + 36));
    r.limping = static_cast<int16_t>(get16(in + 38));
    r.deviceWord1 = get16(in + 40);
    r.deviceWord2 = get16(in + 42);
    r.deviceWord3 = get16(in + 44);
    r.deviceByte = in[46];
    r.good = in[47];
    return r;
}

bool VacuumPasses(int16_t vacuum, const WorkingValues& wv) {
    return distance(wv.V_work, vacuum) <= kRatingLimits.vacuumTolerance;
}
bool PhaseABPasses(int16_t phaseAB, const WorkingValues& wv) {
    return distance(wv.AB_work, phaseAB) <= kRatingLimits.abTolerance;
}
bool PhaseBPasses(int16_t phaseB) { return phaseB >= kRatingLimits.phaseBMin; }
bool PhaseDPasses(int16_t phaseD) { return phaseD >= kRatingLimits.phaseDMin; }
bool RatePasses(int16_t rate, const WorkingValues& wv) { return distance(wv.R_work, rate) <= kRatingLimits.rateTolerance; }
bool LimpingPasses(int16_t limping) { return limping <= kRatingLimits.limpingMax; }

bool RateRecord(const MeasurementRecord& r, const WorkingValues& wv) {
    return VacuumPasses(r.channel1.vacuum, wv) && PhaseABPasses(r.channel1.phaseAB, wv) &&
           PhaseBPasses(r.channel1.phaseB) && PhaseDPasses(r.channel1.phaseD) &&
           VacuumPasses(r.channel2.vacuum, wv) && PhaseABPasses(r.channel2.phaseAB, wv) &&
           PhaseBPasses(r.channel2.phaseB) && PhaseDPasses(r.channel2.phaseD) && RatePasses(r.rate, wv) &&
           LimpingPasses(r.limping);
}

namespace {

// The file's values into `wv`; false, with the defaults in `wv`, when there is no regular file to
// read (missing, or a FIFO, device or folder in its place: nothing waits on those).
bool readCriteriaFile(WorkingValues& wv, const std::string& path) {
    std::FILE* file = OpenRegularFile(path);
    if (!file) {
        wv = WorkingValues{500, 650, 600};
        return false;
    }
    // A short file replaces only the bytes it holds; the rest keep their previous contents.
    uint8_t bytes[kCriteriaSize];
    packCriteria(wv, bytes);
    const std::size_t got = std::fread(bytes, 1, kCriteriaSize, file);
    std::fclose(file);
    if (got == 0) return true;
    wv.V_work = get32(bytes);
    wv.AB_work = get32(bytes + 4);
    wv.R_work = get32(bytes + 8);
    return true;
}

}  // namespace

void LoadCriteria(WorkingValues& wv, const std::string& path) {
    if (!readCriteriaFile(wv, path)) SaveCriteria(wv, path);
}

void ReadCriteria(WorkingValues& wv, const std::string& path) { readCriteriaFile(wv, path); }

bool SaveCriteria(const WorkingValues& wv, const std::string& path) {
    // Under the file's lock, replaced whole; never into a FIFO or a device put in the file's
    // place, nor through a link that is not the user's.
    FileEdit file(path);
    uint8_t bytes[kCriteriaSize];
    packCriteria(wv, bytes);
    return file.replace(std::string_view(reinterpret_cast<const char*>(bytes), kCriteriaSize));
}

}  // namespace vq
