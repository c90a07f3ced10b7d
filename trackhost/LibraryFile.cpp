#include "trackhost/LibraryFile.h"

#include <filesystem>
#include <system_error>

bool isFile(const std::string& path) {
    std::error_code code;
    // With an error code passed, a failed query gives false instead of throwing.
    return std::filesystem::is_regular_file(path, code);
}

platform::LibraryHandle loadLibraryFile(const std::string& path, std::string& error) {
    if (!isFile(path)) {
        error = "there is no file \"" + path + "\".";
        return nullptr;
    }
    platform::LibraryHandle library = platform::loadLibrary(path.c_str());
    if (library == nullptr) {
        error = "\"" + path + "\" cannot be loaded (" + platform::lastLibraryErrorText(path) +
                "); is it a library built for this system?";
    }
    return library;
}

std::string executableFolder() {
    const std::string path = platform::executablePath();
    const size_t last = path.rfind(platform::pathSeparator());
    // Keeping last + 1 characters retains the separator: "/opt/trackhost" gives "/opt/".
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}
