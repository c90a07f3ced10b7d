// The points file: what a good file gives in feet, and every refused line named by its
// number, with the good lines kept.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "survey/PointsFile.h"

namespace {

using survey::PointsFile;
using survey::readPoints;

// Parses text held in memory, so no file on disk is involved. The second argument is only the name
// that opens each problem message, which is why the expected texts begin with "room.txt".
PointsFile read(const std::string& text) {
    std::istringstream in(text);
    return readPoints(in, "room.txt");
}

TEST(PointsFile, ReadsNamesAndPositionsInFeet) {
    const PointsFile file = read(
        "# a comment line\n"
        "corner-front-left 5 0 5\n"
        "\n"
        "   # an indented comment\n"
        "floor-centre\t0 0 -30.48 cm\n"
        "shelf 12 -24 6e1 INCHES\n"
        "door 1 2 0.5 m\r\n"
        "lamp +1.5 -0 .25 feet\n");
    // The streamed problems[0] is evaluated only when the assertion fails, so a good file's empty
    // list is not indexed.
    ASSERT_TRUE(file.good()) << file.problems[0];
    struct Expected {
        const char* name;
        int line;
        double x, y, z;
    };
    const Expected expected[] = {
        {"corner-front-left", 2, 5, 0, 5},
        {"floor-centre", 5, 0, 0, -30.48 * 0.0328084},
        {"shelf", 6, 1, -2, 5},
        {"door", 7, 3.28084, 6.56168, 1.64042},
        {"lamp", 8, 1.5, 0, 0.25},
    };
    ASSERT_EQ(file.points.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(file.points[i].name, expected[i].name);
        EXPECT_EQ(file.points[i].lineNumber, expected[i].line);
        EXPECT_NEAR(file.points[i].hostFeet.x(), expected[i].x, 1e-12);
        EXPECT_NEAR(file.points[i].hostFeet.y(), expected[i].y, 1e-12);
        EXPECT_NEAR(file.points[i].hostFeet.z(), expected[i].z, 1e-12);
    }
}

TEST(PointsFile, RefusesEachBadLineByNumberAndKeepsTheGoodOnes) {
    const PointsFile file = read(
        "a 1 2 3\n"
        "b 1 2\n"
        "c 1 2 3 yards\n"
        "d 1 2,5 3\n"
        "e 1 2 3 cm extra\n"
        "a 4 5 6\n"
        "f 1 nan 3\n"
        "g 1e999 2 3\n"
        "h 1 2 3x\n"
        "lonely\n"
        "i 0x10 0 0\n"
        "j -1 -2 -3 meters\n");
    // One message for each refused line, in file order. A line needs four or five words, so "b 1
    // 2" fails with 3 and the line of e with 6. The number must fill its whole word: "3x" and
    // "2,5" are refused, as are hexadecimal and a value too large for a double.
    const std::vector<std::string> expected = {
        "room.txt line 2: expected a name, x, y, z and an optional unit, found 3 words.",
        "room.txt line 3: \"yards\" is not a unit (feet, inches, meters, m or cm).",
        "room.txt line 4: \"2,5\" (y of d) is not a finite number.",
        "room.txt line 5: expected a name, x, y, z and an optional unit, found 6 words.",
        "room.txt line 6: the name a is used by an earlier line; each point needs a name of "
        "its own.",
        "room.txt line 7: \"nan\" (y of f) is not a finite number.",
        "room.txt line 8: \"1e999\" (x of g) is not a finite number.",
        "room.txt line 9: \"3x\" (z of h) is not a finite number.",
        "room.txt line 10: expected a name, x, y, z and an optional unit, found 1 word.",
        "room.txt line 11: \"0x10\" (x of i) is not a finite number.",
    };
    EXPECT_FALSE(file.good());
    EXPECT_EQ(file.problems, expected);
    ASSERT_EQ(file.points.size(), 2u);
    // The first use of a name wins: a keeps 1 2 3, and the later 4 5 6 is dropped.
    EXPECT_EQ(file.points[0].name, "a");
    EXPECT_EQ(file.points[0].hostFeet, Eigen::Vector3d(1, 2, 3));
    EXPECT_EQ(file.points[1].name, "j");
    EXPECT_EQ(file.points[1].lineNumber, 12);
}

TEST(PointsFile, AFileWithoutPointsOrThatCannotBeOpenedIsOneProblem) {
    EXPECT_EQ(read("# only a comment\n\n").problems,
              std::vector<std::string>{"room.txt: no points (one a line: name x y z [unit])."});
    EXPECT_EQ(read("").problems,
              std::vector<std::string>{"room.txt: no points (one a line: name x y z [unit])."});
    // The one-element comparison also requires that an unopened file does not add the "no points"
    // message.
    const PointsFile missing = survey::readPointsFile("no-such-folder/points.txt");
    EXPECT_EQ(missing.problems,
              std::vector<std::string>{"no-such-folder/points.txt: cannot be opened for reading."});
    EXPECT_TRUE(missing.points.empty());
}

}  // namespace
