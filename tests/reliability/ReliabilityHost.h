// The host side of the reliability tests: the shared host of the tests with every storage
// slot filled with kUntouchedByte, so that a test can tell the slots the device wrote, and
// the decoding of the shared records. The device itself is reached through createDev and
// the slots of CBase.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/ConfigTable.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/TestHost.h"

namespace reliability {

using testhost::ConfigTable;
using testhost::HostStorage;
using testhost::linesStartingWith;
using testhost::OutputCapture;
using testhost::quietPrinter;
using testhost::SleepCounter;

// Every byte of a storage slot the device has not written.
constexpr unsigned char kUntouchedByte = 0xA5;

// The host with both storages' slots filled with kUntouchedByte.
struct Host : testhost::Host {
    Host();
};

// Decoded words of the shared records.
int32_t word(uint32_t networkWord);
// The record numbers (1 to 32) marked in a change mask.
std::vector<uint32_t> markedRecords(uint32_t mask);

}  // namespace reliability
