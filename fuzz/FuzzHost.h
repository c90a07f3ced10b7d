// The host side of the driver fuzz target: two storages of 32 records with their counts and
// mutexes, the enable word and the change masks, laid out as a host lays them out.
#pragma once

#include <cstdint>

#include "frame/CDataStorage.h"
#include "frame/CMessageH.h"
#include "frame/CMutexH.h"
#include "frame/ConData.h"
#include "frame/DeviceInitInfo.h"
#include "frame/TraData.h"

namespace fuzz {

class FuzzStorage {
public:
    // presetCount records of the host are already there when the device arrives.
    FuzzStorage(bool trackers, uint32_t presetCount);
    ~FuzzStorage();
    FuzzStorage(const FuzzStorage&) = delete;
    FuzzStorage& operator=(const FuzzStorage&) = delete;

    CDataStorage* storage() { return &storage_; }

private:
    CMessageH printer_;
    CMessageH mutexPrinter_;
    CMutexH mutex_{};
    CDataStorage storage_{};
    uint32_t count_ = 0;
    TraData traRecords_[kMaxStorageRecords];
    ConData conRecords_[kMaxStorageRecords];
};

struct FuzzHost {
    explicit FuzzHost(uint32_t presetCount)
        : trackers(true, presetCount), controllers(false, presetCount) {}

    DeviceInitInfo info() {
        DeviceInitInfo result{};
        result.trackerStorage = trackers.storage();
        result.controllerStorage = controllers.storage();
        result.dataEnabled = &dataEnabled;
        return result;
    }

    FuzzStorage trackers;
    FuzzStorage controllers;
    int32_t dataEnabled = 1;
    uint32_t masks[2] = {};
};

}  // namespace fuzz
