/*
 * Keeps a tally for each tracker and controller record and turns it into text lines. start() sets
 * the time base, noteCycle and noteUpdate add to the tally during the run, and report() can be
 * called at any point without changing it. Times passed in must not run backwards, because the
 * gaps are unsigned differences.
 */
#include "host/RecordHealth.h"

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
    // The first update has no predecessor, so the wait before it is not counted as a gap.
    if (entry.updates > 0) entry.longest = std::max(entry.longest, now - entry.last);
    entry.last = now;
    ++entry.updates;
}

uint64_t RecordHealth::updates(Kind kind, uint32_t n) const {
    if (n < 1 || n > kMaxStorageRecords) return 0;
    return entries[kind][n - 1].updates;
}

std::vector<std::string> RecordHealth::report(uint32_t trackerCount, uint32_t controllerCount,
                                              uint64_t now) const {
    std::vector<std::string> lines;
    // The cap keeps n - 1 inside the fixed array when a larger count is passed.
    for (uint32_t n = 1; n <= std::min(trackerCount, kMaxStorageRecords); ++n) {
        lines.push_back(line(tracker, n, now));
    }
    for (uint32_t n = 1; n <= std::min(controllerCount, kMaxStorageRecords); ++n) {
        lines.push_back(line(controller, n, now));
    }
    return lines;
}

std::string RecordHealth::line(Kind kind, uint32_t n, uint64_t now) const {
    const Entry& entry = entries[kind][n - 1];
    std::string text = (kind == tracker ? "tracker " : "controller ") + std::to_string(n) + ": ";
    const std::string inCycles =
        " in " + std::to_string(cycles) + (cycles == 1 ? " cycle" : " cycles");
    if (entry.updates == 0) return text + "no update" + inCycles;

    const double elapsed = static_cast<double>(now - startTime) / 1e6;
    const double rate = elapsed > 0 ? static_cast<double>(entry.updates) / elapsed : 0.0;
    // A record that stopped updating shows it in the time since its last update.
    const uint64_t longest = std::max(entry.longest, now - entry.last);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, ", %.1f per second, longest gap %.3f s", rate,
                  static_cast<double>(longest) / 1e6);
    return text + std::to_string(entry.updates) + (entry.updates == 1 ? " update" : " updates") +
           inCycles + numbers;
}
