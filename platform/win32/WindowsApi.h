// <windows.h> as the Win32 platform layer's files include it (without the parts they do not
// use and without the min and max macros), and the entry-point lookup they share. Internal
// to platform/win32: no public header includes it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

namespace platform {

// The address of the module's entry point of that name as a pointer of the caller's type (a
// function pointer type, or void* as dlsym gives it); null when the module is null or has no
// such entry. The byte copy avoids a cast between function pointer types, or between
// function and object pointers.
template <typename Pointer>
Pointer findEntryPoint(HMODULE module, const char* name) {
    const FARPROC address = module != nullptr ? GetProcAddress(module, name) : nullptr;
    Pointer pointer = nullptr;
    static_assert(sizeof pointer == sizeof address, "code and data addresses have one size");
    if (address != nullptr) std::memcpy(&pointer, &address, sizeof pointer);
    return pointer;
}

}  // namespace platform
