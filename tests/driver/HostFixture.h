// A small host for the driver tests: the host's storages, enable word, change masks and
// option table as a real host lays them out, a recording sleep hook and captured output.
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

namespace drivertest {

// A printer whose lines are deterministic: no date, time or thread id.
CMessageH quietPrinter(const char* name, int32_t debugLevel = 0);

// One storage of the host: room for 32 records of one kind, the record count and a mutex
// made as the host makes it.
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
    void* mutexHandle() const { return mutex_.handle; }
    // Record n, 1 to 32.
    TraData& traRecord(uint32_t n) { return traRecords_[n - 1]; }
    ConData& conRecord(uint32_t n) { return conRecords_[n - 1]; }

private:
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

// The host's option table, built from lines such as "wands 1 0 0 0 0 0 0 0".
class ConfigTable {
public:
    explicit ConfigTable(const char* deviceName = "tracker1");
    ConfigTable(const ConfigTable&) = delete;
    ConfigTable& operator=(const ConfigTable&) = delete;

    // Splits line at blanks into keyword and arguments; line numbers count from 1 unless
    // given.
    ConfigTable& add(const std::string& line, uint32_t lineNumber = 0);
    CConfigH* get() { return table_.get(); }
    bool consumed(uint32_t index) const { return table_->options[index].consumed != 0; }

private:
    std::deque<std::string> strings_;  // stable storage for the table's pointers
    std::unique_ptr<CConfigH> table_;
};

// Records the waits asked for through the platform layer while it is alive (process-wide,
// allocation-free so that it may run inside a measured data cycle).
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

// Standard output from construction until lines() or text() is called.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    const std::string& text();
    std::vector<std::string> lines();

private:
    bool capturing_ = true;
    std::string text_;
};

// text on one line (line ends as " | "), for case names.
std::string oneLine(const std::string& text);
// The lines of text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);
// The lines that contain part.
std::vector<std::string> linesContaining(const std::vector<std::string>& lines,
                                         const std::string& part);

}  // namespace drivertest
