// Export and calling-convention markers of the plug-in's C entry points.
// Exported names are undecorated (extern "C"), cdecl on 32-bit Windows.
#pragma once

#if defined(_WIN32)
#define TRACK_EXPORT __declspec(dllexport)
#define TRACK_CDECL __cdecl
#else
#define TRACK_EXPORT __attribute__((visibility("default")))
#define TRACK_CDECL
#endif
