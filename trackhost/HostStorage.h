// One of the host's data storages: a CDataStorage with its array of 32 records, its record
// count, its own printers and its CMutexH with a system mutex, laid out as the device
// expects them and owned here for the whole life of the device. The tests' host builds on
// it, so it is its own small library, free of the rest of trackhost.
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
    // The storage and its mutex each with a printer of its own.
    HostStorage(Kind kind, const CMessageH& storagePrinter, const CMessageH& mutexPrinter);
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

protected:
    // The system mutex behind the storage's CMutexH.
    void* mutexHandle() const { return mutex.handle; }
    // The record count the storage points to, without its lock.
    uint32_t& recordCount() { return numberOfData; }
    uint32_t recordCount() const { return numberOfData; }
    // Record slot n, 1 to 32, of the storage's own kind.
    TraData& trackerSlot(uint32_t n) { return (*trackers)[n - 1]; }
    ConData& controllerSlot(uint32_t n) { return (*controllers)[n - 1]; }
    const TraData& trackerSlot(uint32_t n) const { return (*trackers)[n - 1]; }
    const ConData& controllerSlot(uint32_t n) const { return (*controllers)[n - 1]; }

private:
    Kind storageKind;
    CMessageH printer;
    CMessageH mutexPrinter;
    CMutexH mutex;
    CDataStorage data;
    uint32_t numberOfData = 0;
    std::unique_ptr<std::array<TraData, kMaxStorageRecords>> trackers;
    std::unique_ptr<std::array<ConData, kMaxStorageRecords>> controllers;
};
