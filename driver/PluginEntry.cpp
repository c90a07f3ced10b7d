// The plug-in's two entry points. The host knows the device only through these and the
// slots of CBase; the device is allocated and freed here, in the plug-in's own module.
#include "driver/PluginEntry.h"

#include <new>

#include "driver/VADizav.h"

extern "C" {

TRACK_EXPORT CBase* TRACK_CDECL createDev(CConfigH* config, CMessageH* printer) {
    // Nothing may be thrown into the host: a device that cannot be made is a null result.
    try {
        return new (std::nothrow) VADizav(config, printer);
    } catch (...) {
        return nullptr;
    }
}

TRACK_EXPORT bool TRACK_CDECL deleteDev(CBase* device) {
    if (device == nullptr) return false;
    // createDev makes nothing but VADizav, and CBase has no virtual destructor.
    delete static_cast<VADizav*>(device);
    return true;
}

}  // extern "C"
