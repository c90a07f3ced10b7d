// The ISD_ forwarders against the simulator: when the library is loaded and released, how
// often entry points are looked up, and what a missing library or entry point gives.
#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/ForwarderFixture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/TestHost.h"

namespace simtest {
namespace {

// Opens a unit on port 0 with the window null and both flags 0. A positive result is the new
// unit's handle; 0 means that the open failed.
int32_t openUnit() { return ISD_OpenTracker(nullptr, 0, 0, 0); }

// The file name part of a path, after the last '/' or '\'.
std::string fileName(const std::string& path) {
    // Both separators count, whichever comes last, so a path that mixes them still works. A path
    // without a separator is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows one library through two opens and several calls, reading the counts after each stage.
// The load must come with the first open, neither earlier nor again with the second.
TEST_F(ForwarderTest, FirstOpenLoadsTheLibraryByBareNameAndLooksEachEntryPointUpOnce) {
    countLoaderCalls();
    int32_t count = -1;
    unsigned char block[isd::kDataBlockSize] = {};

    // Before any open nothing is loaded and every call gives 0.
    EXPECT_EQ(ISD_NumOpenTrackers(&count), 0);
    // Handle 1 is what a reset simulator gives its first unit, so the 0 comes from the library not
    // being loaded and not from an odd handle.
    EXPECT_EQ(ISD_GetData(1, block), 0);
    EXPECT_EQ(log().loads, 0);

    const int32_t first = openUnit();
    EXPECT_GT(first, 0);
    EXPECT_EQ(log().loads, 1);
    // The bare vendor name, which is the simulator's own file name.
    EXPECT_EQ(log().lastLoadedName, isd::vendorLibraryName());
    EXPECT_EQ(fileName(sim().path()), isd::vendorLibraryName());

    const int32_t second = openUnit();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ISD_GetData(first, block), 1);
    EXPECT_EQ(ISD_NumOpenTrackers(&count), 1);
    EXPECT_EQ(count, 2);

    EXPECT_EQ(log().loads, 1);
    // The size is checked before the loop because operator[] adds an entry for a name it lacks.
    // Together, the size and a count of 1 per plain name show that no decorated name was tried as
    // well.
    ASSERT_EQ(log().lookUps.size(), static_cast<std::size_t>(isd::kEntryPointCount));
    for (const char* name : isd::kEntryPointNames) {
        EXPECT_EQ(log().lookUps[name], 1) << name;
    }
}

TEST_F(ForwarderTest, BareNameLoadReachesTheSimulatorLoadedByPath) {
    // The real platform loader: the system hands the module loaded by path to the bare name.
    platform::LibraryHandle byName = platform::loadLibrary(isd::vendorLibraryName());
    ASSERT_NE(byName, nullptr) << platform::lastErrorText();
    // Equal addresses prove that both names lead to the same module. A second copy would have
    // state of its own, and the journal and control calls used below would not see the forwarders'
    // unit.
    EXPECT_EQ(platform::findSymbol(byName, "isdsim_reset"), sim().symbol("isdsim_reset"));
    platform::freeLibrary(byName);

    const int32_t handle = openUnit();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(sim().control().openCount(), 1);
    unsigned char config[isd::kTrackerConfigSize] = {};
    ASSERT_EQ(ISD_GetTrackerConfig(handle, config, 0), 1);
    EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerTypeOffset), 1);
    EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerModelOffset), 3);
    // Just two lines: loading and looking up leave no trace in the journal. Type 1 and model 3 are
    // those of the simulator's default unit.
    EXPECT_EQ(sim().journal(), (std::vector<std::string>{
                                   "ISD_OpenTracker window=0 port=0 infoscreen=0 verbose=0 -> 1",
                                   "ISD_GetTrackerConfig handle=1 verbose=0 -> 1 type=1 model=3"}));
}

// The library's life is tied to the number of open units: two opens, then two closes, with the
// release expected at the second close only.
TEST_F(ForwarderTest, LastCloseReleasesTheLibraryAndNotBefore) {
    countLoaderCalls();
    const int32_t first = openUnit();
    const int32_t second = openUnit();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    unsigned char block[isd::kDataBlockSize] = {};

    EXPECT_EQ(ISD_CloseTracker(first), 1);
    EXPECT_EQ(log().releases, 0);
    EXPECT_TRUE(isd::vendorLibraryLoaded());
    EXPECT_EQ(ISD_GetData(second, block), 1);

    EXPECT_EQ(ISD_CloseTracker(second), 1);
    EXPECT_EQ(log().releases, 1);
    EXPECT_FALSE(isd::vendorLibraryLoaded());
    // The count can still be read here because the test holds the simulator through its own
    // handle, apart from the one the forwarders have just released.
    EXPECT_EQ(sim().control().openCount(), 0);
    // After the release calls give 0 again without loading; the next open loads afresh.
    EXPECT_EQ(ISD_GetData(second, block), 0);
    EXPECT_EQ(log().loads, 1);
    EXPECT_GT(openUnit(), 0);
    EXPECT_EQ(log().loads, 2);
    // One look-up for each of the two loads. Addresses found in the first load are not carried
    // over to the second.
    EXPECT_EQ(log().lookUps["ISD_GetData"], 2);
}

TEST_F(ForwarderTest, FailedOpenReleasesTheLibraryOnlyWhenNoTrackerIsOpen) {
    countLoaderCalls();
    // The fault acts inside the library, so it must be loaded before the open can fail. This gives
    // one load and one release for a single failed open.
    ASSERT_TRUE(sim().loadScenario("fault open\n"));
    EXPECT_EQ(openUnit(), 0);
    EXPECT_EQ(log().loads, 1);
    EXPECT_EQ(log().releases, 1);
    EXPECT_FALSE(isd::vendorLibraryLoaded());

    // A newly loaded scenario takes the place of the former one, which lifts the open fault.
    ASSERT_TRUE(sim().loadScenario("stations 2\n"));
    const int32_t open = openUnit();
    ASSERT_GT(open, 0);
    // The fault is brought back while a unit is open. It stops the next open but leaves that unit
    // usable, as its close below shows.
    ASSERT_TRUE(sim().loadScenario("fault open\n"));
    EXPECT_EQ(openUnit(), 0);
    EXPECT_EQ(log().releases, 1);  // the open unit keeps the library
    EXPECT_TRUE(isd::vendorLibraryLoaded());
    EXPECT_EQ(ISD_CloseTracker(open), 1);
    EXPECT_EQ(log().releases, 2);
}

TEST_F(ForwarderTest, MissingLibraryGivesZeroEverywhere) {
    countLoaderCalls();
    log().failLoad = true;
    int32_t handles[isd::kMaxUnits] = {};
    int32_t count = -1;
    EXPECT_EQ(openUnit(), 0);
    EXPECT_EQ(ISD_OpenAllTrackers(nullptr, handles, 0, 0), 0);
    EXPECT_EQ(ISD_NumOpenTrackers(&count), 0);
    EXPECT_EQ(ISD_CloseTracker(1), 0);
    // Of the four calls above, the two opens each try to load. The count and the close return 0
    // without trying.
    EXPECT_EQ(log().loads, 2);  // each open tries again
    EXPECT_TRUE(log().lookUps.empty());
    EXPECT_FALSE(isd::vendorLibraryLoaded());
    EXPECT_TRUE(sim().journal().empty());
}

TEST_F(ForwarderTest, TwoHandlesOpenAtOnceKeepTheirOwnUnits) {
    const int32_t first = openUnit();
    const int32_t second = openUnit();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_NE(first, second);

    unsigned char record[isd::kStationConfigSize] = {};
    // The record is read first and one field changed, so the write sends the unit's own values
    // back in the other fields.
    ASSERT_EQ(ISD_GetStationConfig(first, record, 1, 0), 1);
    isd::writeField<int32_t>(record, isd::kStationActiveOffset, 0);
    ASSERT_EQ(ISD_SetStationConfig(first, record, 1, 0), 1);

    int32_t active = -1;
    // The 4 selects the word that holds the active flag. Asking the simulator directly shows which
    // unit the write reached, without relying on the forwarders for the answer.
    ASSERT_EQ(sim().control().stationConfigWord(first, 1, 4, &active), 1);
    EXPECT_EQ(active, 0);
    ASSERT_EQ(sim().control().stationConfigWord(second, 1, 4, &active), 1);
    EXPECT_EQ(active, 1);

    // Station 1 of the first unit is now off; the second still delivers it.
    unsigned char block[isd::kDataBlockSize] = {};
    ASSERT_EQ(ISD_GetData(first, block), 1);
    EXPECT_EQ(block[isd::stationDataOffset(1) + isd::kNewDataOffset], 0);
    ASSERT_EQ(ISD_GetData(second, block), 1);
    EXPECT_EQ(block[isd::stationDataOffset(1) + isd::kNewDataOffset], 1);
}

// Whenever one thread closes its unit while the other has none open, the library is released.
// Loads and releases therefore mix with the other thread's opens and data calls over the 20
// rounds.
TEST_F(ForwarderTest, DevicesOnTwoThreadsShareTheLibrarySafely) {
    // Each thread plays a device: open, a burst of data cycles, close, again and again.
    std::atomic<int> failures{0};
    // The threads add to an atomic count instead of asserting, and the test judges the total after
    // both have been joined. Each thread has its own block, so the library is what they share.
    auto device = [&failures]() {
        unsigned char block[isd::kDataBlockSize];
        for (int round = 0; round < 20; ++round) {
            const int32_t handle = openUnit();
            if (handle <= 0) {
                ++failures;
                // Without a handle there is nothing to read or close, so the round ends here with
                // a single failure counted.
                continue;
            }
            for (int cycle = 0; cycle < 20; ++cycle) {
                if (ISD_GetData(handle, block) != 1) ++failures;
            }
            if (ISD_CloseTracker(handle) != 1) ++failures;
        }
    };
    std::thread a(device);
    std::thread b(device);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(isd::vendorLibraryLoaded());
    EXPECT_EQ(sim().control().openCount(), 0);
}

// --- Entry points under stdcall names ---------------------------------------------------

struct NameFormCase {
    // Also the suffix of the test's name, so it must consist of letters, digits and underscores
    // and differ between cases.
    const char* label;
    isd::NameForm form;
    const char* prefix;  // of each decorated name, before the plain one
    bool withBytes;      // "@N" after it
};

// GoogleTest finds this by the argument's namespace and uses it to print the parameter in place of
// its raw bytes.
void PrintTo(const NameFormCase& c, std::ostream* out) { *out << c.label; }

class ExportedNameFormTest : public ForwarderTest,
                             public ::testing::WithParamInterface<NameFormCase> {};

// The open loads the library and reports one line per entry point in table order. For
// ISD_OpenTracker, whose arguments take 16 bytes, the Microsoft case expects "found as
// _ISD_OpenTracker@16." and the MinGW case "found as ISD_OpenTracker@16.".
TEST_P(ExportedNameFormTest, EveryEntryPointIsFoundCalledAndReportedUnderTheLibrarysNames) {
    const NameFormCase& c = GetParam();
    countLoaderCalls();
    log().exportForm = c.form;
    // The plain name is enough for all three forms, since the counting look-up strips the
    // decoration before it consults this set.
    log().missing.insert("ISD_GetCameraData");
    const CMessageH printer = testhost::quietPrinter("host", 1);
    isd::reportLoadingTo(&printer);

    testhost::OutputCapture capture;
    const int32_t handle = openUnit();
    // Taken straight after the open, so that output from later calls cannot get into the
    // comparison.
    const std::vector<std::string> lines = capture.lines();
    ASSERT_GT(handle, 0);

    std::vector<std::string> expected;
    // The slot indexes the names and the argument sizes alike; the two tables have to stay in the
    // same order.
    for (int32_t slot = 0; slot < isd::kEntryPointCount; ++slot) {
        const std::string name = isd::kEntryPointNames[slot];
        std::string line = "host: DEBUG: VendorLibrary: " + name;
        if (name == "ISD_GetCameraData") {
            line += " not found.";
        } else {
            line += " found as " + std::string(c.prefix) + name;
            if (c.withBytes) line += "@" + std::to_string(isd::kEntryPointArgumentBytes[slot]);
            line += ".";
        }
        expected.push_back(line);
    }
    EXPECT_EQ(lines, expected);

    unsigned char block[isd::kDataBlockSize] = {};
    EXPECT_EQ(ISD_GetData(handle, block), 1);
    // One missing entry point does not spoil the load: the open succeeded, and just this call
    // gives 0.
    EXPECT_EQ(ISD_GetCameraData(handle, block), 0);
    EXPECT_EQ(ISD_CloseTracker(handle), 1);
    EXPECT_FALSE(isd::vendorLibraryLoaded());  // the count came through the decorated name
    EXPECT_EQ(sim().journalLinesStartingWith("ISD_GetData ").size(), 1u);
    EXPECT_TRUE(sim().journalLinesStartingWith("ISD_GetCameraData ").empty());
}

const NameFormCase kNameFormCases[] = {
    {"plain", isd::NameForm::plain, "", false},
    {"microsoft_stdcall", isd::NameForm::microsoftStdcall, "_", true},
    {"mingw_stdcall", isd::NameForm::mingwStdcall, "", true},
};

INSTANTIATE_TEST_SUITE_P(NameForms, ExportedNameFormTest, ::testing::ValuesIn(kNameFormCases),
                         [](const ::testing::TestParamInfo<NameFormCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(ForwarderTest, LoadingIsReportedOnlyThroughAPrinterWithDebugOn) {
    const CMessageH debugOff = testhost::quietPrinter("host", 0);
    const CMessageH debugOn = testhost::quietPrinter("host", 1);
    const struct {
        const char* label;
        const CMessageH* printer;
        std::size_t lines;
    } cases[] = {{"no printer", nullptr, 0},
                 {"DEBUG off", &debugOff, 0},
                 {"DEBUG on", &debugOn, isd::kEntryPointCount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to come before the open, because the lines are written while the library loads.
        isd::reportLoadingTo(c.printer);
        testhost::OutputCapture capture;
        const int32_t handle = openUnit();
        // Once loaded, a further open looks nothing up and reports nothing.
        const int32_t second = openUnit();
        EXPECT_EQ(capture.lines().size(), c.lines);
        EXPECT_GT(handle, 0);
        EXPECT_EQ(ISD_CloseTracker(handle), 1);
        EXPECT_EQ(ISD_CloseTracker(second), 1);
        // The next case depends on this. Were the library still loaded, its open would look
        // nothing up, and the case with DEBUG on would see no lines.
        EXPECT_FALSE(isd::vendorLibraryLoaded());
    }
}

// --- One entry point missing from the library -------------------------------------------

struct EntryCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything; what they
    // need beyond the handle is local to them or in scratch.
    int32_t (*call)(int32_t handle);  // a valid call of the entry point on an open unit
};

// Test names and failure messages show the entry point.
void PrintTo(const EntryCase& entry, std::ostream* out) { *out << entry.name; }

// Shared by the calls that take a record, for reading and writing alike. The tests look at results
// and journal lines, not at these bytes, so what an earlier call left here does not matter.
unsigned char scratch[2048];

const EntryCase kEntryCases[] = {
    {"ISD_OpenTracker", [](int32_t) { return openUnit(); }},
    {"ISD_OpenAllTrackers",
     [](int32_t) {
         int32_t handles[isd::kMaxUnits];
         return ISD_OpenAllTrackers(nullptr, handles, 0, 0);
     }},
    {"ISD_CloseTracker", [](int32_t h) { return ISD_CloseTracker(h); }},
    {"ISD_NumOpenTrackers",
     [](int32_t) {
         int32_t count;
         return ISD_NumOpenTrackers(&count);
     }},
    {"ISD_GetCommInfo", [](int32_t h) { return ISD_GetCommInfo(h, scratch); }},
    {"ISD_GetTrackerConfig", [](int32_t h) { return ISD_GetTrackerConfig(h, scratch, 0); }},
    {"ISD_SetTrackerConfig", [](int32_t h) { return ISD_SetTrackerConfig(h, scratch, 0); }},
    {"ISD_GetStationConfig", [](int32_t h) { return ISD_GetStationConfig(h, scratch, 1, 0); }},
    {"ISD_SetStationConfig", [](int32_t h) { return ISD_SetStationConfig(h, scratch, 1, 0); }},
    {"ISD_GetData", [](int32_t h) { return ISD_GetData(h, scratch); }},
    {"ISD_GetCameraData", [](int32_t h) { return ISD_GetCameraData(h, scratch); }},
    {"ISD_SendScript", [](int32_t h) { return ISD_SendScript(h, "R1\r"); }},
    {"ISD_ResetHeading", [](int32_t h) { return ISD_ResetHeading(h, 1); }},
    {"ISD_Boresight", [](int32_t h) { return ISD_Boresight(h, 1, 1); }},
    {"ISD_BoresightReferenced",
     [](int32_t h) { return ISD_BoresightReferenced(h, 1, 0.0f, 0.0f, 0.0f); }},
    {"ISD_GetTime",
     [](int32_t h) {
         float seconds;
         return ISD_GetTime(h, &seconds);
     }},
    {"ISD_ConfigureFromFile", [](int32_t h) { return ISD_ConfigureFromFile(h, "unit.cfg"); }},
    {"ISD_AuxOutput",
     [](int32_t h) {
         const uint8_t bytes[2] = {1, 2};
         return ISD_AuxOutput(h, 1, bytes, 2);
     }},
    {"ISD_UdpBroadcastData", [](int32_t h) { return ISD_UdpBroadcastData(h, 5000, scratch); }},
    {"ISD_GetSystemHardwareInfo", [](int32_t h) { return ISD_GetSystemHardwareInfo(h, scratch); }},
};

class MissingEntryPointTest : public ForwarderTest,
                              public ::testing::WithParamInterface<EntryCase> {
protected:
    // Runs the case's call on a freshly opened unit; the journal lines of that call.
    int32_t runCase(std::size_t& journalLines) {
        const EntryCase& entry = GetParam();
        // The case for ISD_OpenTracker skips the preparing open. That open would fail while the
        // entry point is missing, and would add a second journal line under the same name once it
        // is present.
        const bool isOpen = std::string(entry.name) == "ISD_OpenTracker";
        int32_t handle = 0;
        if (!isOpen) {
            handle = openUnit();
            EXPECT_GT(handle, 0);
        }
        const int32_t result = entry.call(handle);
        // The space ends the name: without it, "ISD_Boresight" would also match lines of
        // ISD_BoresightReferenced.
        journalLines = sim().journalLinesStartingWith(std::string(entry.name) + " ").size();
        return result;
    }
};

TEST_P(MissingEntryPointTest, ForwarderReturnsZeroWithoutReachingTheLibrary) {
    const EntryCase& entry = GetParam();
    countLoaderCalls();
    log().missing.insert(entry.name);
    // Neither of the expected counts, 0 and 1, so a count that was not filled in would show.
    std::size_t journaled = 99;
    EXPECT_EQ(runCase(journaled), 0);
    EXPECT_EQ(journaled, 0u);

    // The same call with the entry point present does reach the simulator and succeeds.
    isd::unloadVendorLibrary();
    sim().reset();
    // Entry points are looked up when the library loads, so the unload above is what makes this
    // take effect: the next open looks the names up afresh and finds them all.
    log().missing.clear();
    EXPECT_NE(runCase(journaled), 0);
    EXPECT_EQ(journaled, 1u);
}

// Gives one test per table row, named after its entry point, so a failure points straight at the
// forwarder concerned.
INSTANTIATE_TEST_SUITE_P(EveryEntryPoint, MissingEntryPointTest, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace simtest
