// A library that loads but exports none of the calibration entry points.
#include "platform/Export.h"

extern "C" TRACK_EXPORT int TRACK_CDECL calibtest_not_a_calibration() { return 0; }
