// The end-of-init check of the host's option table.
#include "frame/CConfigH.h"

#include "frame/CMessageH.h"

bool CConfigH::checkIfConfigCompleted(const CConfigH* config, const CMessageH* printer) {
    if (config == nullptr) return true;  // no table, no option line left over

    // Without a printer of the caller's the reports still reach the user.
    CMessageH fallback;
    if (printer == nullptr) {
        fallback.setDefaults().setName("CConfigH");
        printer = &fallback;
    }

    bool completed = true;
    // The host guarantees at most kMaxConfigOptions lines; never read past the table.
    const uint32_t count =
        config->optionCount < kMaxConfigOptions ? config->optionCount : kMaxConfigOptions;
    for (uint32_t i = 0; i < count; ++i) {
        const ConfigOption& option = config->options[i];
        if (option.consumed != 0) continue;
        printer->errorLine("CConfigH: Unknown option \"",
                           (option.name != nullptr ? option.name : ""), "\" found at line ",
                           option.lineNumber, ".");
        completed = false;
    }
    return completed;
}
