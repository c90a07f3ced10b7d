// A clock reading works out the local zone only once per whole second and keeps it for the
// readings of that second. A change of the zone must still reach the readings within a
// second, with the offset's sign and the daylight-saving flag intact. POSIX zone strings
// (setenv and tzset), so the test needs no zone database; Linux only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/Platform.h"

namespace {

// Sets TZ for the process while it lives and restores the earlier value.
class ZoneSetting {
public:
    ZoneSetting() {
        const char* earlier = std::getenv("TZ");
        hadZone = earlier != nullptr;
        if (hadZone) saved = earlier;
    }
    ~ZoneSetting() {
        if (hadZone) {
            setenv("TZ", saved.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneSetting(const ZoneSetting&) = delete;
    ZoneSetting& operator=(const ZoneSetting&) = delete;

    void use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool hadZone = false;
    std::string saved;
};

struct ZoneCase {
    const char* zone;
    int16_t minutesWest;  // standard time
    int16_t daylightSaving;
};

TEST(ClockZone, ReadingsFollowAChangeOfTheZoneWithinASecond) {
    const ZoneCase cases[] = {
        // East of UTC with daylight saving all year: +10 standard, +11 in force.
        {"<+10>-10<+11>,J1/0,J365/25", -600, 1},
        // West of UTC, half an hour off, without daylight saving.
        {"<-0330>3:30", 210, 0},
    };
    ZoneSetting setting;
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.zone);
        setting.use(c.zone);
        // Readings within the second of the change may still carry the zone before it.
        const int32_t changed = platform::readClock().seconds;
        platform::ClockReading reading = platform::readClock();
        for (int i = 0; i < 40 && reading.seconds <= changed; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reading = platform::readClock();
        }
        ASSERT_GT(reading.seconds, changed) << "the clock did not move on within 2 s";
        EXPECT_EQ(reading.minutesWest, c.minutesWest);
        EXPECT_EQ(reading.daylightSaving, c.daylightSaving);
    }
}

}  // namespace
