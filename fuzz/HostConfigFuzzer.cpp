// Fuzz target: trackhost's configuration file reader on arbitrary file contents. Beside the
// sanitizers' findings it stops when a table it accepts breaks the host's invariants (at
// most 32 lines of at most 64 arguments, every string present), or when it refuses a file
// without saying why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "trackhost/ConfigFileReader.h"

namespace {

[[noreturn]] void fail(const char* what, unsigned long value) {
    std::fprintf(stderr, "HostConfigFuzzer: %s (%lu)\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    const ConfigReadResult result = readConfig(input);
    if (!result.config) {
        if (result.error.empty()) fail("a file refused without a reason", result.errorLine);
        return 0;
    }
    const CConfigH& table = result.config->content();
    if (table.deviceName == nullptr) fail("no device name", 0);
    if (table.optionCount > kMaxConfigOptions) fail("option lines", table.optionCount);
    for (uint32_t i = 0; i < table.optionCount; ++i) {
        const ConfigOption& option = table.options[i];
        if (option.name == nullptr) fail("a line without a keyword", i);
        if (option.argCount > kMaxConfigArgs) fail("arguments", option.argCount);
        for (uint32_t a = 0; a < option.argCount; ++a) {
            if (option.args[a] == nullptr) fail("a missing argument", a);
        }
        if (option.consumed != 0) fail("a line consumed before any device saw it", i);
    }
    return 0;
}
