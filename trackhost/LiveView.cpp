/*
 * Keeps the newest record of each number and draws them as a block of lines that is overwritten in
 * place. The note methods only store, so changes between two drawings cost no formatting; show
 * limits how often the block is drawn, and finish draws it regardless, so the last state is
 * visible.
 */
#include "trackhost/LiveView.h"

#include "trackhost/RecordWriter.h"

namespace {

// ANSI control sequences: to the start of the line count lines up; clear the line.
std::string linesUp(size_t count) { return "\x1b[" + std::to_string(count) + "F"; }
constexpr const char* kClearLine = "\x1b[2K";

}  // namespace

void LiveView::noteTracker(uint64_t cycle, uint32_t n, const TraData& record) {
    if (n < 1 || n > kMaxStorageRecords) return;
    latestTrackers[n - 1] = {true, cycle, record};
}

void LiveView::noteController(uint64_t cycle, uint32_t n, const ConData& record) {
    if (n < 1 || n > kMaxStorageRecords) return;
    latestControllers[n - 1] = {true, cycle, record};
}

void LiveView::show(const RecordHealth& health, RecordHealth::Range trackers,
                    RecordHealth::Range controllers, uint64_t now) {
    // The first call draws at once. After a drawing at 1,000,000, a call at 1,099,999 is skipped
    // and one at 1,100,000 draws.
    if (drawn && now - lastDrawing < kRedrawInterval) return;
    draw(health, trackers, controllers, now);
}

void LiveView::finish(const RecordHealth& health, RecordHealth::Range trackers,
                      RecordHealth::Range controllers, uint64_t now) {
    draw(health, trackers, controllers, now);
    out.flush();
}

void LiveView::draw(const RecordHealth& health, RecordHealth::Range trackers,
                    RecordHealth::Range controllers, uint64_t now) {
    // The cursor returns to the first line of the previous block, so nothing else may print to the
    // terminal between drawings.
    std::string text = drawn ? linesUp(linesDrawn) : std::string();
    size_t lines = 0;
    auto add = [&](const std::string& line) {
        text += kClearLine + line + "\n";
        ++lines;
    };
    // The header goes out once, ahead of the buffered text, and stays above the lines that are
    // redrawn.
    if (!drawn) RecordWriter(out, RecordFormat::table).writeHeader();
    auto addRange = [&](RecordHealth::Kind kind, RecordHealth::Range range, const auto& latest) {
        // Clamping comes first because n - 1 indexes the fixed array below.
        const RecordHealth::Range held = range.clamped();
        for (uint32_t n = held.first; n <= held.last; ++n) {
            const auto& slot = latest[n - 1];
            const std::string line =
                slot.noted ? recordLine(RecordFormat::table, slot.cycle, n, slot.record)
                           : std::string(kind == RecordHealth::tracker ? "        tracker "
                                                                       : "        controller ") +
                                 std::to_string(n);
            add(line + "   | " + health.brief(kind, n, now));
        }
    };
    addRange(RecordHealth::tracker, trackers, latestTrackers);
    addRange(RecordHealth::controller, controllers, latestControllers);
    out << text;
    out.flush();
    linesDrawn = lines;
    drawn = true;
    lastDrawing = now;
}
