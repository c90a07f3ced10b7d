// Inputs the fuzz targets (fuzz/) found faults with, kept as tests of the fixed behaviour.
// Each is also a seed of its fuzz target, so every fuzz run replays it under the
// sanitizers too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "recording/FrameEncoder.h"
#include "recording/RecordingFormat.h"
#include "tests/support/SimulatorHandle.h"

namespace {

const simtest::SimulatorHandle& simulator() {
    static const simtest::SimulatorHandle* loaded =
        new simtest::SimulatorHandle(simtest::loadSimulator());
    return *loaded;
}

struct ScenarioCase {
    const char* name;
    std::string text;
    std::string error;  // the reader's refusal; empty when the scenario is accepted
    // Station 1 sweeps its analog values with a period of 255 samples: they show the sample
    // count n modulo 255, a triangle between 0 and 255 whose two values add up to 255,
    // only while n is not negative (a count beyond 64 bits converts to the lowest value).
    bool sweepShowsSampleCount = false;
};

void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << c.name; }

const ScenarioCase kScenarioCases[] = {
    // fuzz_sim_scenario: a clock rate finite as a double but beyond a float's range was
    // stored as infinity, and the sample count became infinity converted to an integer.
    {"ClockRateBeyondFloat",
     "active 1\nbuttons 1 1 0 1 0 1 0 1 0\npress 1 2 10 3\nanalog 1 -5 300\nsweep 1 16\n"
     "timebase clock 12999999999999999999999999999999999999999999999999999999999990\n",
     "line 6: \"12999999999999999999999999999999999999999999999999999999999990\" is not a "
     "number"},
    {"PoseBeyondFloat", "active 1\npose 1 0 0 1e39 0 0 0\n", "line 2: \"1e39\" is not a number"},
    // The highest rate a float holds: the sample count stays within its 64 bits.
    {"ClockRateHighestFloat",
     "active 1\nmotion 1 10 1 1 1 10 10 10\nsweep 1 255\ntimebase clock 3.4e38\n", "", true},
};

class FuzzRegressionScenario : public testing::TestWithParam<ScenarioCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulator().isLoaded()) << simulator().error();
        simulator().reset();
    }
    void TearDown() override { simulator().reset(); }
};

TEST_P(FuzzRegressionScenario, IsRefusedOrRunsSoundly) {
    const ScenarioCase& c = GetParam();
    std::string error;
    const bool loaded = simulator().loadScenario(c.text, &error);
    ASSERT_EQ(loaded, c.error.empty()) << error;
    if (!loaded) {
        EXPECT_EQ(error, c.error);
        return;
    }
    const simtest::VendorEntryPoints& isd = simulator().vendor();
    const int32_t handle = isd.openTracker(nullptr, 0, 0, 0);
    ASSERT_GT(handle, 0);
    alignas(4) unsigned char block[isd::kDataBlockSize] = {};
    for (int sample = 0; sample < 3; ++sample) {
        ASSERT_EQ(isd.getData(handle, block), 1);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(isd::readField<float>(block, isd::kPositionOffset + 4 * k)));
            EXPECT_TRUE(std::isfinite(isd::readField<float>(block, isd::kAnglesOffset + 4 * k)));
        }
        if (c.sweepShowsSampleCount) {
            const int first = isd::readField<int16_t>(block, isd::kAnalogOffset);
            const int second = isd::readField<int16_t>(block, isd::kAnalogOffset + 2);
            EXPECT_GE(first, 0) << "sample " << sample;
            EXPECT_LE(first, 255) << "sample " << sample;
            EXPECT_EQ(first + second, 255) << "sample " << sample;
        }
    }
    EXPECT_EQ(isd.closeTracker(handle), 1);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegressionScenario, testing::ValuesIn(kScenarioCases),
                         [](const testing::TestParamInfo<ScenarioCase>& info) {
                             return std::string(info.param.name);
                         });

// fuzz_recording_reader: a recorded call whose record was kept with no bytes at all (the
// reader accepts one) was replayed by handing memcpy the empty record's null data pointer.
// The replay now leaves the caller's record as it is for such a call, and copies the bytes
// there are of a record shorter than the caller's.
struct ReplayRecordCase {
    const char* name;
    std::vector<unsigned char> recorded;  // the record of the recorded ISD_GetStationConfig
};

void PrintTo(const ReplayRecordCase& c, std::ostream* os) { *os << c.name; }

const ReplayRecordCase kReplayRecordCases[] = {
    {"EmptyRecord", {}},
    {"ShortRecord", {1, 2, 3, 4}},
};

// A complete recording of one open unit (handle 1) whose one ISD_GetStationConfig of
// station 1 returned 1 with the given record.
std::vector<unsigned char> recordingWithStationRecord(const std::vector<unsigned char>& record) {
    recording::Header header;
    header.byteOrder = recording::machineByteOrder();
    header.pointerBits = 32;
    header.stationsPerBlock = isd::kMaxStations;
    header.stationRecordSize = isd::kStationDataSize;
    header.platform = "posix";
    std::vector<unsigned char> entries;
    uint64_t time = 1000;
    auto add = [&](uint8_t kind, recording::RecordState state, int32_t result,
                   const std::vector<int32_t>& arguments, const std::vector<unsigned char>& bytes) {
        unsigned char head[recording::kEntryHeadSize + 4 * recording::kMaxArguments];
        const std::size_t size =
            recording::encodeEntryHead(head, kind, state, static_cast<uint32_t>(bytes.size()), time,
                                       static_cast<int64_t>(time), result, arguments.data(),
                                       static_cast<uint32_t>(arguments.size()));
        entries.insert(entries.end(), head, head + size);
        entries.insert(entries.end(), bytes.begin(), bytes.end());
        time += 1000;
    };
    add(recording::kOpenTracker, recording::RecordState::none, 1, {0, 0, 0}, {});
    add(recording::kGetStationConfig, recording::RecordState::bytes, 1, {1, 1, 0}, record);
    add(static_cast<uint8_t>(recording::EntryKind::end), recording::RecordState::none, 0, {0, 0},
        {});
    std::vector<unsigned char> file = recording::encodeHeader(header);
    EXPECT_TRUE(recording::encodeFrame(entries.data(), entries.size(), 3, file));
    return file;
}

class FuzzRegressionReplay : public testing::TestWithParam<ReplayRecordCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulator().isLoaded()) << simulator().error();
        simulator().reset();
    }
    void TearDown() override { simulator().reset(); }
};

TEST_P(FuzzRegressionReplay, RecordOfFewerBytesLeavesTheRestOfTheCallersRecord) {
    const ReplayRecordCase& c = GetParam();
    const std::string path = std::string(TRACK_FUZZ_REGRESSION_WORK) + "/" + c.name + ".isdrec";
    {
        const std::vector<unsigned char> file = recordingWithStationRecord(c.recorded);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        ASSERT_TRUE(out.good()) << path;
    }
    std::string error;
    ASSERT_TRUE(simulator().loadScenario("replay " + path + "\n", &error)) << error;
    const simtest::VendorEntryPoints& isd = simulator().vendor();
    const int32_t handle = isd.openTracker(nullptr, 0, 0, 0);
    ASSERT_EQ(handle, 1);

    alignas(4) unsigned char record[isd::kStationConfigSize];
    std::memset(record, 0xAB, sizeof record);
    EXPECT_EQ(isd.getStationConfig(handle, record, 1, 0), 1);
    std::vector<unsigned char> expected(sizeof record, 0xAB);
    std::copy(c.recorded.begin(), c.recorded.end(), expected.begin());
    EXPECT_EQ(std::vector<unsigned char>(record, record + sizeof record), expected);
    EXPECT_EQ(isd.closeTracker(handle), 1);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegressionReplay, testing::ValuesIn(kReplayRecordCases),
                         [](const testing::TestParamInfo<ReplayRecordCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
