// The host's configuration table: the device name and up to 32 parsed option lines.
// The host builds and owns it; the device only reads it and sets consumed flags.
#pragma once

#include <cstddef>
#include <cstdint>

class CMessageH;

constexpr uint32_t kMaxConfigOptions = 32;
constexpr uint32_t kMaxConfigArgs = 64;

struct ConfigOption {
    uint32_t lineNumber;               // line of the option in the configuration source
    const char* name;                  // keyword, NUL-terminated, any letter case
    const char* args[kMaxConfigArgs];  // argument strings; the first argCount are valid
    uint32_t argCount;                 // 0 to 64
    uint8_t consumed;                  // set to 1 by the component that applied the line
    uint8_t padding[3];
};

struct CConfigH {
    uint32_t hostWord;       // the host's; not read
    const char* deviceName;  // NUL-terminated device name
    uint8_t hostData[268];   // the host's; not read
    ConfigOption options[kMaxConfigOptions];
    uint32_t optionCount;  // valid records at the start of options

    // Reports every option line that no component consumed, through printer; true when
    // there is none. Consumed flags are left as they are.
    static bool checkIfConfigCompleted(const CConfigH* config, const CMessageH* printer);
};

// The host's 32-bit layout.
static_assert(sizeof(void*) != 4 || sizeof(ConfigOption) == 272, "ConfigOption is 272 bytes");
static_assert(sizeof(void*) != 4 || offsetof(ConfigOption, name) == 4, "ConfigOption layout");
static_assert(sizeof(void*) != 4 || offsetof(ConfigOption, args) == 8, "ConfigOption layout");
static_assert(sizeof(void*) != 4 || offsetof(ConfigOption, argCount) == 264, "ConfigOption layout");
static_assert(sizeof(void*) != 4 || offsetof(ConfigOption, consumed) == 268, "ConfigOption layout");
static_assert(sizeof(void*) != 4 || sizeof(CConfigH) == 8984, "CConfigH is 8984 bytes");
static_assert(sizeof(void*) != 4 || offsetof(CConfigH, deviceName) == 4, "CConfigH layout");
static_assert(sizeof(void*) != 4 || offsetof(CConfigH, options) == 276, "CConfigH layout");
static_assert(sizeof(void*) != 4 || offsetof(CConfigH, optionCount) == 8980, "CConfigH layout");
