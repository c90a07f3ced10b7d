// trackhost's run against a scripted plug-in: the order of the device operations, the
// records shown from the change masks, the message and exit status of each step that
// fails, an interrupt in each step, and the check. Any plug-in with createDev and deleteDev
// must do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Platform.h"
#include "trackhost/HostOptions.h"
#include "trackhost/HostRun.h"

#ifndef SCRIPTED_PLUGIN_PATH
#error "The build defines SCRIPTED_PLUGIN_PATH, the scripted test plug-in."
#endif

namespace {

struct RunResult {
    int status;
    std::string output;  // standard output without the loading lines, timings normalised
};

// The lines about which libraries were loaded depend on the machine; the rest must not.
std::string withoutLoadingLines(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string kept;
    // getline takes the line end off and the loop puts one back, so a last line without one gains
    // it here.
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a test for a
        // prefix. ERROR lines about the plug-in or the simulator begin differently and are kept
        // for the tests to compare.
        if (line.rfind("trackhost: INFO: plug-in: ", 0) == 0 ||
            line.rfind("trackhost: INFO: vendor library: ", 0) == 0 ||
            line.rfind("trackhost: WARNING: the vendor library ", 0) == 0) {
            continue;
        }
        kept += line + "\n";
    }
    // Only the measured value is replaced: "3 cycles in 0.031 s, 7 records" becomes "3 cycles in T
    // s, 7 records", so the counts of cycles and records are still compared exactly. The two
    // patterns below do the same for the rate and for the longest time without a change in the
    // health lines.
    kept = std::regex_replace(kept, std::regex(" in [0-9]+\\.[0-9]+ s, "), " in T s, ");
    kept = std::regex_replace(kept, std::regex("[0-9]+\\.[0-9] per second"), "R per second");
    kept = std::regex_replace(kept, std::regex("most [0-9]+\\.[0-9]+ s"), "most T s");
    return kept;
}

extern "C" {
using SetInterruptHookFunction = void(TRACK_CDECL*)(void (*)());
}

// Runs the host on a configuration given as text and hands back its status and output. A test sets
// options first and then calls run, which fills in the paths and the printer flags. GoogleTest
// builds a new fixture for each test, but options lasts through the whole test, so a test that
// loops over cases has to reset it for each one.
class HostRunTest : public testing::Test {
protected:
    void SetUp() override {
        // A folder of the test's own in the system's temporary folder: ctest runs the cases
        // as parallel processes, and nothing is left in the build folder.
        const std::string name = std::string("trackhost-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + std::to_string(platform::monotonicMicroseconds());
        folder = std::filesystem::temp_directory_path() / name;
        // This must come before a file is written, as opening a stream for writing does not create
        // missing folders.
        std::filesystem::create_directories(folder);
        // Needs folder to be set already, because fileFor builds on it.
        configPath = fileFor(".cfg");
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail a test that has passed.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // May be called several times in a test: the configuration is written anew each time, while
    // the caller's options stay as they are.
    RunResult run(const std::string& configText) {
        {
            // The inner block closes the file, and so flushes it, before runHost reads it. Binary
            // mode keeps the line ends as the test wrote them.
            std::ofstream file(configPath, std::ios::binary);
            file << configText;
        }
        options.configPath = configPath;
        // A path the test has set is kept, which lets a test run a copy of the plug-in.
        if (options.pluginPath.empty()) options.pluginPath = SCRIPTED_PLUGIN_PATH;
        // Without the date, time and thread number the message lines are the same in every run and
        // can be compared whole.
        options.printer.showDate = options.printer.showTime = options.printer.showThreadId = false;
        // The capture starts just before the run and ends right after it, so that output holds the
        // device's messages and trackhost's own in the order in which they were printed.
        testing::internal::CaptureStdout();
        const int status = runHost(options);
        return {status, withoutLoadingLines(testing::internal::GetCapturedStdout())};
    }

    // Only builds a path and creates nothing. The argument is appended as text, so it need not be
    // an extension: "-missing" gives "host_run-missing" in the test's folder.
    std::string fileFor(const char* extension) const {
        return (folder / (std::string("host_run") + extension)).string();
    }

    std::filesystem::path folder;
    std::string configPath;
    HostOptions options;
};

// The scripted device calls interruptHost, as the handler of Ctrl+C does, in the step its
// configuration names. The plug-in is the one runHost loads: the system hands back the
// module already loaded.
class HostInterruptTest : public HostRunTest {
protected:
    // The hook has to be set before run is called, because the scripted device may call it as
    // early as init.
    void SetUp() override {
        HostRunTest::SetUp();
        // The handle is held until TearDown, so the module stays loaded when runHost lets go of
        // its own. One hook therefore serves all the cases of the loop in the test.
        plugin = platform::loadLibrary(SCRIPTED_PLUGIN_PATH);
        ASSERT_NE(plugin, nullptr) << platform::lastLibraryErrorText();
        auto setHook = reinterpret_cast<SetInterruptHookFunction>(
            platform::findSymbol(plugin, "scriptedSetInterruptHook"));
        // The hook is looked up by name, so a plug-in without this symbol is caught here and not
        // by a call through a null pointer.
        ASSERT_NE(setHook, nullptr);
        // The plug-in receives the host's function as a pointer, so it can interrupt the run
        // without being linked to the host.
        setHook(interruptHost);
    }
    void TearDown() override {
        platform::freeLibrary(plugin);
        HostRunTest::TearDown();
    }
    platform::LibraryHandle plugin = nullptr;
};

TEST_F(HostRunTest, ShowsEveryChangedRecordOfEachCycle) {
    options.cycles = 3;
    // The first number is for trackers and the second for controllers, as the line about the
    // host's storages confirms.
    const RunResult result = run("scripted\nrecords 2 1\n");
    EXPECT_EQ(result.status, exitSuccess);
    // The whole text is compared because the order matters as much as the lines. Tracker 1 and the
    // controller change in each cycle, tracker 2 only in cycle 2, and a record without a change
    // gets no row. The cycles therefore show 2, 3 and 2 records, the 7 of the summary, and tracker
    // 2 has changed in 1 of 3 cycles.
    EXPECT_EQ(
        result.output,
        "scripted: INFO: ScriptedDevice: init.\n"
        "trackhost: INFO: init returned 1.\n"
        "trackhost: INFO: configure returned 2 (no wand is enabled; with wands it returns 1).\n"
        "trackhost: INFO: start returned true.\n"
        "trackhost: INFO: the host's storages hold 2 tracker and 1 controller records.\n"
        "trackhost: INFO: data cycles for 3 cycles.\n"
        " cycle  record            x (ft)    y (ft)    z (ft)  azim (deg) elev (deg) roll (deg)\n"
        "     1  tracker 1         1.0000    1.0000   -0.2500      10.000      0.000      0.000\n"
        "     1  controller 1  valuators   0.100   buttons 1\n"
        "     2  tracker 1         2.0000    1.0000   -0.5000      20.000      0.000      0.000\n"
        "     2  tracker 2         2.0000    2.0000   -0.5000      20.000      0.000      0.000\n"
        "     2  controller 1  valuators   0.200   buttons none\n"
        "     3  tracker 1         3.0000    1.0000   -0.7500      30.000      0.000      0.000\n"
        "     3  controller 1  valuators   0.300   buttons 1\n"
        "trackhost: INFO: 3 cycles in T s, 7 records written.\n"
        "trackhost: INFO: health: tracker 1: changed in 3 of 3 cycles, R per second, at most T s "
        "without a change\n"
        "trackhost: INFO: health: tracker 2: changed in 1 of 3 cycles, R per second, at most T s "
        "without a change\n"
        "trackhost: INFO: health: controller 1: changed in 3 of 3 cycles, R per second, at most T "
        "s without a change\n"
        "scripted: INFO: ScriptedDevice: stop.\n"
        "trackhost: INFO: stop returned true.\n"
        "scripted: INFO: ScriptedDevice: deleted.\n");
}

TEST_F(HostRunTest, NamesTheStepThatFailed) {
    // What a run prints before its data cycles when init, configure and start succeed. The scripts
    // that use it have no "records" line, hence the 0 and 0.
    const std::string configured =
        "scripted: INFO: ScriptedDevice: init.\n"
        "trackhost: INFO: init returned 1.\n"
        "trackhost: INFO: configure returned 2 (no wand is enabled; with wands it returns 1).\n"
        "trackhost: INFO: start returned true.\n"
        "trackhost: INFO: the host's storages hold 0 tracker and 0 controller records.\n";
    // The end of a run whose device is stopped and deleted without trouble, shared by the failures
    // of configure, start and recvData.
    const std::string stopped =
        "scripted: INFO: ScriptedDevice: stop.\n"
        "trackhost: INFO: stop returned true.\n"
        "scripted: INFO: ScriptedDevice: deleted.\n";
    // The folder in this path is never created, so opening the file must fail.
    const std::string unwritable = fileFor("-missing") + "/run.csv";
    struct FailureCase {
        const char* what;
        // The second line of the configuration, after the device name.
        const char* script;
        std::function<void(HostOptions&)> setUp;  // beyond 5 cycles and no records shown
        int status;
        std::string output;
    };
    // The expected output shows what is cleaned up after each failure. Without a device there is
    // nothing to delete; after a failed init the device is deleted but not stopped; from configure
    // on it is stopped and then deleted. A failed stop does not keep deleteDev from being called.
    // The cycle in which recvData fails is counted, hence "1 cycle" with 0 records.
    const std::vector<FailureCase> cases = {
        {"createDev", "create null", nullptr, exitDeviceFailed,
         "trackhost: ERROR: createDev returned no device.\n"},
        {"init", "init -1", nullptr, exitDeviceFailed,
         "scripted: INFO: ScriptedDevice: init.\n"
         "trackhost: INFO: init returned -1.\n"
         "trackhost: ERROR: init failed; the device's messages above say why.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"configure", "configure 0", nullptr, exitDeviceFailed,
         "scripted: INFO: ScriptedDevice: init.\n"
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 0.\n"
         "trackhost: ERROR: configure failed; the device's messages above say why.\n" +
             stopped},
        {"start", "start false", nullptr, exitDeviceFailed,
         "scripted: INFO: ScriptedDevice: init.\n"
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 2 (no wand is enabled; with wands it returns 1).\n"
         "trackhost: INFO: start returned false.\n"
         "trackhost: ERROR: start failed.\n" +
             stopped},
        {"recvData", "fail-cycle 1", nullptr, exitDeviceFailed,
         configured +
             "trackhost: INFO: data cycles for 5 cycles.\n"
             "trackhost: ERROR: recvData failed in cycle 1 (it returned -1).\n"
             "trackhost: INFO: 1 cycle in T s, 0 records written.\n" +
             stopped},
        {"stop", "stop false", nullptr, exitDeviceFailed,
         configured + "trackhost: INFO: data cycles for 5 cycles.\n"
                      "trackhost: INFO: 5 cycles in T s, 0 records written.\n"
                      "scripted: INFO: ScriptedDevice: stop.\n"
                      "trackhost: INFO: stop returned false.\n"
                      "trackhost: ERROR: stop failed; the device's messages above say why.\n"
                      "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"deleteDev", "delete false", nullptr, exitDeviceFailed,
         configured + "trackhost: INFO: data cycles for 5 cycles.\n"
                      "trackhost: INFO: 5 cycles in T s, 0 records written.\n"
                      "scripted: INFO: ScriptedDevice: stop.\n"
                      "trackhost: INFO: stop returned true.\n"
                      "scripted: INFO: ScriptedDevice: deleted.\n"
                      "trackhost: ERROR: deleteDev failed.\n"},
        // The test binary's folder has no sim folder.
        {"simulator", "records 1 0", [](HostOptions& o) { o.simulator = true; }, exitLoadFailed,
         "trackhost: ERROR: the simulator cannot be loaded: there is no file \"SIM\".\n"},
        // Refused before the plug-in is loaded, so nothing of the device shows.
        {"records cannot be written", "records 1 0",
         [&](HostOptions& o) { o.outputPath = unwritable; }, exitUsage,
         "trackhost: ERROR: the records cannot be written to \"" + unwritable +
             "\": No such file or directory.\n"},
        {"output is the configuration", "records 1 0",
         [&](HostOptions& o) { o.outputPath = configPath; }, exitUsage,
         "trackhost: ERROR: --output " + configPath + " is the configuration \"" + configPath +
             "\" that trackhost reads; name another file for the records.\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Options last from case to case, so without the reset the simulator flag or the output
        // path of one case would decide the next.
        options = HostOptions();
        options.cycles = 5;
        options.format = RecordFormat::none;
        options.formatGiven = true;
        // nullptr in the table gives an empty function, and calling that would throw.
        if (c.setUp) c.setUp(options);
        const RunResult result = run(std::string("scripted\n") + c.script + "\n");
        EXPECT_EQ(result.status, c.status);
        // The simulator's path is the test binary's folder's.
        const std::string output =
            std::regex_replace(result.output, std::regex("there is no file \"[^\"]*sim.[^\"]*\""),
                               "there is no file \"SIM\"");
        // The simulator's path, the one part that depends on where the test was built, has been
        // replaced by SIM; everything else has to match to the letter.
        EXPECT_EQ(output, c.output);
    }
    // The configuration is still there: refusing it as the output did not empty it.
    std::ifstream kept(configPath);
    // run writes the configuration anew for each case, so this sees only what the last one left.
    // The case that names the configuration as the output must therefore stay at the end of the
    // table.
    std::string firstLine;
    std::getline(kept, firstLine);
    EXPECT_EQ(firstLine, "scripted");
}

TEST_F(HostRunTest, OutputAndRecordNeverNameAFileTheRunReadsOrLoads) {
    // Each file the run reads or loads, by another spelling than the run's own where it
    // can: the refusal goes by the file, not by its name. The plug-in is a copy, so that a
    // fault here empties only the copy.
    const std::string plugin = fileFor(".plugin");
    // copy_file throws if the target exists already; the folder made in SetUp is new, so it does
    // not.
    std::filesystem::copy_file(SCRIPTED_PLUGIN_PATH, plugin);
    const std::string scenario = fileFor(".scenario");
    const std::string calibration = fileFor(".calib");
    const std::string records = fileFor(".csv");
    // Only a name: the folder is not created, which is what makes the last case fail.
    const std::string missingFolder = fileFor("-missing");
    for (const std::string& path : {scenario, calibration, records}) {
        // The same known line goes into each file, so that the loop below can tell an emptied or
        // overwritten file by its first line.
        std::ofstream(path, std::ios::binary) << "kept\n";
    }
    // Puts a "." between folder and file name: "x/host_run.cfg" becomes "x/./host_run.cfg". Both
    // name one file, but a comparison of the strings would find them different.
    const auto otherSpelling = [&](const std::string& path) {
        return (folder / "." / std::filesystem::path(path).filename()).string();
    };
    const std::string script = "scripted\nrecords 1 0\ncalib " + calibration + "\n";
    struct GuardCase {
        const char* what;
        std::string output;  // --output, empty for none
        std::string record;  // --record, empty for none
        // Also decides whether the scenario is given, as a scenario belongs to a run with the
        // simulator.
        bool simulator;
        std::string message;  // the ERROR line
    };
    // The two endings differ only in "records" and "recording", which tells the user which of the
    // two options to change.
    const std::string outputKept = "; name another file for the records.\n";
    const std::string recordKept = "; name another file for the recording.\n";
    // A message quotes the option as the user spelled it, then the file as the run knows it. In
    // the ".new" case for both options neither file exists, so the two spellings have to be
    // recognised as one without a file to look at. In the last case the output could be written
    // but the recording could not, and the output must not be left behind.
    const GuardCase cases[] = {
        {"output is the configuration", otherSpelling(configPath), "", false,
         "--output " + otherSpelling(configPath) + " is the configuration \"" + configPath +
             "\" that trackhost reads" + outputKept},
        {"output is the plug-in", otherSpelling(plugin), "", false,
         "--output " + otherSpelling(plugin) + " is the plug-in \"" + plugin +
             "\" that trackhost loads" + outputKept},
        {"output is the scenario", scenario, "", true,
         "--output " + scenario + " is the scenario \"" + scenario + "\" that trackhost reads" +
             outputKept},
        {"output is a calibration library", otherSpelling(calibration), "", false,
         "--output " + otherSpelling(calibration) + " is the calibration library of line 3 \"" +
             calibration + "\" that trackhost loads" + outputKept},
        {"record is the configuration", "", otherSpelling(configPath), false,
         "--record " + otherSpelling(configPath) + " is the configuration \"" + configPath +
             "\" that trackhost reads" + recordKept},
        {"record is the plug-in", "", plugin, false,
         "--record " + plugin + " is the plug-in \"" + plugin + "\" that trackhost loads" +
             recordKept},
        {"record is the scenario", "", otherSpelling(scenario), true,
         "--record " + otherSpelling(scenario) + " is the scenario \"" + scenario +
             "\" that trackhost reads" + recordKept},
        {"record is the output", records, otherSpelling(records), false,
         "--output and --record name the same file \"" + otherSpelling(records) +
             "\"; the records and the recording each need a file of their own.\n"},
        {"record is the output, neither there yet", fileFor(".new"), otherSpelling(fileFor(".new")),
         false,
         "--output and --record name the same file \"" + otherSpelling(fileFor(".new")) +
             "\"; the records and the recording each need a file of their own.\n"},
        {"record into a missing folder", fileFor(".new"), missingFolder + "/run.isdrec", false,
         "the recording cannot be written to \"" + missingFolder +
             "/run.isdrec\": No such file or directory.\n"},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.what);
        options = HostOptions();
        // Set here so that run does not fall back on the built plug-in, which these cases must not
        // put at risk.
        options.pluginPath = plugin;
        options.cycles = 1;
        options.format = RecordFormat::csv;
        options.formatGiven = true;
        options.outputPath = c.output;
        options.recordPath = c.record;
        options.simulator = c.simulator;
        if (c.simulator) options.scenario = scenario;
        // Taken before the run to compare with afterwards; a file opened for writing and emptied
        // would have size 0.
        const std::uintmax_t pluginSize = std::filesystem::file_size(plugin);
        const RunResult result = run(script);
        EXPECT_EQ(result.status, exitUsage);
        // The ERROR line is the whole output, with nothing from init, so the refusal comes before
        // the device is started. The loading lines would not show here, because run removes them.
        EXPECT_EQ(result.output, "trackhost: ERROR: " + c.message);
        // Nothing was emptied, nothing created.
        EXPECT_EQ(std::filesystem::file_size(plugin), pluginSize);
        for (const std::string& path : {scenario, calibration, records}) {
            std::ifstream file(path, std::ios::binary);
            std::string line;
            std::getline(file, line);
            EXPECT_EQ(line, "kept") << path;
        }
        // run has written this file anew for the case, so the line shows that this very run left
        // it alone.
        std::ifstream config(configPath, std::ios::binary);
        std::string firstLine;
        std::getline(config, firstLine);
        EXPECT_EQ(firstLine, "scripted");
        // The name given for the output, and in one case for the recording too, must not appear on
        // disk when the run is refused.
        EXPECT_FALSE(std::filesystem::exists(fileFor(".new")));
    }
}

TEST_F(HostRunTest, AWriteFailureEndsTheRunWhenItHappens) {
    // A device full at once: the first cycle's records cannot be written. Only Linux (and
    // Wine, which maps the path to it) has such a device.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // Far more cycles than are needed, so that a run which noticed the failure only at the end
    // would show 50 in its summary and not 1.
    options.cycles = 50;
    options.format = RecordFormat::csv;
    options.outputPath = "/dev/full";
    options.progressEvery = 0;
    const RunResult result = run("scripted\nrecords 1 0\n");
    EXPECT_EQ(result.status, exitUsage);
    // Searched for only up to the colon, because the system's reason follows it and its wording is
    // not fixed.
    EXPECT_NE(result.output.find("trackhost: ERROR: writing the records to \"/dev/full\" failed: "),
              std::string::npos)
        << result.output;
    // It ended at the failure, not after the 50 cycles, and still stopped the device.
    EXPECT_NE(result.output.find("trackhost: INFO: 1 cycle in T s, 1 records written.\n"
                                 "trackhost: INFO: health: tracker 1: "),
              std::string::npos)
        << result.output;
    // A failure to write is no failure of the device, so the usual end must follow: stop first,
    // then the deletion.
    EXPECT_NE(result.output.find("scripted: INFO: ScriptedDevice: stop.\n"
                                 "trackhost: INFO: stop returned true.\n"
                                 "scripted: INFO: ScriptedDevice: deleted.\n"),
              std::string::npos)
        << result.output;
}

TEST_F(HostInterruptTest, InterruptEndsTheRunAfterTheCurrentStep) {
    // Before the data cycles the run ends with 130 after stop; in a cycle it ends the
    // cycles cleanly with 0. Either way stop and deleteDev are called.
    struct InterruptCase {
        const char* script;
        int status;
        const char* tail;  // the output from the line after init's on
    };
    // The step under way is completed and reports its result, and the next one is not begun: after
    // an interrupt in init there is no configure line. After one in start even the line about the
    // storages is missing. In cycle 3 the cycle's record is still written, which gives 3 cycles
    // with 3 records, and the status is that of a success.
    const InterruptCase cases[] = {
        {"interrupt init", exitInterrupted,
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: interrupted before the data cycles.\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned true.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"interrupt configure", exitInterrupted,
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 2 (no wand is enabled; with wands it returns 1).\n"
         "trackhost: INFO: interrupted before the data cycles.\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned true.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"interrupt start", exitInterrupted,
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 2 (no wand is enabled; with wands it returns 1).\n"
         "trackhost: INFO: start returned true.\n"
         "trackhost: INFO: interrupted before the data cycles.\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned true.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"interrupt cycle 3", exitSuccess,
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 2 (no wand is enabled; with wands it returns 1).\n"
         "trackhost: INFO: start returned true.\n"
         "trackhost: INFO: the host's storages hold 1 tracker and 0 controller records.\n"
         "trackhost: INFO: data cycles for 10 cycles.\n"
         "trackhost: INFO: interrupted.\n"
         "trackhost: INFO: 3 cycles in T s, 3 records written.\n"
         "trackhost: INFO: health: tracker 1: changed in 3 of 3 cycles, R per second, at most T "
         "s without a change\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned true.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.script);
        options = HostOptions();
        options.cycles = 10;  // a bound, should the interrupt not work
        options.format = RecordFormat::none;
        options.formatGiven = true;
        // One tracker that changes in each cycle makes the number of records equal to the number
        // of completed cycles.
        const RunResult result = run(std::string("scripted\nrecords 1 0\n") + c.script + "\n");
        EXPECT_EQ(result.status, c.status);
        // The line from init is the same in all cases, so it is put in front here and left out of
        // the table.
        EXPECT_EQ(result.output, std::string("scripted: INFO: ScriptedDevice: init.\n") + c.tail);
    }
}

TEST_F(HostRunTest, RecordsThatDoNotFitEndTheRunWithStatusOne) {
    // Other devices' records leave too little room: the device's records are refused and
    // the run must not end as a success. Its own records are the only health lines.
    struct FitCase {
        // Records that belong to other devices before init; this device's records are numbered
        // after them.
        uint32_t trackersBefore;
        uint32_t controllersBefore;
        const char* script;
        int status;
        std::string problem;  // the ERROR line at the end, empty for none
    };
    // Each storage has room for 32 records. With 31 taken, a device with 2 trackers does not fit,
    // and the storage still holds 31 afterwards: not even the one free place is filled. With 32
    // and 32 nothing can be delivered at all. With 30 and 31, two trackers and one controller fill
    // both storages exactly, which is a success.
    const FitCase cases[] = {
        {31, 0, "records 2 0", exitDeviceFailed,
         "trackhost: ERROR: the host's storages are too small for this device's records: it "
         "marked tracker record 32, but the tracker storage holds 31 records; give fewer "
         "--existing-records, or run fewer devices on them.\n"},
        {32, 32, "records 1 1", exitDeviceFailed,
         "trackhost: ERROR: the host's storages are too small for this device's records: the "
         "tracker and the controller storage were full of other devices' records before init, "
         "and the device delivered no record in 2 cycles; give fewer --existing-records, or "
         "run fewer devices on them.\n"},
        {30, 31, "records 2 1", exitSuccess, ""},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.trackersBefore) + "," + std::to_string(c.controllersBefore));
        options = HostOptions();
        options.cycles = 2;
        options.format = RecordFormat::none;
        options.formatGiven = true;
        options.trackersBefore = c.trackersBefore;
        options.controllersBefore = c.controllersBefore;
        const RunResult result = run(std::string("scripted\n") + c.script + "\n");
        EXPECT_EQ(result.status, c.status);
        const size_t stop = result.output.find("scripted: INFO: ScriptedDevice: stop.\n");
        // Without a stop line the position would be npos and the substring below the whole output,
        // so the test ends here.
        ASSERT_NE(stop, std::string::npos) << result.output;
        const std::string beforeStop = result.output.substr(0, stop);
        if (c.problem.empty()) {
            EXPECT_EQ(beforeStop.find("ERROR"), std::string::npos) << result.output;
            // Trackers 31 and 32 and controller 32 are the device's; 1 to 30 are not.
            EXPECT_NE(beforeStop.find("health: tracker 31: changed in 2 of 2 cycles"),
                      std::string::npos)
                << result.output;
            // Controller 32 is the device's first and only one, after the 31 that were there
            // before.
            EXPECT_NE(beforeStop.find("health: controller 32: changed in 2 of 2 cycles"),
                      std::string::npos)
                << result.output;
            EXPECT_EQ(beforeStop.find("health: tracker 30:"), std::string::npos) << result.output;
        } else {
            // Compares the end of the text, so the ERROR line has to be the last thing printed
            // before the stop.
            EXPECT_EQ(beforeStop.substr(beforeStop.size() - c.problem.size()), c.problem)
                << result.output;
        }
    }
}

TEST_F(HostRunTest, CheckOfTheRealUnitIsInitAndStop) {
    // With --no-sim the check must not configure the real unit, but it closes it with stop.
    // (The scripted plug-in needs no vendor library; the road of a check against the
    // simulator is tested end to end.)
    options.check = true;
    // Both flags stay set for the two further runs of this test, since run does not reset options.
    options.noSimulator = true;
    const RunResult result = run("scripted\nrecords 3 0\n");
    EXPECT_EQ(result.status, exitSuccess);
    // The numbers of records in the result come from init alone, as no configure and no cycle has
    // run. The verdict follows stop, because a failed stop can still change it.
    EXPECT_EQ(result.output,
              "scripted: INFO: ScriptedDevice: init.\n"
              "trackhost: INFO: init returned 1.\n"
              "trackhost: INFO: with --no-sim the check runs init and stop only, no configure "
              "and no data cycles, which would reset the real unit and send it an alignment.\n"
              "scripted: INFO: ScriptedDevice: stop.\n"
              "trackhost: INFO: stop returned true.\n"
              "trackhost: INFO: the configuration is good for init and stop; the device "
              "announced 3 tracker and 0 controller records.\n"
              "scripted: INFO: ScriptedDevice: deleted.\n");

    // A stop that fails makes the check fail.
    const RunResult failing = run("scripted\nrecords 3 0\nstop false\n");
    EXPECT_EQ(failing.status, exitDeviceFailed);
    EXPECT_NE(failing.output.find("trackhost: ERROR: stop failed;"), std::string::npos)
        << failing.output;
    // The ERROR line alone would not be enough: a user must not read, in the same output, that the
    // configuration is good.
    EXPECT_EQ(failing.output.find("is good"), std::string::npos) << failing.output;

    // An ERROR line makes the check fail, although every step succeeded; it is passed on.
    const RunResult reported = run("scripted\nrecords 3 0\nreport-error\n");
    // The status comes from the ERROR line that the device printed, as init and stop both returned
    // success. The check therefore has to watch the device's messages while passing them on.
    EXPECT_EQ(reported.status, exitDeviceFailed);
    EXPECT_EQ(reported.output,
              "scripted: INFO: ScriptedDevice: init.\n"
              "scripted: ERROR: ScriptedDevice: something is wrong, carrying on.\n"
              "trackhost: INFO: init returned 1.\n"
              "trackhost: INFO: with --no-sim the check runs init and stop only, no configure "
              "and no data cycles, which would reset the real unit and send it an alignment.\n"
              "scripted: INFO: ScriptedDevice: stop.\n"
              "trackhost: INFO: stop returned true.\n"
              "trackhost: ERROR: the configuration is not good: 1 ERROR line above, although the "
              "device carried on.\n"
              "scripted: INFO: ScriptedDevice: deleted.\n");
}

TEST_F(HostRunTest, RecordsGoToTheOutputFile) {
    options.cycles = 2;
    options.format = RecordFormat::csv;
    // Lies in the test's own folder, so it does not exist before the run and is removed with the
    // folder.
    options.outputPath = fileFor(".csv");
    options.progressEvery = 0;
    const RunResult result = run("scripted\nrecords 1 0\n");
    EXPECT_EQ(result.status, exitSuccess);
    EXPECT_NE(
        result.output.find("data cycles for 2 cycles, records to " + options.outputPath + ".\n"),
        std::string::npos)
        << result.output;
    // Looks for the start of a CSV row, to show that the records go to the file instead of the
    // screen and not to both.
    EXPECT_EQ(result.output.find("1,tracker,"), std::string::npos) << result.output;
    // Binary mode, so that the line ends are compared as they were written.
    std::ifstream file(options.outputPath, std::ios::binary);
    std::stringstream written;
    written << file.rdbuf();
    // The header comes once, then one row for each changed record. A tracker has no valuators or
    // buttons, so its rows end in two commas with nothing between or after them, which keeps the
    // number of columns the same. The time has six decimals and the other values five.
    EXPECT_EQ(written.str(),
              "cycle,kind,record,time,x,y,z,azim,elev,roll,valuators,buttons\n"
              "1,tracker,1,0.000000,1.00000,1.00000,-0.25000,10.00000,0.00000,0.00000,,\n"
              "2,tracker,1,0.000000,2.00000,1.00000,-0.50000,20.00000,0.00000,0.00000,,\n");
}

TEST_F(HostRunTest, RefusedConfigurationNamesFileAndLine) {
    const RunResult result = run("scripted\nrecords [1, 2\n");
    EXPECT_EQ(result.status, exitFileRefused);
    // The position has the form file:line: in front of the reader's message. The unclosed vector
    // is quoted with its space, as it stands in the file, and no line of a device shows that the
    // run went any further.
    EXPECT_EQ(result.output, "trackhost: ERROR: " + configPath +
                                 ":2: the vector \"[1, 2\" has no closing \"]\".\n");
}

TEST_F(HostRunTest, MissingPluginIsALoadFailure) {
    {
        // The block closes the file before runHost opens it.
        std::ofstream file(configPath);
        file << "scripted\n";
    }
    options.configPath = configPath;
    // A name without folder or extension; the message must quote it unchanged.
    options.pluginPath = "no-such-plugin-file";
    options.printer.showDate = options.printer.showTime = options.printer.showThreadId = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(runHost(options), exitLoadFailed);
    // This test calls runHost itself and compares the captured text directly, without the filter
    // that run applies. A line about a loaded library would therefore show up here as a
    // difference.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "trackhost: ERROR: the plug-in cannot be loaded: there is no file "
              "\"no-such-plugin-file\".\n");
}

}  // namespace
