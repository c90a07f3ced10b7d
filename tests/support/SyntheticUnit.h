// An allocation-free tracking unit that lives in the test process: an IS-900 with eight
// active stations whose every record changes on every ISD_GetData, so that each cycle
// builds, compares and stores sixteen records. Unlike the simulator it keeps no journal and
// loads no module, so a test can count every allocation of a device running against it,
// init included.
#pragma once

namespace testhost {

// The unit's entry point of the vendor's name (such as "ISD_GetData"), or null for the
// entry points it does not have. The address is of the vendor's cdecl type of that name.
void* syntheticUnitEntry(const char* name);

// Starts the unit afresh: no unit open, samples from the first again.
void resetSyntheticUnit();

}  // namespace testhost
