#include "trackhost/LiveView.h"

#include <sstream>

#include "trackhost/RecordWriter.h"

namespace {

// The table's line for the record, without its line end.
template <typename Record, typename Write>
std::string tableLine(Write write) {
    std::ostringstream text;
    RecordWriter writer(text, RecordFormat::table);
    write(writer);
    std::string line = text.str();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// ANSI control sequences: to the start of the line count lines up; clear the line.
std::string linesUp(size_t count) { return "\x1b[" + std::to_string(count) + "F"; }
constexpr const char* kClearLine = "\x1b[2K";

}  // namespace

void LiveView::noteTracker(uint64_t cycle, uint32_t n, const TraData& record) {
    if (n < 1 || n > kMaxStorageRecords) return;
    trackerLines[n - 1] =
        tableLine<TraData>([&](RecordWriter& writer) { writer.writeTracker(cycle, n, record); });
}

void LiveView::noteController(uint64_t cycle, uint32_t n, const ConData& record) {
    if (n < 1 || n > kMaxStorageRecords) return;
    controllerLines[n - 1] =
        tableLine<ConData>([&](RecordWriter& writer) { writer.writeController(cycle, n, record); });
}

void LiveView::show(const RecordHealth& health, RecordHealth::Range trackers,
                    RecordHealth::Range controllers, uint64_t now) {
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
    std::string text = drawn ? linesUp(linesDrawn) : std::string();
    size_t lines = 0;
    auto add = [&](const std::string& line) {
        text += kClearLine + line + "\n";
        ++lines;
    };
    if (!drawn) {
        std::ostringstream header;
        RecordWriter(header, RecordFormat::table).writeHeader();
        std::string line = header.str();
        out << line;
    }
    auto addRange = [&](RecordHealth::Kind kind, RecordHealth::Range range,
                        const std::array<std::string, kMaxStorageRecords>& latest) {
        const RecordHealth::Range held = range.clamped();
        for (uint32_t n = held.first; n <= held.last; ++n) {
            std::string line = latest[n - 1];
            if (line.empty()) {
                line = std::string(kind == RecordHealth::tracker ? "        tracker "
                                                                 : "        controller ") +
                       std::to_string(n);
            }
            add(line + "   | " + health.brief(kind, n, now));
        }
    };
    addRange(RecordHealth::tracker, trackers, trackerLines);
    addRange(RecordHealth::controller, controllers, controllerLines);
    out << text;
    out.flush();
    linesDrawn = lines;
    drawn = true;
    lastDrawing = now;
}
