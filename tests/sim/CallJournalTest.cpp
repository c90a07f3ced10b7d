// The journal line of each vendor call on a unit, on every road the call can take: an
// unknown handle, a null record, a simulated unit, and a unit replaying a recording. The
// lines are what the driver's tests and a user reading the journal rely on, to the byte.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "recording/RecordingFormat.h"
#include "tests/recording/RecordingBuilder.h"
#include "tests/sim/SimFixture.h"

namespace simtest {
namespace {

// Large enough for every record and block a call fills.
alignas(8) unsigned char scratch[4096];

struct CallCase {
    const char* name;
    // Calls the entry point on handle, with a null record instead of scratch when asked.
    int32_t (*call)(int32_t handle, bool nullRecord);
    std::string unknownHandle;  // handle 9, with a record
    std::string nullRecord;     // a known unit, a null record; empty: the call has none
    std::string simulated;      // the default unit, after one data call
    std::string replayed;       // a unit replaying the recording below
};

void* record(bool null) { return null ? nullptr : scratch; }

const CallCase kCalls[] = {
    {"GetCommInfo", [](int32_t h, bool n) { return SimTest::isd().getCommInfo(h, record(n)); },
     "ISD_GetCommInfo handle=9 -> 0 (unknown handle)",
     "ISD_GetCommInfo handle=1 -> 0 (null record)", "ISD_GetCommInfo handle=1 -> 1 port=0",
     "ISD_GetCommInfo handle=1 -> 3 (replayed)"},
    {"GetTrackerConfig",
     [](int32_t h, bool n) { return SimTest::isd().getTrackerConfig(h, record(n), 1); },
     "ISD_GetTrackerConfig handle=9 verbose=1 -> 0 (unknown handle)",
     "ISD_GetTrackerConfig handle=1 verbose=1 -> 0 (null record)",
     "ISD_GetTrackerConfig handle=1 verbose=1 -> 1 type=1 model=3",
     "ISD_GetTrackerConfig handle=1 verbose=1 -> 3 (replayed)"},
    {"SetTrackerConfig",
     [](int32_t h, bool n) {
         std::fill(scratch, scratch + isd::kTrackerConfigSize, 0);
         isd::writeField<int32_t>(scratch, isd::kTrackerTypeOffset, 1);
         isd::writeField<int32_t>(scratch, isd::kTrackerModelOffset, 3);
         return SimTest::isd().setTrackerConfig(h, record(n), 0);
     },
     "ISD_SetTrackerConfig handle=9 verbose=0 -> 0 (unknown handle)",
     "ISD_SetTrackerConfig handle=1 verbose=0 -> 0 (null record)",
     "ISD_SetTrackerConfig handle=1 verbose=0 -> 1 type=1 model=3",
     "ISD_SetTrackerConfig handle=1 verbose=0 -> 3 (replayed)"},
    {"GetStationConfig",
     [](int32_t h, bool n) { return SimTest::isd().getStationConfig(h, record(n), 2, 0); },
     "ISD_GetStationConfig handle=9 station=2 verbose=0 -> 0 (unknown handle)",
     "ISD_GetStationConfig handle=1 station=2 verbose=0 -> 0 (null record)",
     "ISD_GetStationConfig handle=1 station=2 verbose=0 -> 1 active=1",
     "ISD_GetStationConfig handle=1 station=2 verbose=0 -> 3 (replayed)"},
    // The four words it writes only on a unit that is simulated.
    {"SetStationConfig",
     [](int32_t h, bool n) {
         std::fill(scratch, scratch + isd::kStationConfigSize, 0);
         isd::writeField<int32_t>(scratch, isd::kStationActiveOffset, 1);
         isd::writeField<int32_t>(scratch, isd::kStationSwitchedOnOffset, 2);
         isd::writeField<int32_t>(scratch, isd::kStationControllerOffset, 3);
         isd::writeField<int32_t>(scratch, isd::kStationSwitchedOffOffset, 4);
         return SimTest::isd().setStationConfig(h, record(n), 2, 1);
     },
     "ISD_SetStationConfig handle=9 station=2 verbose=1 -> 0 (unknown handle)",
     "ISD_SetStationConfig handle=1 station=2 verbose=1 -> 0 (null record)",
     "ISD_SetStationConfig handle=1 station=2 verbose=1 w4=1 w28=2 w36=3 w40=4 -> 1",
     "ISD_SetStationConfig handle=1 station=2 verbose=1 -> 3 (replayed)"},
    // A replayed block says which stations it brings, as a simulated one does.
    {"GetData", [](int32_t h, bool n) { return SimTest::isd().getData(h, record(n)); },
     "ISD_GetData handle=9 -> 0 (unknown handle)", "ISD_GetData handle=1 -> 0 (null record)",
     "ISD_GetData handle=1 -> 1 new=1,2", "ISD_GetData handle=1 -> 3 new=1 (replayed)"},
    {"GetCameraData", [](int32_t h, bool n) { return SimTest::isd().getCameraData(h, record(n)); },
     "ISD_GetCameraData handle=9 -> 0 (unknown handle)",
     "ISD_GetCameraData handle=1 -> 0 (null record)", "ISD_GetCameraData handle=1 -> 1",
     "ISD_GetCameraData handle=1 -> 3 (replayed)"},
    // The text only for a known unit.
    {"SendScript",
     [](int32_t h, bool n) { return SimTest::isd().sendScript(h, n ? nullptr : "R2\r"); },
     "ISD_SendScript handle=9 -> 0 (unknown handle)", "ISD_SendScript handle=1 -> 0 (null record)",
     "ISD_SendScript handle=1 text=\"R2\\r\" -> 1",
     "ISD_SendScript handle=1 text=\"R2\\r\" -> 3 (replayed)"},
    {"ResetHeading", [](int32_t h, bool) { return SimTest::isd().resetHeading(h, 2); },
     "ISD_ResetHeading handle=9 station=2 -> 0 (unknown handle)", "",
     "ISD_ResetHeading handle=1 station=2 -> 1",
     "ISD_ResetHeading handle=1 station=2 -> 3 (replayed)"},
    {"GetTime",
     [](int32_t h, bool n) {
         return SimTest::isd().getTime(h, n ? nullptr : reinterpret_cast<float*>(scratch));
     },
     "ISD_GetTime handle=9 -> 0 (unknown handle)", "ISD_GetTime handle=1 -> 0 (null record)",
     "ISD_GetTime handle=1 -> 1 seconds=0.01", "ISD_GetTime handle=1 -> 3 (replayed)"},
    {"GetSystemHardwareInfo",
     [](int32_t h, bool n) { return SimTest::isd().getSystemHardwareInfo(h, record(n)); },
     "ISD_GetSystemHardwareInfo handle=9 -> 0 (unknown handle)",
     "ISD_GetSystemHardwareInfo handle=1 -> 0 (null record)",
     "ISD_GetSystemHardwareInfo handle=1 -> 1 valid=1 stations=4",
     "ISD_GetSystemHardwareInfo handle=1 -> 3 (replayed)"},
};

// The result a journal line ends with: the number after "-> ".
int32_t resultOf(const std::string& line) { return std::stoi(line.substr(line.find(" -> ") + 4)); }

// A recording of one unit (handle 1) that answered each call once with 3, station calls on
// station 2, and delivered one block with station 1's data new.
std::string writeRecording() {
    std::vector<unsigned char> block(isd::kDataBlockSize, 0);
    block[isd::stationDataOffset(1) + isd::kNewDataOffset] = 1;
    const std::vector<unsigned char> bytes(64, 5);
    rectest::RecordingBuilder builder;
    builder.frame(
        {
            {recording::kOpenTracker, 1, {0, 0, 0, 0}, {}},
            {recording::kGetCommInfo, 3, {1}, bytes},
            {recording::kGetTrackerConfig, 3, {1, 1}, bytes},
            {recording::kSetTrackerConfig, 3, {1, 0}, {}},
            {recording::kGetStationConfig, 3, {1, 2, 0}, bytes},
            {recording::kSetStationConfig, 3, {1, 2, 1}, {}},
            {recording::kGetData, 3, {1}, block},
            {recording::kGetCameraData, 3, {1}, bytes},
            {recording::kSendScript, 3, {1}, {}},
            {recording::kResetHeading, 3, {1, 2}, {}},
            {recording::kGetTime, 3, {1}, {0, 0, 0, 0}},
            {recording::kGetSystemHardwareInfo, 3, {1}, bytes},
            {recording::kCloseTracker, 1, {1}, {}},
        },
        true);
    const std::vector<unsigned char> file = builder.bytes();
    const std::string path = "sim-call-journal.isdrec";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return path;
}

// The one line the call journals on handle.
void expectLine(const CallCase& c, int32_t handle, bool nullRecord, const std::string& line) {
    SimTest::sim().clearJournal();
    const int32_t result = c.call(handle, nullRecord);
    EXPECT_EQ(SimTest::sim().journal(), std::vector<std::string>{line});
    EXPECT_EQ(result, resultOf(line));
}

TEST_F(SimTest, EachCallJournalsItsUnknownHandleNullRecordSimulationAndReplay) {
    ASSERT_EQ(isd().openTracker(nullptr, 0, 0, 0), 1);
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(c.name);
        expectLine(c, 9, false, c.unknownHandle);
        if (!c.nullRecord.empty()) expectLine(c, 1, true, c.nullRecord);
        expectLine(c, 1, false, c.simulated);
    }

    sim().reset();
    const std::string path = writeRecording();
    std::string error;
    ASSERT_TRUE(sim().loadScenarioFile(path, &error)) << error;
    ASSERT_EQ(isd().openTracker(nullptr, 0, 0, 0), 1);
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(std::string(c.name) + " replayed");
        expectLine(c, 9, false, c.unknownHandle);
        // A null record is refused before the recording is asked.
        if (!c.nullRecord.empty()) expectLine(c, 1, true, c.nullRecord);
        expectLine(c, 1, false, c.replayed);
    }
    sim().reset();
    std::remove(path.c_str());
}

}  // namespace
}  // namespace simtest
