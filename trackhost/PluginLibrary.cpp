/*
 * Loads a plug-in and resolves both entry points before an object exists, so every PluginLibrary
 * can create and delete devices.
 */
#include "trackhost/PluginLibrary.h"

#include "trackhost/LibraryFile.h"

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::string& path, std::string& error) {
    void* library = loadLibraryFile(path, error);
    if (library == nullptr) return nullptr;
    auto create = reinterpret_cast<CreateDevFunction>(platform::findSymbol(library, "createDev"));
    auto destroy = reinterpret_cast<DeleteDevFunction>(platform::findSymbol(library, "deleteDev"));
    if (create == nullptr || destroy == nullptr) {
        error = "\"" + path + "\" is not a device plug-in: it does not export " +
                (create == nullptr ? "createDev" : "deleteDev") + ".";
        // No object owns the library yet, so it is freed here; afterwards the destructor does it.
        platform::freeLibrary(library);
        return nullptr;
    }
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(library, create, destroy));
}

PluginLibrary::~PluginLibrary() { platform::freeLibrary(library); }
