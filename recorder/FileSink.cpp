#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"
#include "recorder/RecordingSink.h"

namespace recorder {

namespace {

constexpr int kMostNumbers = 9999;

// Where the extension begins in path's last component (its size when there is none).
std::size_t extensionAt(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot
                                                                                   : path.size();
}

}  // namespace

std::string numberedPath(const std::string& path, int number) {
    if (number <= 1) return path;
    const std::size_t cut = extensionAt(path);
    return path.substr(0, cut) + "-" + std::to_string(number) + path.substr(cut);
}

std::string partPath(const std::string& path, int part) {
    const std::size_t cut = extensionAt(path);
    return path.substr(0, cut) + ".part" + std::to_string(part) + path.substr(cut);
}

FileSink* FileSink::create(const std::string& path, std::string& written, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::path where(path);
    if (where.has_parent_path() && !where.parent_path().empty() &&
        !fs::is_directory(where.parent_path(), failure)) {
        fs::create_directories(where.parent_path(), failure);
        if (failure) {
            error = "cannot create the folder " + where.parent_path().string() + " (" +
                    failure.message() + ")";
            return nullptr;
        }
    }
    for (int number = 1; number <= kMostNumbers; ++number) {
        const std::string candidate = numberedPath(path, number);
        const fs::file_status status = fs::status(candidate, failure);
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            error = "cannot create the recording file " + candidate + " (it is " +
                    (fs::is_directory(status) ? "a folder" : "not a plain file") + ")";
            return nullptr;
        }
        bool exists = false;
        std::string reason;
        std::FILE* file = platform::createNewFile(candidate, exists, reason);
        if (file != nullptr) {
            written = candidate;
            return new FileSink(file);
        }
        if (!exists) {
            error = "cannot create the recording file ";
            error.append(candidate).append(" (").append(reason).append(")");
            return nullptr;
        }
    }
    error = "cannot create the recording file " + path + " (it and " +
            std::to_string(kMostNumbers - 1) + " numbered names beside it exist)";
    return nullptr;
}

FileSink::~FileSink() { std::fclose(static_cast<std::FILE*>(file)); }

bool FileSink::write(const unsigned char* bytes, std::size_t size) {
    auto* stream = static_cast<std::FILE*>(file);
    // Flushing each write hands its bytes to the system, so they survive if the host process
    // crashes.
    return std::fwrite(bytes, 1, size, stream) == size && std::fflush(stream) == 0;
}

}  // namespace recorder
