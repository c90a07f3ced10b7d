#include "driver/unitclient/VendorLibrary.h"

#include <thread>

#include "driver/unitclient/EntryPointLookup.h"
#include "driver/unitclient/IsdApi.h"

#ifndef TRACK_ISD_LIBRARY_NAME
#error "TRACK_ISD_LIBRARY_NAME (the vendor library's file name) is set by the build"
#endif

namespace isd {

namespace {
constexpr LoaderCalls kPlatformCalls{&platform::loadLibrary, &platform::findSymbol,
                                     &platform::freeLibrary};
}

const char* vendorLibraryName() { return TRACK_ISD_LIBRARY_NAME; }

bool setLoaderCalls(const LoaderCalls* calls) {
    return VendorLibrary::instance().setLoaderCalls(calls);
}

bool vendorLibraryLoaded() { return VendorLibrary::instance().loaded(); }

void reportLoadingTo(const CMessageH* printer) {
    VendorLibrary::instance().reportLoadingTo(printer);
}

void unloadVendorLibrary() { VendorLibrary::instance().unload(); }

VendorLibrary& VendorLibrary::instance() {
    // A static object rather than a heap one, so that unloading the module that carries
    // the forwarders leaves nothing behind; its members need no clean-up of their own.
    static VendorLibrary state;
    return state;
}

bool VendorLibrary::setLoaderCalls(const LoaderCalls* replacement) {
    std::lock_guard<std::mutex> guard(mutex);
    if (loaded()) return false;
    calls = replacement != nullptr ? *replacement : kPlatformCalls;
    return true;
}

void VendorLibrary::reportLoadingTo(const CMessageH* printer) {
    std::lock_guard<std::mutex> guard(mutex);
    reporting = printer != nullptr;
    if (printer == nullptr) return;
    reportPrinter = *printer;
    reportPrinter.setComponentLevel(3);  // a component of the device, as the other loader
}

int32_t VendorLibrary::close(int32_t handle) {
    std::lock_guard<std::mutex> guard(mutex);
    void* address = entry(Entry::CloseTracker);
    if (address == nullptr) return 0;
    const int32_t result = platform::callLibraryFunction<CloseTrackerFn>(address, handle);
    releaseIfNoneOpen();
    return result;
}

bool VendorLibrary::ensureLoaded() {
    if (loaded()) return true;
    if (calls.load == nullptr) calls = kPlatformCalls;
    platform::LibraryHandle handle = calls.load(vendorLibraryName());
    if (handle == nullptr) return false;
    const bool report = reporting && reportPrinter.isDebugOn();
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        const FoundEntryPoint found = findEntryPoint(calls.find, handle, kEntryPointNames[slot],
                                                     kEntryPointArgumentBytes[slot]);
        entries[slot].store(found.address, std::memory_order_release);
        if (!report) continue;
        if (found.address != nullptr) {
            reportPrinter.debugLine("VendorLibrary: ", kEntryPointNames[slot], " found as ",
                                    found.name, '.');
        } else {
            reportPrinter.debugLine("VendorLibrary: ", kEntryPointNames[slot], " not found.");
        }
    }
    library.store(handle, std::memory_order_release);
    return true;
}

void VendorLibrary::unload() {
    std::lock_guard<std::mutex> guard(mutex);
    release();
}

void VendorLibrary::releaseIfNoneOpen() {
    if (!loaded()) return;
    void* address = entry(Entry::NumOpenTrackers);
    // Without the count we cannot tell whether a tracker is still open: keep the library.
    if (address == nullptr) return;
    int32_t open = 0;
    if (platform::callLibraryFunction<NumOpenTrackersFn>(address, &open) == 0 || open > 0) return;
    release();
}

void VendorLibrary::release() {
    platform::LibraryHandle handle = library.load();
    if (handle == nullptr) return;
    for (auto& slot : entries) slot.store(nullptr);
    library.store(nullptr);
    // A call that read its entry point before the reset above may still be running in the
    // library; it must return before the library goes away.
    while (inFlight.load() != 0) std::this_thread::yield();
    calls.release(handle);
}

}  // namespace isd
