#include "trackhost/view/LastSecondRates.h"

namespace {
constexpr uint64_t kSecond = 1000000;
}

void LastSecondRates::take(
    uint64_t now, const std::array<RecordHealth::Figures, kMaxStorageRecords>& trackers,
    const std::array<RecordHealth::Figures, kMaxStorageRecords>& controllers) {
    Counts taken;
    taken.at = now;
    for (size_t k = 0; k < kMaxStorageRecords; ++k) {
        taken.updates[RecordHealth::tracker][k] = trackers[k].updates;
        taken.updates[RecordHealth::controller][k] = controllers[k].updates;
    }
    counts.push_back(taken);
    // Keeps one count from a second or more ago, none older.
    while (counts.size() > 2 && counts[1].at + kSecond <= now) counts.pop_front();
}

double LastSecondRates::perSecond(RecordHealth::Kind kind, uint32_t n) const {
    if (counts.size() < 2 || n < 1 || n > kMaxStorageRecords) return 0;
    const Counts& oldest = counts.front();
    const Counts& newest = counts.back();
    if (newest.at <= oldest.at) return 0;
    const uint64_t first = oldest.updates[kind][n - 1];
    const uint64_t last = newest.updates[kind][n - 1];
    // A count that went down belongs to a new run's figures.
    if (last < first) return 0;
    return static_cast<double>(last - first) * 1e6 / static_cast<double>(newest.at - oldest.at);
}
