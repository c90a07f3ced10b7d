/*
 * Cuts lines into words in one forward scan and accepts a number only when the parser consumes the
 * whole word.
 */
#include "survey/TextWords.h"

#include <charconv>
#include <cmath>

namespace survey {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Trailing blanks leave start at the line's end, so no empty word is stored.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool readNumber(const std::string& word, double* value) {
    const char* begin = word.data();
    const char* end = begin + word.size();
    // std::from_chars takes a leading '-' but not a '+'.
    if (begin != end && *begin == '+') ++begin;
    double parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    // "nan" and "inf" parse without an error, hence the finite test.
    if (error != std::errc() || stop != end || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

bool isCommentOrBlank(const std::vector<std::string>& words) {
    return words.empty() || words[0][0] == '#';
}

}  // namespace survey
