// trackhost's run against a scripted plug-in: the order of the device operations, the
// records shown from the change masks, and the message and exit status of each step that
// fails. Any plug-in with createDev and deleteDev must do.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "host/HostOptions.h"
#include "host/HostRun.h"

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
    // getline drops each newline and the loop puts one back, so a last line that had no newline
    // gains one here.
    std::istringstream lines(text);
    std::string line;
    std::string kept;
    while (std::getline(lines, line)) {
        // rfind with position 0 matches only at the start of the line, so it works as a prefix
        // test. The refusal "trackhost: ERROR: the plug-in cannot be loaded" has none of these
        // prefixes and would be kept.
        if (line.rfind("trackhost: INFO: plug-in: ", 0) == 0 ||
            line.rfind("trackhost: INFO: vendor library: ", 0) == 0 ||
            line.rfind("trackhost: WARNING: the vendor library ", 0) == 0) {
            continue;
        }
        kept += line + "\n";
    }
    // For example, "3 cycles in 0.031 s, 7 records written." becomes "3 cycles in T s, 7 records
    // written.", while "3 updates in 3 cycles" has no decimal point and stays as it is.
    kept = std::regex_replace(kept, std::regex(" in [0-9]+\\.[0-9]+ s, "), " in T s, ");
    // The rate must have exactly one decimal: "30.0 per second" becomes "R per second", but "30.00
    // per second" would not match and the comparison would fail. A change of that precision
    // therefore needs a change here.
    kept = std::regex_replace(kept, std::regex("[0-9]+\\.[0-9] per second"), "R per second");
    kept = std::regex_replace(kept, std::regex("gap [0-9]+\\.[0-9]+ s"), "gap T s");
    return kept;
}

// GoogleTest constructs a fresh fixture for each test, so options starts from its defaults every
// time. A test sets the options it needs and then calls run, which fills in the paths and the
// printer flags itself.
class HostRunTest : public testing::Test {
protected:
    RunResult run(const std::string& configText) {
        {
            // The inner scope closes the stream, so the whole configuration is on disk before
            // runHost opens it. Binary mode keeps "\n" as one byte on Windows too.
            std::ofstream file(configPath, std::ios::binary);
            file << configText;
        }
        options.configPath = configPath;
        options.pluginPath = SCRIPTED_PLUGIN_PATH;
        // Date, time and thread id differ from run to run, and the tests compare whole lines.
        options.printer.showDate = options.printer.showTime = options.printer.showThreadId = false;
        testing::internal::CaptureStdout();
        // The status is kept first because reading the captured text also ends the capture.
        // GoogleTest allows one stdout capture at a time, so each run must end its own before the
        // next one starts.
        const int status = runHost(options);
        return {status, withoutLoadingLines(testing::internal::GetCapturedStdout())};
    }

    // ctest runs the cases as parallel processes in one folder: a file per case.
    static std::string fileFor(const char* extension) {
        // In CheckStopsAfterInit, ".cfg" gives "host_run_CheckStopsAfterInit.cfg".
        // current_test_info is null when no test is running, so this may be called only from the
        // fixture or a test body.
        return std::string("host_run_") +
               testing::UnitTest::GetInstance()->current_test_info()->name() + extension;
    }

    const std::string configPath = fileFor(".cfg");
    HostOptions options;
};

TEST_F(HostRunTest, ShowsEveryChangedRecordOfEachCycle) {
    options.cycles = 3;
    // Tracker 2 changes only in cycle 2, so the cycles show 2, 3 and 2 records, which make the 7
    // in the summary. Comparing the whole output also fixes the order: stop comes after the health
    // lines, and deletion comes last.
    const RunResult result = run("scripted\nrecords 2 1\n");
    EXPECT_EQ(result.status, exitSuccess);
    EXPECT_EQ(
        result.output,
        "scripted: INFO: ScriptedDevice: init.\n"
        "trackhost: INFO: init returned 1.\n"
        "trackhost: INFO: configure returned 2.\n"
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
        "trackhost: INFO: health: tracker 1: 3 updates in 3 cycles, R per second, longest gap T s\n"
        "trackhost: INFO: health: tracker 2: 1 update in 3 cycles, R per second, longest gap T s\n"
        "trackhost: INFO: health: controller 1: 3 updates in 3 cycles, R per second, longest gap T "
        "s\n"
        "scripted: INFO: ScriptedDevice: stop.\n"
        "trackhost: INFO: stop returned true.\n"
        "scripted: INFO: ScriptedDevice: deleted.\n");
}

// How far the device got decides the clean-up: after a failed init it is only deleted, while after
// a failed configure, start or cycle it is stopped first and then deleted. Each tail pins this
// order down.
TEST_F(HostRunTest, NamesTheStepThatFailed) {
    struct FailureCase {
        const char* script;
        const char* tail;  // the output from the first line after init on
    };
    const FailureCase cases[] = {
        {"init -1",
         "trackhost: INFO: init returned -1.\n"
         "trackhost: ERROR: init failed; the device's messages above say why.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"configure 0",
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 0.\n"
         "trackhost: ERROR: configure failed; the device's messages above say why.\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned true.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"start false",
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 2.\n"
         "trackhost: INFO: start returned false.\n"
         "trackhost: ERROR: start failed.\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned true.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"fail-cycle 1",
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 2.\n"
         "trackhost: INFO: start returned true.\n"
         "trackhost: INFO: the host's storages hold 0 tracker and 0 controller records.\n"
         "trackhost: INFO: data cycles for 5 cycles.\n"
         "trackhost: ERROR: recvData failed in cycle 1 (it returned -1).\n"
         "trackhost: INFO: 1 cycle in T s, 0 records written.\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned true.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"stop false",
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 2.\n"
         "trackhost: INFO: start returned true.\n"
         "trackhost: INFO: the host's storages hold 0 tracker and 0 controller records.\n"
         "trackhost: INFO: data cycles for 5 cycles.\n"
         "trackhost: INFO: 5 cycles in T s, 0 records written.\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned false.\n"
         "trackhost: ERROR: stop failed; the device's messages above say why.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"},
        {"delete false",
         "trackhost: INFO: init returned 1.\n"
         "trackhost: INFO: configure returned 2.\n"
         "trackhost: INFO: start returned true.\n"
         "trackhost: INFO: the host's storages hold 0 tracker and 0 controller records.\n"
         "trackhost: INFO: data cycles for 5 cycles.\n"
         "trackhost: INFO: 5 cycles in T s, 0 records written.\n"
         "scripted: INFO: ScriptedDevice: stop.\n"
         "trackhost: INFO: stop returned true.\n"
         "scripted: INFO: ScriptedDevice: deleted.\n"
         "trackhost: ERROR: deleteDev failed.\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.script);
        // All cases share one fixture object, so the options are reset to keep one case's settings
        // out of the next.
        options = HostOptions();
        // With five cycles asked for, "fail-cycle 1" can show that a failed cycle ends the run:
        // its summary counts 1 cycle, not 5.
        options.cycles = 5;
        // Without a record format the table heading is absent too, so the tails go straight from
        // the data cycles line to the error or the summary.
        options.format = RecordFormat::none;
        const RunResult result = run(std::string("scripted\n") + c.script + "\n");
        // A failure during clean-up counts as well: "stop false" and "delete false" complete all
        // five cycles and still end with this status.
        EXPECT_EQ(result.status, exitDeviceFailed);
        EXPECT_EQ(result.output, std::string("scripted: INFO: ScriptedDevice: init.\n") + c.tail);
    }
}

TEST_F(HostRunTest, CheckStopsAfterInit) {
    // The scripted plug-in needs no simulator; --no-sim keeps the check from loading one.
    options.check = true;
    options.noSimulator = true;
    // The storage counts come from the "records 3 0" line although configure never runs. The exact
    // output also shows that the device is deleted without a start or a stop.
    const RunResult result = run("scripted\nrecords 3 0\n");
    EXPECT_EQ(result.status, exitSuccess);
    EXPECT_EQ(result.output,
              "scripted: INFO: ScriptedDevice: init.\n"
              "trackhost: INFO: init returned 1.\n"
              "trackhost: INFO: the configuration is good; the host's storages hold 3 tracker "
              "and 0 controller records.\n"
              "scripted: INFO: ScriptedDevice: deleted.\n");
}

TEST_F(HostRunTest, RecordsGoToTheOutputFile) {
    options.cycles = 2;
    options.format = RecordFormat::csv;
    options.outputPath = fileFor(".csv");
    options.progressEvery = 0;
    const RunResult result = run("scripted\nrecords 1 0\n");
    EXPECT_EQ(result.status, exitSuccess);
    EXPECT_NE(
        result.output.find("data cycles for 2 cycles, records to " + options.outputPath + ".\n"),
        std::string::npos)
        << result.output;
    // "1,tracker," begins the first data row, so its absence shows that the rows went to the file
    // and not to standard output as well.
    EXPECT_EQ(result.output.find("1,tracker,"), std::string::npos) << result.output;
    // Binary mode leaves the line endings as they were written, so a "\r\n" would fail the
    // comparison.
    std::ifstream file(options.outputPath, std::ios::binary);
    std::stringstream written;
    written << file.rdbuf();
    // A tracker row has no valuators or buttons but keeps their columns, hence the two commas at
    // its end: ten values and two empty fields for the twelve headings.
    EXPECT_EQ(written.str(),
              "cycle,kind,record,time,x,y,z,azim,elev,roll,valuators,buttons\n"
              "1,tracker,1,0.000000,1.00000,1.00000,-0.25000,10.00000,0.00000,0.00000,,\n"
              "2,tracker,1,0.000000,2.00000,1.00000,-0.50000,20.00000,0.00000,0.00000,,\n");
}

TEST_F(HostRunTest, RefusedConfigurationNamesFileAndLine) {
    // The unclosed vector is on the second line of the text, hence ":2:" in the message. No line
    // from the scripted device appears, so the refusal comes before init.
    const RunResult result = run("scripted\nrecords [1, 2\n");
    EXPECT_EQ(result.status, exitFileRefused);
    EXPECT_EQ(result.output, "trackhost: ERROR: " + configPath +
                                 ":2: the vector \"[1, 2\" has no closing \"]\".\n");
}

// This test repeats the set-up instead of calling run, because run would replace pluginPath with
// the scripted plug-in. The output is compared unfiltered, so a loading line would fail it as
// well.
TEST_F(HostRunTest, MissingPluginIsALoadFailure) {
    {
        std::ofstream file(configPath);
        file << "scripted\n";
    }
    options.configPath = configPath;
    options.pluginPath = "no-such-plugin-file";
    options.printer.showDate = options.printer.showTime = options.printer.showThreadId = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(runHost(options), exitLoadFailed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "trackhost: ERROR: the plug-in cannot be loaded: there is no file "
              "\"no-such-plugin-file\".\n");
}

}  // namespace
