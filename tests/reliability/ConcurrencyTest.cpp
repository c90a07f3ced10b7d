// Host reader threads against the data cycle: while recvData stores a new pose and a new
// controller state for every station on every cycle, readers lock the host's storages as a
// host does and copy the records out. Every field of a sample is tied to the others, so a
// record copied while the device was halfway through writing it shows as torn.
//
// Sample v of station s (v = 4 * cycle + s):
//   position (a, a, a) metres with a = v / 1000, angles (d, d, d) degrees with d = v / 1000
//   (below 180, where the unit reports azimuth as it is);
//   in the host's CAVE axes y = -x, z = -x, azim = -elev, roll = -elev, and x in units of
//   0.00001 ft is 328.084 * v, elev is 100 * v;
//   both analog values (37 * v) mod 256, all eight buttons pressed exactly when it is above
//   127, so both valuators are equal and positive exactly when the buttons are pressed.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "frame/CDataStorage.h"
#include "platform/Platform.h"
#include "tests/reliability/ReliabilityDevice.h"
#include "tests/reliability/ReliabilityHost.h"

namespace reliability {
namespace {

constexpr int32_t kStations = 4;
constexpr int kReaders = 4;
constexpr uint32_t kMinCycles = 500;
constexpr uint32_t kMaxCycles = 40000;  // keeps the angles below 180 degrees
constexpr uint64_t kRunMicroseconds = 1500000;
// Words of x that two samples of one station (at least 4 apart) differ by, at the least.
constexpr double kFeetWordsPerSample = 328.084;
constexpr double kPositionTolerance = 64.0;

const std::string kUnit = "type 1\nmodel 3\nstations 4\nactive 1 2 3 4\n";

int32_t analogFor(uint32_t v) { return static_cast<int32_t>((37 * v) % 256); }

bool untouched(const void* record, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != kUntouchedByte) return false;
    }
    return true;
}

// The sample number a whole tracker record n carries, 0 when the device has not written
// it yet, or -1 when its fields do not belong to one sample of station n.
int64_t trackerSample(const TraData& r, uint32_t n) {
    if (untouched(&r, sizeof r)) return 0;
    const int32_t x = word(r.x);
    const int32_t elev = word(r.elev);
    if (word(r.id) != static_cast<int32_t>(n) || word(r.y) != -x || word(r.z) != -x ||
        word(r.azim) != -elev || word(r.roll) != -elev) {
        return -1;
    }
    const int64_t v = std::llround(elev / 100.0);
    if (v <= 0 || v % kStations != static_cast<int64_t>(n) % kStations) return -1;
    if (std::fabs(x - kFeetWordsPerSample * static_cast<double>(v)) > kPositionTolerance) return -1;
    return v;
}

// 1 for a whole controller record n, 0 when not written yet, -1 when torn.
int controllerWhole(const ConData& r, uint32_t n) {
    if (untouched(&r, sizeof r)) return 0;
    if (word(r.id) != static_cast<int32_t>(n) || word(r.valuatorCount) != 2 ||
        word(r.buttonCount) != 8 || word(r.valuatorOffset) != 36 || word(r.buttonOffset) != 44) {
        return -1;
    }
    const int32_t first = word(r.valuators[0]);
    if (word(r.valuators[1]) != first) return -1;
    const uint8_t pressed = first > 0 ? 0xFF : 0x00;
    if (r.buttons[0] != pressed || r.buttons[1] != 0 || r.buttons[2] != 0 || r.buttons[3] != 0) {
        return -1;
    }
    return 1;
}

// What one reader saw.
struct ReaderTally {
    uint64_t recordsRead = 0;  // written records copied out
    uint64_t changesSeen = 0;  // copies that differed from the reader's previous copy
    uint64_t torn = 0;
    uint64_t wentBack = 0;  // an older tracker sample after a newer one
    uint64_t lockFailures = 0;
    std::string firstFault;
};

// Locks as a host does: through the system mutex directly, or through the storage's
// CMutexH with the plug-in frame's own operations.
struct StorageLock {
    const HostStorage& host;
    CDataStorage* storage;
    bool throughFrame;
    bool lock() const { return throughFrame ? storage->lock() : host.lock(); }
    bool unlock() const { return throughFrame ? storage->unlock() : host.unlock(); }
};

void readUntilDone(Host& host, bool throughFrame, const std::atomic<bool>& done,
                   ReaderTally& tally) {
    const StorageLock trackers{host.trackers, host.trackers.storage(), throughFrame};
    const StorageLock controllers{host.controllers, host.controllers.storage(), throughFrame};
    int64_t lastSample[kStations + 1] = {};
    ConData lastState[kStations + 1];
    bool finalPass = false;
    while (!finalPass) {
        // One more pass after the writer finished, so its last records are read too.
        finalPass = done.load();
        for (uint32_t n = 1; n <= static_cast<uint32_t>(kStations); ++n) {
            TraData pose;
            if (!trackers.lock()) ++tally.lockFailures;
            std::memcpy(static_cast<void*>(&pose), &host.trackers.traRecord(n), sizeof pose);
            if (!trackers.unlock()) ++tally.lockFailures;
            const int64_t v = trackerSample(pose, n);
            if (v < 0) {
                if (tally.torn++ == 0) tally.firstFault = "tracker record " + std::to_string(n);
            } else if (v > 0) {
                ++tally.recordsRead;
                if (v < lastSample[n]) ++tally.wentBack;
                if (v != lastSample[n]) ++tally.changesSeen;
                lastSample[n] = v;
            }

            ConData state;
            if (!controllers.lock()) ++tally.lockFailures;
            std::memcpy(static_cast<void*>(&state), &host.controllers.conRecord(n), sizeof state);
            if (!controllers.unlock()) ++tally.lockFailures;
            const int whole = controllerWhole(state, n);
            if (whole < 0) {
                if (tally.torn++ == 0) tally.firstFault = "controller record " + std::to_string(n);
            } else if (whole > 0) {
                ++tally.recordsRead;
                if (std::memcmp(&state, &lastState[n], sizeof state) != 0) ++tally.changesSeen;
                lastState[n] = state;
            }
        }
    }
}

TEST(Concurrency, HostReadersNeverSeeATornRecordWhileTheCycleWrites) {
    const simtest::SimulatorHandle& sim = simulator();
    ASSERT_TRUE(sim.isLoaded()) << sim.error();
    sim.reset();
    std::string error;
    ASSERT_TRUE(sim.loadScenario(kUnit, &error)) << error;

    SleepCounter sleeps;
    Host host;
    ConfigTable config;
    config.add("wands 1 1 1 1 0 0 0 0");
    const CMessageH printer = quietPrinter("host");
    HostedDevice device(config, host, printer);
    ASSERT_TRUE(device.made());
    ASSERT_EQ(device.init(), 1) << ::testing::PrintToString(device.output());
    ASSERT_EQ(device.configure(), 1);
    ASSERT_EQ(host.trackers.count(), static_cast<uint32_t>(kStations));
    ASSERT_EQ(host.controllers.count(), static_cast<uint32_t>(kStations));

    std::atomic<bool> done{false};
    std::vector<ReaderTally> tallies(kReaders);
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back(readUntilDone, std::ref(host), i % 2 == 1, std::cref(done),
                             std::ref(tallies[i]));
    }

    const auto& control = sim.control();
    const std::vector<uint32_t> allStations = {1, 2, 3, 4};
    sleeps.clear();
    const uint64_t start = platform::monotonicMicroseconds();
    uint32_t cycles = 0;
    uint32_t wholeCycles = 0;  // cycles that ran through and stored every record
    for (;;) {
        ++cycles;
        for (int32_t s = 1; s <= kStations; ++s) {
            const uint32_t v = 4 * cycles + static_cast<uint32_t>(s);
            const float a = static_cast<float>(v) / 1000.0f;
            const float d = static_cast<float>(v) / 1000.0f;
            const float position[3] = {a, a, a};
            const float angles[3] = {d, d, d};
            const int32_t analog = analogFor(v);
            const int32_t pressed = analog > 127 ? 1 : 0;
            const int32_t buttons[8] = {pressed, pressed, pressed, pressed,
                                        pressed, pressed, pressed, pressed};
            control.setPose(1, s, position, angles);
            control.setAnalog(1, s, analog, analog);
            control.setButtons(1, s, buttons);
        }
        if (device.quietCycle() == 1 && markedRecords(host.masks[0]) == allStations &&
            markedRecords(host.masks[1]) == allStations) {
            ++wholeCycles;
        }
        // The simulator's journal is of no use here; keep it small.
        if (cycles % 1000 == 0) control.clearJournal();
        const uint64_t elapsed = platform::monotonicMicroseconds() - start;
        if (cycles >= kMaxCycles || (cycles >= kMinCycles && elapsed >= kRunMicroseconds)) break;
    }
    done.store(true);
    for (std::thread& reader : readers) reader.join();

    EXPECT_EQ(wholeCycles, cycles);
    EXPECT_EQ(sleeps.waits(), static_cast<uint64_t>(cycles));
    EXPECT_EQ(sleeps.milliseconds(), 10u * cycles) << "one 10 ms wait per cycle";
    uint64_t recordsRead = 0;
    uint64_t torn = 0;
    for (int i = 0; i < kReaders; ++i) {
        const ReaderTally& t = tallies[i];
        SCOPED_TRACE("reader " + std::to_string(i));
        EXPECT_EQ(t.torn, 0u) << "first torn: " << t.firstFault;
        EXPECT_EQ(t.wentBack, 0u);
        EXPECT_EQ(t.lockFailures, 0u);
        // The reader ran while the records changed, not only before or after.
        EXPECT_GE(t.changesSeen, 20u);
        recordsRead += t.recordsRead;
        torn += t.torn;
    }
    // The last cycle's samples are what the host holds at the end.
    for (uint32_t n = 1; n <= static_cast<uint32_t>(kStations); ++n) {
        EXPECT_EQ(trackerSample(host.trackers.traRecord(n), n),
                  static_cast<int64_t>(4 * cycles + n));
        EXPECT_EQ(controllerWhole(host.controllers.conRecord(n), n), 1);
    }
    EXPECT_TRUE(device.stop());

    RecordProperty("cycles", static_cast<int>(cycles));
    RecordProperty("records_read", std::to_string(recordsRead));
    std::cout << "[ figures  ] reader threads: " << kReaders << ", cycles: " << cycles
              << ", records read: " << recordsRead << ", torn records: " << torn << std::endl;
}

}  // namespace
}  // namespace reliability
