/*
 * Counts each record's changes over a run and turns the counts into text and figures. start clears
 * the entries and sets the clock, noteUpdate feeds one entry per kind and number, and the reading
 * methods derive rates and gaps from the entries, the cycle count and the moment they are given.
 * Record numbers count from 1 and the arrays from 0, hence the n - 1 throughout. All times must
 * come from one clock that does not run backwards, because the differences are unsigned and would
 * wrap to huge values.
 */
#include "trackhost/RecordHealth.h"

#include <algorithm>
#include <cstdio>

void RecordHealth::start(uint64_t now) {
    startTime = now;
    cycles = 0;
    entries = {};
}

void RecordHealth::noteUpdate(Kind kind, uint32_t n, uint64_t now) {
    if (n < 1 || n > kMaxStorageRecords) return;
    Entry& entry = entries[kind][n - 1];
    // A first update has no predecessor, so it sets no gap; without the test, last would still be
    // 0 and the whole clock value would count as the longest gap. Updates at 1000, 5000 and 7000
    // leave longest at 4000.
    if (entry.updates > 0) entry.longest = std::max(entry.longest, now - entry.last);
    entry.last = now;
    ++entry.updates;
}

uint64_t RecordHealth::updates(Kind kind, uint32_t n) const {
    if (n < 1 || n > kMaxStorageRecords) return 0;
    return entries[kind][n - 1].updates;
}

std::vector<std::string> RecordHealth::report(Range trackers, Range controllers,
                                              uint64_t now) const {
    std::vector<std::string> lines;
    const Range t = trackers.clamped();
    // The clamped bounds keep n - 1 inside the array, and a range whose first is above its last
    // adds no line.
    for (uint32_t n = t.first; n <= t.last; ++n) lines.push_back(line(tracker, n, now));
    const Range c = controllers.clamped();
    for (uint32_t n = c.first; n <= c.last; ++n) lines.push_back(line(controller, n, now));
    return lines;
}

// Stops at the first record without an update; two empty ranges give true.
bool RecordHealth::allDelivered(Range trackers, Range controllers) const {
    const Range t = trackers.clamped();
    for (uint32_t n = t.first; n <= t.last; ++n) {
        if (entries[tracker][n - 1].updates == 0) return false;
    }
    const Range c = controllers.clamped();
    for (uint32_t n = c.first; n <= c.last; ++n) {
        if (entries[controller][n - 1].updates == 0) return false;
    }
    return true;
}

std::string RecordHealth::line(Kind kind, uint32_t n, uint64_t now) const {
    const Figures figure = figures(kind, n, now);
    std::string text = (kind == tracker ? "tracker " : "controller ") + std::to_string(n) + ": ";
    const std::string cycleText = std::to_string(cycles) + (cycles == 1 ? " cycle" : " cycles");
    if (figure.updates == 0) return text + "nothing delivered in " + cycleText;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, ", %.1f per second, at most %.3f s without a change",
                  figure.perSecond, figure.longestGap);
    return text + "changed in " + std::to_string(figure.updates) + " of " + cycleText + numbers;
}

std::string RecordHealth::brief(Kind kind, uint32_t n, uint64_t now) const {
    // An impossible number gives an empty text, which a caller can tell from "nothing delivered".
    if (n < 1 || n > kMaxStorageRecords) return std::string();
    const Figures figure = figures(kind, n, now);
    if (figure.updates == 0) return "nothing delivered";
    char text[96];
    std::snprintf(text, sizeof text, "%llu %s in %llu %s, none for %.3f s",
                  static_cast<unsigned long long>(figure.updates),
                  figure.updates == 1 ? "change" : "changes",
                  static_cast<unsigned long long>(cycles), cycles == 1 ? "cycle" : "cycles",
                  figure.sinceLast);
    return text;
}

RecordHealth::Figures RecordHealth::figures(Kind kind, uint32_t n, uint64_t now) const {
    Figures result;
    if (n < 1 || n > kMaxStorageRecords) return result;
    const Entry& entry = entries[kind][n - 1];
    if (entry.updates == 0) return result;
    const double elapsed = static_cast<double>(now - startTime) / 1e6;
    result.updates = entry.updates;
    // Guards the division when the figures are asked for at the very moment of the start. 98
    // updates in 2 s give 49.0 per second.
    result.perSecond = elapsed > 0 ? static_cast<double>(entry.updates) / elapsed : 0.0;
    // A record that stopped changing shows it in the time since its last change.
    result.longestGap = static_cast<double>(std::max(entry.longest, now - entry.last)) / 1e6;
    result.sinceLast = static_cast<double>(now - entry.last) / 1e6;
    return result;
}
