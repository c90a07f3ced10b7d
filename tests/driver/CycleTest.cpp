// recvData: records built from the unit's data block, written to the host's storages only
// when they changed, and marked in the change masks.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/Platform.h"
#include "tests/driver/DriverFixture.h"

namespace drivertest {
namespace {

using CycleTest = DriverTest;

// Holds a storage's mutex on another thread for as long as it lives, so that a cycle that
// tries to lock it would block.
class MutexHolder {
public:
    // The constructor returns only after the new thread has reported that it holds the lock, so
    // whatever the test starts next already meets a locked mutex.
    explicit MutexHolder(void* handle) : handle_(handle) {
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        holder_ = std::thread([this, &locked] {
            platform::lockMutex(handle_);
            locked.set_value();
            release_.get_future().wait();
            platform::unlockMutex(handle_);
        });
        isLocked.wait();
    }
    ~MutexHolder() {
        // The thread locks and unlocks the mutex itself and waits in between for this signal.
        // Joining without it would never return, and a std::thread destroyed while still joinable
        // ends the process.
        release_.set_value();
        holder_.join();
    }

private:
    void* handle_;
    std::promise<void> release_;
    std::thread holder_;
};

// A failed assertion here returns from this helper only; the calling test goes on. The new pose
// reaches the records with the next cycle.
void setStill(int32_t station, float x, float y, float z, float azim, float elev, float roll) {
    const float position[3] = {x, y, z};
    const float angles[3] = {azim, elev, roll};
    ASSERT_EQ(DriverTest::sim().control().setPose(0, station, position, angles), 1);
}

// A pose in host byte order, 100000 units to a foot or a degree: 10 degrees are 1000000.
struct PoseWords {
    int32_t x, y, z, azim, elev, roll;
};

PoseWords poseWords(const TraData& record) {
    return {word(record.x),    word(record.y),    word(record.z),
            word(record.azim), word(record.elev), word(record.roll)};
}

// The words are compared exactly, without a tolerance, so that truncating and rounding can be told
// apart.
bool operator==(const PoseWords& a, const PoseWords& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.azim == b.azim && a.elev == b.elev &&
           a.roll == b.roll;
}

std::ostream& operator<<(std::ostream& out, const PoseWords& p) {
    return out << '(' << p.x << ", " << p.y << ", " << p.z << ", " << p.azim << ", " << p.elev
               << ", " << p.roll << ')';
}

// Metres to feet (3.28084, truncated in fixed point), and the CAVE axes.
struct ConversionCase {
    const char* option;  // tracker option line, or empty
    PoseWords expected;
};

// GoogleTest finds this by its name and uses it to show the parameter in failure messages.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << '"' << c.option << '"'; }

class Conversion : public DriverTest, public ::testing::WithParamInterface<ConversionCase> {};

// With the option off, 1, 2 and 3 metres stay on their axes as 328083, 656167 and 984251. In the
// default axes x is the unit's y, y is its -z and z its -x, while azimuth and roll change sign and
// elevation does not.
TEST_P(Conversion, RawPoseBecomesFeetInTheHostAxes) {
    useUnit("stations 1\nactive 1\npose 1 1 2 3 10 20 30\n");
    // An empty option adds no line at all, so that case runs with the default axes.
    if (GetParam().option[0] != '\0') config.add(GetParam().option);
    ASSERT_EQ(createAndInit(), 1);
    // Drops the waits recorded while the device was made and initialised; the single wait of 10
    // expected below is the cycle's own.
    sleeps.clear();
    const platform::ClockReading before = platform::readClock();
    ASSERT_EQ(cycle(), 1);
    const platform::ClockReading after = platform::readClock();
    EXPECT_EQ(sleeps.waits(), std::vector<uint32_t>{10});
    const TraData& record = traRecord(1);
    EXPECT_EQ(poseWords(record), GetParam().expected);
    EXPECT_EQ(word(record.id), 1);
    EXPECT_EQ(record.reserved1, 0u);
    EXPECT_EQ(record.reserved4, 0u);
    // The time stamp is the clock's reading during the cycle. The seconds word is 32 bits,
    // so the comparison is of 32-bit words, and holds across 2038 as well.
    const uint32_t stamp = static_cast<uint32_t>(word(record.seconds));
    // Unsigned differences from this second survive a wrap of the word: from 0xFFFFFFFF to 0 is 1.
    // A stamp earlier than the first reading gives a huge difference and fails.
    const uint32_t first = static_cast<uint32_t>(before.seconds);
    EXPECT_LE(stamp - first, static_cast<uint32_t>(after.seconds) - first)
        << "stamp " << stamp << ", clock " << first << " to " << after.seconds;
    // Milliseconds counted from the start of the first reading's second: a stamp one second later
    // with 20000 microseconds gives 1020.
    const uint64_t stampMilliseconds =
        uint64_t{stamp - first} * 1000 + static_cast<uint32_t>(word(record.microseconds)) / 1000;
    EXPECT_GE(stampMilliseconds, before.milliseconds);
    EXPECT_LE(stampMilliseconds,
              uint64_t{static_cast<uint32_t>(after.seconds) - first} * 1000 + after.milliseconds);
    // The clock is read in milliseconds, so the microseconds are a multiple of 1000 and the
    // division above loses nothing.
    EXPECT_EQ(word(record.microseconds) % 1000, 0);
    EXPECT_EQ(maskBytes(host.masks[0]), (std::vector<int>{0, 0, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Axes, Conversion,
    ::testing::Values(ConversionCase{"cavecoord off",
                                     {328083, 656167, 984251, 1000000, 2000000, 3000000}},
                      ConversionCase{"", {656167, -984251, -328083, -1000000, 2000000, -3000000}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) {
        // GoogleTest takes only letters, digits and underscores in these names and no empty one,
        // so the option text cannot serve as the name.
        return std::string(info.param.option[0] == '\0' ? "CaveCoordinates" : "HostAxes");
    });

// A station's first record after init reaches the host even when it holds the same words
// as a new record: a still station at the origin with zero angles, on its own or on a wand's
// station, in both axes (the CAVE axes turn 0 into -0, which encodes as 0 too). After that
// record only changes are stored, until a second init starts afresh.
struct FirstRecordCase {
    const char* name;
    const char* axes;  // the CAVE axes option line
    bool wand;
};

void PrintTo(const FirstRecordCase& c, std::ostream* out) { *out << c.name; }

class FirstRecord : public DriverTest, public ::testing::WithParamInterface<FirstRecordCase> {
protected:
    // One cycle against storages filled with a stale byte: whether it marked and stored
    // record 1 of each kind the test expects (the controller only on a wand's station).
    void expectCycleStores(bool stored) {
        host.trackers.fill(0xAB);
        host.controllers.fill(0xAB);
        ASSERT_EQ(cycle(), 1);
        const std::vector<int> marked =
            stored ? std::vector<int>{0, 0, 0, 1} : std::vector<int>{0, 0, 0, 0};
        EXPECT_EQ(maskBytes(host.masks[0]), marked);
        // Without a wand the controller mask is the host's own, left as it was.
        if (GetParam().wand) {
            EXPECT_EQ(maskBytes(host.masks[1]), marked);
        }
        EXPECT_EQ(host.trackers.untouched(1), !stored);
        EXPECT_EQ(host.controllers.untouched(1), !(stored && GetParam().wand));
        if (stored) {
            EXPECT_EQ(word(traRecord(1).id), 1);
            EXPECT_EQ(poseWords(traRecord(1)), (PoseWords{0, 0, 0, 0, 0, 0}));
        }
        if (stored && GetParam().wand) {
            EXPECT_EQ(word(conRecord(1).id), 1);
        }
        EXPECT_TRUE(messages("ERROR").empty()) << testing::PrintToString(output);
    }
};

TEST_P(FirstRecord, IsStoredAndMarkedWhateverItHolds) {
    useUnit("stations 1\nactive 1\npose 1 0 0 0 0 0 0\n");
    config.add(GetParam().axes);
    if (GetParam().wand) config.add("wands 1 0 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    {
        SCOPED_TRACE("first cycle");
        expectCycleStores(true);
    }
    {
        SCOPED_TRACE("unchanged");
        expectCycleStores(false);
    }

    // The host starts its storages afresh for the second init, so the records keep their
    // numbers.
    host.trackers.setCount(0);
    host.controllers.setCount(0);
    ASSERT_EQ(init(), 1);
    {
        SCOPED_TRACE("first cycle after the second init");
        expectCycleStores(true);
    }
    {
        SCOPED_TRACE("unchanged after the second init");
        expectCycleStores(false);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StationAtRest, FirstRecord,
    ::testing::Values(FirstRecordCase{"TrackerHostAxes", "cavecoord off", false},
                      FirstRecordCase{"TrackerCaveAxes", "cavecoord on", false},
                      FirstRecordCase{"WandHostAxes", "cavecoord off", true},
                      FirstRecordCase{"WandCaveAxes", "cavecoord on", true}),
    [](const ::testing::TestParamInfo<FirstRecordCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(CycleTest, UnchangedRecordIsNeitherWrittenNorLocked) {
    useUnit("stations 1\nactive 1\npose 1 1 2 3 10 20 30\n");
    config.add("wands 1 0 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    // The pattern makes any write visible, even one of the same values. It also means that the
    // device has to compare with what it stored last and not with the host's storage, which now
    // differs.
    std::memset(static_cast<void*>(&traRecord(1)), 0xAB, sizeof(TraData));
    std::memset(static_cast<void*>(&conRecord(1)), 0xAB, sizeof(ConData));

    // Declared outside the block because the future of std::async waits in its destructor: inside,
    // it could wait for a cycle that is itself blocked by the locks.
    std::future<int32_t> result;
    bool finished;
    {
        // Both storages locked by another thread: a cycle that locks would wait.
        MutexHolder trackerLock(host.trackers.mutexHandle());
        MutexHolder controllerLock(host.controllers.mutexHandle());
        // Calls recvData directly and not through cycle(), which would assign the fixture's output
        // from this other thread.
        result = std::async(std::launch::async, [this] { return device->recvData(host.masks, 0); });
        // The five seconds are only an upper limit; a cycle that takes no lock ends the wait at
        // once.
        finished = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }  // released here, so a waiting cycle can finish
    EXPECT_TRUE(finished) << "the cycle waited for a storage lock with nothing to store";
    EXPECT_EQ(result.get(), 1);
    EXPECT_EQ(host.masks[0], 0u);
    EXPECT_EQ(host.masks[1], 0u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&traRecord(1));
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[55], 0xAB);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&conRecord(1))[0], 0xAB);

    // Only z moves, from 3 to 4 metres, but the whole record is written again: the id comes back
    // from under the pattern.
    setStill(1, 1, 2, 4, 10, 20, 30);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(word(traRecord(1).id), 1);
    // 4 metres are 13.12336 feet, truncated to 1312335; the host's y is minus the unit's z.
    EXPECT_EQ(word(traRecord(1).y), -1312335);  // only the moved axis changed the record
    EXPECT_EQ(maskBytes(host.masks[0]), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(host.masks[1], 0u) << "the wand did not change";
}

TEST_F(CycleTest, DisabledHostFetchesTheDataButBuildsNothing) {
    useUnit("stations 1\nactive 1\npose 1 1 2 3 10 20 30\n");
    config.add("wands 1 0 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    host.dataEnabled = 0;
    // A disabled host gets -1 and empty masks, yet the unit's data was fetched once, as the
    // journal shows.
    ASSERT_EQ(cycle(), -1);
    EXPECT_EQ(host.masks[0], 0u);
    EXPECT_EQ(host.masks[1], 0u);
    EXPECT_EQ(word(traRecord(1).id), 0);
    EXPECT_EQ(word(conRecord(1).id), 0);
    EXPECT_EQ(calls("ISD_GetData").size(), 1u);

    // The device reads the enable word through the host's pointer in every cycle, so switching it
    // takes effect without another init.
    host.dataEnabled = 1;
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(word(traRecord(1).id), 1);
}

// Pointers a host failed to hand over are not followed: no enable word means no data, no
// masks means nothing is marked, yet the records are stored.
TEST_F(CycleTest, MissingEnableWordOrMasksAreNotFollowed) {
    useUnit("stations 1\nactive 1\npose 1 1 2 3 10 20 30\n");
    // Made without createAndInit(), which would pass the host's complete info; this test has to
    // change it before init.
    ASSERT_NE(create(&hostPrinter), nullptr);
    DeviceInitInfo info = host.info();
    info.dataEnabled = nullptr;
    {
        OutputCapture quiet;
        ASSERT_EQ(device->init(&info), 1);
    }
    EXPECT_EQ(device->recvData(host.masks, 0), -1);
    EXPECT_EQ(word(traRecord(1).id), 0);

    info.dataEnabled = &host.dataEnabled;
    host.trackers.setCount(0);  // the host starts its storage afresh for the second init
    {
        OutputCapture quiet;
        ASSERT_EQ(device->init(&info), 1);
    }
    // Without masks the cycle still returns 1, and the stored record is the only sign of the
    // change.
    EXPECT_EQ(device->recvData(nullptr, 0), 1);
    EXPECT_EQ(word(traRecord(1).id), 1);
}

TEST_F(CycleTest, FixedPositionReplacesTheMeasuredOneAfterCalibration) {
    useUnit("stations 2\nactive 1 2\npose 1 1 2 3 10 20 30\npose 2 1 0 0 0 0 0\n");
    // The fixed position is taken as feet, without the conversion from metres: 1.5 becomes 150000.
    // If the calibration ran after it, the shift of one foot would make that 250000.
    config.add("cavecoord off")
        .add("position 1 1.5 0 -3")
        .add("calib " + calibProbePath() + " shift");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    // Station 1: the fixed position, the calibrated azimuth (10 + 5 degrees).
    EXPECT_EQ(poseWords(traRecord(1)), (PoseWords{150000, 0, -300000, 1500000, 2000000, 3000000}));
    // Station 2 keeps its calibrated measured position (3.28084 + 1 feet).
    EXPECT_NEAR(traRecord(2).getX(), 4.28084f, 1e-4f);
    // The measured azimuth of 0 plus the 5 degrees of the calibration.
    EXPECT_EQ(word(traRecord(2).azim), 500000);
}

// The position and a single scale factor are read as strtod reads them in the C locale,
// hexadecimal included; the tracker options keep their decimal reading.
TEST_F(CycleTest, PositionAndScaleFactorReadEveryNotationOfStrtod) {
    useUnit("stations 1\nactive 1\nanalog 1 255 0\n");
    // 0x10 is 16, -0x1.8p1 is -1.5 times 2, or -3, and 1e-1 is 0.1, which give 1600000, -300000
    // and 10000. A factor read as decimal would stop at the x of 0x2 and leave 0 instead of 2.
    config.add("cavecoord off")
        .add("position 1 0x10 -0x1.8p1 1e-1")
        .add("wands 1 0 0 0 0 0 0 0")
        .add("valuatorscale 1 0x2 all")
        .add("sensortranslation 1 0x10 0 0");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(poseWords(traRecord(1)), (PoseWords{1600000, -300000, 10000, 0, 0, 0}));
    EXPECT_EQ(word(conRecord(1).valuators[0]), 2000);
    EXPECT_EQ(word(conRecord(1).valuators[1]), -2000);
}

TEST_F(CycleTest, TransmitterFrameIsAppliedWhenSet) {
    useUnit("stations 1\nactive 1\npose 1 0 0 0 0 0 0\n");
    // The pose is all zeros, so the record shows the offset alone; given without a unit it counts
    // as feet.
    config.add("cavecoord off").add("transmitteroffset 1 2 3");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(poseWords(traRecord(1)), (PoseWords{100000, 200000, 300000, 0, 0, 0}));
}

// Analog values are clamped to 0 to 255 and normalised to -1 ... 1 around 127.
TEST_F(CycleTest, AnalogValuesAreClampedAndNormalised) {
    useUnit("stations 1\nactive 1\n");
    config.add("wands 1 0 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    struct Case {
        int32_t first, second;
        int32_t expectedFirst, expectedSecond;
    };
    // Valuator words are thousandths. 128 lies one step above the centre, 1/128 or 0.0078, which
    // is truncated to 7; 300 is clamped to 255 and gives 1000, -5 to 0 and gives -1000.
    const Case cases[] = {{0, 255, -1000, 1000}, {127, 128, 0, 7}, {300, -5, 1000, -1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second));
        ASSERT_EQ(sim().control().setAnalog(0, 1, c.first, c.second), 1);
        ASSERT_EQ(cycle(), 1);
        const ConData& record = conRecord(1);
        EXPECT_EQ(word(record.valuators[0]), c.expectedFirst);
        EXPECT_EQ(word(record.valuators[1]), c.expectedSecond);
        // Each case differs from the one before, so every cycle must mark the record.
        EXPECT_EQ(maskBytes(host.masks[1]), (std::vector<int>{0, 0, 0, 1}));
    }
    const ConData& record = conRecord(1);
    EXPECT_EQ(word(record.id), 1);
    EXPECT_EQ(word(record.valuatorCount), 2);
    EXPECT_EQ(word(record.buttonCount), 8);
    EXPECT_EQ(word(record.valuatorOffset), 36);
    // The buttons follow the two valuator words of four bytes each: 36 + 8 = 44.
    EXPECT_EQ(word(record.buttonOffset), 44);
    EXPECT_EQ(record.buttonBytes, 4u);
}

TEST_F(CycleTest, ValuatorsGoThroughTheirScaleAndOrder) {
    useUnit("stations 1\nactive 1\nanalog 1 255 0\n");
    // The factor belongs to the real valuator and is applied before the reordering. Tied to the
    // output instead, it would give -1000 and 2000.
    config.add("wands 1 0 0 0 0 0 0 0").add("valuatorscale 1 2 2").add("valuatororder 1 2 1");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    // Real valuator 2 (-1, scaled by 2) is output 1; real valuator 1 (1) is output 2.
    EXPECT_EQ(word(conRecord(1).valuators[0]), -2000);
    EXPECT_EQ(word(conRecord(1).valuators[1]), 1000);
}

// Values beyond the fixed-point range reach the host as its nearer end, never as their low
// 32 bits, which would read as a plausible value elsewhere.
TEST_F(CycleTest, FarPositionsAndValuatorsSaturateInsteadOfWrapping) {
    useUnit("stations 1\nactive 1\nanalog 1 255 0\n");
    // In units of 100000 to the foot, 30000 is 3000000000, above INT32_MAX, and -42949.67 lies so
    // close to -2^32 that its low 32 bits would read as a position near zero. The 1 is in range
    // and must stay exact.
    config.add("cavecoord off")
        .add("position 1 30000 -42949.67 1")
        .add("wands 1 0 0 0 0 0 0 0")
        .add("valuatorscale 1 [1e30,0,0,0] all");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(word(traRecord(1).x), INT32_MAX);
    EXPECT_EQ(word(traRecord(1).y), INT32_MIN);
    EXPECT_EQ(word(traRecord(1).z), 100000);
    // The analog values 255 and 0 normalise to 1 and -1; 1e30 times their cubes is far out.
    EXPECT_EQ(word(conRecord(1).valuators[0]), INT32_MAX);
    EXPECT_EQ(word(conRecord(1).valuators[1]), INT32_MIN);
}

TEST_F(CycleTest, ButtonsSetAndClearTheirBits) {
    useUnit("stations 1\nactive 1\n");
    config.add("wands 1 0 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    // Any value other than zero counts as pressed: the 7 sets just the bit of button 8, which with
    // bit 0 for button 1 makes 0x81.
    const int32_t firstAndLast[8] = {1, 0, 0, 0, 0, 0, 0, 7};
    ASSERT_EQ(sim().control().setButtons(0, 1, firstAndLast), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(conRecord(1).buttons[0], 0x81);

    const int32_t none[8] = {};
    ASSERT_EQ(sim().control().setButtons(0, 1, none), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(conRecord(1).buttons[0], 0x00);
    EXPECT_EQ(maskBytes(host.masks[1]), (std::vector<int>{0, 0, 0, 1}))
        << "a released button is a change";
}

TEST_F(CycleTest, ButtonOrderMovesRealButtons) {
    useUnit("stations 1\nactive 1\nbuttons 1 1 0 0 0 0 0 0 0\n");
    // The order lists the real button for each output: output 1 takes button 2 and output 2 takes
    // button 1. It names two buttons, so the count falls from 8 to 2.
    config.add("wands 1 0 0 0 0 0 0 0").add("buttonorder 1 2 1");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(conRecord(1).buttons[0], 0x02) << "real button 1 is output button 2";
    EXPECT_EQ(word(conRecord(1).buttonCount), 2);
}

// Record n is bit n-1 of a network-order word: the last byte holds records 1 to 8.
TEST_F(CycleTest, ChangeMasksAreNetworkOrderWords) {
    useUnit("stations 2\nactive 1 2\npose 1 0 0 1 0 0 0\npose 2 0 0 2 0 0 0\n");
    // With seven trackers and eight controllers already present, the device's records are numbered
    // on from there: trackers 8 and 9 for the two stations, and controller 9 for the only wand.
    // Ids and mask bits follow these numbers, not the stations.
    host.trackers.setCount(7);
    host.controllers.setCount(8);
    config.add("wands 0 1 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(maskBytes(host.masks[0]), (std::vector<int>{0, 0, 0x01, 0x80}));  // records 8, 9
    EXPECT_EQ(maskBytes(host.masks[1]), (std::vector<int>{0, 0, 0x01, 0x00}));  // record 9
    EXPECT_EQ(word(traRecord(9).id), 9);
    EXPECT_EQ(word(conRecord(9).id), 9);
}

// The storage's last slot: eight delivering stations, each a tracker and a wand, after the
// host's own records. Behind 24 of them the device's records are 25 to 32, the last one
// built, stored and marked like the others. Behind 25 the storage refuses init's count of
// 33 and keeps 25: records 26 to 32 are built and marked but find no slot, and station 8's
// record 33 is not built at all (no message, no mark).
struct LastSlotCase {
    const char* name;
    uint32_t hostRecords;
    std::vector<int> maskBytes;  // the same in both change masks
    int stored;                  // records of each kind stored; the rest found no slot
};

void PrintTo(const LastSlotCase& c, std::ostream* out) { *out << c.name; }

class LastSlot : public DriverTest, public ::testing::WithParamInterface<LastSlotCase> {};

TEST_P(LastSlot, RecordsUpToThirtyTwoAreBuiltAndNoneBeyond) {
    const LastSlotCase& c = GetParam();
    std::string unit = "stations 8\nactive 1 2 3 4 5 6 7 8\n";
    for (int s = 1; s <= 8; ++s) {
        unit += "pose " + std::to_string(s) + " 1 2 3 10 20 " + std::to_string(s) + "\n";
        unit += "analog " + std::to_string(s) + " 255 0\n";
    }
    useUnit(unit);
    config.add("wands 1 1 1 1 1 1 1 1");
    hostPrinter.debugLevel = 1;
    host.trackers.setCount(c.hostRecords);
    host.controllers.setCount(c.hostRecords);
    ASSERT_EQ(createAndInit(), 1);
    host.trackers.fill(0xAB);
    host.controllers.fill(0xAB);

    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(maskBytes(host.masks[0]), c.maskBytes);
    EXPECT_EQ(maskBytes(host.masks[1]), c.maskBytes);
    const std::vector<std::string> debug = messages("DEBUG");
    const std::vector<std::string> errors = messages("ERROR");
    const auto count = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    const std::ptrdiff_t built = 32 - c.hostRecords;
    EXPECT_EQ(count(debug, "VADizav: TraData storage found"), c.stored);
    EXPECT_EQ(count(debug, "VADizav: ConData storage found"), c.stored);
    EXPECT_EQ(count(errors, "VADizav: TraData storage not found"), built - c.stored);
    EXPECT_EQ(count(errors, "VADizav: ConData storage not found"), built - c.stored);
    EXPECT_EQ(errors.size(), 2 * static_cast<size_t>(built - c.stored));
    // Station 8's controller line comes twice only when its record is built.
    const std::string last = std::to_string(c.hostRecords + 8);
    EXPECT_EQ(count(debug, "VADizav: rawID: 8 newTraID: " + last), 1);
    EXPECT_EQ(count(debug, "VADizav: rawID: 8 newConID: " + last), built == 8 ? 2 : 1);

    for (uint32_t n = 1; n <= 32; ++n) {
        SCOPED_TRACE("record " + std::to_string(n));
        const bool stored = n > 32 - static_cast<uint32_t>(c.stored);
        EXPECT_EQ(host.trackers.untouched(n), !stored);
        EXPECT_EQ(host.controllers.untouched(n), !stored);
        if (!stored) continue;
        const int32_t station = static_cast<int32_t>(n - c.hostRecords);
        EXPECT_EQ(word(traRecord(n).id), static_cast<int32_t>(n));
        EXPECT_EQ(poseWords(traRecord(n)),
                  (PoseWords{656167, -984251, -328083, -1000000, 2000000, -100000 * station}));
        EXPECT_EQ(word(conRecord(n).id), static_cast<int32_t>(n));
        EXPECT_EQ(word(conRecord(n).valuators[0]), 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Storage, LastSlot,
    ::testing::Values(LastSlotCase{"Record32IsTheLastSlot", 24, {0xFF, 0, 0, 0}, 8},
                      LastSlotCase{"Record33IsNeverBuilt", 25, {0xFE, 0, 0, 0}, 0}),
    [](const ::testing::TestParamInfo<LastSlotCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(CycleTest, MissingStorageSlotIsReportedOncePerChange) {
    useUnit("stations 2\nactive 1 2\npose 1 0 0 1 0 0 0\npose 2 0 0 2 0 0 0\n");
    config.add("wands 0 1 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    // Shrunk only after init has given out the record numbers, so tracker 2 and controller 1 are
    // now looked up in vain, while tracker 1 is still found.
    host.trackers.setCount(1);
    host.controllers.setCount(0);

    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(messages("ERROR"), (std::vector<std::string>{"VADizav: TraData storage not found",
                                                           "VADizav: ConData storage not found"}));
    EXPECT_EQ(maskBytes(host.masks[0]), (std::vector<int>{0, 0, 0, 0x03}))
        << "bit 2 set all the same";
    EXPECT_EQ(maskBytes(host.masks[1]), (std::vector<int>{0, 0, 0, 0x01}));

    // Nothing has changed since, so no slot is looked for and the error is not repeated.
    ASSERT_EQ(cycle(), 1);
    EXPECT_TRUE(messages("ERROR").empty());
    EXPECT_EQ(host.masks[0], 0u);

    // Only station 2's pose moves; the wand stays as it was and its missing slot is not reported
    // again.
    setStill(2, 0, 0, 3, 0, 0, 0);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"VADizav: TraData storage not found"});
}

TEST_F(CycleTest, DebugOutputOfOneCycleInOrder) {
    useUnit("stations 1\nactive 1\npose 1 0 0 1 0 0 0\n");
    config.add("wands 1 0 0 0 0 0 0 0");
    hostPrinter.debugLevel = 1;
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    // The output is that of the last fixture call alone, so nothing printed by init appears. A
    // station with a wand prints its newConID line twice, before its newTraID line.
    std::vector<std::string> expected = {
        "VADizav: \"recvData\" called.",  "VADizav: Checking the data format.",
        "VADizav: rawID: 1 newConID: 1",  "VADizav: rawID: 1 newConID: 1",
        "VADizav: rawID: 1 newTraID: 1",  "VADizav: TraData storage found",
        "VADizav: ConData storage found",
    };
    // Stations 2 to 8 have neither record: each prints one line for either kind, with the number
    // 0.
    for (int s = 2; s <= 8; ++s) {
        expected.push_back("VADizav: rawID: " + std::to_string(s) + " newConID: 0");
        expected.push_back("VADizav: rawID: " + std::to_string(s) + " newTraID: 0");
    }
    EXPECT_EQ(messages("DEBUG"), expected);
    EXPECT_TRUE(messages("WARNING").empty());

    // Changed records without a slot: no station delivers, one warning for the cycle.
    host.trackers.setCount(0);
    host.controllers.setCount(0);
    setStill(1, 0, 0, 2, 0, 0, 0);
    // New analog values as well as a new pose, so that the wand and the tracker both look for a
    // slot. The cycle still returns 1; the warning is the only sign.
    ASSERT_EQ(sim().control().setAnalog(0, 1, 200, 10), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(messages("WARNING"), std::vector<std::string>{"VADizav: No valid data received."});
}

TEST_F(CycleTest, FailingCalibrationEndsTheCycleAfterTheStationsBefore) {
    // Station 1 is not active but has a wand, and station 2 is active without one, so the
    // calibration is first needed after station 1's wand has been handled.
    useUnit("stations 2\nactive 2\nbuttons 1 1 0 0 0 0 0 0 0\n");
    config.add("wands 1 0 0 0 0 0 0 0").add("calibration " + calibInitOnlyPath());
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), -1);
    EXPECT_EQ(word(conRecord(1).id), 1) << "station 1's wand was stored";
    // What was stored before the failure is also marked, although the cycle returns -1.
    EXPECT_EQ(maskBytes(host.masks[1]), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(word(traRecord(1).id), 0) << "station 2's pose was not";
    EXPECT_EQ(host.masks[0], 0u);
}

TEST_F(CycleTest, CalibrationGivingNanOrInfinityIsEncodedAndTheCycleGoesOn) {
    useUnit("stations 2\nactive 1 2\npose 2 1 0 0 0 0 0\n");
    config.add("cavecoord off").add("calib " + calibProbePath() + " nan");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    // NaN becomes 0 and the infinities become the two ends of the range. Both records are checked
    // because station 1's values must not keep station 2 from being stored.
    for (uint32_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(word(traRecord(n).id), static_cast<int32_t>(n));
        EXPECT_EQ(word(traRecord(n).x), 0);
        EXPECT_EQ(word(traRecord(n).y), INT32_MAX);
        EXPECT_EQ(word(traRecord(n).z), INT32_MIN);
    }
}

}  // namespace
}  // namespace drivertest
