// The shared walk of a keyword table: every line visited and at most the table's 32, the
// count rule before the handler, applied lines consumed, failed ones reported with the
// row's or the handler's label while the walk goes on, other keywords left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/OptionKeywords.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/support/OutputCapture.h"

namespace {

// What the handlers saw, line by line.
struct Target {
    std::vector<std::string> seen;
};

LineOutcome record(Target& t, const ConfigOption& o) {
    t.seen.push_back(o.name);
    if (o.argCount > 0 && std::string(o.args[0]) == "bad") return lineFailed(kInvalidArg);
    if (o.argCount > 0 && std::string(o.args[0]) == "other") {
        return lineFailed("Odd value in ", "Own label at line ", ". Ignored.");
    }
    if (o.argCount > 0 && std::string(o.args[0]) == "quiet") return lineFailed(nullptr);
    if (o.argCount > 0 && std::string(o.args[0]) == "later") return lineLeftAlone();
    return lineApplied();
}

const OptionKeyword<Target> kRows[] = {
    {{"alpha", "first"}, exactArgCount(1, ", needs one."), "Alpha at line ", record},
    {{"beta"}, kAnyArgCount, "Beta at line ", record},
};

struct Line {
    const char* name;
    std::vector<const char*> args;
};

class OptionKeywords : public ::testing::Test {
protected:
    void fill(const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            ConfigOption& option = config.options[config.optionCount];
            option.lineNumber = config.optionCount + 1;
            option.name = line.name;
            for (const char* arg : line.args) option.args[option.argCount++] = arg;
            ++config.optionCount;
        }
    }
    bool walk() {
        testhost::OutputCapture capture;
        const bool result = applyOptionLines(config, kRows, target, printer, "Pre: ");
        output = capture.lines();
        return result;
    }

    CConfigH config{};
    Target target;
    CMessageH printer = frametest::quietPrinter("P");
    std::vector<std::string> output;
};

TEST_F(OptionKeywords, EachLineItsOutcomeAndTheWalkGoesOn) {
    fill({{"ALPHA", {"x"}},
          {"gamma", {"x"}},
          {"First", {}},
          {"beta", {"bad"}},
          {"beta", {"other"}},
          {"beta", {"quiet"}},
          {"beta", {"later"}},
          {"alpha", {"a", "b"}},
          {"beta", {}}});
    EXPECT_FALSE(walk());
    // The count rule stops lines 3 and 8 before their handler; gamma is no row's.
    EXPECT_EQ(target.seen,
              (std::vector<std::string>{"ALPHA", "beta", "beta", "beta", "beta", "beta"}));
    const int consumed[] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(config.options[i].consumed, consumed[i]) << i;
    EXPECT_EQ(output,
              (std::vector<std::string>{
                  "P: ERROR: Pre: Incomplete option line found for Alpha at line 3, needs one.",
                  "P: ERROR: Pre: Invalid arg found for Beta at line 4.",
                  "P: ERROR: Pre: Odd value in Own label at line 5. Ignored.",
                  "P: ERROR: Pre: Too many args found for Alpha at line 8, needs one.",
              }));
}

TEST_F(OptionKeywords, AllLinesAppliedGiveTrue) {
    fill({{"alpha", {"x"}}, {"beta", {}}, {"unknown", {}}});
    EXPECT_TRUE(walk());
    EXPECT_TRUE(output.empty());
}

// A table that claims more lines than it holds is walked for its 32 only.
TEST_F(OptionKeywords, AtMostTheTablesThirtyTwoLines) {
    for (uint32_t i = 0; i < kMaxConfigOptions; ++i) fill({{"beta", {}}});
    config.optionCount = 1000;
    EXPECT_TRUE(walk());
    EXPECT_EQ(target.seen.size(), kMaxConfigOptions);
}

}  // namespace
