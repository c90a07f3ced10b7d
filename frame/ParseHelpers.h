// Helpers that every option parser uses to read the host's option lines.
#pragma once

#include <cstdint>

// Lowers every character of a writable string in place (standard tolower).
void lowerCase(char* text);

// Case-insensitive comparison of whole strings: 0 when equal, -1 when a sorts first, else 1.
// Neither argument is changed.
int compareNoCase(const char* a, const char* b);

// strtol in base 0 (decimal, 0x hexadecimal, leading-0 octal), clamped to 32 bits as on
// Win32; text without a number gives 0.
int32_t toInteger(const char* text);

// The numeric rule of the option parsers: decimal notation only (no hexadecimal floats,
// infinities or NaNs), trailing characters ignored. *invalid is set when the result is
// exactly 0 and the first character is a letter.
double toReal(const char* text, bool* invalid = nullptr);
