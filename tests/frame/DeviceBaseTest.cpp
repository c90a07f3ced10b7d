// The device base: the device's own printer and the fields set at construction.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/CBase.h"
#include "frame/CMessageH.h"
#include "tests/frame/FrameTestSupport.h"

namespace {

// A device that only shows what the base set up.
class ProbeDevice : public CBase {
public:
    explicit ProbeDevice(const CMessageH* hostPrinter) : CBase(hostPrinter) {}
    int32_t init(DeviceInitInfo*) override { return -1; }
    bool start() override { return false; }
    int32_t configure() override { return 0; }
    bool stop() override { return false; }
    bool printInfo() override { return false; }
    int32_t recvData(uint32_t*, int32_t) override { return -1; }
    int32_t sendData(int32_t, int32_t) override { return -1; }

    const CMessageH* messages() const { return printer; }
    bool owns() const { return ownsPrinter; }
    bool input() const { return inputConnector; }
    int32_t result() const { return configureResult; }
    uint32_t word() const { return unusedWord; }
};

TEST(DeviceBase, WithoutAHostPrinterTheDeviceHasADefaultOneNamedCBase) {
    ProbeDevice device(nullptr);
    ASSERT_NE(device.messages(), nullptr);
    CMessageH expected;
    expected.setDefaults().setName("CBase");
    expected.setComponentLevel(1);
    EXPECT_EQ(std::memcmp(device.messages(), &expected, sizeof expected), 0);
    EXPECT_TRUE(device.owns());
    EXPECT_TRUE(device.input());
    EXPECT_EQ(device.result(), 1);
    EXPECT_EQ(device.word(), 0u);
}

TEST(DeviceBase, HostPrinterIsCopiedWholeWithComponentLevel1) {
    CMessageH host = frametest::quietPrinter("TrackHost");
    std::strcpy(host.errorLabel, "FEHLER");
    host.debugLevel = 4;
    host.debugThreshold = 9;
    host.setComponentLevel(7);

    ProbeDevice device(&host);
    ASSERT_NE(device.messages(), &host);
    CMessageH expected = host;
    expected.setComponentLevel(1);
    EXPECT_EQ(std::memcmp(device.messages(), &expected, sizeof expected), 0);
    EXPECT_EQ(host.componentLevel, 7);  // the host's own printer is left as it was

    // Later changes of the host's printer do not reach the device.
    host.setName("Renamed");
    host.enabled = 0;
    EXPECT_STREQ(device.messages()->name, "TrackHost");
    EXPECT_EQ(device.messages()->enabled, 1);
    EXPECT_EQ(frametest::captureOutput([&] { device.messages()->error("x"); }),
              "TrackHost: FEHLER: x\n");
}

}  // namespace
