// The host side of the reliability tests: the host's storages, enable word, change masks
// and option table laid out as a real host lays them out, a counting sleep hook and
// captured output. The device itself is reached through createDev and the slots of CBase.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "frame/CConfigH.h"
#include "frame/CDataStorage.h"
#include "frame/CMessageH.h"
#include "frame/CMutexH.h"
#include "frame/ConData.h"
#include "frame/DeviceInitInfo.h"
#include "frame/TraData.h"

namespace reliability {

// A printer whose lines are deterministic: no date, time or thread id.
CMessageH quietPrinter(const char* name, int32_t debugLevel = 0);

// Every byte of a storage slot the device has not written.
constexpr unsigned char kUntouchedByte = 0xA5;

// One storage of the host: room for 32 records of one kind, all slots filled with
// kUntouchedByte, the record count and a mutex made as the host makes it.
class HostStorage {
public:
    enum class Kind { Tracker, Controller };
    explicit HostStorage(Kind kind);
    ~HostStorage();
    HostStorage(const HostStorage&) = delete;
    HostStorage& operator=(const HostStorage&) = delete;

    CDataStorage* storage() { return &storage_; }
    uint32_t count() const { return count_; }
    void setCount(uint32_t count) { count_ = count; }

    // The host's own access, as a host reader thread does it: the system mutex directly
    // (no test assertions inside, so that any thread may call them).
    bool lock() const;
    bool unlock() const;

    // Record n, 1 to 32.
    const TraData& traRecord(uint32_t n) const { return traRecords_[n - 1]; }
    const ConData& conRecord(uint32_t n) const { return conRecords_[n - 1]; }
    // True while record n still holds only kUntouchedByte.
    bool untouched(uint32_t n) const;
    // Every slot's bytes, to compare before and after an operation.
    std::vector<unsigned char> snapshot() const;

private:
    const void* slot(uint32_t n) const;

    Kind kind_;
    CMessageH printer_;
    CMessageH mutexPrinter_;
    CMutexH mutex_{};
    CDataStorage storage_{};
    uint32_t count_ = 0;
    TraData traRecords_[kMaxStorageRecords];
    ConData conRecords_[kMaxStorageRecords];
};

// Everything DeviceInitInfo points to, and the change masks of the cycle.
struct Host {
    HostStorage trackers{HostStorage::Kind::Tracker};
    HostStorage controllers{HostStorage::Kind::Controller};
    int32_t dataEnabled = 1;
    uint32_t masks[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};  // tracker mask, controller mask

    DeviceInitInfo info();
};

// The host's option table, built from lines such as "wands 1 0 0 0 0 0 0 0"; line numbers
// count from 1.
class ConfigTable {
public:
    explicit ConfigTable(const char* deviceName = "tracker1");
    ConfigTable(const ConfigTable&) = delete;
    ConfigTable& operator=(const ConfigTable&) = delete;

    ConfigTable& add(const std::string& line);
    CConfigH* get() { return table_.get(); }

private:
    std::deque<std::string> strings_;  // stable storage for the table's pointers
    std::unique_ptr<CConfigH> table_;
};

// Counts the waits asked for through the platform layer while it is alive, instead of
// spending them (process-wide, allocation-free). 0 ms yields are counted apart.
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

// Standard output from construction until lines() is called.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // The captured lines without their line ends.
    const std::vector<std::string>& lines();

private:
    bool capturing_ = true;
    std::vector<std::string> lines_;
};

// The lines that begin with prefix.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);

// Decoded words of the shared records.
int32_t word(uint32_t networkWord);
// The record numbers (1 to 32) marked in a change mask.
std::vector<uint32_t> markedRecords(uint32_t mask);

}  // namespace reliability
