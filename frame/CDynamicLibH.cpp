// Run-time library loader with an entry-point cache indexed by slot.
#include "frame/CDynamicLibH.h"

#include <new>

#include "frame/OwnPrinter.h"
#include "platform/Platform.h"

namespace {
// Callers use slots below 4; the limit keeps a wild slot number from exhausting memory or
// wrapping the cache's length.
constexpr uint32_t kMaxCacheSlots = 1024;
}  // namespace

CDynamicLibH::CDynamicLibH(const char* name, const CMessageH* handedPrinter) {
    printer = newOwnPrinter(handedPrinter, "CDynamicLibH", 3);
    ownsPrinter = true;
    printer->debug("CDynamicLibH: \"constructor\" called.");
    printer->debug("CDynamicLibH: \"init\" called.");
    if (name != nullptr) load(name);
}

CDynamicLibH::~CDynamicLibH() {
    printer->debug("CDynamicLibH: \"destructor\" called.");
    unload();
    releaseOwnPrinter(printer, ownsPrinter);
}

bool CDynamicLibH::load(const char* name) {
    printer->debug("CDynamicLibH: \"load\" called.");
    if (name == nullptr || name[0] == '\0') {
        printer->error("CDynamicLibH: Library name is empty.");
        return false;
    }
    // Refuses without an error message, even for the same name; call unload() first to change
    // libraries.
    if (libraryHandle != nullptr) return false;  // the loaded library stays
    libraryHandle = platform::loadLibrary(name);
    if (libraryHandle == nullptr) {
        printer->errorLine("CDynamicLibH: Can not load the library ", name);
        return false;
    }
    printer->debugLine("CDynamicLibH: ", name, " library loaded.");
    return true;
}

void* CDynamicLibH::getProcAddr(const char* name) {
    printer->debug("CDynamicLibH: \"getProcAddr\" called.");
    if (libraryHandle == nullptr) {
        printer->error("CDynamicLibH: Library has not been loaded.");
        return nullptr;
    }
    return platform::findSymbol(libraryHandle, name);
}

// The slot alone identifies an entry; name matters only at the first lookup. Asking for slot 2
// with another name later returns the first address, so each slot must stay tied to one name.
void* CDynamicLibH::getProcAddrCached(const char* name, uint32_t slot) {
    printer->debug("CDynamicLibH: \"getProcAddrCached\" called.");
    if (libraryHandle == nullptr) {
        printer->error("CDynamicLibH: Library has not been loaded.");
        return nullptr;
    }
    if (slot >= entryCache.size()) {
        if (slot >= kMaxCacheSlots) {
            printer->error("CDynamicLibH: Slot number is too big.");
            return nullptr;
        }
        try {
            // Slot 3 on an empty cache makes four entries; existing ones keep their values.
            entryCache.resize(static_cast<size_t>(slot) + 1);
        } catch (const std::bad_alloc&) {
            printer->error("CDynamicLibH: Out of memory for the entry cache.");
            return nullptr;
        }
    }
    CacheEntry& entry = entryCache[slot];
    if (entry.address == nullptr && entry.lookedUp == 0) {
        // Marks the attempt, not its success, so a missing entry point is searched for once and
        // then gives null until unload().
        entry.lookedUp = 1;
        entry.address = getProcAddr(name);
    }
    return entry.address;
}

// May be called with nothing loaded and still returns true.
bool CDynamicLibH::unload() {
    printer->debug("CDynamicLibH: \"unload\" called.");
    if (libraryHandle != nullptr) platform::freeLibrary(libraryHandle);
    libraryHandle = nullptr;
    // The cached addresses point into the freed library. Dropping them with their lookedUp marks
    // makes the next load search afresh.
    std::vector<CacheEntry>().swap(entryCache);  // releases the storage, not only the entries
    return true;
}
