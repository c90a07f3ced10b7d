// The clock reading, local time, thread ids and the executable's path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The local fields of two fixed instants in each zone that the tests run under (TZ, set by
// tests/platform/PlatformParity.cmake): 1971-01-01 00:00 UTC, winter in the north and summer
// in the south, and 1971-07-01 00:00 UTC, the other way round. A wrong sign of the offset,
// daylight saving applied in the wrong half of the year or not at all, or a day, month or
// year not carried over midnight shows in one of the fields.
struct LocalFields {
    int year, month, day, hour, minute, second, weekday, yearDay, daylightSaving;
};

struct ZoneCase {
    const char* tz;
    LocalFields winter;  // 1971-01-01 00:00:00 UTC (a Friday)
    LocalFields summer;  // 1971-07-01 00:00:00 UTC (a Thursday)
};

// tm_year counts from 1900, tm_mon from 0, tm_wday from Sunday, tm_yday from 0.
const ZoneCase kZoneCases[] = {
    {"UTC0", {71, 0, 1, 0, 0, 0, 5, 0, 0}, {71, 6, 1, 0, 0, 0, 4, 181, 0}},
    // Five hours west, with daylight saving (four hours west) in the northern summer.
    {"EST5EDT,M3.2.0,M11.1.0", {70, 11, 31, 19, 0, 0, 4, 364, 0}, {71, 5, 30, 20, 0, 0, 3, 180, 1}},
    // Ten hours east, no daylight saving.
    {"ABC-10", {71, 0, 1, 10, 0, 0, 5, 0, 0}, {71, 6, 1, 10, 0, 0, 4, 181, 0}},
    // Ten hours east, eleven in the southern summer.
    {"AEST-10AEDT,M10.1.0,M4.1.0/3",
     {71, 0, 1, 11, 0, 0, 5, 0, 1},
     {71, 6, 1, 10, 0, 0, 4, 181, 0}},
};

void expectLocalFields(std::time_t instant, const LocalFields& expected) {
    std::tm local{};
    ASSERT_TRUE(platform::toLocalTime(instant, local));
    EXPECT_EQ(local.tm_year, expected.year);
    EXPECT_EQ(local.tm_mon, expected.month);
    EXPECT_EQ(local.tm_mday, expected.day);
    EXPECT_EQ(local.tm_hour, expected.hour);
    EXPECT_EQ(local.tm_min, expected.minute);
    EXPECT_EQ(local.tm_sec, expected.second);
    EXPECT_EQ(local.tm_wday, expected.weekday);
    EXPECT_EQ(local.tm_yday, expected.yearDay);
    EXPECT_EQ(local.tm_isdst > 0 ? 1 : 0, expected.daylightSaving);
}

TEST(Clock, LocalTimeConvertsAFixedInstant) {
    const std::time_t winter = 86400 * 365;           // 1971-01-01 00:00:00 UTC
    const std::time_t summer = winter + 86400 * 181;  // 1971-07-01 00:00:00 UTC
    std::tm local{};
    ASSERT_TRUE(platform::toLocalTime(winter, local));
    EXPECT_GE(local.tm_year, 70);
    EXPECT_LE(local.tm_year, 71);
    EXPECT_GE(local.tm_min, 0);
    EXPECT_LT(local.tm_min, 60);

    const char* tz = std::getenv("TZ");
    if (tz == nullptr) {
        GTEST_SKIP() << "TZ is not set: the machine's own zone has no row here; the runs "
                        "platform_clock_in_zone_* check the fields in fixed zones";
    }
    for (const ZoneCase& zone : kZoneCases) {
        if (std::strcmp(zone.tz, tz) != 0) continue;
        SCOPED_TRACE(zone.tz);
        {
            SCOPED_TRACE("1971-01-01 00:00 UTC");
            expectLocalFields(winter, zone.winter);
        }
        {
            SCOPED_TRACE("1971-07-01 00:00 UTC");
            expectLocalFields(summer, zone.summer);
        }
        return;
    }
    FAIL() << "no row for TZ=" << tz << " (add the zone's fields to kZoneCases)";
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
