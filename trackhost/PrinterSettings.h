// The switches of the host's printers, as chosen on trackhost's command line.
#pragma once

#include <cstdint>

#include "frame/CMessageH.h"

struct PrinterSettings {
    int32_t debugLevel = 0;      // 0: no DEBUG lines
    int32_t debugThreshold = 1;  // a debugLevel at or above it turns DEBUG on everywhere
    bool showDate = true;
    bool showTime = true;
    bool showThreadId = true;

    // A printer with these switches, named name.
    CMessageH makePrinter(const char* name) const {
        CMessageH printer;
        printer.setDefaults();
        printer.setName(name);
        printer.showDate = showDate ? 1 : 0;
        printer.showTime = showTime ? 1 : 0;
        printer.showThreadId = showThreadId ? 1 : 0;
        printer.debugLevel = debugLevel;
        printer.debugThreshold = debugThreshold;
        return printer;
    }
};
