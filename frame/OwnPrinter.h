// The printer each component makes for itself at construction, so that the host's later
// changes to its own printer never reach the component, and one component's renaming or
// level never reaches another.
#pragma once

#include <cstdint>

#include "frame/CMessageH.h"

// A copy of handed (the owner's name, switches, labels and levels), or, without one, a
// printer set to its defaults and named defaultName; either way at componentLevel. The
// caller owns it and lets it go with releaseOwnPrinter.
CMessageH* newOwnPrinter(const CMessageH* handed, const char* defaultName, int32_t componentLevel);

// Deletes printer when owned, and leaves it null either way.
void releaseOwnPrinter(CMessageH*& printer, bool owned);
