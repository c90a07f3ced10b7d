// The host's option table built from fuzz bytes, as a host hands it to the device.
//
// Format: lines end at '\n' (the text after the last one is a line when it is not empty,
// so a final line end adds no line). The first line is the device name; each later line is one
// option line, its words separated by single blanks: the keyword, then up to 64 arguments
// (further words are dropped; two blanks in a row give an empty argument). "\xHH" writes
// the byte HH, so a word can hold any byte, a blank or a line end included. At most 32
// option lines are taken; line numbers count the option lines from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/CConfigH.h"
#include "tests/support/OptionTable.h"

namespace fuzz {

class FuzzConfigTable {
public:
    FuzzConfigTable(const uint8_t* data, size_t size);
    FuzzConfigTable(const FuzzConfigTable&) = delete;
    FuzzConfigTable& operator=(const FuzzConfigTable&) = delete;

    CConfigH* get() { return table.get(); }

    // A fuzz run must not load whatever library its bytes name. The library of every
    // "calibration" / "calib" line becomes a name no library has (its first byte replaced,
    // so its length stays and the 256-character limit is still met), except the name
    // "example", which becomes examplePath when one is given.
    void confineCalibrationLibraries(const char* examplePath);

private:
    explicit FuzzConfigTable(const std::vector<std::string>& lines);

    testhost::OptionTable table;
};

}  // namespace fuzz
