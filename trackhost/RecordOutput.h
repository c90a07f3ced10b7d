// Where the records of a run go: trackhost's standard output or the file of --output.
// It is opened before the device is created, so that a path that cannot be written is
// reported before init and configure (which may reset the unit for 20 s), and it tells a
// write that failed from a reader that went away (a pipe closed by head, say).
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

class RecordOutput {
public:
    enum class State {
        good,
        readerGone,  // standard output is a pipe whose reader closed it
        failed,      // a write failed otherwise (a full disk, say)
    };

    RecordOutput();
    ~RecordOutput();
    RecordOutput(const RecordOutput&) = delete;
    RecordOutput& operator=(const RecordOutput&) = delete;

    // The records go to standard output. With separate, standard output is kept for the
    // records alone: everything else printed there from now on (trackhost's messages and
    // the device's) goes to standard error. False, with error set, when it cannot.
    bool openStandardOutput(bool separate, std::string& error);
    // The records go to the file at path, which is created or emptied now.
    bool openFile(const std::string& path, std::string& error);

    std::ostream& stream() { return out; }
    // Flushes what was written; the state tells whether every write since opening worked.
    State flush();
    State state() const;
    // The system's reason for the first failed write.
    std::string failure() const;

private:
    // Writes through a C stream and keeps the error of the first write that failed.
    class Buffer : public std::streambuf {
    public:
        std::FILE* file = nullptr;
        int error = 0;            // errno of the first failure, 0 while every write worked
        bool readerGone = false;  // the first failure was a pipe's reader that left

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        void noteFailure();
    };

    Buffer buffer;
    std::ostream out;
    bool owned = false;  // the stream is ours to close
};
