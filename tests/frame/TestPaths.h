// Paths that the build hands to the tests, in the form the running system opens.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace frametest {

// The build writes paths of the build machine. A Windows build running under Wine sees
// the build machine's root as drive Z:, so an absolute path without a drive gets one.
inline std::string nativePath(const std::string& buildPath) {
    if (platform::pathSeparator() == '\\' && !buildPath.empty() && buildPath[0] == '/') {
        return "Z:" + buildPath;
    }
    return buildPath;
}

}  // namespace frametest
