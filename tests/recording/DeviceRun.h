// A device run as a host drives it, for the record and replay tests: the vendor library
// the forwarders load is the module at a chosen path; every message, change mask and record
// (time stamps aside) of the run is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rectest {

struct DeviceRun {
    std::vector<std::string> output;
    std::vector<uint32_t> masks;                      // tracker and controller mask per cycle
    std::vector<std::vector<unsigned char>> records;  // every record after every cycle
};

// Makes the forwarders load the module at path under the vendor's name (from the next
// open); null path: the platform's own load again.
void loadVendorFrom(const char* path);

// createDev, init, configure, cycles data cycles, stop and deleteDev, with the waits hooked.
DeviceRun runDevice(const std::vector<std::string>& configLines, int cycles);

// The recorder's settings through its environment: the library it forwards to and the
// recording file, no configuration file.
void recordInto(const std::string& recording, const std::string& library);

}  // namespace rectest
