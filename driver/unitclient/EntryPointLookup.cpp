/*
 * Resolves one library entry point by trying its possible export names in turn through the
 * caller's find function, stopping at the first hit.
 */
#include "driver/unitclient/EntryPointLookup.h"

#include <utility>

namespace isd {

FoundEntryPoint findEntryPoint(FindSymbol find, platform::LibraryHandle library, const char* name,
                               int32_t argumentBytes) {
    const std::string plain(name);
    const std::string bytes = std::to_string(argumentBytes);
    // The order decides which name wins when a library exports several.
    const std::pair<NameForm, std::string> candidates[] = {
        {NameForm::plain, plain},
        {NameForm::microsoftStdcall, "_" + plain + "@" + bytes},
        {NameForm::mingwStdcall, plain + "@" + bytes},
    };
    FoundEntryPoint found;
    for (const auto& candidate : candidates) {
        void* address = find(library, candidate.second.c_str());
        if (address == nullptr) continue;
        found.address = address;
        found.form = candidate.first;
        found.name = candidate.second;
        break;
    }
    // Without a hit, found keeps its defaults: null address, NameForm::missing, empty name.
    return found;
}

}  // namespace isd
