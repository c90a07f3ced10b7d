// The twenty vendor entry points of the simulator. Nothing may leave them as an exception:
// a failure inside (memory running out) gives the result 0. Their convention is cdecl, or
// stdcall in the simulator's test builds (TRACK_ISD_CALL, driver/unitclient/IsdApi.h).
#include "driver/unitclient/IsdApi.h"
#include "sim/Simulator.h"

using isdsim::Simulator;

namespace {
template <typename Call>
int32_t guarded(Call&& call) {
    try {
        return call(Simulator::instance());
    } catch (...) {
        return 0;
    }
}
}  // namespace

#define ISD_SIMULATOR_EXPORT(Name, method, forward, parameters, arguments) \
    int32_t TRACK_ISD_CALL ISD_##Name parameters {                         \
        return guarded([&](Simulator& s) { return s.method arguments; });  \
    }

extern "C" {
ISD_ENTRY_POINTS(ISD_SIMULATOR_EXPORT)
}  // extern "C"

#undef ISD_SIMULATOR_EXPORT
