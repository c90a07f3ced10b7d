// Construction and destruction of the device base: the device's own printer.
#include "frame/CBase.h"

CBase::CBase(const CMessageH* hostPrinter) {
    printer = new CMessageH;
    if (hostPrinter != nullptr) {
        *printer = *hostPrinter;  // the host's name, switches, labels and levels
    } else {
        printer->setDefaults().setName("CBase");
    }
    ownsPrinter = true;
    printer->setComponentLevel(1);
    inputConnector = true;
    configureResult = kConfiguredWithControllers;
    unusedWord = 0;
}

CBase::~CBase() {
    if (ownsPrinter && printer != nullptr) delete printer;
    printer = nullptr;
}
