// The clock reading, local time, thread ids and the executable's path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "platform/Platform.h"

TEST(Clock, ReadingAgreesWithTheCalendarTime) {
    const std::time_t before = std::time(nullptr);
    const platform::ClockReading reading = platform::readClock();
    const std::time_t after = std::time(nullptr);
    // time() may be read from a coarser clock that runs up to a tick behind.
    EXPECT_GE(reading.seconds, static_cast<int32_t>(before));
    EXPECT_LE(reading.seconds, static_cast<int32_t>(after) + 1);
    EXPECT_LT(reading.milliseconds, 1000);
    EXPECT_GE(reading.minutesWest, -14 * 60);
    EXPECT_LE(reading.minutesWest, 12 * 60);
}

TEST(Clock, ZoneOffsetMatchesTheLocalTimeConversion) {
    const platform::ClockReading reading = platform::readClock();
    std::tm local{};
    ASSERT_TRUE(platform::toLocalTime(static_cast<std::time_t>(reading.seconds), local));
    // Local minus universal time of day must be the standard offset plus daylight saving.
    const long day = 24 * 3600;
    const long universal = static_cast<long>(reading.seconds % day);
    const long localTime = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    const long offset = -reading.minutesWest * 60L + (reading.daylightSaving != 0 ? 3600L : 0L);
    EXPECT_EQ(((localTime - universal - offset) % day + day) % day, 0);
    EXPECT_EQ(reading.daylightSaving != 0, local.tm_isdst > 0);
}

TEST(Clock, LocalTimeConvertsAFixedInstant) {
    std::tm local{};
    ASSERT_TRUE(platform::toLocalTime(86400 * 365, local));  // 1971-01-01 00:00:00 UTC
    EXPECT_GE(local.tm_year, 70);
    EXPECT_LE(local.tm_year, 71);
    EXPECT_GE(local.tm_min, 0);
    EXPECT_LT(local.tm_min, 60);
}

TEST(Clock, MonotonicTimeDoesNotGoBack) {
    uint64_t previous = platform::monotonicMicroseconds();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = platform::monotonicMicroseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// The hook replaces the monotonic clock on every thread until it is cleared.
uint64_t fixedClock() { return 123456789; }

TEST(MonotonicClockHook, ReplacesTheClockOnEveryThreadUntilCleared) {
    platform::setMonotonicClockHook(fixedClock);
    const uint64_t hooked = platform::monotonicMicroseconds();
    uint64_t onOtherThread = 0;
    std::thread([&] { onOtherThread = platform::monotonicMicroseconds(); }).join();
    platform::setMonotonicClockHook(nullptr);
    EXPECT_EQ(hooked, 123456789u);
    EXPECT_EQ(onOtherThread, 123456789u);

    const uint64_t before = platform::monotonicMicroseconds();
    platform::sleepMilliseconds(20);
    EXPECT_GT(platform::monotonicMicroseconds(), before) << "the system's clock is back";
}

TEST(ThreadId, StableWithinAThreadAndDistinctBetweenThreads) {
    const uint32_t mine = platform::currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(platform::currentThreadId(), mine);
    uint32_t first = 0;
    uint32_t second = 0;
    // Both threads live at once, so the system cannot hand the same id out twice.
    auto idWhileAlive = [](uint32_t& id) {
        id = platform::currentThreadId();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    std::thread a(idWhileAlive, std::ref(first));
    std::thread b(idWhileAlive, std::ref(second));
    a.join();
    b.join();
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, mine);
    EXPECT_NE(second, mine);
    EXPECT_NE(first, second);
}

TEST(ExecutablePath, NamesTheRunningTestProgram) {
    const std::string path = platform::executablePath();
    const size_t separator = path.rfind(platform::pathSeparator());
    ASSERT_NE(separator, std::string::npos) << path;
    EXPECT_EQ(path.compare(separator + 1, 14, "platform_tests"), 0) << path;
}
