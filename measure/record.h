// One result of the VQ, the working values it is judged against, and the rating rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vq {

struct ChannelValues {
    int16_t phaseA = 0;
    int16_t phaseB = 0;
    int16_t phaseC = 0;
    int16_t phaseD = 0;
    int16_t phaseAB = 0;
    int16_t phaseCD = 0;
    int16_t vacuum = 0;
};

// 48 bytes on the wire and on disk, little-endian; values in tenths.
struct MeasurementRecord {
    uint16_t number = 0;
    uint8_t second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;
    ChannelValues channel1;
    ChannelValues channel2;
    int16_t rate = 0;
    int16_t limping = 0;
    uint16_t deviceWord1 = 0, deviceWord2 = 0, deviceWord3 = 0;
    uint8_t deviceByte = 0;
    uint8_t good = 0;
};

inline constexpr std::size_t kRecordSize = 48;

// Field by field, little-endian; never a struct cast.
void PackRecord(const MeasurementRecord& record, uint8_t out[kRecordSize]);
MeasurementRecord UnpackRecord(const uint8_t in[kRecordSize]);

struct WorkingValues {
    int32_t V_work = 500;
    int32_t AB_work = 650;
    int32_t R_work = 600;
};

inline constexpr const char* kCriteriaFile = "kryteria";

// The fixed limits of the rating, in tenths; the help pages state them from this table too.
struct RatingLimits {
    int vacuumTolerance;  // |V_work - V| at most
    int abTolerance;      // |AB_work - (A+B)| at most
    int rateTolerance;    // |R_work - R| at most
    int limpingMax;       // L at most
    int phaseBMin;        // B at least
    int phaseDMin;        // D at least
};
inline constexpr RatingLimits kRatingLimits{20, 50, 30, 50, 300, 150};

// The single-value checks, shared by the rating and the grid's red marks.
bool VacuumPasses(int16_t vacuum, const WorkingValues& wv);
bool PhaseABPasses(int16_t phaseAB, const WorkingValues& wv);
bool PhaseBPasses(int16_t phaseB);
bool PhaseDPasses(int16_t phaseD);
bool RatePasses(int16_t rate, const WorkingValues& wv);
bool LimpingPasses(int16_t limping);

bool RateRecord(const MeasurementRecord& record, const WorkingValues& wv);

// Reads the 12-byte criteria file into `wv`. A missing file is created with the defaults;
// a short file overwrites only the values it covers. Anything but a regular file counts as
// missing (and is not written into).
void LoadCriteria(WorkingValues& wv, const std::string& path = kCriteriaFile);
// The same values, but a missing file only gives the defaults: nothing is written (for the
// commands that only show).
void ReadCriteria(WorkingValues& wv, const std::string& path = kCriteriaFile);
// Returns false when the file could not be written (callers stay silent about it).
bool SaveCriteria(const WorkingValues& wv, const std::string& path = kCriteriaFile);

}  // namespace vq
