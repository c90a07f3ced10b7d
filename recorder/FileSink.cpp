/*
 * Writes the recording to a stdio stream that the sink owns from create until its destructor
 * closes it.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "recorder/RecordingSink.h"

namespace recorder {

FileSink* FileSink::create(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create the recording file " + path + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    return new FileSink(file);
}

FileSink::~FileSink() { std::fclose(static_cast<std::FILE*>(file)); }

bool FileSink::write(const unsigned char* bytes, std::size_t size) {
    auto* stream = static_cast<std::FILE*>(file);
    // Flushing each write hands its bytes to the system, so they survive if the host process
    // crashes.
    return std::fwrite(bytes, 1, size, stream) == size && std::fflush(stream) == 0;
}

}  // namespace recorder
