// Export and calling-convention markers of the plug-in's C entry points.
// Exported names are undecorated (extern "C"), cdecl on 32-bit Windows. TRACK_STDCALL is
// the other convention a Windows library may use; only the simulator's test builds use it.
#pragma once

#if defined(_WIN32)
#define TRACK_EXPORT __declspec(dllexport)
#define TRACK_CDECL __cdecl
#define TRACK_STDCALL __stdcall
#else
#define TRACK_EXPORT __attribute__((visibility("default")))
#define TRACK_CDECL
#define TRACK_STDCALL
#endif
