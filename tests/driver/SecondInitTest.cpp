// init on a device that already holds a unit: the unit of the earlier init is shut down as
// stop would (alignment withdrawn, calibration finished, unit closed) before init starts
// afresh, and stop after it stays safe.
#include <cstring>

#include "driver/unitclient/VendorLibrary.h"
#include "platform/Platform.h"
#include "tests/driver/DriverFixture.h"

namespace drivertest {
namespace {

const char* const kUnit = "type 1\nmodel 3\nstations 2\nactive 1 2\n";
const char* const kAlignmentReset = "R1\\rR2\\rR3\\rR4\\rR5\\rR6\\rR7\\rR8\\r";
const char* const kDefaultAlignment = "A1,0,0,0,200,0,0,0,200,0\\r";

// The calibration probe held open by the test, so that its count of calib_exit calls
// survives the device loading and unloading it.
class ProbeCounter {
public:
    ProbeCounter() : module(platform::loadLibrary(calibProbePath().c_str())) {
        void* address =
            module != nullptr ? platform::findSymbol(module, "calibprobe_exitCalls") : nullptr;
        static_assert(sizeof count == sizeof address, "entry points are plain addresses");
        std::memcpy(&count, &address, sizeof count);
    }
    ~ProbeCounter() {
        if (module != nullptr) platform::freeLibrary(module);
    }
    ProbeCounter(const ProbeCounter&) = delete;
    ProbeCounter& operator=(const ProbeCounter&) = delete;

    bool ready() const { return count != nullptr; }
    int32_t exitCalls() const { return count(); }

private:
    using CountFn = int32_t(TRACK_CDECL*)();
    platform::LibraryHandle module;
    CountFn count = nullptr;
};

// How many journal lines of the sends contain text.
size_t sendsWith(const std::vector<std::string>& sends, const char* text) {
    size_t found = 0;
    for (const std::string& line : sends) {
        if (line.find(text) != std::string::npos) ++found;
    }
    return found;
}

struct SecondInitCase {
    const char* name;
    const char* cave;        // the CAVE line of both inits
    const char* secondLine;  // added to the table before the second init, or empty
    const char* secondUnit;  // the unit the second init finds, or empty for the same
    int32_t secondResult;
};

void PrintTo(const SecondInitCase& c, std::ostream* out) { *out << c.name; }

class SecondInit : public DriverTest, public ::testing::WithParamInterface<SecondInitCase> {};

TEST_P(SecondInit, ShutsTheFirstUnitDownAndLeavesAtMostOneOpen) {
    const SecondInitCase& c = GetParam();
    ProbeCounter probe;
    ASSERT_TRUE(probe.ready());
    const int32_t exitsBefore = probe.exitCalls();
    const bool cave = std::string(c.cave) == "cavecoord on";

    useUnit(kUnit);
    config.add(c.cave).add("calib " + calibProbePath());
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(configure(), 2);
    ASSERT_EQ(sim().control().openCount(), 1);

    if (c.secondLine[0] != '\0') config.add(c.secondLine);
    if (c.secondUnit[0] != '\0') useUnit(c.secondUnit);
    sim().clearJournal();
    EXPECT_EQ(init(), c.secondResult);

    // The first unit: its alignment withdrawn (with CAVE axes), its calibration told to
    // finish, and it closed before anything else of the second init.
    const std::vector<std::string> sends = calls("ISD_SendScript");
    EXPECT_EQ(sendsWith(sends, kAlignmentReset), cave ? 1u : 0u);
    EXPECT_EQ(sendsWith(sends, kDefaultAlignment), cave ? 1u : 0u);
    EXPECT_EQ(calls("ISD_CloseTracker"),
              std::vector<std::string>{"ISD_CloseTracker handle=1 -> 1"});
    EXPECT_EQ(probe.exitCalls(), exitsBefore + 1);
    const bool opened = c.secondResult == 1;
    EXPECT_EQ(sim().control().openCount(), opened ? 1 : 0);
    EXPECT_EQ(isd::vendorLibraryLoaded(), opened) << "the vendor library is held by a unit only";

    // stop closes only what the second init holds, and finishes only its calibration.
    sim().clearJournal();
    EXPECT_TRUE(stop());
    EXPECT_EQ(calls("ISD_CloseTracker"),
              opened ? std::vector<std::string>{"ISD_CloseTracker handle=2 -> 1"}
                     : std::vector<std::string>{});
    EXPECT_EQ(sendsWith(calls("ISD_SendScript"), kDefaultAlignment), opened && cave ? 1u : 0u);
    EXPECT_EQ(probe.exitCalls(), exitsBefore + (opened ? 2 : 1));
    EXPECT_EQ(sim().control().openCount(), 0);
    EXPECT_FALSE(isd::vendorLibraryLoaded());

    // A second stop finds nothing left to do.
    sim().clearJournal();
    EXPECT_TRUE(stop());
    EXPECT_TRUE(calls("ISD_").empty());
    {
        OutputCapture quiet;
        deleteDev(device);
        device = nullptr;
    }
    EXPECT_EQ(probe.exitCalls(), exitsBefore + (opened ? 2 : 1)) << "no exit twice";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SecondInit,
    ::testing::Values(
        SecondInitCase{"FailingOptionWithCave", "cavecoord on", "verbose maybe", "", -1},
        SecondInitCase{"FailingOptionWithoutCave", "cavecoord off", "verbose maybe", "", -1},
        SecondInitCase{"UnitGoneWithCave", "cavecoord on", "", "fault open\n", -1},
        SecondInitCase{"SucceedingWithCave", "cavecoord on", "", "", 1},
        SecondInitCase{"SucceedingWithoutCave", "cavecoord off", "", "", 1}),
    [](const ::testing::TestParamInfo<SecondInitCase>& info) { return info.param.name; });

// A device deleted after init without stop still lets its calibration library finish.
TEST_F(DriverTest, DeletedWithoutStopTheCalibrationStillFinishes) {
    ProbeCounter probe;
    ASSERT_TRUE(probe.ready());
    const int32_t exitsBefore = probe.exitCalls();
    useUnit(kUnit);
    config.add("calib " + calibProbePath());
    ASSERT_EQ(createAndInit(), 1);
    EXPECT_EQ(probe.exitCalls(), exitsBefore);
    {
        OutputCapture quiet;
        deleteDev(device);
        device = nullptr;
    }
    EXPECT_EQ(probe.exitCalls(), exitsBefore + 1);
}

}  // namespace
}  // namespace drivertest
