// The device interface that the host calls: seven virtual operations in a fixed slot
// order, numbered from 1 below. There is deliberately no virtual destructor, so that init
// is the first slot for hosts built with other compilers; deleteDev destroys the concrete
// device.
#pragma once

#include <cstdint>

#include "frame/CMessageH.h"

struct DeviceInitInfo;

class CBase {
public:
    virtual int32_t init(DeviceInitInfo* info) = 0;  // slot 1: 1 or -1
    virtual bool start() = 0;                        // slot 2
    virtual int32_t configure() = 0;                 // slot 3: 0 (failed) or configureResult
    virtual bool stop() = 0;                         // slot 4
    virtual bool printInfo() = 0;                    // slot 5
    virtual int32_t recvData(uint32_t* changeMasks, int32_t arg) = 0;  // slot 6: 1 or -1
    virtual int32_t sendData(int32_t a, int32_t b) = 0;                // slot 7

protected:
    // Copies the host's printer (or makes a default one named "CBase"); component level 1.
    explicit CBase(const CMessageH* hostPrinter);
    ~CBase();
    CBase(const CBase&) = delete;
    CBase& operator=(const CBase&) = delete;

    uint32_t unusedWord;      // set to 0; nothing reads it
    bool ownsPrinter;         // the device deletes printer when destroyed
    CMessageH* printer;       // the device's own printer
    bool inputConnector;      // handed on to the tracker and controller settings
    int32_t configureResult;  // what configure returns on success, one of the two below
};

// The results of a successful configure: the host then expects controller records too,
// or tracker records only.
constexpr int32_t kConfiguredWithControllers = 1;
constexpr int32_t kConfiguredWithoutControllers = 2;
