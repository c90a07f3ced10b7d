// The host's side of the device for the tests and fuzz targets: the host's storages,
// enable word and change masks laid out as a real host lays them out, and printers with
// deterministic lines. Free of GoogleTest, so that fuzz targets and benchmarks may use it.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/CMessageH.h"
#include "frame/ConData.h"
#include "frame/DeviceInitInfo.h"
#include "frame/TraData.h"
#include "trackhost/HostStorage.h"

namespace testhost {

// A printer whose lines are deterministic: no date, time or thread id.
CMessageH quietPrinter(const char* name, int32_t debugLevel = 0);

// One storage of the host as trackhost makes it, with the tests' own reach into it: the
// record count and the slots without the storage's lock, and the fills that tell which
// slots the device wrote. Its printers are quiet ones named for the storage and its mutex.
class HostStorage : public ::HostStorage {
public:
    using Kind = ::HostStorage::Kind;
    // presetCount records of the host are already there when the device arrives.
    explicit HostStorage(Kind kind, uint32_t presetCount = 0);

    uint32_t count() const { return recordCount(); }
    void setCount(uint32_t count) { recordCount() = count; }
    // The system mutex behind the storage's CMutexH, for a test that holds it itself.
    using ::HostStorage::mutexHandle;

    // The host's own access, as a host reader thread does it: the system mutex directly
    // (no test assertions inside, so that any thread may call them).
    bool lock() const;
    bool unlock() const;

    // Record n, 1 to 32, of the storage's own kind.
    TraData& traRecord(uint32_t n) { return trackerSlot(n); }
    ConData& conRecord(uint32_t n) { return controllerSlot(n); }
    const TraData& traRecord(uint32_t n) const { return trackerSlot(n); }
    const ConData& conRecord(uint32_t n) const { return controllerSlot(n); }

    // Fills every slot with byte, so that untouched() can tell the slots the device wrote.
    void fill(unsigned char byte);
    // True while record n still holds only the byte of the last fill().
    bool untouched(uint32_t n) const;
    // Every slot's bytes, to compare before and after an operation.
    std::vector<unsigned char> snapshot() const;

private:
    const unsigned char* slotBytes(uint32_t n) const;
    std::size_t recordSize() const;

    unsigned char fillByte_ = 0;
};

// Everything DeviceInitInfo points to, and the change masks of the cycle.
struct Host {
    // presetCount records already in each storage; initialMask in both change masks.
    explicit Host(uint32_t presetCount = 0, uint32_t initialMask = 0xFFFFFFFFu)
        : trackers(HostStorage::Kind::tracker, presetCount),
          controllers(HostStorage::Kind::controller, presetCount),
          masks{initialMask, initialMask} {}

    HostStorage trackers;
    HostStorage controllers;
    int32_t dataEnabled = 1;
    uint32_t masks[2];  // tracker mask, controller mask

    DeviceInitInfo info();
};

}  // namespace testhost
