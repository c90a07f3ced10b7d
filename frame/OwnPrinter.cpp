#include "frame/OwnPrinter.h"

CMessageH* newOwnPrinter(const CMessageH* handed, const char* defaultName, int32_t componentLevel) {
    auto* printer = new CMessageH();
    if (handed != nullptr) {
        *printer = *handed;
    } else {
        printer->setDefaults().setName(defaultName);
    }
    printer->setComponentLevel(componentLevel);
    return printer;
}

void releaseOwnPrinter(CMessageH*& printer, bool owned) {
    if (owned) delete printer;
    printer = nullptr;
}
