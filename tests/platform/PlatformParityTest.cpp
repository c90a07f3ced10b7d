// Behaviour that the POSIX and the Win32 platform layers must share. The same tests run
// natively and under Wine; a difference between the two implementations shows here.
#include "platform/Export.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

int32_t callModuleAnswer(void* address) {
    using AnswerFunction = int32_t(TRACK_CDECL*)();
    AnswerFunction function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function();
}

// --- Libraries -------------------------------------------------------------------------

TEST(PlatformLibrary, LoadsAModuleByPathAndFindsOnlyWhatItExports) {
    platform::LibraryHandle library = platform::loadLibrary(PARITY_MODULE_PATH);
    ASSERT_NE(library, nullptr) << PARITY_MODULE_PATH;
    void* answer = platform::findSymbol(library, "parityModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(callModuleAnswer(answer), 4711);
    EXPECT_EQ(platform::findSymbol(library, "parityModuleQuestion"), nullptr);
    EXPECT_EQ(platform::findSymbol(nullptr, "parityModuleAnswer"), nullptr);
    platform::freeLibrary(library);
}

TEST(PlatformLibrary, AMissingModuleGivesNull) {
    const std::string missing = std::string(PARITY_MODULE_PATH) + ".missing";
    EXPECT_EQ(platform::loadLibrary(missing.c_str()), nullptr);
}

TEST(PlatformLibrary, ABareNameFindsTheModuleAlreadyLoadedByPath) {
    platform::LibraryHandle byPath = platform::loadLibrary(PARITY_MODULE_PATH);
    ASSERT_NE(byPath, nullptr);
    platform::LibraryHandle byName = platform::loadLibrary(PARITY_MODULE_NAME);
    EXPECT_EQ(byName, byPath);
    if (byName != nullptr) platform::freeLibrary(byName);
    platform::freeLibrary(byPath);
}

// --- Paths ---------------------------------------------------------------------------------

TEST(PlatformPaths, TheExecutablesFolderLeadsToAModuleBuiltBesideIt) {
    const std::string executable = platform::executablePath();
    const size_t cut = executable.rfind(platform::pathSeparator());
    ASSERT_NE(cut, std::string::npos) << executable;
    EXPECT_EQ(executable.compare(cut + 1, std::strlen("platform_parity_tests"),
                                 "platform_parity_tests"),
              0)
        << executable;

    const std::string besideIt = executable.substr(0, cut + 1) + PARITY_MODULE_NAME;
    platform::LibraryHandle library = platform::loadLibrary(besideIt.c_str());
    ASSERT_NE(library, nullptr) << besideIt;
    void* answer = platform::findSymbol(library, "parityModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(callModuleAnswer(answer), 4711);
    platform::freeLibrary(library);
}

// --- Host mutex ----------------------------------------------------------------------------

class PlatformMutex : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(mutex, nullptr); }
    void TearDown() override { platform::destroyMutex(mutex); }

    void* mutex = platform::createMutex();
};

TEST_F(PlatformMutex, KeepsTwoThreadsApart) {
    int counter = 0;  // a plain int: only the mutex keeps the increments from overlapping
    std::atomic<int> failedLocks{0};
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            if (!platform::lockMutex(mutex)) ++failedLocks;
            ++counter;
            platform::unlockMutex(mutex);
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(failedLocks.load(), 0);
    EXPECT_EQ(counter, 4000);
}

TEST_F(PlatformMutex, OnlyTheHolderCanReleaseIt) {
    std::atomic<bool> held{false};
    std::atomic<bool> tried{false};
    bool holderReleased = false;
    std::thread holder([&] {
        ASSERT_TRUE(platform::lockMutex(mutex));
        held = true;
        while (!tried) platform::sleepMilliseconds(1);
        holderReleased = platform::unlockMutex(mutex);
    });
    while (!held) platform::sleepMilliseconds(1);
    const bool released = platform::unlockMutex(mutex);
    const std::string reason = platform::lastErrorText();
    tried = true;
    holder.join();

    EXPECT_FALSE(released);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(holderReleased);
}

TEST_F(PlatformMutex, AnAbandonedMutexIsReportedAndThenHeldByTheCaller) {
    std::thread([this] { ASSERT_TRUE(platform::lockMutex(mutex)); }).join();

    // A failed release leaves an error behind first: the abandoned wait must name its own.
    ASSERT_FALSE(platform::unlockMutex(mutex));
    const std::string staleReason = platform::lastErrorText();
    EXPECT_FALSE(platform::lockMutex(mutex));
    const std::string reason = platform::lastErrorText();
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason, staleReason);

    // The caller holds it now: another thread waits until the caller releases it.
    std::atomic<bool> otherGotIt{false};
    std::thread other([&] {
        EXPECT_TRUE(platform::lockMutex(mutex));
        otherGotIt = true;
        EXPECT_TRUE(platform::unlockMutex(mutex));
    });
    platform::sleepMilliseconds(100);
    EXPECT_FALSE(otherGotIt.load());
    EXPECT_TRUE(platform::unlockMutex(mutex));
    other.join();
    EXPECT_TRUE(otherGotIt.load());

    EXPECT_TRUE(platform::lockMutex(mutex));
    EXPECT_TRUE(platform::unlockMutex(mutex));
}

TEST(PlatformMutexHandle, ANullHandleNeitherLocksNorUnlocks) {
    EXPECT_FALSE(platform::lockMutex(nullptr));
    EXPECT_FALSE(platform::unlockMutex(nullptr));
}

// --- Time ----------------------------------------------------------------------------------

// Minutes from universal to local time, both broken down, at most a day apart.
int minutesEastOfUniversal(const std::tm& local, const std::tm& universal) {
    int days = local.tm_yday - universal.tm_yday;
    if (local.tm_year != universal.tm_year) days = local.tm_year > universal.tm_year ? 1 : -1;
    return days * 24 * 60 + (local.tm_hour - universal.tm_hour) * 60 +
           (local.tm_min - universal.tm_min);
}

TEST(PlatformClock, AReadingAgreesWithTheCalendarAndTheLocalZone) {
    const std::time_t before = std::time(nullptr);
    const platform::ClockReading reading = platform::readClock();
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(reading.seconds, before);
    EXPECT_LE(reading.seconds, after);
    EXPECT_LT(reading.milliseconds, 1000);

    const std::time_t seconds = reading.seconds;
    std::tm local{};
    ASSERT_TRUE(platform::toLocalTime(seconds, local));
    const std::tm universal = *std::gmtime(&seconds);
    const bool daylightSaving = local.tm_isdst > 0;
    EXPECT_EQ(reading.daylightSaving != 0, daylightSaving);
    // The reading carries the standard-time offset, without the daylight-saving hour.
    const int standardEast = minutesEastOfUniversal(local, universal) - (daylightSaving ? 60 : 0);
    EXPECT_EQ(reading.minutesWest, -standardEast);
}

TEST(PlatformClock, TheMonotonicClockNeverRunsBack) {
    uint64_t previous = platform::monotonicMicroseconds();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = platform::monotonicMicroseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

class PlatformSleep : public testing::Test {
protected:
    static void record(uint32_t milliseconds) { requests().push_back(milliseconds); }
    static std::vector<uint32_t>& requests() {
        static std::vector<uint32_t> all;
        return all;
    }
    void SetUp() override { requests().clear(); }
    void TearDown() override { platform::setSleepHook(nullptr); }
};

TEST_F(PlatformSleep, AHookReplacesEveryThreadsWaitsUntilItIsCleared) {
    platform::setSleepHook(&PlatformSleep::record);
    const uint64_t start = platform::monotonicMicroseconds();
    platform::sleepMilliseconds(20000);
    std::thread([] { platform::sleepMilliseconds(2000); }).join();
    platform::sleepMilliseconds(0);
    const uint64_t hooked = platform::monotonicMicroseconds() - start;
    EXPECT_EQ(requests(), (std::vector<uint32_t>{20000, 2000, 0}));
    EXPECT_LT(hooked, 1000000u) << "a hooked sleep must not wait";

    platform::setSleepHook(nullptr);
    const uint64_t realStart = platform::monotonicMicroseconds();
    platform::sleepMilliseconds(50);
    const uint64_t real = platform::monotonicMicroseconds() - realStart;
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_GE(real, 40000u);
    EXPECT_LT(real, 5000000u);
}

// --- Threads -------------------------------------------------------------------------------

TEST(PlatformThreads, EachThreadHasItsOwnSteadyId) {
    const uint32_t mine = platform::currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(platform::currentThreadId(), mine);
    uint32_t other = 0;
    std::thread([&] { other = platform::currentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

}  // namespace
