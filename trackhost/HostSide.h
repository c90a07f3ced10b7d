// Everything a host sets up for one device before init: the printer handed to createDev,
// the tracker and controller storages, the enable word, the two change masks of a cycle
// and the DeviceInitInfo record pointing at them. All of it stays in place until the
// device has been deleted.
#pragma once

#include <cstdint>
#include <string>

#include "frame/CMessageH.h"
#include "frame/DeviceInitInfo.h"
#include "trackhost/HostStorage.h"
#include "trackhost/PrinterSettings.h"

class HostSide {
public:
    // The device's printer is named after the device, as a host that runs several devices
    // tells their lines apart; the storages report under "trackhost".
    HostSide(const std::string& deviceName, const PrinterSettings& settings);
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    // False when a storage's system mutex could not be made.
    bool ready() const { return trackers.ready() && controllers.ready(); }

    CMessageH* devicePrinter() { return &printer; }
    DeviceInitInfo* initInfo() { return &info; }
    uint32_t* changeMasks() { return masks; }  // [0] trackers, [1] controllers
    uint32_t trackerMask() const { return masks[0]; }
    uint32_t controllerMask() const { return masks[1]; }
    void setEnabled(bool on) { enableWord = on ? 1 : 0; }

    HostStorage trackers;
    HostStorage controllers;

private:
    CMessageH printer;
    int32_t enableWord = 1;
    uint32_t masks[2] = {0, 0};
    DeviceInitInfo info;
};

// True when record n (1 to 32) is marked in a change mask as the device writes it.
bool isRecordMarked(uint32_t mask, uint32_t n);
