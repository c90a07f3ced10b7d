/*
 * Sends the records through a std::ostream whose buffer writes to a C stream, and remembers why
 * the first write failed. One of the open methods must succeed before anything is written, since a
 * buffer without a file accepts no characters. Failed calls on the C stream end in noteFailure,
 * from which state and failure answer later.
 */
#include "trackhost/RecordOutput.h"

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"

RecordOutput::RecordOutput() : out(&buffer) {}

RecordOutput::~RecordOutput() {
    if (buffer.file == nullptr) return;
    if (owned) {
        std::fclose(buffer.file);
    } else {
        // Standard output itself is not ours to close, as the rest of the program may still print
        // to it.
        std::fflush(buffer.file);
    }
}

bool RecordOutput::openStandardOutput(bool separate, std::string& error) {
    if (!separate) {
        buffer.file = stdout;
        return true;
    }
    // The duplicate is taken before standard output is pointed at standard error; afterwards the
    // original target could no longer be reached through it.
    std::FILE* records = platform::duplicateStandardOutput();
    if (records == nullptr || !platform::pointStandardOutputAtError()) {
        if (records != nullptr) std::fclose(records);
        error = "standard output cannot be kept for the records: " + platform::lastErrorText();
        return false;
    }
    buffer.file = records;
    owned = true;
    return true;
}

bool RecordOutput::openFile(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "the records cannot be written to \"" + path + "\": " + std::strerror(errno) + ".";
        return false;
    }
    buffer.file = file;
    owned = true;
    return true;
}

RecordOutput::State RecordOutput::flush() {
    // This reaches Buffer::sync, so an error that only shows when the C stream empties its own
    // buffer is part of the returned state.
    out.flush();
    return state();
}

RecordOutput::State RecordOutput::state() const {
    if (buffer.error == 0) return State::good;
    return buffer.readerGone ? State::readerGone : State::failed;
}

std::string RecordOutput::failure() const {
    return buffer.error == 0 ? std::string() : std::string(std::strerror(buffer.error));
}

void RecordOutput::Buffer::noteFailure() {
    if (error != 0) return;
    // Copied at once, because the calls that follow may change errno.
    const int failure = errno;
    readerGone = platform::writeFoundReaderGone(failure);
    // The callers clear errno first, so it can still be 0 here; EIO then stands in, since an error
    // of 0 means that every write worked.
    error = failure != 0 ? failure : EIO;
}

RecordOutput::Buffer::int_type RecordOutput::Buffer::overflow(int_type c) {
    // A call with end of file carries no character to write, and success must be reported as
    // something other than end of file.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (file == nullptr) return traits_type::eof();
    errno = 0;
    if (std::fputc(traits_type::to_char_type(c), file) == EOF) {
        noteFailure();
        return traits_type::eof();
    }
    return c;
}

std::streamsize RecordOutput::Buffer::xsputn(const char* text, std::streamsize count) {
    if (file == nullptr || count <= 0) return 0;
    errno = 0;
    const size_t written = std::fwrite(text, 1, static_cast<size_t>(count), file);
    if (written != static_cast<size_t>(count)) noteFailure();
    return static_cast<std::streamsize>(written);
}

int RecordOutput::Buffer::sync() {
    if (file == nullptr) return 0;
    errno = 0;
    if (std::fflush(file) != 0) {
        noteFailure();
        return -1;
    }
    return 0;
}
