// The message printer: header switches, DEBUG gating, enabled, names and open lines.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <thread>

#include "frame/CMessageH.h"
#include "platform/Platform.h"
#include "tests/frame/FrameTestSupport.h"

using frametest::captureOutput;
using frametest::quietPrinter;

namespace {

// The tag stands in for the ": " after the printer's name, so an expected line appends either this
// or ": ", not both. For id 17 it is "[17]: ".
std::string threadTag(uint32_t id) { return "[" + std::to_string(id) + "]: "; }

}  // namespace

TEST(MessagePrinter, SetDefaultsSetsEveryFieldWhateverWasThere) {
    CMessageH printer;
    // The 0xAB fill gives every byte a value that no default has. A field that setDefaults leaves
    // out then shows up as garbage, where fresh memory might happen to hold the right value.
    std::memset(&printer, 0xAB, sizeof printer);
    printer.setDefaults();
    EXPECT_EQ(printer.showDate, 1);
    EXPECT_EQ(printer.showTime, 1);
    EXPECT_EQ(printer.showThreadId, 1);
    EXPECT_EQ(printer.enabled, 1);
    EXPECT_STREQ(printer.name, "MESSAGE");
    EXPECT_STREQ(printer.infoLabel, "INFO");
    EXPECT_STREQ(printer.errorLabel, "ERROR");
    EXPECT_STREQ(printer.warningLabel, "WARNING");
    EXPECT_STREQ(printer.debugLabel, "DEBUG");
    EXPECT_EQ(printer.debugThreshold, 1);
    EXPECT_EQ(printer.debugLevel, 0);
    EXPECT_EQ(printer.componentLevel, 0);
    // Both levels are 0 here and therefore equal, yet the gate must stay shut: level 0 means off,
    // not a match with component 0.
    EXPECT_FALSE(printer.isDebugOn());
}

// Every combination of the three header switches, on the default printer's other fields.
TEST(MessagePrinter, HeaderFollowsDateTimeAndThreadSwitches) {
    // captureOutput runs its action on the calling thread, so the id read here is the one the
    // header must show.
    const uint32_t tid = platform::currentThreadId();
    // The counter serves as a set of three flags: 5 is binary 101, so date and thread are on and
    // time is off.
    for (int bits = 0; bits < 8; ++bits) {
        const bool date = (bits & 1) != 0;
        const bool time = (bits & 2) != 0;
        const bool thread = (bits & 4) != 0;
        SCOPED_TRACE("date " + std::to_string(date) + " time " + std::to_string(time) + " thread " +
                     std::to_string(thread));
        CMessageH printer;
        printer.setDefaults().setName("CDynamicLibH");
        printer.showDate = date;
        printer.showTime = time;
        printer.showThreadId = thread;

        std::time_t before = 0;
        std::time_t after = 0;
        const std::string line = captureOutput([&] {
            // The two clock readings enclose the printing call. The header's second should equal
            // one of them, and expectStampedLine accepts either, so a tick in between does not
            // fail the test.
            before = std::time(nullptr);
            printer.error("CDynamicLibH: Library name is empty.");
            after = std::time(nullptr);
        });

        // The pieces follow the header's order, date before time, and each brings its own trailing
        // space, so the name comes right after the last one.
        std::string format;
        if (date) format += "%b %d ";
        if (time) format += "%X ";
        // The class name is expected twice: once as the printer's name in the header and once as
        // part of the message text, which the printer passes on unchanged.
        const std::string rest = std::string("CDynamicLibH") + (thread ? threadTag(tid) : ": ") +
                                 "ERROR: CDynamicLibH: Library name is empty.\n";
        // Without date and time the line holds nothing that depends on the clock, so it can be
        // compared exactly.
        if (format.empty()) {
            EXPECT_EQ(line, rest);
        } else {
            frametest::expectStampedLine(line, format.c_str(), before, after, rest);
        }
    }
}

TEST(MessagePrinter, DateAndTimeInTheDefaultLocaleAreMonthDayAnd24HourTime) {
    CMessageH printer;
    printer.setDefaults().setName("P");
    printer.showThreadId = 0;
    const std::string line = captureOutput([&] { printer.info("x"); });
    // The moment of printing is unknown, so only the shape is checked. regex_match must cover the
    // whole output, including the line end, and the seconds may start with 6 to allow for a leap
    // second.
    EXPECT_TRUE(std::regex_match(line, std::regex("[A-Z][a-z]{2} [0-3][0-9] "
                                                  "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] P: INFO: x\n")))
        << line;
}

// The printer is created on one thread and used on another, so an id remembered from its creation
// would fail here.
TEST(MessagePrinter, ThreadIdIsTheCallingThreads) {
    CMessageH printer = quietPrinter("P");
    printer.showThreadId = 1;
    uint32_t otherId = 0;
    const std::string line = captureOutput([&] {
        std::thread other([&] {
            otherId = platform::currentThreadId();
            printer.warning("w");
        });
        // The join has to happen inside the capture: it makes sure that the line is written before
        // the output is collected and that otherId is set before it is read below.
        other.join();
    });
    EXPECT_NE(otherId, platform::currentThreadId());
    EXPECT_EQ(line, "P" + threadTag(otherId) + "WARNING: w\n");
}

TEST(MessagePrinter, EachLevelWritesItsOwnLabel) {
    CMessageH printer = quietPrinter("Host");
    std::strcpy(printer.infoLabel, "Info");
    std::strcpy(printer.errorLabel, "Fehler");
    std::strcpy(printer.warningLabel, "Warnung");
    std::strcpy(printer.debugLabel, "Debug");
    // At the default threshold of 1, level 1 opens the gate for every component. Without it the
    // fourth line would be missing.
    printer.debugLevel = 1;
    const std::string out = captureOutput([&] {
        printer.info("a");
        printer.error("b");
        printer.warning("c");
        printer.debug("d");
    });
    EXPECT_EQ(out, "Host: Info: a\nHost: Fehler: b\nHost: Warnung: c\nHost: Debug: d\n");
}

// The expected answer follows one rule: debugLevel is not 0, and it either equals componentLevel
// or is at least debugThreshold. With level 3 and threshold 5, component 3 prints and component 1
// does not.
struct DebugGateCase {
    int32_t debugLevel;
    int32_t debugThreshold;
    int32_t componentLevel;
    bool on;
};

TEST(MessagePrinter, DebugGateByLevelsAndThreshold) {
    const DebugGateCase cases[] = {
        {0, 1, 0, false},   // defaults: DEBUG off
        {0, -5, 0, false},  // level 0 is off even when it equals the component and threshold
        {3, 5, 3, true},    // the component's own level
        {3, 5, 1, false},   // another component's level below the threshold
        {4, 5, 3, false},   {5, 5, 1, true},  // at the threshold: every printer
        {5, 5, 3, true},    {6, 5, 1, true},
        {1, 1, 1, true},                        // level 1 with the default threshold
        {1, 1, 3, true},    {-2, 1, -2, true},  // a negative level only where the component matches
        {-2, 1, 3, false},  {-2, -3, 1, true},  // signed comparison with a negative threshold
        {-4, -3, 1, false},
    };
    for (const DebugGateCase& c : cases) {
        SCOPED_TRACE("debugLevel " + std::to_string(c.debugLevel) + " threshold " +
                     std::to_string(c.debugThreshold) + " component " +
                     std::to_string(c.componentLevel));
        CMessageH printer = quietPrinter("P");
        printer.debugLevel = c.debugLevel;
        printer.debugThreshold = c.debugThreshold;
        printer.setComponentLevel(c.componentLevel);
        EXPECT_EQ(printer.isDebugOn(), c.on);
        // The output is checked besides the gate's answer, so debug() cannot stray from
        // isDebugOn(). A shut gate must not leave even a header behind.
        EXPECT_EQ(captureOutput([&] { printer.debug("d"); }), c.on ? "P: DEBUG: d\n" : "");
    }
}

TEST(MessagePrinter, DisabledPrinterWritesNothingButContinuationsStillAppear) {
    CMessageH printer = quietPrinter("P");
    printer.enabled = 0;
    printer.debugLevel = 1;
    EXPECT_TRUE(printer.isDebugOn());  // the gate answers by the levels alone
    const std::string out = captureOutput([&] {
        printer.info("a");
        printer.error("b");
        printer.warning("c");
        printer.debug("d");
        // The printer drops this text, but the stream output and endMessageLine() after it do not
        // ask the printer. Code that continues an open line therefore still writes its tail when
        // the printer is disabled.
        printer.error("open ", false);
        std::cout << "tail";
        endMessageLine();
    });
    EXPECT_EQ(out, "tail\n");
}

TEST(MessagePrinter, OpenLineIsContinuedByTheNextOutput) {
    CMessageH printer = quietPrinter("P");
    const std::string out = captureOutput([&] {
        printer.error("value ", false);
        std::cout << 42;
        endMessageLine();
        // An open line does not suppress the next message's header, which is why the expected text
        // runs "aP: WARNING".
        printer.info("a", false);
        printer.warning("b");
    });
    EXPECT_EQ(out, "P: ERROR: value 42\nP: INFO: aP: WARNING: b\n");
}

TEST(MessagePrinter, NameIsCutTo99Characters) {
    // The lengths surround the limit: 99 is kept whole, 100 loses one character and 150 loses 51.
    // Length 0 checks that an empty name is accepted.
    for (size_t length : {size_t{0}, size_t{98}, size_t{99}, size_t{100}, size_t{150}}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string name(length, 'n');
        const std::string kept = name.substr(0, 99);
        // Starting from a longer name shows whether setName ends the new one properly; for length
        // 0 none of the old text may remain.
        CMessageH printer = quietPrinter("old name that must go");
        printer.setName(name.c_str());
        EXPECT_EQ(std::string(printer.name), kept);
        EXPECT_EQ(captureOutput([&] { printer.info("t"); }), kept + ": INFO: t\n");
    }
}

TEST(MessagePrinter, HostNameWithoutTerminatorIsReadWithinItsField) {
    CMessageH printer = quietPrinter("P");
    // All 100 bytes are filled, including the last, which setName keeps for the terminator. The
    // printer must stop at the field's size, so 100 characters appear here against at most 99
    // after setName.
    std::memset(printer.name, 'N', sizeof printer.name);
    EXPECT_EQ(captureOutput([&] { printer.info("t"); }), std::string(100, 'N') + ": INFO: t\n");
}
