// Loads a library at run time and caches its entry points by slot number.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/CMessageH.h"

class CDynamicLibH {
public:
    struct CacheEntry {
        void* address = nullptr;  // the entry point found, or null
        int32_t lookedUp = 0;     // 1 once the slot has been looked up
    };

    // Copies printer (or makes a default one named "CDynamicLibH"), componentLevel 3, and
    // loads name when it is not null (its result is ignored).
    CDynamicLibH(const char* name, const CMessageH* printer);
    virtual ~CDynamicLibH();
    CDynamicLibH(const CDynamicLibH&) = delete;
    CDynamicLibH& operator=(const CDynamicLibH&) = delete;

    bool load(const char* name);
    void* getProcAddr(const char* name);
    // The entry point in slot, looked up once per loaded library (a miss is cached too).
    // Slots from 1024 on are refused with an ERROR report and give null.
    void* getProcAddrCached(const char* name, uint32_t slot);
    bool unload();

    bool isLoaded() const { return libraryHandle != nullptr; }
    const std::vector<CacheEntry>& cache() const { return entryCache; }

protected:
    void* libraryHandle = nullptr;
    bool ownsPrinter = true;
    std::vector<CacheEntry> entryCache;
    CMessageH* printer = nullptr;
};
