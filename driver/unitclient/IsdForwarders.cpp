// The twenty ISD_ entry points of the plug-in: each forwards to the vendor library's
// entry point of the same name and returns 0 when the library or the entry point is
// missing. The first open loads the library; the close that leaves no tracker open
// releases it.
#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/VendorLibrary.h"

using isd::Entry;
using isd::VendorLibrary;

namespace {
VendorLibrary& vendor() { return VendorLibrary::instance(); }
}  // namespace

// Open loads the library for the call, Close releases it after the last close, Call only
// calls.
#define ISD_FORWARD_Open(Name, parameters, arguments)                                    \
    return vendor().open([&]() {                                                         \
        return vendor().call<isd::Name##Fn>(Entry::Name, ISD_UNPARENTHESISED arguments); \
    });
#define ISD_FORWARD_Close(Name, parameters, arguments) \
    return vendor().close(ISD_UNPARENTHESISED arguments);
#define ISD_FORWARD_Call(Name, parameters, arguments) \
    return vendor().call<isd::Name##Fn>(Entry::Name, ISD_UNPARENTHESISED arguments);
#define ISD_FORWARDER(Name, method, forward, parameters, arguments) \
    int32_t TRACK_CDECL ISD_##Name parameters { ISD_FORWARD_##forward(Name, parameters, arguments) }

extern "C" {
ISD_ENTRY_POINTS(ISD_FORWARDER)
}  // extern "C"

#undef ISD_FORWARDER
#undef ISD_FORWARD_Call
#undef ISD_FORWARD_Close
#undef ISD_FORWARD_Open
