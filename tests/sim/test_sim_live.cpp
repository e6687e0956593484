// Live measurements of the simulated VQ: samples, the end sample and the result record.
#include <gtest/gtest.h>

#include "link/encodings.h"
#include "measure/record.h"
#include "sim/raw_peer.h"
#include "sim/simulator.h"

namespace vq::sim {
namespace {

// Starts live mode with "#ME" and reads the unframed stream in its fixed order of samples, end
// sample and result record. The configuration keeps runs short, with 1 ms between samples and a 20
// ms pause between measurements, and a measurement count of 0 means that they go on until another
// command arrives. readMeasurement takes exact sizes, so the sample count passed to it must match
// the configured one or the reads lose their place.
SimConfig liveConfig(int samples, int measurements) {
    SimConfig config;
    config.sampleIntervalMs = 1;
    config.samplesPerMeasurement = samples;
    config.liveStartDelayMs = 0;
    config.livePauseMs = 20;
    config.liveMeasurements = measurements;
    return config;
}

// Reads one measurement: its samples (bit 0), the end sample (bit 1) and the result.
void readMeasurement(RawPeer& peer, int samples, MeasurementRecord& result, int& peakChannel1) {
    // The ASSERT macros need a function that returns void, so the result and the peak go back
    // through references.
    peakChannel1 = 0;
    for (int i = 0; i < samples; ++i) {
        SCOPED_TRACE(i);
        const std::string bytes = peer.read(kLiveSampleSize);
        ASSERT_EQ(bytes.size(), kLiveSampleSize);
        LiveSample sample;
        ASSERT_EQ(ParseLiveSample(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sample), 3);
        // The whole flag byte is compared, so a sample that also carried the end bit would fail.
        EXPECT_EQ(sample.flags, 0x01);
        peakChannel1 = std::max<int>(peakChannel1, sample.channel1);
    }
    const std::string end = peer.read(kLiveSampleSize);
    LiveSample sample;
    ASSERT_EQ(ParseLiveSample(reinterpret_cast<const uint8_t*>(end.data()), end.size(), sample), 3);
    EXPECT_EQ(sample.flags, 0x02);
    const std::string record = peer.read(kResultRecordSize);
    ASSERT_EQ(record.size(), kResultRecordSize);
    ASSERT_TRUE(ParseResultRecord(reinterpret_cast<const uint8_t*>(record.data()), record.size(), result));
}

TEST(SimLive, MeasurementSendsSamplesThenTheResult) {
    InProcessSim sim(liveConfig(150, 1));
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#ME\r"));
    MeasurementRecord r;
    int peak = 0;
    readMeasurement(peer, 150, r, peak);
    EXPECT_GT(peak, 650) << "the samples follow a pulsation curve";
    EXPECT_EQ(r.channel1.phaseA + r.channel1.phaseB + r.channel1.phaseC + r.channel1.phaseD, 1000);
    EXPECT_EQ(r.channel2.phaseAB, r.channel2.phaseA + r.channel2.phaseB);
    EXPECT_EQ(r.number, 1001);
    // The time stamp is the device clock's.
    const auto clock = sim.device().clock();
    // The year is BCD, tens in the high four bits: 0x23 gives 2 * 10 + 3 = 23.
    EXPECT_EQ(r.year, (clock[6] >> 4) * 10 + (clock[6] & 15));
    EXPECT_TRUE(peer.silentFor(60)) << "one measurement asked for";
    EXPECT_FALSE(sim.device().liveRunning());
    EXPECT_EQ(sim.device().storedCount(), 12) << "live results are not stored";
}

TEST(SimLive, MeasurementsRepeatAndLinkChecksAreAnswered) {
    InProcessSim sim(liveConfig(20, 0));
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#ME\r"));
    MeasurementRecord first, second;
    int peak = 0;
    readMeasurement(peer, 20, first, peak);
    // Between measurements the link check still works.
    ASSERT_TRUE(peer.send("?"));
    // The "?" goes out in the pause after a result, so its answer comes ahead of the next sample
    // and the stream stays aligned for the second measurement.
    EXPECT_EQ(peer.read(1), "!");
    readMeasurement(peer, 20, second, peak);
    EXPECT_EQ(second.number, first.number + 1);
    EXPECT_TRUE(sim.device().liveRunning());

    // Another command ends the live mode and is answered.
    ASSERT_TRUE(peer.send("#MQ\r"));
    std::string reply;
    // Samples may already be on their way, so the reply has no known position. Bytes are taken
    // singly and only the last five kept, until those five are the reply; 200 reads are the limit.
    for (int i = 0; i < 200 && reply != "#000C"; ++i) {
        reply += peer.read(1, 500);
        if (reply.size() > 5) reply.erase(0, reply.size() - 5);
    }
    EXPECT_EQ(reply, "#000C");
    // Had live mode gone on, new samples would come well within 60 ms.
    EXPECT_TRUE(peer.silentFor(60));
    EXPECT_FALSE(sim.device().liveRunning());
}

}  // namespace
}  // namespace vq::sim
