// The plug-in's operations on the host's storage: every count message, the record
// look-up and locking without a mutex.
#include <gtest/gtest.h>

#include <string>

#include "frame/CDataStorage.h"
#include "frame/CMessageH.h"
#include "frame/CMutexH.h"
#include "frame/ConData.h"
#include "frame/TraData.h"
#include "platform/Platform.h"
#include "tests/frame/FrameTestSupport.h"

using frametest::captureOutput;

namespace {

// What a storage has been given by the host.
enum Setup : unsigned {
    // One bit for each pointer of the storage, so setups combine with |: kMutex | kCount is 12 and
    // leaves both lists null.
    kTrackerList = 1,
    kControllerList = 2,
    kMutex = 4,
    kCount = 8,
};

struct CountCase {
    unsigned setup;
    uint32_t n;
    const char* message;  // null: the count is accepted
};

// The fixture plays the host: it owns the record arrays, the count word and the mutex, and the
// storage only points at them. setUp chooses which pointers are present, and tests read or change
// the count directly to see what the storage does with it.
class DataStorage : public testing::Test {
protected:
    void SetUp() override {
        handle = platform::createMutex();
        ASSERT_NE(handle, nullptr);
        mutex.handle = handle;
        // The mutex reports under a name of its own, so a message of its own could not be taken
        // for one of the storage.
        mutex.printer = &mutexPrinter;
        storage.printer = &printer;
    }
    void TearDown() override { platform::destroyMutex(handle); }

    // Assigns all four pointers, null included, so nothing is left over from an earlier setup in
    // the same test. The count value is not touched.
    void setUp(unsigned setup) {
        storage.trackerDataList = (setup & kTrackerList) != 0 ? tracker : nullptr;
        storage.controllerDataList = (setup & kControllerList) != 0 ? controller : nullptr;
        storage.mutex = (setup & kMutex) != 0 ? &mutex : nullptr;
        storage.numberOfData = (setup & kCount) != 0 ? &count : nullptr;
    }

    // Each case on a storage whose count holds 7: the message with line end and an
    // unchanged count on failure, silence and the new count on success.
    template <size_t N>
    void checkCounts(const CountCase (&cases)[N], bool (CDataStorage::*set)(uint32_t)) {
        for (const CountCase& c : cases) {
            SCOPED_TRACE("setup " + std::to_string(c.setup) + " n " + std::to_string(c.n));
            setUp(c.setup);
            // An accepted case overwrites the count, so it is put back before each call. Otherwise
            // the case after {kTracker, 1} would start from 1 and the check for an unchanged 7
            // would fail.
            count = 7;
            bool ok = false;
            const std::string out = captureOutput([&] { ok = (storage.*set)(c.n); });
            EXPECT_EQ(ok, c.message == nullptr);
            EXPECT_EQ(out, c.message == nullptr
                               ? std::string()
                               : "Storage: ERROR: " + std::string(c.message) + "\n");
            EXPECT_EQ(count, c.message == nullptr ? c.n : 7u);
        }
    }

    TraData tracker[kMaxStorageRecords];
    ConData controller[kMaxStorageRecords];
    uint32_t count = 7;
    void* handle = nullptr;
    CMessageH printer = frametest::quietPrinter("Storage");
    CMessageH mutexPrinter = frametest::quietPrinter("Mutex");
    CMutexH mutex{};
    CDataStorage storage{};
};

// Complete setups for one kind of record, 1 | 4 | 8 = 13 here and 2 | 4 | 8 = 14 below. Cases
// leave out one bit to provoke one particular failure.
constexpr unsigned kTracker = kTrackerList | kMutex | kCount;
constexpr unsigned kController = kControllerList | kMutex | kCount;

TEST_F(DataStorage, SetTraDataNumberChecksInOrderAndReportsTheFirstFailure) {
    // Cases with two faults at once fix the order of the checks. {0, 33} has no pointers, yet the
    // size is reported; {kController, 5} lacks the tracker list, yet the controller list is
    // reported; {kTrackerList | kCount, 0} has a zero count, yet the missing mutex is reported.
    const CountCase cases[] = {
        {0, 33, "CDataStorage: The new number is too big."},
        {kTracker, 33, "CDataStorage: The new number is too big."},
        {kTracker, 0xFFFFFFFFu, "CDataStorage: The new number is too big."},  // a negative count
        {kController, 33, "CDataStorage: The new number is too big."},
        {kController, 5, "Delete controller data list first."},
        {kTracker | kControllerList, 5, "Delete controller data list first."},
        {kMutex | kCount, 5, "CDataStorage: Data storage has not been created yet."},
        {kTrackerList | kCount, 5, "CDataStorage: Mutex has not been set up yet."},
        {kTrackerList | kCount, 0, "CDataStorage: Mutex has not been set up yet."},
        {kTracker, 0, "CDataStorage: the number of data is zero."},
        {kTrackerList | kMutex, 5, "CDataStorage: Number of data has not been set up yet."},
        {kTracker, 1, nullptr},
        {kTracker, 32, nullptr},
    };
    checkCounts(cases, &CDataStorage::setTraDataNumber);
}

TEST_F(DataStorage, SetConDataNumberChecksInOrderAndReportsTheFirstFailure) {
    // The order matches the tracker setter, but the texts are compared letter for letter and are
    // not the same for both setters, so each needs its own table. 0x80000000 would be negative as
    // a signed 32-bit number and pass a signed test against 32, so the comparison has to be
    // unsigned.
    const CountCase cases[] = {
        {0, 33, "CDataStorage: The new number is too big."},
        {kController, 0x80000000u, "CDataStorage: The new number is too big."},
        {kTracker, 33, "CDataStorage: The new number is too big."},
        {kTracker, 5, "CDataStorage: Delete tracker data list first."},
        {kController | kTrackerList, 5, "CDataStorage: Delete tracker data list first."},
        {kMutex | kCount, 5, "CDataStorage: Datt Storage has not been created yet."},
        {kControllerList | kCount, 5, "CDataStorage: Mutex has not been set up yet."},
        {kController, 0, "CDataStorage: the number of data is zero."},
        {kControllerList | kMutex, 5, "CDataStorage: Number of data has not been set up yet."},
        {kController, 1, nullptr},
        {kController, 32, nullptr},
    };
    checkCounts(cases, &CDataStorage::setConDataNumber);
}

TEST_F(DataStorage, ReportReachesTheUserWithoutAStoragePrinter) {
    storage.printer = nullptr;
    // With no pointers set, 40 still gives the size message, because the size is checked before
    // the pointers.
    setUp(0);
    const std::string out = captureOutput([&] { EXPECT_FALSE(storage.setTraDataNumber(40)); });
    const std::string tail = "CDataStorage[" + std::to_string(platform::currentThreadId()) +
                             "]: ERROR: CDataStorage: The new number is too big.\n";
    // Must be fatal: with a shorter output the subtraction below would wrap round and substr would
    // throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Record numbers start at 1, so number n lives at index n - 1, and 0 is refused as well as numbers
// above the count.
TEST_F(DataStorage, RecordsAreFoundByNumberWithinTheCountInUse) {
    setUp(kTracker);
    count = 3;
    EXPECT_EQ(storage.getTraData(0), nullptr);
    EXPECT_EQ(storage.getTraData(1), &tracker[0]);
    EXPECT_EQ(storage.getTraData(3), &tracker[2]);  // the last record in use
    EXPECT_EQ(storage.getTraData(4), nullptr);
    EXPECT_EQ(storage.getConData(1), nullptr);  // a tracker storage has no controller records
    EXPECT_EQ(storage.getTraDataNumber(), 3u);
    EXPECT_EQ(storage.getConDataNumber(), 0u);  // whatever the count holds

    // The count is still 3 after the change of setup; only the list present decides which pair of
    // getters answers.
    setUp(kController);
    EXPECT_EQ(storage.getConData(3), &controller[2]);
    EXPECT_EQ(storage.getConData(4), nullptr);
    EXPECT_EQ(storage.getTraData(1), nullptr);
    EXPECT_EQ(storage.getConDataNumber(), 3u);
    EXPECT_EQ(storage.getTraDataNumber(), 0u);
}

TEST_F(DataStorage, LookUpNeverLeavesTheHostsArrays) {
    setUp(kTracker);
    // The host can write this word without going through the setters and their limit of 32, so the
    // look-up needs a bound of its own: number 32 is found and 33 is refused, though both are
    // below 40.
    count = 40;  // more than the arrays hold
    EXPECT_EQ(storage.getTraData(32), &tracker[31]);
    EXPECT_EQ(storage.getTraData(33), nullptr);
    setUp(kController);
    EXPECT_EQ(storage.getConData(33), nullptr);
}

TEST_F(DataStorage, WithoutACountWordGettersGiveZeroAndNull) {
    setUp(kTrackerList | kMutex);
    EXPECT_EQ(storage.getTraDataNumber(), 0u);
    EXPECT_EQ(storage.getTraData(1), nullptr);
    setUp(kControllerList | kMutex);
    EXPECT_EQ(storage.getConDataNumber(), 0u);
    EXPECT_EQ(storage.getConData(1), nullptr);
}

TEST_F(DataStorage, LockingGoesThroughTheStoragesMutex) {
    setUp(kTracker);
    const std::string out = captureOutput([&] {
        EXPECT_TRUE(storage.lock());
        EXPECT_TRUE(storage.unlock());
    });
    EXPECT_EQ(out, "");
}

// The setters report a missing mutex, but lock and unlock only return false, so a caller learns of
// the failure from the result alone.
TEST_F(DataStorage, LockingWithoutAMutexFailsSilently) {
    setUp(kTrackerList | kCount);
    const std::string out = captureOutput([&] {
        EXPECT_FALSE(storage.lock());
        EXPECT_FALSE(storage.unlock());
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(count, 7u);
}

}  // namespace
