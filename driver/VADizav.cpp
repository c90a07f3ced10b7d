// The device object: construction and destruction.
#include "driver/VADizav.h"

#include "controller/CConCommonH.h"
#include "frame/HeapString.h"
#include "tracker/CTraCommonH.h"

VADizav::VADizav(CConfigH* hostConfig, const CMessageH* hostPrinter)
    : CBase(hostPrinter), config(hostConfig) {
    printer->infoLine("VERSION               : ", kVersion);
    printer->debug("VADizav: \"constructor\" called.");
    // The two lines above still carry "CBase" when the host gave no printer.
    if (hostPrinter == nullptr) printer->setName("VADizav");
}

VADizav::~VADizav() {
    printer->debug("VADizav: \"destructor\" called.");
    freeString(deviceName);
    deviceName = nullptr;
    delete trackerSettings;
    delete controllerSettings;
}
