// Finding an entry point of the vendor library under the names it may carry. A cdecl
// export, or a stdcall one exported through a module definition file, has its plain name
// (ISD_OpenTracker); a stdcall export without one carries its argument bytes, as
// _ISD_OpenTracker@16 from Microsoft's tools and as ISD_OpenTracker@16 from MinGW's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace isd {

enum class NameForm : int32_t {
    plain,             // NAME
    microsoftStdcall,  // _NAME@N
    mingwStdcall,      // NAME@N
    missing,           // under none of them
};

struct FoundEntryPoint {
    void* address = nullptr;            // null when missing
    NameForm form = NameForm::missing;  // the form of the name it was found under
    std::string name;                   // that name; empty when missing
};

using FindSymbol = void* (*)(platform::LibraryHandle library, const char* name);

// Looks name up with find in library: the plain name first, then _NAME@N, then NAME@N, N
// being argumentBytes.
FoundEntryPoint findEntryPoint(FindSymbol find, platform::LibraryHandle library, const char* name,
                               int32_t argumentBytes);

}  // namespace isd
