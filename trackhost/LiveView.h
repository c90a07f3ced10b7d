// The live form of the records for a terminal: one line per record of the device, each
// with its health, redrawn in place (at most ten times a second) instead of a new line
// for every change, so that a run at 100 cycles a second stays readable.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "frame/CDataStorage.h"
#include "frame/ConData.h"
#include "frame/TraData.h"
#include "trackhost/RecordHealth.h"

class LiveView {
public:
    explicit LiveView(std::ostream& out) : out(out) {}

    // The latest record n of a kind, as the table shows it.
    void noteTracker(uint64_t cycle, uint32_t n, const TraData& record);
    void noteController(uint64_t cycle, uint32_t n, const ConData& record);
    // Redraws the lines of the two ranges when 0.1 s has passed since the last drawing.
    void show(const RecordHealth& health, RecordHealth::Range trackers,
              RecordHealth::Range controllers, uint64_t now);
    // The last drawing, left in place for the lines that follow.
    void finish(const RecordHealth& health, RecordHealth::Range trackers,
                RecordHealth::Range controllers, uint64_t now);

    // Microseconds between two drawings.
    static constexpr uint64_t kRedrawInterval = 100'000;

private:
    void draw(const RecordHealth& health, RecordHealth::Range trackers,
              RecordHealth::Range controllers, uint64_t now);

    // The latest record of a number and its cycle, formatted only when drawn.
    template <typename Record>
    struct Latest {
        bool noted = false;
        uint64_t cycle = 0;
        Record record{};
    };

    std::ostream& out;
    std::array<Latest<TraData>, kMaxStorageRecords> latestTrackers{};
    std::array<Latest<ConData>, kMaxStorageRecords> latestControllers{};
    size_t linesDrawn = 0;  // lines of the last drawing, to go back over
    bool drawn = false;
    uint64_t lastDrawing = 0;
};
