// createDev and deleteDev, and the rules by which the device gets its own printer.
#include <cstring>

#include "tests/driver/DriverFixture.h"

namespace drivertest {
namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(EntryPoints, DeleteDevOfNullIsFalse) { EXPECT_FALSE(deleteDev(nullptr)); }

TEST(EntryPoints, DeleteDevOfADeviceIsTrue) {
    ConfigTable config;
    CMessageH printer = quietPrinter("host");
    OutputCapture quiet;
    CBase* device = createDev(config.get(), &printer);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(deleteDev(device));
}

using DeviceNaming = DriverTest;

// Without a host printer the version line is printed before the device renames its
// default printer: it carries "CBase", every later line "VADizav".
TEST_F(DeviceNaming, WithoutHostPrinterVersionLineIsCBaseAndLaterLinesVADizav) {
    ASSERT_NE(create(nullptr), nullptr);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_NE(output[0].find(" CBase["), std::string::npos) << output[0];
    EXPECT_TRUE(endsWith(output[0], "]: INFO: VERSION               : 5.5")) << output[0];

    OutputCapture capture;
    EXPECT_EQ(device->sendData(1, 2), -1);
    const std::vector<std::string> later = capture.lines();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].find(" VADizav["), std::string::npos) << later[0];
    EXPECT_TRUE(endsWith(later[0], "]: WARNING: VADizav: Can not send any data.")) << later[0];
}

// The device's printer is a copy of the host's with component level 1: a host debug level
// of 1 turns the device's DEBUG lines on, the host's own component level does not.
struct LevelCase {
    int32_t hostComponentLevel;
    int32_t debugLevel;
    bool deviceDebugOn;
};

void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << "host component level " << c.hostComponentLevel << ", debug level " << c.debugLevel;
}

class DeviceLevel : public DriverTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(DeviceLevel, DeviceDebugFollowsComponentLevelOne) {
    const LevelCase& c = GetParam();
    hostPrinter.componentLevel = c.hostComponentLevel;
    hostPrinter.debugLevel = c.debugLevel;
    hostPrinter.debugThreshold = 50;
    ASSERT_NE(create(&hostPrinter), nullptr);
    std::vector<std::string> expected = {"host: INFO: VERSION               : 5.5"};
    if (c.deviceDebugOn) expected.push_back("host: DEBUG: VADizav: \"constructor\" called.");
    EXPECT_EQ(output, expected);
}

INSTANTIATE_TEST_SUITE_P(HostLevels, DeviceLevel,
                         ::testing::Values(LevelCase{7, 1, true}, LevelCase{7, 7, false},
                                           LevelCase{1, 3, false}, LevelCase{0, 50, true}));

TEST_F(DeviceNaming, ChangesToTheHostPrinterAfterCreateDevDoNotReachTheDevice) {
    hostPrinter.debugLevel = 1;
    ASSERT_NE(create(&hostPrinter), nullptr);
    std::strcpy(hostPrinter.name, "changed");
    hostPrinter.debugLevel = 0;
    hostPrinter.enabled = 0;

    OutputCapture capture;
    EXPECT_TRUE(device->start());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"host: DEBUG: VADizav: \"start\" called."});
}

TEST_F(DeviceNaming, InitWithoutInitInfoFailsBeforeTheHardware) {
    ASSERT_NE(create(&hostPrinter), nullptr);
    OutputCapture capture;
    EXPECT_EQ(device->init(nullptr), -1);
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"host: ERROR: VADizav: Init info is empty."});
    EXPECT_TRUE(calls("ISD_OpenTracker").empty());
}

// A host that hands no option table gets a report, not a crash, and the unit stays closed.
TEST_F(DeviceNaming, InitWithoutConfigurationTableFailsBeforeTheHardware) {
    device = createDev(nullptr, &hostPrinter);
    ASSERT_NE(device, nullptr);
    DeviceInitInfo info = host.info();
    OutputCapture capture;
    EXPECT_EQ(device->init(&info), -1);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "host: ERROR: VADizav: config is empty.");
    EXPECT_TRUE(calls("ISD_OpenTracker").empty());
}

}  // namespace
}  // namespace drivertest
