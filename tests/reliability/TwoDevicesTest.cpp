// Two devices in one host, each on its own simulated unit and sharing the host's two
// storages: the second device's records follow the first's. Stopping and deleting either
// one leaves the other delivering, and the vendor library stays loaded until the last
// tracker closes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/VendorLibrary.h"
#include "tests/reliability/ReliabilityDevice.h"
#include "tests/reliability/ReliabilityHost.h"

namespace reliability {
namespace {

// Two active stations, every station still until the test moves it.
const std::string kUnit =
    "type 1\nmodel 3\nstations 2\nactive 1 2\npose 1 0 0 0 0 0 0\npose 2 0.5 0.5 0.5 0 0 0\n";

// 1, 2 and 3 metres along the unit's x axis as the host's CAVE z word (feet, 0.00001).
constexpr int32_t kCaveZ[] = {0, -328083, -656167, -984251};

struct Survivor {
    const char* name;
    int first;  // index of the device stopped and deleted first (0 or 1)
};

void PrintTo(const Survivor& survivor, std::ostream* out) { *out << survivor.name; }

class TwoDevices : public ::testing::TestWithParam<Survivor> {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulator().isLoaded()) << simulator().error();
        simulator().reset();
        std::string error;
        ASSERT_TRUE(simulator().loadScenario(kUnit, &error)) << error;
    }
    void TearDown() override { simulator().reset(); }

    // Moves station 1 of the unit behind handle to metres along its x axis.
    static void moveStation1(int32_t handle, float metres) {
        const float position[3] = {metres, 0.0f, 0.0f};
        ASSERT_EQ(simulator().control().setPose(handle, 1, position, nullptr), 1);
    }
    static void pressFirstButton(int32_t handle, int32_t pressed) {
        const int32_t buttons[8] = {pressed, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(simulator().control().setButtons(handle, 2, buttons), 1);
    }

    // One cycle of device i; its marked tracker and controller records.
    std::vector<uint32_t> cycle(HostedDevice& device,
                                std::vector<uint32_t>* controllers = nullptr) {
        EXPECT_EQ(device.cycle(), 1);
        EXPECT_TRUE(device.messages("ERROR").empty());
        if (controllers != nullptr) *controllers = markedRecords(host.masks[1]);
        return markedRecords(host.masks[0]);
    }

    Host host;
    SleepCounter sleeps;
    CMessageH printer = quietPrinter("host");
};

TEST_P(TwoDevices, StoppingOneLeavesTheOtherDeliveringAndTheLibraryLoaded) {
    const int first = GetParam().first;
    const int second = 1 - first;
    ConfigTable configs[2] = {ConfigTable("tracker1"), ConfigTable("tracker2")};
    std::unique_ptr<HostedDevice> devices[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("device " + std::to_string(i + 1));
        configs[i].add("wands 0 1 0 0 0 0 0 0");
        devices[i] = std::make_unique<HostedDevice>(configs[i], host, printer);
        ASSERT_TRUE(devices[i]->made());
        ASSERT_EQ(devices[i]->init(), 1);
        ASSERT_EQ(devices[i]->configure(), 1);
    }
    // Device i drives unit i + 1; its trackers are records 2i + 1 and 2i + 2, its
    // controller record i + 1.
    ASSERT_EQ(simulator().control().openCount(), 2);
    ASSERT_EQ(host.trackers.count(), 4u);
    ASSERT_EQ(host.controllers.count(), 2u);
    const auto handle = [](int i) { return static_cast<int32_t>(i + 1); };
    const auto firstTracker = [](int i) { return static_cast<uint32_t>(2 * i + 1); };
    const auto controller = [](int i) { return static_cast<uint32_t>(i + 1); };

    // Both deliver, each from its own unit into its own records.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("device " + std::to_string(i + 1));
        moveStation1(handle(i), static_cast<float>(i + 1));
        pressFirstButton(handle(i), 1);
        std::vector<uint32_t> controllers;
        EXPECT_EQ(cycle(*devices[i], &controllers),
                  (std::vector<uint32_t>{firstTracker(i), firstTracker(i) + 1}));
        EXPECT_EQ(controllers, std::vector<uint32_t>{controller(i)});
        EXPECT_EQ(word(host.trackers.traRecord(firstTracker(i)).z), kCaveZ[i + 1]);
        EXPECT_EQ(host.controllers.conRecord(controller(i)).buttons[0], 1u);
    }
    EXPECT_EQ(simulator().journalLinesStartingWith("ISD_GetData handle=1 ").size(), 1u);
    EXPECT_EQ(simulator().journalLinesStartingWith("ISD_GetData handle=2 ").size(), 1u);

    // The first one goes; the unit it leaves open keeps the library loaded.
    simulator().clearJournal();
    EXPECT_TRUE(devices[first]->stop());
    devices[first]->destroy();
    devices[first].reset();
    const std::string closed = "handle=" + std::to_string(handle(first)) + " ";
    for (const std::string& line : simulator().journal()) {
        if (line.find("handle=") == std::string::npos) continue;
        EXPECT_NE(line.find(closed), std::string::npos) << "a call for the other unit: " << line;
    }
    EXPECT_EQ(simulator().journalLinesStartingWith("ISD_NumOpenTrackers -> 1 count=1").size(), 1u);
    EXPECT_EQ(simulator().control().openCount(), 1);
    EXPECT_TRUE(isd::vendorLibraryLoaded());

    // The other goes on delivering every change, and nothing writes the records of the
    // device that is gone.
    const TraData goneTracker = host.trackers.traRecord(firstTracker(first));
    const ConData goneController = host.controllers.conRecord(controller(first));
    constexpr int kCycles = 50;
    int delivered = 0;
    for (int k = 0; k < kCycles; ++k) {
        // 3, 2, 1, 3 ... metres: the first differs from where both units were left.
        moveStation1(handle(second), 3.0f - static_cast<float>(k % 3));
        pressFirstButton(handle(second), k % 2 == 0 ? 0 : 1);
        std::vector<uint32_t> controllers;
        const std::vector<uint32_t> trackers = cycle(*devices[second], &controllers);
        if (trackers == std::vector<uint32_t>{firstTracker(second)} &&
            controllers == std::vector<uint32_t>{controller(second)} &&
            word(host.trackers.traRecord(firstTracker(second)).z) == kCaveZ[3 - k % 3] &&
            host.controllers.conRecord(controller(second)).buttons[0] == (k % 2 == 0 ? 0u : 1u)) {
            ++delivered;
        }
    }
    EXPECT_EQ(delivered, kCycles);
    EXPECT_EQ(std::memcmp(&host.trackers.traRecord(firstTracker(first)), &goneTracker,
                          sizeof goneTracker),
              0);
    EXPECT_EQ(std::memcmp(&host.controllers.conRecord(controller(first)), &goneController,
                          sizeof goneController),
              0);

    // The last close releases the library: later calls no longer reach the simulator.
    simulator().clearJournal();
    EXPECT_TRUE(devices[second]->stop());
    devices[second]->destroy();
    EXPECT_EQ(simulator().journalLinesStartingWith("ISD_NumOpenTrackers -> 1 count=0").size(), 1u);
    EXPECT_EQ(simulator().control().openCount(), 0);
    EXPECT_FALSE(isd::vendorLibraryLoaded());
    simulator().clearJournal();
    unsigned char block[isd::kDataBlockSize];
    EXPECT_EQ(ISD_GetData(handle(second), block), 0);
    EXPECT_EQ(simulator().control().journalLineCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, TwoDevices,
                         ::testing::Values(Survivor{"FirstStopsFirst", 0},
                                           Survivor{"SecondStopsFirst", 1}),
                         [](const ::testing::TestParamInfo<Survivor>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace reliability
