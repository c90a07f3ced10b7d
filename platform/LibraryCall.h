// Calls a function of a library loaded at run time (loadLibrary, findSymbol) whose calling
// convention this build cannot know, such as the vendor's client library. On 32-bit x86
// Windows a library may export its C functions cdecl (the caller removes the arguments) or
// stdcall (the function removes them); there the call goes through
// platform/win32/CallHoldingStack.S, which leaves the caller's stack as it was with either.
// Every other target has a single C convention, and the call is a plain call.
//
//     const int32_t result = platform::callLibraryFunction<isd::GetDataFn>(address, handle, block);
//
// Fn is the function's pointer type as declared (cdecl, returning int32_t); the arguments
// are converted to its parameter types, each of which must be one 32-bit word on 32-bit x86.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/Export.h"

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define TRACK_LIBRARY_CALL_HOLDS_STACK 1
// platform/win32/CallHoldingStack.S (GNU assembler; an MSVC build needs the same few lines
// for MASM). Calls function with count 32-bit argument words and returns its result; when
// removed is not null, it receives the bytes the function took off the stack (0 cdecl,
// 4 * count stdcall).
extern "C" int32_t track_callHoldingStack(const void* function, const uint32_t* words,
                                          uint32_t count, int32_t* removed);
#else
#define TRACK_LIBRARY_CALL_HOLDS_STACK 0
#endif

namespace platform {

template <typename Fn>
struct LibraryCall;

template <typename... Params>
struct LibraryCall<int32_t(TRACK_CDECL*)(Params...)> {
    template <typename... Args>
    static int32_t call(void* function, Args... args) {
        static_assert(sizeof...(Args) == sizeof...(Params), "one argument per parameter");
#if TRACK_LIBRARY_CALL_HOLDS_STACK
        // One more word than needed, so that a function without parameters has an array too.
        const uint32_t words[sizeof...(Params) + 1] = {word<Params>(args)..., 0u};
        return track_callHoldingStack(function, words, sizeof...(Params), nullptr);
#else
        using Fn = int32_t(TRACK_CDECL*)(Params...);
        static_assert(sizeof(Fn) == sizeof function, "functions are plain addresses");
        Fn typed;
        std::memcpy(&typed, &function, sizeof typed);
        return typed(args...);
#endif
    }

private:
    // The argument as the parameter's type, in the 32-bit word the stack carries.
    template <typename Param, typename Arg>
    static uint32_t word(Arg arg) {
        static_assert(sizeof(Param) == 4 && std::is_trivially_copyable<Param>::value,
                      "every argument is one 32-bit word");
        const Param value = arg;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
};

// Calls the function at address, of pointer type Fn, with args.
template <typename Fn, typename... Args>
int32_t callLibraryFunction(void* address, Args... args) {
    return LibraryCall<Fn>::call(address, args...);
}

}  // namespace platform
