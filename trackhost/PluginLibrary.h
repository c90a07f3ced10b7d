// A device plug-in loaded by path: any library that exports createDev and deleteDev
// (extern "C", cdecl). The library stays loaded until this object is destroyed, so every
// device it created must be deleted first.
#pragma once

#include <memory>
#include <string>

#include "frame/CBase.h"
#include "frame/CConfigH.h"
#include "frame/CMessageH.h"
#include "platform/Export.h"

extern "C" {
using CreateDevFunction = CBase*(TRACK_CDECL*)(CConfigH* config, CMessageH* printer);
using DeleteDevFunction = bool(TRACK_CDECL*)(CBase* device);
}

class PluginLibrary {
public:
    // Null, with error set to a sentence, when the file is missing, does not load or
    // lacks one of the two entry points.
    static std::unique_ptr<PluginLibrary> load(const std::string& path, std::string& error);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    CBase* createDev(CConfigH* config, CMessageH* printer) const { return create(config, printer); }
    bool deleteDev(CBase* device) const { return destroy(device); }

private:
    PluginLibrary(void* library, CreateDevFunction create, DeleteDevFunction destroy)
        : library(library), create(create), destroy(destroy) {}

    void* library;
    CreateDevFunction create;
    DeleteDevFunction destroy;
};
