#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "platform/Platform.h"

namespace fuzz {

namespace {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

void noWait(uint32_t) {}

}  // namespace

void quietProcess() {
    static NullBuffer nowhere;
    // TRACK_FUZZ_OUTPUT=1 keeps the output, to follow one input (a crash) through.
    const char* keep = std::getenv("TRACK_FUZZ_OUTPUT");
    if (keep == nullptr || std::strcmp(keep, "1") != 0) std::cout.rdbuf(&nowhere);
    platform::setSleepHook(noWait);
}

}  // namespace fuzz
