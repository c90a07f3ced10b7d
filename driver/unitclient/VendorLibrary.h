// The vendor client library as the forwarders see it: loaded by bare name on the first
// open, every entry point looked up once (under its plain or its stdcall names), called
// soundly whether it is cdecl or stdcall, released after the last close.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/IsdEntryPoints.h"
#include "frame/CMessageH.h"
#include "platform/LibraryCall.h"
#include "platform/Platform.h"

namespace isd {

// Slots of the entry points, in the order of the list (IsdEntryPoints.h).
enum class Entry : int32_t {
#define ISD_SLOT(Name, method, forward, parameters, arguments) Name,
    ISD_ENTRY_POINTS(ISD_SLOT)
#undef ISD_SLOT
};

// The loader calls the forwarders make; the platform layer's by default. Tests replace
// them to count look-ups or to make a library or an entry point go missing.
struct LoaderCalls {
    platform::LibraryHandle (*load)(const char* name);
    void* (*find)(platform::LibraryHandle library, const char* name);
    void (*release)(platform::LibraryHandle library);
};

// The bare file name the forwarders load: "isense.dll" on Windows, "libisense.so" elsewhere.
const char* vendorLibraryName();

// Replaces the loader calls (null: the platform layer's again). Only while no library is
// loaded; returns false and changes nothing otherwise.
bool setLoaderCalls(const LoaderCalls* calls);

// True while the forwarders hold the vendor library.
bool vendorLibraryLoaded();

// The printer whose copy reports the next loads of the library (null: none): with DEBUG on,
// one line per entry point with the name it was found under, or that it was not found. The
// device hands its printer over before it opens the unit.
void reportLoadingTo(const CMessageH* printer);

// Releases the library whatever the vendor reports: for a library that cannot tell how many
// trackers are open (no ISD_NumOpenTrackers), which the forwarders otherwise keep, and for
// tests. Every handle of the library is invalid afterwards.
void unloadVendorLibrary();

// Process-wide state behind the forwarders. Opening and closing are serialised by a mutex;
// every other call only reads its entry point (an atomic load) and counts itself in flight,
// so the data cycle takes no lock and allocates nothing. The library is released only when
// no call is in flight.
class VendorLibrary {
public:
    static VendorLibrary& instance();

    // Loads the library if needed and runs open (which calls the open entry point) under
    // the lock. When open reports failure (result <= 0) and the vendor then reports no
    // open tracker, the library is released again.
    template <typename Open>
    int32_t open(Open&& openCall) {
        std::lock_guard<std::mutex> guard(mutex);
        if (!ensureLoaded()) return 0;
        const int32_t result = openCall();
        if (result <= 0) releaseIfNoneOpen();
        return result;
    }

    // Forwards the close under the lock, then releases the library when the vendor
    // reports no open tracker. 0 when the library or the entry point is missing.
    int32_t close(int32_t handle);

    // Calls the entry point in slot with the arguments; 0 when it is missing.
    template <typename Fn, typename... Args>
    int32_t call(Entry slot, Args... args) {
        // Sequentially consistent with the release in VendorLibrary.cpp: either the release
        // sees this call in flight, or this call sees the cleared entry point.
        InFlight mark(inFlight);
        void* address = entries[static_cast<int32_t>(slot)].load();
        if (address == nullptr) return 0;
        return platform::callLibraryFunction<Fn>(address, args...);
    }

    // The entry point in slot, or null (valid only while the library stays loaded).
    void* entry(Entry slot) const {
        return entries[static_cast<int32_t>(slot)].load(std::memory_order_acquire);
    }

    bool loaded() const { return library.load(std::memory_order_acquire) != nullptr; }
    bool setLoaderCalls(const LoaderCalls* calls);
    void reportLoadingTo(const CMessageH* printer);
    void unload();

private:
    VendorLibrary() = default;  // only instance() makes one

    static constexpr int32_t kSlots = kEntryPointCount;  // one per entry point of the list

    // Counts a forwarded call for as long as it runs.
    struct InFlight {
        explicit InFlight(std::atomic<int32_t>& counter) : counter(counter) {
            counter.fetch_add(1);
        }
        ~InFlight() { counter.fetch_sub(1); }
        std::atomic<int32_t>& counter;
    };

    bool ensureLoaded();       // with the lock held
    void releaseIfNoneOpen();  // with the lock held
    void release();            // with the lock held

    std::mutex mutex;
    LoaderCalls calls{};
    bool reporting = false;  // loads are reported through reportPrinter
    CMessageH reportPrinter{};
    std::atomic<platform::LibraryHandle> library{nullptr};
    std::atomic<void*> entries[kSlots] = {};
    std::atomic<int32_t> inFlight{0};
};

}  // namespace isd
