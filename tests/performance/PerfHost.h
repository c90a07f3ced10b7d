// The host's side of a data cycle for the performance guards and the benchmarks: two
// storages laid out as a host lays them out, with mutexes made by the platform layer, the
// enable word, the change masks and the option table.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "frame/CConfigH.h"
#include "frame/CDataStorage.h"
#include "frame/CMessageH.h"
#include "frame/CMutexH.h"
#include "frame/ConData.h"
#include "frame/DeviceInitInfo.h"
#include "frame/TraData.h"

namespace perf {

// A printer whose lines carry no date, time or thread id; DEBUG output off.
CMessageH quietPrinter(const char* name);

// One storage of the host: 32 records of one kind, the record count and a system mutex.
class HostStorage {
public:
    enum class Kind { tracker, controller };
    explicit HostStorage(Kind kind);
    ~HostStorage();
    HostStorage(const HostStorage&) = delete;
    HostStorage& operator=(const HostStorage&) = delete;

    bool ready() const { return mutex.handle != nullptr; }
    CDataStorage* storage() { return &data; }
    // The system mutex behind the storage's CMutexH, for a test that holds it itself.
    void* mutexHandle() const { return mutex.handle; }
    uint32_t count() const { return numberOfData; }
    const TraData& traRecord(uint32_t n) const { return traRecords[n - 1]; }
    const ConData& conRecord(uint32_t n) const { return conRecords[n - 1]; }

private:
    CMessageH printer;
    CMessageH mutexPrinter;
    CMutexH mutex{};
    CDataStorage data{};
    uint32_t numberOfData = 0;
    TraData traRecords[kMaxStorageRecords];
    ConData conRecords[kMaxStorageRecords];
};

// Everything DeviceInitInfo points to, and the change masks of the cycle.
struct HostSide {
    HostStorage trackers{HostStorage::Kind::tracker};
    HostStorage controllers{HostStorage::Kind::controller};
    int32_t dataEnabled = 1;
    uint32_t masks[2] = {0, 0};  // tracker mask, controller mask (network order)

    DeviceInitInfo info();
    // Records marked in the two masks of the last cycle.
    uint32_t changedTrackers() const;
    uint32_t changedControllers() const;
};

// The host's option table, built from lines such as "wands 1 1 0 0 0 0 0 0".
class OptionTable {
public:
    explicit OptionTable(const char* deviceName);
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // Splits line at blanks into keyword and arguments; false when the table is full.
    bool add(const std::string& line);
    CConfigH* get() { return table.get(); }

private:
    std::deque<std::string> words;  // stable storage for the table's pointers
    std::unique_ptr<CConfigH> table;
};

}  // namespace perf
