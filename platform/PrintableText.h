// Text from a user's file made safe to show on a terminal: a message that quotes a line of
// a file must not hand the terminal its control characters (an escape sequence could move
// the cursor, change the title or the colours) or bytes that are no UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// text with every control character (C0, DEL and the C1 range, tab kept) and every byte
// that does not belong to a well-formed UTF-8 sequence written as \xNN; other text (a
// Windows path's backslashes too) as it is.
inline std::string printableText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&shown](unsigned char byte) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(byte));
        shown += code;
    };
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
                escape(byte);
            } else {
                shown += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        // The length of the sequence this byte starts, and the smallest code point that
        // length may carry (a longer form than needed is no UTF-8).
        std::size_t length = 0;
        unsigned long codePoint = 0;
        unsigned long smallest = 0;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2, codePoint = byte & 0x1Fu, smallest = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3, codePoint = byte & 0x0Fu, smallest = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4, codePoint = byte & 0x07u, smallest = 0x10000;
        }
        bool wellFormed = length > 0 && i + length <= size;
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xC0u) == 0x80u;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        wellFormed = wellFormed && codePoint >= smallest && codePoint <= 0x10FFFF &&
                     !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (!wellFormed) {
            escape(byte);
            ++i;
            continue;
        }
        if (codePoint < 0xA0) {
            // U+0080 to U+009F: the C1 controls, which some terminals obey (U+009B is CSI).
            for (std::size_t k = 0; k < length; ++k)
                escape(static_cast<unsigned char>(text[i + k]));
        } else {
            shown.append(text, i, length);
        }
        i += length;
    }
    return shown;
}

}  // namespace platform
