// Reading the survey's text files: a line's blank-separated words and whole-word numbers.
#pragma once

#include <string>
#include <vector>

namespace survey {

// The words of a line, split at blanks, tabs and carriage returns.
std::vector<std::string> wordsOf(const std::string& line);

// A whole word as a finite decimal number ('.' as the point in every locale, an optional
// leading '+'); false, with value unchanged, for anything else ("2,5", "3x", "nan", "1e999").
bool readNumber(const std::string& word, double* value);

// A comment ('#' first) or blank line.
bool isCommentOrBlank(const std::vector<std::string>& words);

}  // namespace survey
