// Every fault switch of the simulated unit against every device operation that meets it:
// the operation's whole output and result, the vendor calls it made (and so the steps it
// left out), its waits, what it did to the host's storages, and that the host finds the
// unit closed and the vendor library released once it has stopped and deleted the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "driver/unitclient/VendorLibrary.h"
#include "tests/reliability/ReliabilityDevice.h"
#include "tests/reliability/ReliabilityHost.h"
#include "tests/support/SteppingClock.h"

namespace reliability {
namespace {

enum class Operation { Init, Configure, Cycle, Stop };

const char* operationName(Operation operation) {
    switch (operation) {
    case Operation::Init:
        return "init";
    case Operation::Configure:
        return "configure";
    case Operation::Cycle:
        return "recvData";
    case Operation::Stop:
        return "stop";
    }
    return "?";
}

// Records of other devices the host already holds; the device's own follow them.
constexpr uint32_t kHostTrackers = 2;
constexpr uint32_t kHostControllers = 1;

// Two active stations of four with distinct still poses, no wand.
const std::string kIs900 =
    "type 1\nmodel 3\nstations 4\nactive 1 2\n"
    "pose 1 0.5 1.0 1.5 10 20 30\npose 2 -0.5 0.25 2.0 -10 5 0\n";
const std::string kInertiaCube2 =
    "type 1\nmodel 8\nstations 1\nactive 1\nmotion 1 90 0 0 0 30 0 0\n";
const std::string kInterTrax2 = "type 2\nmodel 5\nstations 1\nactive 1\nmotion 1 90 0 0 0 30 0 0\n";

const std::string kError = "host: ERROR: ";
const std::string kInfo = "host: INFO: ";
const std::string kCouldNotAlign = kError + "VADizav: Could not set alignment.";
const std::string kResetFailed = kError + "VADizav: Resetting failed.";
// The alignment reset text as the journal shows it.
const std::string kAlignmentResetText = "\"R1\\rR2\\rR3\\rR4\\rR5\\rR6\\rR7\\rR8\\r\"";

// The station reads and writes of configure for the IS-900 unit's four stations.
std::vector<std::string> stationWrites() {
    std::vector<std::string> calls;
    for (int s = 1; s <= 4; ++s) {
        calls.push_back("ISD_GetStationConfig");
        calls.push_back("ISD_SetStationConfig");
    }
    return calls;
}

std::vector<std::string> join(std::vector<std::string> first,
                              const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct FaultCase {
    const char* name;
    std::string unit;                  // scenario with the fault switch
    std::vector<std::string> options;  // the host's option lines
    Operation met;                     // the operation that meets the fault
    int32_t result;                    // its result (stop: 1 true, 0 false)
    std::vector<std::string> output;   // its whole output
    std::string evidence;              // the journal line of the injected fault
    // The vendor calls of the operation, runs of one call shown once with " xN"; empty
    // where the count depends on the machine's speed.
    std::vector<std::string> calls;
    uint64_t waitedMilliseconds;  // the waits the operation asked for
    uint32_t deviceTrackers;      // tracker records the device announced (0: none)
    // recvData only: the records marked in the tracker mask, and the device's tracker
    // records left untouched.
    std::vector<uint32_t> trackerMarks = {};
    std::vector<uint32_t> untouchedTrackers = {};
    // How long the operation's clock ran (it steps 1 ms a reading): the time limit of a
    // wait it gave up, 0 where it read the clock once or not at all.
    uint64_t clockMicroseconds = 0;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<FaultCase> faultCases() {
    const std::vector<std::string> closeAfterFailure = {"ISD_CloseTracker", "ISD_NumOpenTrackers"};
    const std::vector<std::string> identify = {"ISD_OpenTracker", "ISD_GetTrackerConfig",
                                               "ISD_GetSystemHardwareInfo"};
    const std::vector<std::string> resetOn = {"reset on"};
    return {
        {"OpenRefused",
         kIs900 + "fault open\n",
         {},
         Operation::Init,
         -1,
         {kError + "VADizav: could not detect any device."},
         "ISD_OpenTracker window=0 port=0 infoscreen=0 verbose=0 -> 0 (injected fault)",
         {"ISD_OpenTracker", "ISD_NumOpenTrackers"},
         0,
         0},
        {"TrackerConfigFails",
         kIs900 + "fault trackerconfig\n",
         {},
         Operation::Init,
         -1,
         {kError + "VADizav: ISD_GetTrackerConfig failed."},
         "ISD_GetTrackerConfig handle=1 verbose=0 -> 0 (injected fault)",
         join({"ISD_OpenTracker", "ISD_GetTrackerConfig"}, closeAfterFailure),
         0,
         0},
        {"TrackerConfigInvalid",
         kIs900 + "fault trackerconfig invalid\n",
         {},
         Operation::Init,
         -1,
         {kError + "VADizav: detected uninitialized device."},
         "ISD_GetTrackerConfig handle=1 verbose=0 -> 1 type=0 model=0 (injected invalid record)",
         join(identify, closeAfterFailure),
         2000,
         0},
        {"HardwareInfoFails",
         kIs900 + "fault hardwareinfo\n",
         {},
         Operation::Init,
         -1,
         {kError + "VADizav: ISD_GetSystemHardwareInfo failed."},
         "ISD_GetSystemHardwareInfo handle=1 -> 0 (injected fault)",
         join(identify, closeAfterFailure),
         2000,
         0},
        {"HardwareInfoInvalid",
         kIs900 + "fault hardwareinfo invalid\n",
         {},
         Operation::Init,
         -1,
         {kError + "VADizav: unable to detect valid hardware info."},
         "ISD_GetSystemHardwareInfo handle=1 -> 1 valid=0 stations=4 (injected invalid record)",
         join(identify, closeAfterFailure),
         2000,
         0},
        {"FirstStationUnreadable",
         kIs900 + "fault getstation 1\n",
         {},
         Operation::Init,
         -1,
         {kError + "VADizav: ISD_GetStationConfig() failed for station 1"},
         "ISD_GetStationConfig handle=1 station=1 verbose=0 -> 0 (injected fault)",
         join(join(identify, {"ISD_GetStationConfig"}), closeAfterFailure),
         2000,
         0},
        {"ThirdStationUnreadable",
         kIs900 + "fault getstation 3\n",
         {},
         Operation::Init,
         -1,
         {kError + "VADizav: ISD_GetStationConfig() failed for station 3"},
         "ISD_GetStationConfig handle=1 station=3 verbose=0 -> 0 (injected fault)",
         join(join(identify, {"ISD_GetStationConfig x3"}), closeAfterFailure),
         2000,
         0},
        {"SingleStationUnitUnreadable",
         kInertiaCube2 + "fault getstation 1\n",
         {},
         Operation::Init,
         -1,
         {kError + "VADizav: ISD_GetStationConfig() failed for station 1"},
         "ISD_GetStationConfig handle=1 station=1 verbose=0 -> 0 (injected fault)",
         join(join(identify, {"ISD_GetStationConfig"}), closeAfterFailure),
         2000,
         0},
        {"StationNotWritable",
         kIs900 + "fault setstation 2\n",
         {},
         Operation::Configure,
         0,
         {kError + "VADizav: ISD_SetStationConfig() for station: 2 failed."},
         "ISD_SetStationConfig handle=1 station=2 verbose=0 w4=1 w28=1 w36=0 w40=0 -> 0 (injected "
         "fault)",
         {"ISD_GetStationConfig", "ISD_SetStationConfig", "ISD_GetStationConfig",
          "ISD_SetStationConfig"},
         0,
         2},
        {"HardwareResetScriptFails",
         kIs900 + "fault script 1\n",
         resetOn,
         Operation::Configure,
         0,
         {kInfo + "Resetting... Please wait about 20 seconds.", kResetFailed},
         "ISD_SendScript handle=1 text=\"\\x19\" -> 0 (injected fault)",
         join(stationWrites(), {"ISD_SendScript"}),
         0,
         2},
        {"AlignmentResetScriptFails",
         kIs900 + "fault script 1\n",
         {},
         Operation::Configure,
         2,
         {kCouldNotAlign},
         "ISD_SendScript handle=1 text=" + kAlignmentResetText + " -> 0 (injected fault)",
         join(stationWrites(), {"ISD_SendScript"}),
         1000,
         2},
        {"AlignmentScriptFails",
         kIs900 + "fault script 2\n",
         {},
         Operation::Configure,
         2,
         {kCouldNotAlign},
         "ISD_SendScript handle=1 text=\"A1,0,0,0,0,0,-200,200,0,0\\rA2,0,0,0,0,0,-200,200,0,0\\r"
         "A3,0,0,0,0,0,-200,200,0,0\\rA4,0,0,0,0,0,-200,200,0,0\\rA5,0,0,0,0,0,-200,200,0,0\\r"
         "A6,0,0,0,0,0,-200,200,0,0\\rA7,0,0,0,0,0,-200,200,0,0\\rA8,0,0,0,0,0,-200,200,0,0\\r\""
         " -> 0 (injected fault)",
         join(stationWrites(), {"ISD_SendScript x2"}),
         1000,
         2},
        {"StopAlignmentResetFails",
         kIs900 + "fault script 3\n",
         {},
         Operation::Stop,
         1,
         {kCouldNotAlign},
         "ISD_SendScript handle=1 text=" + kAlignmentResetText + " -> 0 (injected fault)",
         {"ISD_SendScript", "ISD_CloseTracker", "ISD_NumOpenTrackers"},
         2000,
         2},
        {"StopDefaultAlignmentFails",
         kIs900 + "fault script 4\n",
         {},
         Operation::Stop,
         1,
         {kCouldNotAlign},
         "ISD_SendScript handle=1 text=\"A1,0,0,0,200,0,0,0,200,0\\rA2,0,0,0,200,0,0,0,200,0\\r"
         "A3,0,0,0,200,0,0,0,200,0\\rA4,0,0,0,200,0,0,0,200,0\\rA5,0,0,0,200,0,0,0,200,0\\r"
         "A6,0,0,0,200,0,0,0,200,0\\rA7,0,0,0,200,0,0,0,200,0\\rA8,0,0,0,200,0,0,0,200,0\\r\""
         " -> 0 (injected fault)",
         {"ISD_SendScript x2", "ISD_CloseTracker", "ISD_NumOpenTrackers"},
         2000,
         2},
        {"HeadingResetFailsInertiaCube2",
         kInertiaCube2 + "fault heading\n",
         resetOn,
         Operation::Configure,
         0,
         {kInfo + "Resetting...", kResetFailed},
         "ISD_ResetHeading handle=1 station=1 -> 0 (injected fault)",
         {"ISD_GetData", "ISD_ResetHeading"},
         0,
         1},
        {"HeadingResetFailsInterTrax",
         kInterTrax2 + "fault heading\n",
         resetOn,
         Operation::Configure,
         0,
         {kInfo + "Resetting...", kResetFailed},
         "ISD_ResetHeading handle=1 station=1 -> 0 (injected fault)",
         {"ISD_GetData", "ISD_ResetHeading"},
         0,
         1},
        // The wait for a fresh sample before the heading reset gives up after its time
        // limit of 5 s instead of hanging the host: one poll a reading of the clock.
        {"HeadingResetWithoutNewData",
         kInertiaCube2 + "fault newdata\n",
         resetOn,
         Operation::Configure,
         0,
         {kInfo + "Resetting...", kResetFailed},
         "ISD_GetData handle=1 -> 1 new=none",
         {"ISD_GetData x5000"},
         0,
         1,
         {},
         {},
         5000000},
        // A silent station's record in the block is all zero. The first cycle after init
        // stores every station's record whatever it holds, so it still reaches the host,
        // as the zero pose.
        {"NoStationDelivers",
         kIs900 + "fault newdata\n",
         {},
         Operation::Cycle,
         1,
         {},
         "ISD_GetData handle=1 -> 1 new=none",
         {"ISD_GetData"},
         10,
         2,
         {3, 4}},
        {"SecondStationSilent",
         kIs900 + "fault newdata 2\n",
         {},
         Operation::Cycle,
         1,
         {},
         "ISD_GetData handle=1 -> 1 new=1",
         {"ISD_GetData"},
         10,
         2,
         {3, 4}},
    };
}

// The journal's call names, each run of one call shown once with " xN" when N > 1.
std::vector<std::string> callRuns(const std::vector<std::string>& journal) {
    std::vector<std::string> runs;
    std::string last;
    int count = 0;
    auto flush = [&]() {
        if (count > 0) runs.push_back(count > 1 ? last + " x" + std::to_string(count) : last);
    };
    for (const std::string& line : journal) {
        const std::string name = line.substr(0, line.find(' '));
        if (name == last) {
            ++count;
            continue;
        }
        flush();
        last = name;
        count = 1;
    }
    flush();
    return runs;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& candidate : lines) {
        if (candidate == line) return true;
    }
    return false;
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulator().isLoaded()) << simulator().error();
        simulator().reset();
        host.trackers.setCount(kHostTrackers);
        host.controllers.setCount(kHostControllers);
    }
    void TearDown() override { simulator().reset(); }

    // Runs one operation; when it is the one that meets the fault, checks it against c.
    void run(HostedDevice& device, Operation operation, const FaultCase& c) {
        SCOPED_TRACE(operationName(operation));
        const bool met = operation == c.met;
        const std::vector<unsigned char> trackersBefore = host.trackers.snapshot();
        const std::vector<unsigned char> controllersBefore = host.controllers.snapshot();
        simulator().clearJournal();
        sleeps.clear();
        testhost::SteppingClock clock(1000);

        int32_t result = 0;
        int32_t success = 1;
        switch (operation) {
        case Operation::Init:
            result = device.init();
            break;
        case Operation::Configure:
            result = device.configure();
            success = 2;
            break;
        case Operation::Cycle:
            result = device.cycle();
            break;
        case Operation::Stop:
            result = device.stop() ? 1 : 0;
            break;
        }
        const std::vector<std::string> journal = simulator().journal();
        if (!met) {
            // Operations before the fault run as on a sound unit.
            if (c.met != Operation::Init && operation < c.met) {
                EXPECT_EQ(result, success);
                EXPECT_TRUE(device.messages("ERROR").empty()) << device.messages("ERROR")[0];
            }
            return;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(device.output(), c.output);
        EXPECT_TRUE(contains(journal, c.evidence)) << "the fault was not met: " << c.evidence;
        if (!c.calls.empty()) {
            EXPECT_EQ(callRuns(journal), c.calls);
        }
        EXPECT_EQ(sleeps.milliseconds(), c.waitedMilliseconds);
        EXPECT_EQ(clock.lastReading(), c.clockMicroseconds);

        if (operation == Operation::Cycle) {
            EXPECT_EQ(markedRecords(host.masks[0]), c.trackerMarks);
            for (uint32_t n : c.untouchedTrackers) {
                EXPECT_TRUE(host.trackers.untouched(n)) << "record " << n;
            }
            for (uint32_t n : c.trackerMarks) {
                EXPECT_EQ(word(host.trackers.traRecord(n).id), static_cast<int32_t>(n));
            }
        } else {
            // Init, configure and stop never write records.
            EXPECT_EQ(host.trackers.snapshot(), trackersBefore);
            EXPECT_EQ(host.controllers.snapshot(), controllersBefore);
        }
        if (operation == Operation::Init) {
            EXPECT_EQ(host.trackers.count(), kHostTrackers);
            // A failed init leaves the unit closed again, so that the host can retry.
            EXPECT_EQ(simulator().control().openCount(), 0);
            EXPECT_FALSE(isd::vendorLibraryLoaded());
        }
    }

    Host host;
    SleepCounter sleeps;
    CMessageH printer = quietPrinter("host");
};

TEST_P(FaultMatrix, OperationMeetingTheFaultReportsItAndTheHostRecovers) {
    const FaultCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(simulator().loadScenario(c.unit, &error)) << error;
    ConfigTable config;
    for (const std::string& line : c.options) config.add(line);
    {
        HostedDevice device(config, host, printer);
        ASSERT_TRUE(device.made());
        const Operation order[] = {Operation::Init, Operation::Configure, Operation::Cycle,
                                   Operation::Stop};
        for (Operation operation : order) {
            run(device, operation, c);
            if (operation == Operation::Init && c.met == Operation::Init) break;
        }
        // The device's records were announced after those already in the storage, and
        // only by a successful init.
        EXPECT_EQ(host.trackers.count(), kHostTrackers + c.deviceTrackers);
        EXPECT_EQ(host.controllers.count(), kHostControllers);
        device.destroy();
        EXPECT_TRUE(device.output().empty());
    }
    EXPECT_EQ(simulator().control().openCount(), 0) << "a unit was left open";
    EXPECT_FALSE(isd::vendorLibraryLoaded()) << "the vendor library was left loaded";
    // Records of the other devices are never written.
    for (uint32_t n = 1; n <= kHostTrackers; ++n) {
        EXPECT_TRUE(host.trackers.untouched(n)) << "record " << n;
    }
    EXPECT_TRUE(host.controllers.untouched(kHostControllers));
}

INSTANTIATE_TEST_SUITE_P(EveryFaultSwitch, FaultMatrix, ::testing::ValuesIn(faultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace reliability
