// Construction and destruction of the device base: the device's own printer.
#include "frame/CBase.h"

#include "frame/OwnPrinter.h"

CBase::CBase(const CMessageH* hostPrinter) {
    printer = newOwnPrinter(hostPrinter, "CBase", 1);
    ownsPrinter = true;
    inputConnector = true;
    configureResult = kConfiguredWithControllers;
    unusedWord = 0;
}

CBase::~CBase() { releaseOwnPrinter(printer, ownsPrinter); }
