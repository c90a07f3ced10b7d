// The plug-in's two exported entry points, undecorated and cdecl. A host finds them by
// name in the loaded library; code linked with the driver calls them directly.
#pragma once

#include "platform/Export.h"

class CBase;
class CMessageH;
struct CConfigH;

extern "C" {

// A new device reading config during init and copying printer (which may be null); null
// when the device cannot be made.
TRACK_EXPORT CBase* TRACK_CDECL createDev(CConfigH* config, CMessageH* printer);
// Destroys a device made by createDev; false, doing nothing, for null.
TRACK_EXPORT bool TRACK_CDECL deleteDev(CBase* device);

}  // extern "C"
