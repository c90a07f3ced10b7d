// Sleep hooks for the tests: the waits the device asks for through the platform layer are
// recorded or counted instead of spent. Each installs its hook while it is alive
// (process-wide, allocation-free, so that it may run inside a measured data cycle).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testhost {

// Records the waits in order.
class SleepRecorder {
public:
    SleepRecorder();
    ~SleepRecorder();
    SleepRecorder(const SleepRecorder&) = delete;
    SleepRecorder& operator=(const SleepRecorder&) = delete;

    void clear();
    // The recorded waits in order, without the 0 ms yields (counted apart).
    std::vector<uint32_t> waits() const;
    uint64_t yields() const;
};

// Counts the waits and their sum, for runs too long to keep each one. 0 ms yields are
// counted apart.
class SleepCounter {
public:
    SleepCounter();
    ~SleepCounter();
    SleepCounter(const SleepCounter&) = delete;
    SleepCounter& operator=(const SleepCounter&) = delete;

    void clear();
    uint64_t waits() const;         // waits of 1 ms or more
    uint64_t milliseconds() const;  // their sum
    uint64_t yields() const;
};

// Journals the platform layer's requests for the system timer's period (Windows; none
// elsewhere) as "timeBeginPeriod(1)" and "timeEndPeriod(1)", in order. With forceSystemTick
// the layer acts as on a Windows without high-resolution timers while this is alive, so
// that the device's holds do ask for the period.
class TimerPeriodJournal {
public:
    explicit TimerPeriodJournal(bool forceSystemTick = true);
    ~TimerPeriodJournal();
    TimerPeriodJournal(const TimerPeriodJournal&) = delete;
    TimerPeriodJournal& operator=(const TimerPeriodJournal&) = delete;

    void clear();
    std::vector<std::string> calls() const;

private:
    bool forced_;
};

}  // namespace testhost
