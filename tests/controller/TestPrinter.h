// A printer whose lines are deterministic: no date, time or thread identifier.
#pragma once

#include "frame/CMessageH.h"

inline CMessageH quietPrinter(int32_t debugLevel = 0) {
    CMessageH printer;
    printer.setDefaults();
    printer.setName("VADizav");
    printer.showDate = 0;
    printer.showTime = 0;
    printer.showThreadId = 0;
    printer.debugLevel = debugLevel;
    return printer;
}
