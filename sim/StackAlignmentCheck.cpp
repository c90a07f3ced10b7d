// Not a vendor call: an entry point of the 32-bit Windows builds that tells how its caller
// left the stack. GCC's code in this library expects its arguments to start 16-byte aligned
// (the Windows convention promises only 4), and the calls into the vendor's library promise
// that alignment (platform/win32/CallHoldingStack.S); the tests call this entry point the
// same way, in each convention the simulator is built with, and read the answer.
#include <cstdint>

#include "driver/unitclient/IsdApi.h"

// The first argument's address modulo 16: 0 when the arguments start 16-byte aligned. A
// 32-bit x86 caller passes it on the stack, so its address is where the caller put it.
extern "C" TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL isdsim_argumentAlignment(int32_t first) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&first) % 16u);
}
