/*
 * Pairs malloc with free in one place, so a copy made here is released through freeString, not
 * delete.
 */
#include "frame/HeapString.h"

#include <cstdlib>
#include <cstring>

char* duplicateString(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

void freeString(char* text) { std::free(text); }
