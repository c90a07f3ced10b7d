// Splits one line of a configuration file into words.
//
// Words are separated by blanks and tabs. A word that begins with "#" starts a comment
// that runs to the end of the line. A word that begins with "[" is a vector and runs to
// the first "]", blanks inside included; the blanks are dropped, so "[0, 0, 1, 0.5]"
// becomes the one word "[0,0,1,0.5]" that the device reads. A word that begins with a
// double quote runs to the next double quote, which lets a word hold blanks (a library
// path such as "C:\Program Files\calib.dll"); the quotes are dropped.
#pragma once

#include <string>
#include <vector>

// Fills words with the words of line (without its line end). False, with problem set to
// a sentence that names what is wrong, when a vector or a quoted word is not closed or a
// closing quote is followed by more text.
bool splitOptionLine(const std::string& line, std::vector<std::string>& words,
                     std::string& problem);
