// The live form of the records for a terminal: one line per record of the device, each
// with its health, under the table's header, redrawn in place (at most ten times a second)
// instead of a new line for every change, so that a run at 100 cycles a second stays
// readable.
//
// The block fits the terminal, whose size is read at every drawing so that a resize is
// followed: a line is cut at the terminal's width rather than wrapped (a wrapped line
// would make the redrawing miscount), and records beyond its height are summed up in one
// last line. Messages printed during the cycles go above the block: clear() takes the
// block away for them, and the next drawing puts it back below.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/CDataStorage.h"
#include "frame/ConData.h"
#include "frame/TraData.h"
#include "trackhost/RecordHealth.h"

class LiveView {
public:
    // The terminal's size in character cells; false when it is not known (the lines are
    // then drawn whole).
    using TerminalSize = std::function<bool(int& columns, int& rows)>;

    explicit LiveView(std::ostream& out, TerminalSize size = nullptr)
        : out(out), terminalSize(std::move(size)) {}

    // Whether a terminal of that size can show the live screen at all (a header, a record
    // and the line the cursor rests on, and enough of a line to tell the records apart).
    static bool fits(int columns, int rows) { return columns >= kMinColumns && rows >= kMinRows; }

    // The latest record n of a kind, as the table shows it.
    void noteTracker(uint64_t cycle, uint32_t n, const TraData& record);
    void noteController(uint64_t cycle, uint32_t n, const ConData& record);
    // Redraws the lines of the two ranges when 0.1 s has passed since the last drawing, or
    // at once after clear().
    void show(const RecordHealth& health, RecordHealth::Range trackers,
              RecordHealth::Range controllers, uint64_t now);
    // The last drawing, left in place for the lines that follow.
    void finish(const RecordHealth& health, RecordHealth::Range trackers,
                RecordHealth::Range controllers, uint64_t now);
    // Takes the drawn block off the screen, the cursor where its first line was, so that a
    // message printed now stands above the next drawing.
    void clear();
    // Something was printed below the block that cannot be taken back (the interrupt's
    // notice, written by the system's handler): the next drawing starts below it and leaves
    // the old block as it is.
    void startBelow() { drawn = false; }

    // Microseconds between two drawings.
    static constexpr uint64_t kRedrawInterval = 100'000;
    static constexpr int kMinColumns = 40;
    static constexpr int kMinRows = 4;

private:
    void draw(const RecordHealth& health, RecordHealth::Range trackers,
              RecordHealth::Range controllers, uint64_t now);
    // The screen rows the last drawing takes now: a terminal narrower than when it was
    // drawn wraps its lines again.
    size_t rowsOfLastDrawing(int columns) const;

    // The latest record of a number and its cycle, formatted only when drawn.
    template <typename Record>
    struct Latest {
        bool noted = false;
        uint64_t cycle = 0;
        Record record{};
    };

    std::ostream& out;
    TerminalSize terminalSize;
    std::array<Latest<TraData>, kMaxStorageRecords> latestTrackers{};
    std::array<Latest<ConData>, kMaxStorageRecords> latestControllers{};
    std::vector<size_t> drawnLengths;  // characters of each line of the last drawing
    bool drawn = false;                // the last drawing is on the screen, the cursor below it
    bool redrawNow = false;            // the block was cleared: draw at the next show
    uint64_t lastDrawing = 0;
};
