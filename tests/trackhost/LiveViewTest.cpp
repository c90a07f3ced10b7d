// The live form: one line per record of the device under the table's header, redrawn in
// place at most ten times a second, each line the table's with the record's health, fitted
// to the terminal. The drawings are played on a small terminal model, so that what is
// checked is the screen a person sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "frame/FixedPoint.h"
#include "trackhost/LiveView.h"

namespace {

constexpr uint64_t kStart = 1'000'000;

TraData trackerAt(float x) {
    TraData record{};
    record.x = encodePose(x);
    return record;
}

// A terminal of columns x rows that wraps at its last column and scrolls, following the
// control sequences the live view uses (cursor lines up, clear line, clear below).
class Terminal {
public:
    Terminal(int columns, int rows) : columns(columns), rows(rows), lines(1) {}

    void play(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
                size_t end = i + 2;
                while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end])))
                    ++end;
                const std::string number = text.substr(i + 2, end - i - 2);
                control(text[end], number.empty() ? 0 : std::stoi(number));
                i = end;
            } else if (c == '\n') {
                newLine();
            } else {
                if (column == columns) newLine();  // the wrap
                std::string& line = lines[row];
                if (line.size() < static_cast<size_t>(column) + 1) line.resize(column + 1, ' ');
                line[column++] = c;
            }
        }
    }
    // The visible rows, trailing blanks and empty rows at the end left out.
    std::vector<std::string> screen() const {
        const size_t top = lines.size() > static_cast<size_t>(rows) ? lines.size() - rows : 0;
        std::vector<std::string> shown(lines.begin() + static_cast<long>(top), lines.end());
        for (std::string& line : shown) line.erase(line.find_last_not_of(' ') + 1);
        while (!shown.empty() && shown.back().empty()) shown.pop_back();
        return shown;
    }

    int columns;
    int rows;

private:
    void newLine() {
        column = 0;
        ++row;
        if (row == lines.size()) lines.emplace_back();
    }
    void control(char command, int count) {
        const size_t top = lines.size() > static_cast<size_t>(rows) ? lines.size() - rows : 0;
        if (command == 'F') {
            row = std::max(top, row >= static_cast<size_t>(count) ? row - count : 0);
            column = 0;
        } else if (command == 'K') {
            lines[row].clear();
        } else if (command == 'J') {
            lines[row].resize(std::min(lines[row].size(), static_cast<size_t>(column)));
            lines.resize(row + 1);
        }
    }

    size_t row = 0;
    int column = 0;
    std::vector<std::string> lines;
};

// The live view of a device with trackers 1 to count, on a terminal.
struct LiveScreen {
    LiveScreen(Terminal& terminal, uint32_t count)
        : terminal(terminal),
          view(out,
               [&terminal](int& columns, int& rows) {
                   columns = terminal.columns;
                   rows = terminal.rows;
                   return true;
               }),
          trackers{1, count} {
        health.start(kStart);
    }
    // One cycle in which every tracker changed, drawn when due.
    void cycle(uint64_t number) {
        health.noteCycle();
        const uint64_t now = kStart + number * 10'000;
        for (uint32_t n = 1; n <= trackers.last; ++n) {
            health.noteUpdate(RecordHealth::tracker, n, now);
            view.noteTracker(number, n, trackerAt(static_cast<float>(number)));
        }
        view.show(health, trackers, RecordHealth::Range{1, 0}, now);
        flush();
    }
    void flush() {
        terminal.play(out.str());
        out.str("");
    }

    Terminal& terminal;
    std::ostringstream out;
    LiveView view;
    RecordHealth health;
    RecordHealth::Range trackers;
};

TEST(LiveView, RedrawsTheDevicesLinesInPlaceAtMostTenTimesASecond) {
    std::ostringstream out;
    LiveView view(out);  // a terminal of unknown size: the lines whole
    RecordHealth health;
    health.start(kStart);
    // Tracker 1 is another device's; trackers 2 and 3 are this one's, and 3 never comes.
    const RecordHealth::Range trackers{2, 3};
    const RecordHealth::Range controllers{1, 0};
    Terminal terminal(200, 50);

    health.noteCycle();
    health.noteUpdate(RecordHealth::tracker, 2, kStart + 10'000);
    view.noteTracker(1, 2, trackerAt(1.5f));
    view.show(health, trackers, controllers, kStart + 10'000);
    const std::string first = out.str();
    terminal.play(first);
    const std::vector<std::string> header = {
        " cycle  record            x (ft)    y (ft)    z (ft)  azim (deg) elev (deg) roll (deg)"};
    std::vector<std::string> expected = header;
    expected.push_back(
        "     1  tracker 2         1.5000    0.0000    0.0000       0.000      0.000      0.000"
        "   | 1 change in 1 cycle, none for 0.000 s");
    expected.push_back("        tracker 3   | nothing delivered");
    EXPECT_EQ(terminal.screen(), expected);

    // 50 ms later: too soon for another drawing.
    health.noteCycle();
    health.noteUpdate(RecordHealth::tracker, 2, kStart + 60'000);
    view.noteTracker(2, 2, trackerAt(2.5f));
    view.show(health, trackers, controllers, kStart + 60'000);
    EXPECT_EQ(out.str(), first);

    // 100 ms after the first drawing: over the same lines, the newest record drawn.
    view.show(health, trackers, controllers, kStart + 110'000);
    terminal.play(out.str().substr(first.size()));
    expected[1] =
        "     2  tracker 2         2.5000    0.0000    0.0000       0.000      0.000      0.000"
        "   | 2 changes in 2 cycles, none for 0.050 s";
    EXPECT_EQ(terminal.screen(), expected);

    // The last drawing comes whatever the time, in the same place.
    const size_t before = out.str().size();
    view.finish(health, trackers, controllers, kStart + 120'000);
    EXPECT_GT(out.str().size(), before);
    terminal.play(out.str().substr(before));
    expected[1] =
        "     2  tracker 2         2.5000    0.0000    0.0000       0.000      0.000      0.000"
        "   | 2 changes in 2 cycles, none for 0.060 s";
    EXPECT_EQ(terminal.screen(), expected);
}

TEST(LiveView, FitsTheTerminalItIsDrawnOn) {
    // Narrow terminals cut the lines instead of wrapping them (which made the redrawing
    // climb too few rows and leave fragments); short ones sum up the records that do not
    // fit. After many drawings the screen holds the one block only.
    struct SizeCase {
        int columns;
        int rows;
        uint32_t trackers;
        size_t lines;        // header, records and the summing line
        const char* summed;  // the last line when records do not fit, else null
    };
    const SizeCase cases[] = {
        {200, 50, 8, 9, nullptr},
        {80, 24, 8, 9, nullptr},
        {80, 24, 30, 23, "        ... and 9 more records: a taller terminal shows them"},
        {40, 4, 3, 3, "        ... and 2 more records: a talle"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + ", " +
                     std::to_string(c.trackers) + " trackers");
        Terminal terminal(c.columns, c.rows);
        LiveScreen live(terminal, c.trackers);
        for (uint64_t cycle = 1; cycle <= 40; ++cycle) live.cycle(cycle);
        const std::vector<std::string> screen = terminal.screen();
        ASSERT_EQ(screen.size(), c.lines);
        EXPECT_EQ(screen[0].substr(0, 14), " cycle  record");
        for (const std::string& line : screen) {
            EXPECT_LT(line.size(), static_cast<size_t>(c.columns)) << line;
        }
        EXPECT_EQ(screen[1].substr(0, 20), "    31  tracker 1   ");
        if (c.summed != nullptr) {
            EXPECT_EQ(screen.back(), c.summed);
        }
    }
}

TEST(LiveView, FollowsAResizeAndKeepsMessagesAboveTheBlock) {
    Terminal terminal(200, 50);
    LiveScreen live(terminal, 2);
    live.cycle(1);
    // A message during the cycles: the block makes way and comes back below it at once.
    live.view.clear();
    live.flush();
    terminal.play("trackhost: INFO: health: tracker 1: changed in 1 of 1 cycle\n");
    live.cycle(2);
    std::vector<std::string> screen = terminal.screen();
    ASSERT_EQ(screen.size(), 4u);
    EXPECT_EQ(screen[0], "trackhost: INFO: health: tracker 1: changed in 1 of 1 cycle");
    EXPECT_EQ(screen[2].substr(0, 20), "     2  tracker 1   ");

    // The terminal grows shorter and narrower: the next drawing fits the new size.
    terminal.columns = 60;
    terminal.rows = 3;
    live.cycle(12);
    screen = terminal.screen();
    ASSERT_EQ(screen.size(), 2u);
    EXPECT_EQ(screen[0].substr(0, 14), " cycle  record");
    EXPECT_EQ(screen[1], "        ... and 2 more records: a taller terminal shows the");

    // Something printed below the block that cannot be taken back (the interrupt's
    // notice): the next drawing goes below it.
    terminal.columns = 200;
    terminal.rows = 50;
    terminal.play("trackhost: INFO: interrupted: the run ends after the device's current step\n");
    live.view.startBelow();
    live.cycle(13);
    screen = terminal.screen();
    const auto notice = std::find(screen.begin(), screen.end(),
                                  "trackhost: INFO: interrupted: the run ends after the device's "
                                  "current step");
    ASSERT_NE(notice, screen.end());
    ASSERT_EQ(screen.end() - notice, 4);
    EXPECT_EQ(notice[1].substr(0, 14), " cycle  record");
    EXPECT_EQ(notice[2].substr(0, 20), "    13  tracker 1   ");
    EXPECT_EQ(notice[3].substr(0, 20), "    13  tracker 2   ");
}

TEST(LiveView, TooSmallATerminalIsToldApart) {
    EXPECT_TRUE(LiveView::fits(80, 24));
    EXPECT_TRUE(LiveView::fits(LiveView::kMinColumns, LiveView::kMinRows));
    EXPECT_FALSE(LiveView::fits(LiveView::kMinColumns - 1, 24));
    EXPECT_FALSE(LiveView::fits(80, LiveView::kMinRows - 1));
}

}  // namespace
