// Turns a run of whole encoded entries into one frame of the recording file: the frame head
// and the entries compressed with zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recording {

// Appends the frame of the count entries in entries[0, size) to out. False when zlib fails
// (memory), out then unchanged.
bool encodeFrame(const unsigned char* entries, std::size_t size, uint32_t count,
                 std::vector<unsigned char>& out);

}  // namespace recording
