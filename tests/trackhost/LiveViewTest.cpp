// The live form: one line per record of the device, redrawn in place at most ten times a
// second, each line the table's with the record's health.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frame/FixedPoint.h"
#include "trackhost/LiveView.h"

namespace {

constexpr uint64_t kStart = 1'000'000;

TraData trackerAt(float x) {
    TraData record{};
    record.x = encodePose(x);
    return record;
}

TEST(LiveView, RedrawsTheDevicesLinesInPlaceAtMostTenTimesASecond) {
    std::ostringstream out;
    LiveView view(out);
    RecordHealth health;
    health.start(kStart);
    // Tracker 1 is another device's; trackers 2 and 3 are this one's, and 3 never comes.
    const RecordHealth::Range trackers{2, 3};
    const RecordHealth::Range controllers{1, 0};

    health.noteCycle();
    health.noteUpdate(RecordHealth::tracker, 2, kStart + 10'000);
    view.noteTracker(1, 2, trackerAt(1.5f));
    view.show(health, trackers, controllers, kStart + 10'000);
    const std::string first = out.str();
    EXPECT_EQ(first,
              " cycle  record            x (ft)    y (ft)    z (ft)  azim (deg) elev (deg) roll "
              "(deg)\n"
              "\x1b[2K     1  tracker 2         1.5000    0.0000    0.0000       0.000      0.000  "
              "    0.000   | 1 change in 1 cycle, none for 0.000 s\n"
              "\x1b[2K        tracker 3   | nothing delivered\n");

    // 50 ms later: too soon for another drawing.
    health.noteCycle();
    health.noteUpdate(RecordHealth::tracker, 2, kStart + 60'000);
    view.noteTracker(2, 2, trackerAt(2.5f));
    view.show(health, trackers, controllers, kStart + 60'000);
    EXPECT_EQ(out.str(), first);

    // 100 ms after the first drawing: back over its two lines, the newest record drawn.
    view.show(health, trackers, controllers, kStart + 110'000);
    EXPECT_EQ(out.str().substr(first.size()),
              "\x1b[2F"
              "\x1b[2K     2  tracker 2         2.5000    0.0000    0.0000       0.000      0.000  "
              "    0.000   | 2 changes in 2 cycles, none for 0.050 s\n"
              "\x1b[2K        tracker 3   | nothing delivered\n");

    // The last drawing comes whatever the time.
    const size_t before = out.str().size();
    view.finish(health, trackers, controllers, kStart + 120'000);
    EXPECT_EQ(out.str().substr(before, 4), "\x1b[2F");
}

}  // namespace
