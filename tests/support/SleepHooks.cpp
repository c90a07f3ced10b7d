/*
 * Keeps the hook functions and their logs at file scope, because the platform calls plain
 * functions that carry no object. Each constructor clears its log and then installs its hook, and
 * each destructor removes the hook again. Objects of one class therefore share one log, and
 * SleepRecorder and SleepCounter share the platform's single sleep hook, so only one of the two
 * should be alive at a time.
 */
#include "tests/support/SleepHooks.h"

#include <atomic>

#include "platform/Platform.h"

namespace testhost {

namespace {

constexpr uint32_t kKeptWaits = 256;
std::atomic<uint32_t> recordedWaits{0};
std::atomic<uint64_t> recordedYields{0};
uint32_t waitLog[kKeptWaits];

void recordWait(uint32_t milliseconds) {
    if (milliseconds == 0) {
        recordedYields.fetch_add(1);
        return;
    }
    // The atomic increment gives each waiting thread a slot of its own. Waits beyond the 256 kept
    // ones still raise the count but are not stored.
    const uint32_t slot = recordedWaits.fetch_add(1);
    if (slot < kKeptWaits) waitLog[slot] = milliseconds;
}

std::atomic<uint64_t> countedWaits{0};
std::atomic<uint64_t> countedMilliseconds{0};
std::atomic<uint64_t> countedYields{0};

constexpr uint32_t kKeptPeriodCalls = 64;
std::atomic<uint32_t> periodCalls{0};
bool periodBegin[kKeptPeriodCalls];
uint32_t periodMilliseconds[kKeptPeriodCalls];

void recordPeriod(bool begin, uint32_t milliseconds) {
    const uint32_t slot = periodCalls.fetch_add(1);
    if (slot >= kKeptPeriodCalls) return;
    periodBegin[slot] = begin;
    periodMilliseconds[slot] = milliseconds;
}

// Waits of 0, 5 and 10 ms count as one yield and two waits with a sum of 15 ms.
void countWait(uint32_t milliseconds) {
    if (milliseconds == 0) {
        countedYields.fetch_add(1);
        return;
    }
    countedWaits.fetch_add(1);
    countedMilliseconds.fetch_add(milliseconds);
}

}  // namespace

SleepRecorder::SleepRecorder() {
    clear();
    platform::setSleepHook(recordWait);
}

SleepRecorder::~SleepRecorder() { platform::setSleepHook(nullptr); }

void SleepRecorder::clear() {
    recordedWaits.store(0);
    recordedYields.store(0);
}

// Read this once the waiting threads are done, since a slot is counted before its value is
// written. After 300 waits it returns the first 256.
std::vector<uint32_t> SleepRecorder::waits() const {
    const uint32_t count = recordedWaits.load();
    return std::vector<uint32_t>(waitLog, waitLog + (count < kKeptWaits ? count : kKeptWaits));
}

uint64_t SleepRecorder::yields() const { return recordedYields.load(); }

SleepCounter::SleepCounter() {
    clear();
    platform::setSleepHook(countWait);
}

SleepCounter::~SleepCounter() { platform::setSleepHook(nullptr); }

void SleepCounter::clear() {
    countedWaits.store(0);
    countedMilliseconds.store(0);
    countedYields.store(0);
}

uint64_t SleepCounter::waits() const { return countedWaits.load(); }
uint64_t SleepCounter::milliseconds() const { return countedMilliseconds.load(); }
uint64_t SleepCounter::yields() const { return countedYields.load(); }

TimerPeriodJournal::TimerPeriodJournal(bool forceSystemTick) : forced_(forceSystemTick) {
    clear();
    if (forced_) platform::setHighResolutionWaits(false);
    platform::setTimerPeriodHook(recordPeriod);
}

TimerPeriodJournal::~TimerPeriodJournal() {
    platform::setTimerPeriodHook(nullptr);
    if (forced_) platform::setHighResolutionWaits(true);
}

// Resetting the count is enough: calls() reads only counted slots, and new calls overwrite the old
// entries.
void TimerPeriodJournal::clear() { periodCalls.store(0); }

std::vector<std::string> TimerPeriodJournal::calls() const {
    std::vector<std::string> lines;
    const uint32_t count = periodCalls.load();
    for (uint32_t i = 0; i < count && i < kKeptPeriodCalls; ++i) {
        lines.push_back(std::string(periodBegin[i] ? "timeBeginPeriod(" : "timeEndPeriod(") +
                        std::to_string(periodMilliseconds[i]) + ")");
    }
    return lines;
}

}  // namespace testhost
