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

// A new file at path (an existing one is replaced); null with error set when it cannot be
// created.
class FileSink : public RecordingSink {
public:
    static FileSink* create(const std::string& path, std::string& error);
    ~FileSink() override;
    bool write(const unsigned char* bytes, std::size_t size) override;

private:
    explicit FileSink(void* file) : file(file) {}
    void* file;  // the C library's FILE
};

}  // namespace recorder
