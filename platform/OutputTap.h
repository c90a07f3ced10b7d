// Copies everything the process writes to its standard output or standard error (from any
// module and thread: the host, the plug-in, the simulator) to a handler, and passes it on
// unchanged to where it went before. Between start and stop the stream's file descriptor is
// the write end of a pipe that a thread of the tap reads. The tap's steps are written once
// (platform/OutputTap.cpp); the system calls they make have one implementation per system.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace platform {

class OutputTap {
public:
    enum Stream { standardOutput = 1, standardError = 2 };
    // Called on the tap's thread with each piece read, in order.
    using Handler = std::function<void(const char* text, size_t length)>;

    OutputTap() = default;
    ~OutputTap() { stop(); }
    OutputTap(const OutputTap&) = delete;
    OutputTap& operator=(const OutputTap&) = delete;

    // False, with problem set, when the pipe cannot be made; the stream is then unchanged.
    bool start(Stream stream, Handler handler, std::string& problem);
    // Puts the stream back and returns once everything written before has been handled.
    void stop();

private:
    void readAll();
    // Writes all of text to the saved descriptor, or as much as it takes.
    void passOn(const char* text, size_t length);

    // The system's part. redirect makes the pipe, sets saved and readEnd and points the
    // stream at the pipe's write end; on a failure it sets problem and leaves all as it was.
    bool redirect(Stream which, std::string& problem);
    // Points the stream back at saved, which closes the pipe's last write end.
    void putBack();
    void closeDescriptors();  // readEnd and saved
    // One call each, retried where a signal cut it short: the bytes read from the pipe (0
    // at its end or on a failure) and the bytes written to saved (0 when it takes none).
    size_t readPipe(char* buffer, size_t size);
    size_t writeSaved(const char* text, size_t length);

    Handler handler;
    int stream = -1;
    int saved = -1;    // the stream's own descriptor, where the bytes are passed on
    int readEnd = -1;  // of the pipe
    std::thread reader;
};

}  // namespace platform
