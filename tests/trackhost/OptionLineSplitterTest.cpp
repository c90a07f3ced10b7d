// How one configuration line is split into the words the device sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trackhost/OptionLineSplitter.h"

namespace {

// One input line and the complete word list it must give. The lists are compared whole, so a word
// that is extra, missing or out of order fails the case.
struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

TEST(OptionLineSplitter, SplitsWordsVectorsQuotesAndComments) {
    const SplitCase cases[] = {
        {"", {}},
        {" \t ", {}},
        {"# a comment", {}},
        {"port 1", {"port", "1"}},
        {"\tport\t\t010  ", {"port", "010"}},
        {"port 1 # first port", {"port", "1"}},
        {"port 1#2", {"port", "1#2"}},  // only a word that begins with # starts a comment
        {"valuatorscale 2 [0, 0, 1, 0.5] all", {"valuatorscale", "2", "[0,0,1,0.5]", "all"}},
        {"emulatetracker 1 [ 0,0,100 ,0,0,0 ] 1 2",
         {"emulatetracker", "1", "[0,0,100,0,0,0]", "1", "2"}},
        {"x [1,2]cm y", {"x", "[1,2]cm", "y"}},
        {"x [1, # 2] y", {"x", "[1,#2]", "y"}},  // a # inside a vector is part of it
        {"calib \"C:\\Program Files\\calib.dll\" a=1",
         {"calib", "C:\\Program Files\\calib.dll", "a=1"}},
        {"name \"\" end", {"name", "", "end"}},
        {"a\"b c", {"a\"b", "c"}},  // a quote inside a word is kept
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts non-empty to show that the splitter replaces what the vector held. The blank and
        // comment-only lines expect no words at all, so an append would leave "left over" behind
        // and fail them.
        std::vector<std::string> words = {"left over"};
        std::string problem;
        // A refused line ends the whole test here, because the words would mean nothing; the
        // problem text is printed with it.
        ASSERT_TRUE(splitOptionLine(c.line, words, problem)) << problem;
        EXPECT_EQ(words, c.words);
    }
}

TEST(OptionLineSplitter, RefusesUnclosedVectorsAndQuotes) {
    // Messages quote the line as written: the first vector keeps the blanks that an accepted one
    // loses. The third case quotes from the closing quote on, and the last cuts a long vector
    // after 24 characters and adds "...".
    const std::pair<const char*, const char*> cases[] = {
        {"valuatorscale 2 [0, 0, 1", "the vector \"[0, 0, 1\" has no closing \"]\"."},
        {"calib \"my lib", "the quoted word \"my lib has no closing quote."},
        {"calib \"lib\"x", "a closing quote must be followed by a blank or the line end: \"x."},
        {"v [0,0,0,0,0,0,0,0,0,0,0,0,0,0",
         "the vector \"[0,0,0,0,0,0,0,0,0,0,0,0...\" has no closing \"]\"."},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        std::vector<std::string> words;
        std::string problem;
        EXPECT_FALSE(splitOptionLine(line, words, problem));
        EXPECT_EQ(problem, expected);
    }
}

}  // namespace
