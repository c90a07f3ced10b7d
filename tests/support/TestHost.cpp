/*
 * Builds what a device gets from its host and gives tests direct access to the records. fill()
 * sets a known byte pattern, the device runs, and untouched() or snapshot() then shows what it
 * wrote. None of these takes the storage's lock, so a test that runs beside other threads must
 * hold it through lock().
 */
#include "tests/support/TestHost.h"

#include <cstring>

#include "platform/Platform.h"

namespace testhost {

CMessageH quietPrinter(const char* name, int32_t debugLevel) {
    CMessageH printer;
    printer.setDefaults().setName(name);
    // Set after setDefaults(), so that the defaults cannot replace these values.
    printer.showDate = 0;
    printer.showTime = 0;
    printer.showThreadId = 0;
    printer.debugLevel = debugLevel;
    return printer;
}

HostStorage::HostStorage(Kind kind, uint32_t presetCount)
    : ::HostStorage(kind, quietPrinter("CDataStorage"), quietPrinter("CMutexH")) {
    setCount(presetCount);
}

bool HostStorage::lock() const { return platform::lockMutex(mutexHandle()); }

bool HostStorage::unlock() const { return platform::unlockMutex(mutexHandle()); }

void HostStorage::fill(unsigned char byte) {
    fillByte_ = byte;
    for (uint32_t n = 1; n <= kMaxStorageRecords; ++n) {
        if (kind() == Kind::tracker) {
            // Covers the whole record, padding included, because untouched() compares each byte.
            std::memset(static_cast<void*>(&traRecord(n)), byte, sizeof(TraData));
        } else {
            std::memset(static_cast<void*>(&conRecord(n)), byte, sizeof(ConData));
        }
    }
}

const unsigned char* HostStorage::slotBytes(uint32_t n) const {
    if (kind() == Kind::tracker) return reinterpret_cast<const unsigned char*>(&traRecord(n));
    return reinterpret_cast<const unsigned char*>(&conRecord(n));
}

std::size_t HostStorage::recordSize() const {
    return kind() == Kind::tracker ? sizeof(TraData) : sizeof(ConData);
}

bool HostStorage::untouched(uint32_t n) const {
    const unsigned char* bytes = slotBytes(n);
    for (std::size_t i = 0; i < recordSize(); ++i) {
        // A record written entirely with the fill byte would still pass as untouched, so pick a
        // byte the device does not write.
        if (bytes[i] != fillByte_) return false;
    }
    return true;
}

std::vector<unsigned char> HostStorage::snapshot() const {
    const unsigned char* first = slotBytes(1);
    // Reads all records as one block, which relies on the slots lying next to each other from
    // record 1 on.
    return std::vector<unsigned char>(first, first + recordSize() * kMaxStorageRecords);
}

DeviceInitInfo Host::info() {
    DeviceInitInfo info{};
    info.trackerStorage = trackers.storage();
    info.controllerStorage = controllers.storage();
    // Points into this Host, which must therefore outlive the device's use of the info.
    info.dataEnabled = &dataEnabled;
    return info;
}

}  // namespace testhost
