// One of the host's data storages: a CDataStorage with its array of 32 records, its record
// count, its own printer and its CMutexH with a system mutex, laid out as the device
// expects them and owned here for the whole life of the device.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "frame/CDataStorage.h"
#include "frame/CMessageH.h"
#include "frame/CMutexH.h"
#include "frame/ConData.h"
#include "frame/TraData.h"

class HostStorage {
public:
    enum class Kind { tracker, controller };

    // printer is copied for the storage and its mutex. ready() tells whether the system
    // mutex could be made.
    HostStorage(Kind kind, const CMessageH& printer);
    ~HostStorage();
    HostStorage(const HostStorage&) = delete;
    HostStorage& operator=(const HostStorage&) = delete;

    bool ready() const { return mutex.handle != nullptr; }
    Kind kind() const { return storageKind; }
    CDataStorage* storage() { return &data; }

    // Records in use, as the device announced them (read under the storage's lock).
    uint32_t count();
    // Announces records of the host's own before the device's, as a host whose storage
    // already holds other devices' records; false beyond 32.
    bool reserve(uint32_t records);
    // Copies record n under the storage's lock; false when n is not in use.
    bool read(uint32_t n, TraData& out);
    bool read(uint32_t n, ConData& out);

private:
    Kind storageKind;
    CMessageH printer;
    CMutexH mutex;
    CDataStorage data;
    uint32_t numberOfData = 0;
    std::unique_ptr<std::array<TraData, kMaxStorageRecords>> trackers;
    std::unique_ptr<std::array<ConData, kMaxStorageRecords>> controllers;
};
