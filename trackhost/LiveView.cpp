#include "trackhost/LiveView.h"

#include <sstream>

#include "trackhost/RecordWriter.h"

namespace {

// ANSI control sequences: to the start of the line count lines up; clear the line; clear
// from the cursor to the end of the screen.
std::string linesUp(size_t count) { return "\x1b[" + std::to_string(count) + "F"; }
constexpr const char* kClearLine = "\x1b[2K";
constexpr const char* kClearBelow = "\x1b[J";

std::string tableHeader() {
    std::ostringstream header;
    RecordWriter(header, RecordFormat::table).writeHeader();
    std::string text = header.str();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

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
    if (drawn && !redrawNow && now - lastDrawing < kRedrawInterval) return;
    draw(health, trackers, controllers, now);
}

void LiveView::finish(const RecordHealth& health, RecordHealth::Range trackers,
                      RecordHealth::Range controllers, uint64_t now) {
    draw(health, trackers, controllers, now);
    out.flush();
}

size_t LiveView::rowsOfLastDrawing(int columns) const {
    size_t rows = 0;
    for (const size_t length : drawnLengths) {
        const size_t width = columns > 0 ? static_cast<size_t>(columns) : 0;
        rows += width == 0 || length <= width ? 1 : (length + width - 1) / width;
    }
    return rows;
}

void LiveView::clear() {
    if (!drawn) return;
    int columns = 0;
    int rows = 0;
    if (!terminalSize || !terminalSize(columns, rows)) columns = 0;
    const size_t up = rowsOfLastDrawing(columns);
    if (up > 0) out << linesUp(up);
    out << kClearBelow;
    out.flush();
    drawn = false;
    redrawNow = true;
}

void LiveView::draw(const RecordHealth& health, RecordHealth::Range trackers,
                    RecordHealth::Range controllers, uint64_t now) {
    std::vector<std::string> lines{tableHeader()};
    auto addRange = [&](RecordHealth::Kind kind, RecordHealth::Range range, const auto& latest) {
        const RecordHealth::Range held = range.clamped();
        for (uint32_t n = held.first; n <= held.last; ++n) {
            const auto& slot = latest[n - 1];
            const std::string line =
                slot.noted ? recordLine(RecordFormat::table, slot.cycle, n, slot.record)
                           : std::string(kind == RecordHealth::tracker ? "        tracker "
                                                                       : "        controller ") +
                                 std::to_string(n);
            lines.push_back(line + "   | " + health.brief(kind, n, now));
        }
    };
    addRange(RecordHealth::tracker, trackers, latestTrackers);
    addRange(RecordHealth::controller, controllers, latestControllers);

    int columns = 0;
    int rows = 0;
    const bool sized = terminalSize && terminalSize(columns, rows) && columns > 0 && rows > 0;
    if (sized) {
        // The row under the block holds the cursor; the block keeps above it.
        const size_t height = rows > 1 ? static_cast<size_t>(rows - 1) : 1;
        if (lines.size() > height && height >= 2) {
            const size_t hidden = lines.size() - (height - 1);
            lines.resize(height - 1);
            lines.push_back("        ... and " + std::to_string(hidden) +
                            (hidden == 1 ? " more record" : " more records") +
                            ": a taller terminal shows them");
        }
        // Short of the last column, where a terminal would wrap or hold the cursor.
        const size_t width = columns > 1 ? static_cast<size_t>(columns - 1) : 1;
        for (std::string& line : lines) {
            if (line.size() > width) line.resize(width);
        }
    }

    std::string text = drawn ? linesUp(rowsOfLastDrawing(sized ? columns : 0)) : std::string();
    drawnLengths.clear();
    for (const std::string& line : lines) {
        text += kClearLine + line + "\n";
        drawnLengths.push_back(line.size());
    }
    // Lines of a longer drawing before, or of a wider terminal's wrapping, below the block.
    text += kClearBelow;
    out << text;
    out.flush();
    drawn = true;
    redrawNow = false;
    lastDrawing = now;
}
