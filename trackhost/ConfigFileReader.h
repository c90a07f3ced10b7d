// Reads a configuration file into the host's table.
//
// The first line that holds a word names the device (one word). Every later line that
// holds a word is one option: its keyword, then its arguments (see OptionLineSplitter.h
// for comments, vectors and quotes). Blank lines and comment lines are skipped, and each
// option keeps the number of the line it stands on, counted from 1, so that the device's
// messages point at the user's own lines.
//
// A file is refused, naming the line, when a line is longer than kMaxConfigLineLength
// characters, holds a control character other than a tab, holds a vector or quote that is
// not closed, when the file is longer than kMaxConfigFileBytes, or when it holds more option lines
// or arguments than the table can take.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "trackhost/HostConfig.h"

constexpr size_t kMaxConfigLineLength = 1024;
// Far more than 32 options of 64 arguments with comments need; an endless input stops here.
constexpr size_t kMaxConfigFileBytes = 1024 * 1024;

struct ConfigReadResult {
    std::unique_ptr<HostConfig> config;  // null when the file was refused
    uint32_t errorLine = 0;              // the refused line, 0 when no line is to blame
    std::string error;                   // why, as a sentence
};

ConfigReadResult readConfig(std::istream& input);
ConfigReadResult readConfigFile(const std::string& path);
