// The host's side of the device for the tests and fuzz targets: the host's storages,
// enable word and change masks laid out as a real host lays them out, and printers with
// deterministic lines. Free of GoogleTest, so that fuzz targets and benchmarks may use it.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/CDataStorage.h"
#include "frame/CMessageH.h"
#include "frame/CMutexH.h"
#include "frame/ConData.h"
#include "frame/DeviceInitInfo.h"
#include "frame/TraData.h"

namespace testhost {

// A printer whose lines are deterministic: no date, time or thread id.
CMessageH quietPrinter(const char* name, int32_t debugLevel = 0);

// One storage of the host: room for 32 records of one kind, the record count and a mutex
// made as the host makes it.
class HostStorage {
public:
    enum class Kind { Tracker, Controller };
    // presetCount records of the host are already there when the device arrives.
    explicit HostStorage(Kind kind, uint32_t presetCount = 0);
    ~HostStorage();
    HostStorage(const HostStorage&) = delete;
    HostStorage& operator=(const HostStorage&) = delete;

    bool ready() const { return mutex_.handle != nullptr; }
    CDataStorage* storage() { return &storage_; }
    uint32_t count() const { return count_; }
    void setCount(uint32_t count) { count_ = count; }
    // The system mutex behind the storage's CMutexH, for a test that holds it itself.
    void* mutexHandle() const { return mutex_.handle; }

    // The host's own access, as a host reader thread does it: the system mutex directly
    // (no test assertions inside, so that any thread may call them).
    bool lock() const;
    bool unlock() const;

    // Record n, 1 to 32.
    TraData& traRecord(uint32_t n) { return traRecords_[n - 1]; }
    ConData& conRecord(uint32_t n) { return conRecords_[n - 1]; }
    const TraData& traRecord(uint32_t n) const { return traRecords_[n - 1]; }
    const ConData& conRecord(uint32_t n) const { return conRecords_[n - 1]; }

    // Fills every slot with byte, so that untouched() can tell the slots the device wrote.
    void fill(unsigned char byte);
    // True while record n still holds only the byte of the last fill().
    bool untouched(uint32_t n) const;
    // Every slot's bytes, to compare before and after an operation.
    std::vector<unsigned char> snapshot() const;

private:
    const void* slot(uint32_t n) const;
    std::size_t recordSize() const;

    Kind kind_;
    CMessageH printer_;
    CMessageH mutexPrinter_;
    CMutexH mutex_{};
    CDataStorage storage_{};
    uint32_t count_ = 0;
    unsigned char fillByte_ = 0;
    TraData traRecords_[kMaxStorageRecords];
    ConData conRecords_[kMaxStorageRecords];
};

// Everything DeviceInitInfo points to, and the change masks of the cycle.
struct Host {
    // presetCount records already in each storage; initialMask in both change masks.
    explicit Host(uint32_t presetCount = 0, uint32_t initialMask = 0xFFFFFFFFu)
        : trackers(HostStorage::Kind::Tracker, presetCount),
          controllers(HostStorage::Kind::Controller, presetCount),
          masks{initialMask, initialMask} {}

    HostStorage trackers;
    HostStorage controllers;
    int32_t dataEnabled = 1;
    uint32_t masks[2];  // tracker mask, controller mask

    DeviceInitInfo info();
};

}  // namespace testhost
