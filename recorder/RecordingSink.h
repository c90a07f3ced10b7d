// Where a recording session's bytes go: a file in the recorder, anything in a test.
#pragma once

#include <cstddef>
#include <string>

namespace recorder {

class RecordingSink {
public:
    virtual ~RecordingSink() = default;
    // Writes all bytes and hands them to the system (a crash of the host keeps them). False
    // when they could not be written.
    virtual bool write(const unsigned char* bytes, std::size_t size) = 0;
};

// A new file: never one that exists. The missing folders of its path are made first; when
// the name is taken, a number goes before its extension (NAME-2.EXT, NAME-3.EXT, ...).
class FileSink : public RecordingSink {
public:
    // Null with error set when no file can be created; written is the file's path.
    static FileSink* create(const std::string& path, std::string& written, std::string& error);
    ~FileSink() override;
    bool write(const unsigned char* bytes, std::size_t size) override;

private:
    explicit FileSink(void* file) : file(file) {}
    void* file;  // the C library's FILE
};

// path with number put before its extension: NAME-2.EXT; path itself for 1 and below.
std::string numberedPath(const std::string& path, int number);
// path with its part number put before its extension: NAME.part2.EXT.
std::string partPath(const std::string& path, int part);

}  // namespace recorder
