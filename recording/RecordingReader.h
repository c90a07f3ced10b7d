// Reads a recording file back: checks its header and every frame and entry, and refuses a
// file that is not a recording, is of another format version, for data blocks of another
// number of stations, corrupt or cut short, naming the byte offset and the problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/RecordingFormat.h"

namespace recording {

struct Recording {
    Header header;
    std::vector<Entry> entries;  // in the order they were recorded, the end entry excluded
    bool complete = false;       // the end entry was read
    uint64_t dropped = 0;        // entries the recorder dropped (its queue was full)
};

struct ReadProblem {
    uint64_t offset = 0;  // byte offset in the file where the problem is
    std::string what;     // such as "the frame is cut short (120 of 4113 bytes)"
};

struct ReadOptions {
    // Keep what reads back before a cut-short or damaged end (a crash of the recording host)
    // instead of refusing the file: the problem is still reported, and the result is true.
    bool salvage = false;
};

// True when the bytes begin like a recording (its magic), whatever follows.
bool looksLikeRecording(const unsigned char* data, std::size_t size);

// Parses a whole file's bytes into out. False, with problem set, when the file is refused;
// out then holds the entries of the frames before the problem.
bool parseRecording(const unsigned char* data, std::size_t size, Recording& out,
                    ReadProblem& problem, const ReadOptions& options = ReadOptions());

// Reads the file at path. On refusal message is "PATH: byte N: PROBLEM"; with salvage the
// same message tells what was left out while the result is true (message empty when whole).
bool readRecordingFile(const std::string& path, Recording& out, std::string& message,
                       const ReadOptions& options = ReadOptions());

// "PATH: byte N: PROBLEM".
std::string problemMessage(const std::string& path, const ReadProblem& problem);

}  // namespace recording
