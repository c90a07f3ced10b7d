// The host's storage: its records, count, printers and mutex, made and freed here.
#include "trackhost/HostStorage.h"

#include <cstring>

#include "frame/FixedPoint.h"
#include "platform/Platform.h"

HostStorage::HostStorage(Kind kind, const CMessageH& hostPrinter)
    : HostStorage(kind, hostPrinter, hostPrinter) {}

// The storage record and its mutex record point at members of this object, which is why it cannot
// be copied and must outlive their users.
HostStorage::HostStorage(Kind kind, const CMessageH& storagePrinter, const CMessageH& lockPrinter)
    : storageKind(kind), printer(storagePrinter), mutexPrinter(lockPrinter) {
    std::memset(&mutex, 0, sizeof mutex);
    mutex.handle = platform::createMutex();
    mutex.printer = &mutexPrinter;

    std::memset(&data, 0, sizeof data);
    data.printer = &printer;
    data.mutex = &mutex;
    data.numberOfData = &numberOfData;
    if (kind == Kind::tracker) {
        // Only the array of the storage's own kind is made, with its records zeroed; the other
        // pointer stays null, so the slot accessors must match the kind.
        trackers = std::make_unique<std::array<TraData, kMaxStorageRecords>>();
        data.trackerDataList = trackers->data();
    } else {
        controllers = std::make_unique<std::array<ConData, kMaxStorageRecords>>();
        data.controllerDataList = controllers->data();
    }
}

HostStorage::~HostStorage() { platform::destroyMutex(mutex.handle); }

uint32_t HostStorage::count() {
    data.lock();
    const uint32_t n =
        storageKind == Kind::tracker ? data.getTraDataNumber() : data.getConDataNumber();
    data.unlock();
    return n;
}

// Sets the count rather than adding to it, so a later call replaces the earlier number. The limit
// is tested before locking: 32 is accepted, while 33 returns false and changes nothing.
bool HostStorage::reserve(uint32_t records) {
    if (records > kMaxStorageRecords) return false;
    data.lock();
    numberOfData = records;
    // The records of the host's own carry their numbers, as the device's do.
    for (uint32_t n = 1; n <= records; ++n) {
        // Numbers start at 1 and slots at 0, so record 3 sits in slot 2 with id 3 as a network
        // word.
        if (storageKind == Kind::tracker) {
            (*trackers)[n - 1].id = toNetworkWord(static_cast<int32_t>(n));
        } else {
            (*controllers)[n - 1].id = toNetworkWord(static_cast<int32_t>(n));
        }
    }
    data.unlock();
    return true;
}

bool HostStorage::read(uint32_t n, TraData& out) {
    data.lock();
    const TraData* record = data.getTraData(n);
    // The copy is made before unlocking, so the caller never holds a pointer into shared records;
    // out keeps its old content when there is no record.
    if (record != nullptr) out = *record;
    data.unlock();
    return record != nullptr;
}

bool HostStorage::read(uint32_t n, ConData& out) {
    data.lock();
    const ConData* record = data.getConData(n);
    if (record != nullptr) out = *record;
    data.unlock();
    return record != nullptr;
}
