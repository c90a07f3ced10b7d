// The record of pointers into the host's data that the host hands to init.
#pragma once

#include <cstddef>
#include <cstdint>

struct CDataStorage;

struct DeviceInitInfo {
    CDataStorage* trackerStorage;     // the host's TraData storage; may be null
    CDataStorage* controllerStorage;  // the host's ConData storage; may be null
    uint32_t hostData[9];             // the host's; kept, not read
    int32_t* dataEnabled;             // records are processed only while this word is not 0
};

static_assert(sizeof(void*) != 4 || sizeof(DeviceInitInfo) == 48, "DeviceInitInfo is 48 bytes");
static_assert(sizeof(void*) != 4 || offsetof(DeviceInitInfo, dataEnabled) == 44,
              "DeviceInitInfo layout");
