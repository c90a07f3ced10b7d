/*
 * Follows a recording from its first part through the parts it names, scans them and prints what
 * was found as labelled lines. One Figures object visits the entries of the whole chain, so its
 * counts, its running totals and the time of the last block per handle carry over from one part to
 * the next. A part that cannot be opened, scanned or followed ends the walk, but what was read
 * before it is still described. The exit status depends on the damage list and on the parts being
 * complete.
 */
#include "trackhost/RecordingInspection.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/IsdEntryPoints.h"
#include "platform/Platform.h"
#include "recording/RecordingReader.h"
#include "trackhost/HostRun.h"

namespace {

// A pause between two data blocks of a unit longer than this is told as a gap.
constexpr uint64_t kGapMicroseconds = 250000;

// The text starts as the answer for a time that cannot be converted and is overwritten when the
// conversion works. The division drops the fraction of a second.
std::string localTime(int64_t wallMicroseconds, const char* format) {
    std::tm local{};
    char text[64] = "an unknown time";
    if (platform::toLocalTime(static_cast<std::time_t>(wallMicroseconds / 1000000), local)) {
        std::strftime(text, sizeof text, format, &local);
    }
    return text;
}

// Takes microseconds and shows milliseconds: 250000 gives "0.250 s".
std::string seconds(uint64_t microseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(microseconds) / 1e6);
    return text;
}

// Gathers the figures of every entry of every part.
class Figures : public recording::EntryVisitor {
public:
    // The order of the tests decides what is counted: a dropped entry or a note moves lastWall but
    // is not a call, and an open is counted as a call and then as opened or failed.
    void entry(uint32_t, const recording::EntryView& entry) override {
        // The highest time is kept rather than the latest, so a wall clock set back during the run
        // does not shorten the duration.
        if (entry.wallMicroseconds > lastWall) lastWall = entry.wallMicroseconds;
        if (entry.kind == static_cast<uint8_t>(recording::EntryKind::dropped)) {
            // The total comes in two 32-bit halves, the low one first: 5 and 1 give 4294967301.
            // Going through uint32_t keeps a low half with its top bit set from spreading its sign
            // over the high half.
            const uint64_t total = uint64_t{static_cast<uint32_t>(entry.arguments[0])} |
                                   uint64_t{static_cast<uint32_t>(entry.arguments[1])} << 32;
            // The entry carries a running total, so its rise is what is new: totals of 10 and then
            // 25 report 10 and 15 calls. A repeated total adds no line.
            if (total > dropped) {
                drops.push_back(std::to_string(total - dropped) + " calls were dropped at " +
                                localTime(entry.wallMicroseconds, "%H:%M:%S") +
                                " while the disk was slow");
                dropped = total;
            }
            return;
        }
        if (entry.isNote()) return;
        ++calls[entry.kind];
        if (entry.kind == recording::kOpenTracker) {
            if (entry.result > 0) {
                ++opened;
            } else {
                ++failedOpens;
            }
            return;
        }
        // Gaps and stations are judged by getData entries that hold the record's bytes; the others
        // were counted above and end here.
        if (entry.kind != recording::kGetData ||
            entry.recordState != recording::RecordState::bytes) {
            return;
        }
        // Stations count from 1 and the flags from 0. The flags are shared by the handles, so
        // station 1 of two units is told once.
        for (int32_t s = 1; s <= isd::kMaxStations; ++s) {
            if (entry.record[isd::stationDataOffset(s) + isd::kNewDataOffset] != 0) {
                stationsWithData[s - 1] = true;
            }
        }
        // The map gives 0 for a handle it has not seen, which stands for no block yet, so a unit's
        // first block opens no gap.
        uint64_t& last = lastBlockAt[entry.argument(0)];
        // The limit is added to the earlier time instead of subtracting the times, since a time
        // that went back would wrap to a huge unsigned gap. After a block at 1000000, one at
        // 1250000 is no gap and one at 1300000 is a gap of 300000.
        if (last != 0 && entry.monotonicMicroseconds > last + kGapMicroseconds) {
            ++gaps;
            const uint64_t gap = entry.monotonicMicroseconds - last;
            if (gap > longestGap) {
                longestGap = gap;
                longestGapAt = entry.wallMicroseconds;
            }
        }
        last = entry.monotonicMicroseconds;
    }

    std::map<uint8_t, uint64_t> calls;
    uint64_t opened = 0;
    uint64_t failedOpens = 0;
    bool stationsWithData[isd::kMaxStations] = {};
    std::map<int32_t, uint64_t> lastBlockAt;  // by handle
    uint64_t gaps = 0;
    uint64_t longestGap = 0;
    // Wall time of the block that ended the longest gap, not of the one before it.
    int64_t longestGapAt = 0;
    int64_t lastWall = 0;
    uint64_t dropped = 0;
    std::vector<std::string> drops;
};

// An empty label gives twelve blanks, so the text lines up under the line before. A label must
// stay below twelve letters, because resize would cut a longer one and its colon.
void line(std::ostream& out, const char* label, const std::string& text) {
    std::string padded = label[0] != '\0' ? std::string(label) + ":" : std::string();
    padded.resize(12, ' ');
    out << "  " << padded << text << "\n";
}

}  // namespace

int inspectRecording(const std::string& path, std::ostream& out) {
    Figures figures;
    recording::ScanSummary first;
    std::vector<std::string> parts;
    std::vector<std::string> damage;
    uint64_t lost = 0;
    bool complete = true;
    std::string part = path;
    out << "trackhost: recording " << path << "\n";
    for (;;) {
        std::string error;
        std::unique_ptr<recording::RecordingSource> source =
            recording::openRecordingSource(part, error);
        if (!source) {
            damage.push_back(error);
            break;
        }
        recording::ScanSummary summary;
        recording::ReadProblem problem;
        recording::ReadOptions salvage;
        salvage.salvage = true;
        if (!recording::scanRecording(*source, figures, summary, problem, salvage)) {
            damage.push_back(recording::problemMessage(part, problem));
            break;
        }
        // Platform, library and start are told from the first part's header. If that part fails,
        // parts stays empty and the damage is printed alone.
        if (parts.empty()) first = summary;
        parts.push_back(part + " (" + std::to_string(summary.fileSize) + " bytes)");
        // A scan that succeeds can still list problems, so these are gathered without ending the
        // walk.
        for (const recording::ReadProblem& found : summary.damage) {
            damage.push_back(recording::problemMessage(part, found));
        }
        complete = complete && summary.complete;
        // Replaced, not added up: the last part's figure is compared below with figures.dropped,
        // which is a running total too.
        lost = summary.dropped;
        if (summary.nextPart.empty()) break;
        std::string next;
        // A chain that names its first part again would be read without end, so it stops here and
        // counts as damage.
        if (!recording::nextPartPath(part, summary.nextPart, next, error) || next == path) {
            damage.push_back(error.empty() ? part + ": names the first part as its next" : error);
            break;
        }
        part = next;
    }
    if (!parts.empty()) {
        const recording::Header& header = first.header;
        line(out, "platform",
             header.platform + ", " + std::to_string(header.pointerBits) + "-bit process");
        line(out, "library", header.libraryPath);
        line(out, "start",
             localTime(header.startWallMicroseconds, "%Y-%m-%d %H:%M:%S") + " (local time)");
        // The comparison keeps a last entry before the start from becoming a huge duration in the
        // unsigned cast.
        line(out, "duration",
             figures.lastWall > header.startWallMicroseconds
                 ? seconds(static_cast<uint64_t>(figures.lastWall - header.startWallMicroseconds))
                 : std::string("0.000 s"));
        line(out, "parts", std::to_string(parts.size()));
        for (const std::string& each : parts) line(out, "", each);
        line(out, "units",
             std::to_string(figures.opened) + " opened" +
                 (figures.failedOpens > 0
                      ? ", " + std::to_string(figures.failedOpens) + " opens failed"
                      : std::string()));
        std::string stations;
        for (int32_t s = 1; s <= isd::kMaxStations; ++s) {
            if (figures.stationsWithData[s - 1])
                stations += (stations.empty() ? "" : " ") + std::to_string(s);
        }
        line(out, "stations",
             stations.empty() ? "none delivered new data" : stations + " delivered new data");
        bool firstKind = true;
        for (const auto& kind : figures.calls) {
            line(
                out, firstKind ? "calls" : "",
                std::string(isd::kEntryPointNames[kind.first]) + " " + std::to_string(kind.second));
            firstKind = false;
        }
        if (figures.calls.empty()) line(out, "calls", "none");
        if (figures.drops.empty()) line(out, "drops", "none");
        for (std::size_t n = 0; n < figures.drops.size(); ++n) {
            line(out, n == 0 ? "drops" : "", figures.drops[n]);
        }
        // Tells the losses no dropped entry accounted for: a summary figure of 30 with entries up
        // to 25 leaves 5 calls.
        if (lost > figures.dropped) {
            line(out, figures.drops.empty() ? "lost" : "",
                 std::to_string(lost - figures.dropped) + " calls were not written");
        }
        line(out, "gaps",
             figures.gaps == 0
                 ? "none longer than " + seconds(kGapMicroseconds)
                 : std::to_string(figures.gaps) + " longer than " + seconds(kGapMicroseconds) +
                       ", the longest " + seconds(figures.longestGap) + " at " +
                       localTime(figures.longestGapAt, "%H:%M:%S"));
    }
    // A missing end entry is told here when there is no other damage; otherwise the problems found
    // take its place.
    if (damage.empty()) line(out, "damage", complete ? "none" : "it ends without its end entry");
    for (std::size_t n = 0; n < damage.size(); ++n) line(out, n == 0 ? "damage" : "", damage[n]);
    return damage.empty() && complete ? exitSuccess : exitFileRefused;
}
