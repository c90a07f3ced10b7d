// The forwarders and the device against the simulator built the three ways a vendor may
// build its library for 32-bit Windows: cdecl (the simulator of every other test), stdcall
// exported under the plain names by a module definition file, and stdcall under the
// decorated names MinGW gives it (TRACK_SIM_STDCALL_PATH, TRACK_SIM_DECORATED_PATH). The
// three modules share the vendor's file name, so a test loads one at a time, and the
// forwarders' load by bare name finds that one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/PluginEntry.h"
#include "driver/unitclient/EntryPointLookup.h"
#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/VendorLibrary.h"
#include "frame/CBase.h"
#include "platform/LibraryCall.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SimulatorHandle.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/TestHost.h"

#if !defined(TRACK_SIM_STDCALL_PATH) || !defined(TRACK_SIM_DECORATED_PATH)
#error \
    "TRACK_SIM_STDCALL_PATH and TRACK_SIM_DECORATED_PATH (the simulator's builds) are set by the build"
#endif

namespace {

struct SimulatorBuild {
    const char* label;
    const char* path;     // null: the simulator of the other tests
    isd::NameForm names;  // the names its vendor entry points are exported under
    bool stdcall;         // its entry points take their arguments off the stack themselves
};

const SimulatorBuild kBuilds[] = {
    {"cdecl", nullptr, isd::NameForm::plain, false},
    {"stdcall_plain_names", TRACK_SIM_STDCALL_PATH, isd::NameForm::plain, true},
    {"stdcall_decorated_names", TRACK_SIM_DECORATED_PATH, isd::NameForm::mingwStdcall, true},
};

void PrintTo(const SimulatorBuild& build, std::ostream* out) { *out << build.label; }

std::string pathOf(const SimulatorBuild& build) {
    return build.path != nullptr ? build.path : simtest::simulatorPath();
}

// Loads the build's module by its path; fails the test when another build is still loaded
// (the forwarders would find that one) or when the bare name finds another module.
simtest::SimulatorHandle loadBuild(const SimulatorBuild& build) {
    platform::LibraryHandle earlier = platform::loadLibrary(isd::vendorLibraryName());
    if (earlier != nullptr) {
        platform::freeLibrary(earlier);
        ADD_FAILURE() << "a module named " << isd::vendorLibraryName() << " is still loaded";
        return simtest::SimulatorHandle();
    }
    simtest::SimulatorHandle sim = simtest::loadSimulatorControl(pathOf(build));
    if (!sim.isLoaded()) {
        ADD_FAILURE() << sim.error();
        return sim;
    }
    platform::LibraryHandle byName = platform::loadLibrary(isd::vendorLibraryName());
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(platform::findSymbol(byName, "isdsim_reset"), sim.symbol("isdsim_reset"));
    platform::freeLibrary(byName);
    sim.reset();
    return sim;
}

// --- Every entry point once, with the stack pointer watched ---------------------------------

unsigned char record[2048];
int32_t units[isd::kMaxUnits];
int32_t openCount;
float unitSeconds;
const uint8_t auxBytes[2] = {1, 2};

uint32_t pointerWord(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

uint32_t floatWord(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <typename Fn>
const void* codeAddress(Fn function) {
    const void* address;
    static_assert(sizeof address == sizeof function, "functions are plain addresses");
    std::memcpy(&address, &function, sizeof address);
    return address;
}

// The plug-in's forwarders, in the order of isd::kEntryPointNames.
const void* const kForwarders[isd::kEntryPointCount] = {
    codeAddress(&ISD_OpenTracker),         codeAddress(&ISD_OpenAllTrackers),
    codeAddress(&ISD_CloseTracker),        codeAddress(&ISD_NumOpenTrackers),
    codeAddress(&ISD_GetCommInfo),         codeAddress(&ISD_GetTrackerConfig),
    codeAddress(&ISD_SetTrackerConfig),    codeAddress(&ISD_GetStationConfig),
    codeAddress(&ISD_SetStationConfig),    codeAddress(&ISD_GetData),
    codeAddress(&ISD_GetCameraData),       codeAddress(&ISD_SendScript),
    codeAddress(&ISD_ResetHeading),        codeAddress(&ISD_Boresight),
    codeAddress(&ISD_BoresightReferenced), codeAddress(&ISD_GetTime),
    codeAddress(&ISD_ConfigureFromFile),   codeAddress(&ISD_AuxOutput),
    codeAddress(&ISD_UdpBroadcastData),    codeAddress(&ISD_GetSystemHardwareInfo),
};

// One call of an entry point that succeeds on the unit opened first (handle).
struct EntryCall {
    isd::Entry entry;
    std::vector<uint32_t> (*words)(uint32_t handle);
};

// Every entry point once, opening first and closing both units opened at last.
const EntryCall kCalls[] = {
    {isd::Entry::OpenTracker,
     [](uint32_t) {
         return std::vector<uint32_t>{0, 0, 0, 0};
     }},
    {isd::Entry::NumOpenTrackers,
     [](uint32_t) { return std::vector<uint32_t>{pointerWord(&openCount)}; }},
    {isd::Entry::GetCommInfo,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(record)};
     }},
    {isd::Entry::GetTrackerConfig,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(record), 0};
     }},
    {isd::Entry::SetTrackerConfig,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(record), 0};
     }},
    {isd::Entry::GetStationConfig,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(record), 1, 0};
     }},
    {isd::Entry::SetStationConfig,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(record), 1, 0};
     }},
    {isd::Entry::GetData,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(record)};
     }},
    {isd::Entry::GetCameraData,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(record)};
     }},
    {isd::Entry::SendScript,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord("R1\r")};
     }},
    {isd::Entry::ResetHeading,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, 1};
     }},
    {isd::Entry::Boresight,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, 1, 1};
     }},
    {isd::Entry::BoresightReferenced,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, 1, floatWord(10.0f), floatWord(-5.0f), floatWord(2.5f)};
     }},
    {isd::Entry::GetTime,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(&unitSeconds)};
     }},
    {isd::Entry::ConfigureFromFile,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord("unit.cfg")};
     }},
    {isd::Entry::AuxOutput,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, 1, pointerWord(auxBytes), 2};
     }},
    {isd::Entry::UdpBroadcastData,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, 5000, pointerWord(record)};
     }},
    {isd::Entry::GetSystemHardwareInfo,
     [](uint32_t h) {
         return std::vector<uint32_t>{h, pointerWord(record)};
     }},
    {isd::Entry::OpenAllTrackers,
     [](uint32_t) {
         return std::vector<uint32_t>{0, pointerWord(units), 0, 0};
     }},
    {isd::Entry::CloseTracker, [](uint32_t h) { return std::vector<uint32_t>{h}; }},
    {isd::Entry::CloseTracker,
     [](uint32_t) { return std::vector<uint32_t>{static_cast<uint32_t>(units[0])}; }},
};

const char* nameOf(isd::Entry entry) { return isd::kEntryPointNames[static_cast<int32_t>(entry)]; }

// Runs kCalls through the function that address gives for each entry point and checks that
// each succeeds, reaches the simulator and takes removedPerWord bytes a word off the stack.
void runEveryCall(const simtest::SimulatorHandle& sim, const void* (*address)(isd::Entry),
                  int32_t removedPerWord) {
    uint32_t handle = 0;
    for (const EntryCall& call : kCalls) {
        const std::string name = nameOf(call.entry);
        SCOPED_TRACE(name);
        const void* function = address(call.entry);
        ASSERT_NE(function, nullptr);
        const std::vector<uint32_t> words = call.words(handle);
        const std::size_t journaled = sim.journalLinesStartingWith(name + " ").size();
        int32_t removed = -1;
        const int32_t result = track_callHoldingStack(
            function, words.data(), static_cast<uint32_t>(words.size()), &removed);
        EXPECT_EQ(removed, removedPerWord * static_cast<int32_t>(words.size()));
        EXPECT_NE(result, 0);
        EXPECT_EQ(sim.journalLinesStartingWith(name + " ").size(), journaled + 1);
        if (call.entry == isd::Entry::OpenTracker) handle = static_cast<uint32_t>(result);
    }
    EXPECT_EQ(sim.control().openCount(), 0);
}

class SimulatorBuildTest : public ::testing::TestWithParam<SimulatorBuild> {
protected:
    void TearDown() override {
        isd::unloadVendorLibrary();
        isd::reportLoadingTo(nullptr);
    }
};

TEST_P(SimulatorBuildTest, ItsOwnEntryPointsHaveTheBuildsNamesAndConvention) {
    const SimulatorBuild& build = GetParam();
    const simtest::SimulatorHandle sim = loadBuild(build);
    ASSERT_TRUE(sim.isLoaded());
    platform::LibraryHandle module = platform::loadLibrary(pathOf(build).c_str());
    ASSERT_NE(module, nullptr);

    static const void* found[isd::kEntryPointCount];
    for (int32_t slot = 0; slot < isd::kEntryPointCount; ++slot) {
        const std::string name = isd::kEntryPointNames[slot];
        const std::string bytes = std::to_string(isd::kEntryPointArgumentBytes[slot]);
        const isd::FoundEntryPoint entry = isd::findEntryPoint(
            &platform::findSymbol, module, name.c_str(), isd::kEntryPointArgumentBytes[slot]);
        EXPECT_EQ(entry.form, build.names) << name << " found as " << entry.name;
        found[slot] = entry.address;
        // Exported once: no name of another form beside it.
        for (const std::string& other : {name, "_" + name + "@" + bytes, name + "@" + bytes}) {
            if (other != entry.name) {
                EXPECT_EQ(platform::findSymbol(module, other.c_str()), nullptr) << other;
            }
        }
    }
    runEveryCall(
        sim, [](isd::Entry entry) { return found[static_cast<int32_t>(entry)]; },
        build.stdcall ? 4 : 0);
    platform::freeLibrary(module);
}

// The calls into the library start their arguments 16-byte aligned, whatever the stack of
// their caller: the module's own check, called with one to four argument words (so that the
// words alone would leave the stack at each offset), and through the forwarders' call.
TEST_P(SimulatorBuildTest, CallsIntoTheLibraryStartTheirArgumentsSixteenByteAligned) {
    const SimulatorBuild& build = GetParam();
    const simtest::SimulatorHandle sim = loadBuild(build);
    ASSERT_TRUE(sim.isLoaded());
    platform::LibraryHandle module = platform::loadLibrary(pathOf(build).c_str());
    ASSERT_NE(module, nullptr);
    const isd::FoundEntryPoint check =
        isd::findEntryPoint(&platform::findSymbol, module, "isdsim_argumentAlignment", 4);
    ASSERT_NE(check.address, nullptr);
    EXPECT_EQ(check.form, build.names) << check.name;
    const uint32_t words[4] = {7, 0, 0, 0};
    for (uint32_t count = 1; count <= 4; ++count) {
        int32_t removed = -1;
        EXPECT_EQ(track_callHoldingStack(check.address, words, count, &removed), 0)
            << count << " argument words";
        EXPECT_EQ(removed, build.stdcall ? 4 : 0);
    }
    using CheckFn = int32_t(TRACK_CDECL*)(int32_t);
    EXPECT_EQ(platform::callLibraryFunction<CheckFn>(check.address, 7), 0);
    platform::freeLibrary(module);
}

TEST_P(SimulatorBuildTest, EveryForwardedCallLeavesTheStackPointerAsItWas) {
    const simtest::SimulatorHandle sim = loadBuild(GetParam());
    ASSERT_TRUE(sim.isLoaded());
    runEveryCall(
        sim, [](isd::Entry entry) { return kForwarders[static_cast<int32_t>(entry)]; }, 0);
    EXPECT_FALSE(isd::vendorLibraryLoaded());
}

INSTANTIATE_TEST_SUITE_P(Builds, SimulatorBuildTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<SimulatorBuild>& info) {
                             return std::string(info.param.label);
                         });

// --- The device through init, configure, data cycles and stop --------------------------------

constexpr int kCycles = 60;

// What one run of the device gave: the simulator's journal, the device's lines apart from
// the loader's, the loader's lines, the waits, and per cycle the result, both change masks
// and the host's records without their time stamps.
struct DeviceRun {
    std::vector<std::string> journal;
    std::vector<std::string> output;
    std::vector<std::string> loaderLines;
    std::vector<uint32_t> waits;
    std::vector<unsigned char> cycles;
    int32_t initResult = 0;
    int32_t configureResult = 0;
    bool stopResult = false;
};

template <typename Record>
void appendWithoutTime(std::vector<unsigned char>& out, const Record& stored) {
    Record copy;
    std::memcpy(&copy, &stored, sizeof copy);
    copy.seconds = 0;
    copy.microseconds = 0;
    std::memset(&copy.clock, 0, sizeof copy.clock);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
    out.insert(out.end(), bytes, bytes + sizeof copy);
}

template <typename Value>
void appendValue(std::vector<unsigned char>& out, const Value& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

DeviceRun runDevice(const SimulatorBuild& build) {
    DeviceRun run;
    const simtest::SimulatorHandle sim = loadBuild(build);
    if (!sim.isLoaded()) return run;

    testhost::SleepRecorder sleeps;
    testhost::Host host;
    testhost::ConfigTable config;
    config.add("wand 0 1 0 0 0 0 0 0");  // the default unit's moving wand on station 2
    config.add("reset on");
    const CMessageH printer = testhost::quietPrinter("host", 1);

    testhost::OutputCapture capture;
    CBase* device = createDev(config.get(), const_cast<CMessageH*>(&printer));
    if (device == nullptr) {
        ADD_FAILURE() << "createDev gave no device";
        return run;
    }
    DeviceInitInfo info = host.info();
    run.initResult = device->init(&info);
    run.configureResult = device->configure();
    for (int i = 0; i < kCycles; ++i) {
        host.masks[0] = host.masks[1] = 0xFFFFFFFFu;
        appendValue(run.cycles, device->recvData(host.masks, 0));
        appendValue(run.cycles, host.masks);
        for (uint32_t n = 1; n <= 2; ++n) appendWithoutTime(run.cycles, host.trackers.traRecord(n));
        appendWithoutTime(run.cycles, host.controllers.conRecord(1));
    }
    run.stopResult = device->stop();
    deleteDev(device);
    for (std::string& line : capture.lines()) {
        const bool fromLoader = line.compare(0, 28, "host: DEBUG: VendorLibrary: ") == 0;
        (fromLoader ? run.loaderLines : run.output).push_back(std::move(line));
    }
    run.journal = sim.journal();
    run.waits = sleeps.waits();
    EXPECT_FALSE(isd::vendorLibraryLoaded()) << "stop's close released the library";
    isd::reportLoadingTo(nullptr);
    return run;
}

TEST(SimulatorBuilds, DeviceStoresTheSameRecordsAndMakesTheSameCallsWithEach) {
    const DeviceRun reference = runDevice(kBuilds[0]);
    // The reference run did the whole road.
    EXPECT_EQ(reference.initResult, 1);
    EXPECT_EQ(reference.configureResult, 1);
    EXPECT_TRUE(reference.stopResult);
    std::size_t getData = 0, scripts = 0;
    for (const std::string& line : reference.journal) {
        if (line.compare(0, 12, "ISD_GetData ") == 0) ++getData;
        if (line.compare(0, 15, "ISD_SendScript ") == 0) ++scripts;
    }
    EXPECT_EQ(getData, static_cast<std::size_t>(kCycles));
    EXPECT_EQ(scripts, 5u);  // hardware reset, alignment (two texts), alignment reset (two)
    EXPECT_EQ(reference.journal.back(), "ISD_NumOpenTrackers -> 1 count=0");
    ASSERT_EQ(reference.loaderLines.size(), static_cast<std::size_t>(isd::kEntryPointCount));

    for (const SimulatorBuild& build : kBuilds) {
        SCOPED_TRACE(build.label);
        const DeviceRun run = runDevice(build);
        EXPECT_EQ(run.initResult, reference.initResult);
        EXPECT_EQ(run.configureResult, reference.configureResult);
        EXPECT_EQ(run.stopResult, reference.stopResult);
        EXPECT_EQ(run.journal, reference.journal);
        EXPECT_EQ(run.output, reference.output);
        EXPECT_EQ(run.waits, reference.waits);
        EXPECT_TRUE(run.cycles == reference.cycles) << "records or masks differ";

        // The loader says which names it found.
        std::vector<std::string> expected;
        for (int32_t slot = 0; slot < isd::kEntryPointCount; ++slot) {
            const std::string name = isd::kEntryPointNames[slot];
            std::string foundAs = name;
            if (build.names == isd::NameForm::mingwStdcall) {
                foundAs += "@" + std::to_string(isd::kEntryPointArgumentBytes[slot]);
            }
            expected.push_back("host: DEBUG: VendorLibrary: " + name + " found as " + foundAs +
                               ".");
        }
        EXPECT_EQ(run.loaderLines, expected);
    }
}

}  // namespace
