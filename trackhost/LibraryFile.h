// Loading a library by its path, with a reason a user can act on when it fails.
#pragma once

#include <string>

#include "platform/Platform.h"

// Whether path names an existing regular file (false when it cannot be told).
bool isFile(const std::string& path);

// The library at path, or null with error set: either the file does not exist, or it
// exists and the system refused it (with the system's text).
platform::LibraryHandle loadLibraryFile(const std::string& path, std::string& error);

// The folder of the running trackhost, with its trailing separator ("" when unknown).
std::string executableFolder();
