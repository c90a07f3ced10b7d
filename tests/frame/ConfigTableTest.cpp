// The end-of-init report of option lines that no component consumed.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "frame/CConfigH.h"
#include "frame/CMessageH.h"
#include "platform/Platform.h"
#include "tests/frame/FrameTestSupport.h"

using frametest::captureOutput;

namespace {

// Each test fills a host table through add, runs the static check on it and compares both the
// returned verdict and the exact text printed. No state outlives a test, because gtest builds a
// new fixture for each one.
class ConfigTable : public testing::Test {
protected:
    // The table is the host's: built zeroed, then filled line by line.
    ConfigOption& add(const char* name, uint32_t lineNumber, bool consumed) {
        // The count doubles as the write index, so lines sit without gaps from slot 0 in the order
        // of the calls. Nothing here checks the bound: a test may add at most kMaxConfigOptions
        // lines.
        ConfigOption& option = config->options[config->optionCount++];
        option.name = name;
        option.lineNumber = lineNumber;
        option.consumed = consumed ? 1 : 0;
        return option;
    }

    std::unique_ptr<CConfigH> config = std::make_unique<CConfigH>();
    CMessageH printer = frametest::quietPrinter("VADizav");
};

TEST_F(ConfigTable, EmptyTableIsComplete) {
    // Starts as the opposite of the expected verdict, so the last check fails if the call never
    // assigns it.
    bool result = false;
    EXPECT_EQ(
        captureOutput([&] { result = CConfigH::checkIfConfigCompleted(config.get(), &printer); }),
        "");
    EXPECT_TRUE(result);
}

TEST_F(ConfigTable, FullyConsumedTableIsComplete) {
    add("port", 2, true);
    add("NoSuchOption", 3, true);  // consumed by someone: never reported, whatever its name
    bool result = false;
    EXPECT_EQ(
        captureOutput([&] { result = CConfigH::checkIfConfigCompleted(config.get(), &printer); }),
        "");
    EXPECT_TRUE(result);
}

TEST_F(ConfigTable, EveryUnconsumedLineIsReportedInTableOrder) {
    add("Frobnicate", 7, false);
    add("port", 8, true);
    // The largest uint32_t: formatted as a signed number it would print as -1.
    add("ValuatorOrder", 4294967295u, false);
    bool result = true;
    const std::string out =
        captureOutput([&] { result = CConfigH::checkIfConfigCompleted(config.get(), &printer); });
    EXPECT_EQ(
        out,
        "VADizav: ERROR: CConfigH: Unknown option \"Frobnicate\" found at line 7.\n"
        "VADizav: ERROR: CConfigH: Unknown option \"ValuatorOrder\" found at line 4294967295.\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(config->options[0].consumed, 0);  // the check changes no flag
    EXPECT_EQ(config->options[1].consumed, 1);
    EXPECT_EQ(config->options[2].consumed, 0);
}

TEST_F(ConfigTable, CountBeyondTheTableIsNotWalkedPast) {
    for (uint32_t i = 0; i < kMaxConfigOptions; ++i) add("port", i + 1, true);
    config->optionCount = 40;  // outside the contract; the table holds 32 lines
    bool result = false;
    EXPECT_EQ(
        captureOutput([&] { result = CConfigH::checkIfConfigCompleted(config.get(), &printer); }),
        "");
    EXPECT_TRUE(result);
}

TEST_F(ConfigTable, ReportReachesTheUserWithoutAPrinter) {
    add("bogus", 1, false);
    bool result = true;
    std::time_t before = 0;
    std::time_t after = 0;
    const std::string out = captureOutput([&] {
        // The report carries the time of printing, and the clock may tick during the call, so the
        // stamp is accepted between these two readings.
        before = std::time(nullptr);
        result = CConfigH::checkIfConfigCompleted(config.get(), nullptr);
        after = std::time(nullptr);
    });
    frametest::expectStampedLine(
        out, "%b %d %X ", before, after,
        "CConfigH[" + std::to_string(platform::currentThreadId()) +
            "]: ERROR: CConfigH: Unknown option \"bogus\" found at line 1.\n");
    EXPECT_FALSE(result);
}

}  // namespace
