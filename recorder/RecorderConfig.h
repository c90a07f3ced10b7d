// The recorder's settings: a small text file beside the recorder library, overridden by
// environment variables (so that a host started by a service or a shortcut needs no
// environment, and trackhost --record needs no file).
//
//   # lines: keyword, blanks, value; # at a line's start or after a blank: a comment
//   library "C:\Program Files\Vendor\isense-vendor.dll"   the vendor's library, renamed
//   output  D:\recordings\session-%Y%m%d-%H%M%S.isdrec     strftime conversions: local time
//   limit   500                      optional: megabytes of one file, then the next part
//   log     D:\recordings\recorder.log   optional: the log (default beside this file)
//   onfailure refuse                 optional: fail the open when recording cannot start
//
// Keywords in any letter case, a value in double quotes or not, a UTF-8 byte-order mark
// and Windows line ends are all taken. Relative paths, also those of the environment, are
// taken from the configuration's folder.
#pragma once

#include <cstdint>
#include <string>

namespace recorder {

constexpr const char* kConfigFileName = "isense-recorder.cfg";
constexpr const char* kLogFileName = "isense-recorder.log";
constexpr const char* kConfigVariable = "ISENSE_RECORDER_CONFIG";    // another file instead
constexpr const char* kLibraryVariable = "ISENSE_RECORDER_LIBRARY";  // overrides "library"
constexpr const char* kOutputVariable = "ISENSE_RECORDER_OUTPUT";    // overrides "output"
constexpr const char* kLimitVariable = "ISENSE_RECORDER_LIMIT_MB";   // overrides "limit"
constexpr const char* kLogVariable = "ISENSE_RECORDER_LOG";          // overrides "log"

struct RecorderSettings {
    std::string libraryPath;       // the vendor's real library, by its full path
    std::string outputPattern;     // the recording file, with strftime conversions
    std::string logPath;           // the recorder's log
    uint64_t limitBytes = 0;       // of one file, then the next part begins; 0: no limit
    bool refuseOnFailure = false;  // "onfailure refuse": no open without a recording
};

// Parses a configuration's text; relative paths are taken from folder (with its trailing
// separator). Every line that can be used is used; false with error "line N: ..." naming
// the first line that cannot.
bool parseRecorderConfig(const std::string& text, const std::string& folder,
                         RecorderSettings& settings, std::string& error);

// The settings of the recorder whose library is at modulePath: its configuration file (or
// the one named by ISENSE_RECORDER_CONFIG) and the environment. False with error naming the
// file and the problem, in one line; settings then hold what could be read, so that the
// library may still be known when the recording cannot be.
bool loadRecorderSettings(const std::string& modulePath, RecorderSettings& settings,
                          std::string& error);

// The pattern with its strftime conversions for the local time of wallSeconds.
std::string expandOutputPattern(const std::string& pattern, int64_t wallSeconds);

}  // namespace recorder
