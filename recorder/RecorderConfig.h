// The recorder's settings: a small text file beside the recorder library, overridden by
// environment variables (so that a host started by a service or a shortcut needs no
// environment, and trackhost --record needs no file).
//
//   # lines: keyword, blanks, value to the end of the line; # at a line's start: comment
//   library C:\Program Files\Vendor\isense-vendor.dll   the vendor's library, renamed
//   output  D:\recordings\session-%Y%m%d-%H%M%S.isdrec   strftime conversions: local time
//   limit   500                                          optional: megabytes at most
//
// Relative paths are taken from the file's folder.
#pragma once

#include <cstdint>
#include <string>

namespace recorder {

constexpr const char* kConfigFileName = "isense-recorder.cfg";
constexpr const char* kConfigVariable = "ISENSE_RECORDER_CONFIG";    // another file instead
constexpr const char* kLibraryVariable = "ISENSE_RECORDER_LIBRARY";  // overrides "library"
constexpr const char* kOutputVariable = "ISENSE_RECORDER_OUTPUT";    // overrides "output"
constexpr const char* kLimitVariable = "ISENSE_RECORDER_LIMIT_MB";   // overrides "limit"

struct RecorderSettings {
    std::string libraryPath;    // the vendor's real library, by its full path
    std::string outputPattern;  // the recording file, with strftime conversions
    uint64_t limitBytes = 0;    // 0: no limit
};

// Parses a configuration's text; relative paths are taken from folder (with its trailing
// separator). False with error "line N: ..." for a line it cannot use.
bool parseRecorderConfig(const std::string& text, const std::string& folder,
                         RecorderSettings& settings, std::string& error);

// The settings of the recorder whose library is at modulePath: its configuration file (or
// the one named by ISENSE_RECORDER_CONFIG) and the environment. False with error naming the
// file and the problem, in one line.
bool loadRecorderSettings(const std::string& modulePath, RecorderSettings& settings,
                          std::string& error);

// The pattern with its strftime conversions for the local time of wallSeconds.
std::string expandOutputPattern(const std::string& pattern, int64_t wallSeconds);

}  // namespace recorder
