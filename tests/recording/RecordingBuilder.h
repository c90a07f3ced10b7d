// Builds recording files byte by byte for the tests of the reader: a header and frames of
// chosen entries, so that every offset in a test is known.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/RecordingFormat.h"

namespace rectest {

struct EntrySpec {
    uint8_t kind;
    int32_t result;
    std::vector<int32_t> arguments;
    std::vector<unsigned char> record;  // empty: no record
};

class RecordingBuilder {
public:
    RecordingBuilder();
    recording::Header& header() { return fileHeader; }
    // A frame of these entries; end: the end entry closes it (dropped entries as given).
    RecordingBuilder& frame(const std::vector<EntrySpec>& entries, bool end = false,
                            uint64_t dropped = 0);
    std::vector<unsigned char> bytes() const;
    // Where frame n (from 0) begins in bytes().
    std::size_t frameOffset(std::size_t n) const;

private:
    recording::Header fileHeader;
    std::vector<std::vector<unsigned char>> frames;
    uint64_t clock = 0;  // monotonic microseconds of the next entry
};

// A data block whose station records are filled with seed + byte index.
std::vector<unsigned char> dataBlock(unsigned char seed);

}  // namespace rectest
