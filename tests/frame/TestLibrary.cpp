// A library for the loader's tests: two known entry points with known results.
#include "platform/Export.h"

extern "C" {

TRACK_EXPORT int TRACK_CDECL frameTestAnswer() { return 42; }

TRACK_EXPORT int TRACK_CDECL frameTestTwice(int value) { return 2 * value; }
}
