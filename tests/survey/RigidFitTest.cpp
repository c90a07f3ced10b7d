// The rigid fit: exact recovery of a known frame, the scale as an option, and the sets that
// cannot determine a frame or determine it poorly.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <string>
#include <vector>

#include "survey/RigidFit.h"

namespace {

using Eigen::AngleAxisd;
using Eigen::Matrix3d;
using Eigen::Vector3d;
using survey::fitRigid;
using survey::RigidFit;
using Points = std::vector<Vector3d>;

constexpr double kPi = 3.14159265358979323846;

// Takes degrees and returns radians, the unit AngleAxisd expects: degrees(180) gives kPi.
double degrees(double value) { return value * kPi / 180; }

// A room's survey: the corners of a 10 x 8 x 10 ft box and its centre, host frame.
Points roomPoints() {
    // The order is fixed, with z changing fastest: index 0 is (-5, 0, -5) and index 8 the centre.
    // The centroid is (0, 4, 0), and the points do not share a plane, so a mirror image of them
    // cannot pass for a turn.
    Points points;
    for (const double x : {-5.0, 5.0}) {
        for (const double y : {0.0, 8.0}) {
            for (const double z : {-5.0, 5.0}) points.emplace_back(x, y, z);
        }
    }
    points.emplace_back(0, 4, 0);
    return points;
}

// The unit's view of host points when host = scale * rotation * unit + offset.
Points unitView(const Points& host, const Matrix3d& rotation, const Vector3d& offset,
                double scale = 1) {
    Points unit;
    // Inverts the frame equation; a rotation's transpose is its inverse. With no turn, offset 1
    // and scale 2, a host x of 5 becomes (5 - 1) / 2 = 2, and 2 * 2 + 1 leads back to 5. The order
    // of the points is kept, because the fit pairs the two lists by index.
    for (const Vector3d& p : host) unit.push_back(rotation.transpose() * (p - offset) / scale);
    return unit;
}

// The angle of the rotation that takes a to b, degrees.
double angleBetween(const Matrix3d& a, const Matrix3d& b) {
    // The relative rotation is the identity when a equals b. The angle is never negative, so the
    // callers can compare it with an upper bound alone.
    return AngleAxisd(a.transpose() * b).angle() * 180 / kPi;
}

TEST(RigidFit, RecoversAKnownFrameFromExactPoints) {
    struct FrameCase {
        const char* name;
        Matrix3d rotation;
        Vector3d offset;
    };
    // The identity and the half turn have symmetric matrices, so a fit that returned the
    // transposed rotation would still pass them. The 20 degree and the oblique cases tell the two
    // apart.
    const FrameCase cases[] = {
        {"identity", Matrix3d::Identity(), Vector3d::Zero()},
        {"20 degrees about y, shifted",
         AngleAxisd(degrees(20), Vector3d::UnitY()).toRotationMatrix(), Vector3d(1.5, -2, 0.25)},
        {"upside down", AngleAxisd(kPi, Vector3d::UnitX()).toRotationMatrix(), Vector3d(0, 9, 0)},
        {"oblique axis, large turn",
         AngleAxisd(degrees(-137), Vector3d(1, 2, -3).normalized()).toRotationMatrix(),
         Vector3d(-40, 3, 12)},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Points host = roomPoints();
        const RigidFit fit = fitRigid(unitView(host, c.rotation, c.offset), host);
        ASSERT_TRUE(fit.good) << fit.problem;
        EXPECT_TRUE(fit.warnings.empty());
        EXPECT_LT(angleBetween(fit.rotation, c.rotation), 1e-9);
        EXPECT_LT((fit.offsetFeet - c.offset).norm(), 1e-9);
        // Compared exactly: without the scale option the scale must stay at 1, not merely come out
        // near it.
        EXPECT_EQ(fit.scale, 1.0);
        // A determinant of +1 excludes a reflection, which would have -1.
        EXPECT_NEAR(fit.rotation.determinant(), 1.0, 1e-12);
        // Any position serves for the round trip, so the host points stand in here as unit
        // positions.
        for (const Vector3d& p : host) {
            EXPECT_LT((fit.toUnit(fit.toHost(p)) - p).norm(), 1e-9);
        }
    }
}

TEST(RigidFit, FitsTheScaleOnlyWhenAsked) {
    const Points host = roomPoints();
    const Matrix3d rotation =
        AngleAxisd(degrees(33), Vector3d(0, 1, 1).normalized()).toRotationMatrix();
    const Vector3d offset(2, 1, -3);
    const Points unit = unitView(host, rotation, offset, 1.05);

    // The braces set the scale option. The unit's set is smaller than the host's by the factor
    // 1.05, so the fit has to return 1.05 and not its reciprocal.
    const RigidFit scaled = fitRigid(unit, host, {true});
    ASSERT_TRUE(scaled.good) << scaled.problem;
    EXPECT_NEAR(scaled.scale, 1.05, 1e-12);
    EXPECT_LT(angleBetween(scaled.rotation, rotation), 1e-9);
    EXPECT_LT((scaled.offsetFeet - offset).norm(), 1e-9);

    // Without the scale the rotation is still right (the set is only enlarged about the
    // offset), and the residual shows the 5 % of size the fit could not take up.
    const RigidFit rigid = fitRigid(unit, host);
    ASSERT_TRUE(rigid.good);
    EXPECT_EQ(rigid.scale, 1.0);
    EXPECT_LT(angleBetween(rigid.rotation, rotation), 1e-9);
    // The first corner is 8.12 ft from the centroid in the host frame and 8.12 / 1.05 = 7.74 ft in
    // the unit's. With centroids and directions matched, about 0.39 ft remains, well above the
    // bound.
    EXPECT_GT((rigid.toHost(unit[0]) - host[0]).norm(), 0.1);
}

TEST(RigidFit, NoisyPointsGiveTheFrameWithinTheNoise) {
    const Points host = roomPoints();
    const Matrix3d rotation = AngleAxisd(degrees(20), Vector3d::UnitY()).toRotationMatrix();
    const Vector3d offset(3, 0.5, -2);
    Points unit = unitView(host, rotation, offset);
    // A fixed pattern of 0.02 inch errors.
    for (size_t i = 0; i < unit.size(); ++i) {
        // The division by 12 turns inches into feet, so each coordinate moves by at most 0.00167
        // ft. Sines of the index instead of random numbers give the same errors in every run.
        unit[i] +=
            (0.02 / 12) * Vector3d(std::sin(3.0 * i), std::cos(5.0 * i), std::sin(7.0 * i + 1));
    }
    const RigidFit fit = fitRigid(unit, host);
    ASSERT_TRUE(fit.good);
    // For scale, a shift of 0.00167 ft at a corner 8.12 ft from the centroid is an angle of about
    // 0.012 degrees. The fit over nine points has to do better than that.
    EXPECT_LT(angleBetween(fit.rotation, rotation), 0.01);
    EXPECT_LT((fit.offsetFeet - offset).norm(), 0.02 / 12);
}

TEST(RigidFit, RefusesSetsThatCannotDetermineAFrame) {
    const Matrix3d turn =
        AngleAxisd(degrees(40), Vector3d(1, 1, 0).normalized()).toRotationMatrix();
    Points line;
    for (int i = 0; i < 5; ++i) line.emplace_back(i, 2.0 * i, -1.0 * i);
    const Points room = roomPoints();
    Points mirrored = unitView(room, turn, Vector3d(1, 2, 3));
    // Negating one axis after the turn makes a reflection. The room has depth, so no rotation can
    // undo it.
    for (Vector3d& p : mirrored) p.z() = -p.z();
    struct RefusalCase {
        const char* name;
        Points unit;
        Points host;
        std::string problem;
    };
    // The count in the advice follows the set: no points ask for 3 more, two points for 1 more.
    // The case with 1 and 0 positions is also too small, yet it must report the unequal lists, so
    // that check has to come before the count.
    const RefusalCase cases[] = {
        {"no points",
         {},
         {},
         "0 points cannot determine a frame: add 3 more points, not on "
         "one line (4 or more points not in one plane are best)."},
        {"two points",
         {Vector3d(0, 0, 0), Vector3d(1, 0, 0)},
         {Vector3d(0, 0, 0), Vector3d(1, 0, 0)},
         "2 points cannot determine a frame: add 1 more point, not on one line (4 or more "
         "points not in one plane are best)."},
        {"lists of different lengths",
         {Vector3d(0, 0, 0)},
         {},
         "the survey has 1 measured and 0 surveyed positions; each point needs both."},
        {"surveyed on a line", unitView(line, turn, Vector3d::Zero()), line,
         "all surveyed positions lie on one line, so the turn about it is unknown: add a point "
         "off that line (4 or more points not in one plane are best)."},
        {"measured at one place", Points(room.size(), Vector3d(1, 2, 3)), room,
         "all measured positions are at one place: a frame needs at least 3 points, not on one "
         "line; add points spread over the room."},
        {"mirror image", mirrored, room,
         "the measured positions are a mirror image of the surveyed ones, which no turn of the "
         "unit's frame can give: check that the points file's axes form a right-handed frame "
         "(x, y, z as the host's) and that no axis of the unit is reversed."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal and its wording must not depend on whether the scale is fitted.
        for (const bool withScale : {false, true}) {
            const RigidFit fit = fitRigid(c.unit, c.host, {withScale});
            EXPECT_FALSE(fit.good);
            EXPECT_EQ(fit.problem, c.problem);
        }
    }
}

TEST(RigidFit, WarnsOfNearlyDegenerateSetsAndStillFitsThem) {
    const Matrix3d rotation =
        AngleAxisd(degrees(-70), Vector3d(0.2, 1, 0.1).normalized()).toRotationMatrix();
    const Vector3d offset(-1, 0.5, 2);
    struct NearCase {
        const char* name;
        Points host;
        std::string warning;
    };
    // The percentages can be recomputed as ratios of root-sum-square spreads about the centroid.
    // For the floor, the heights give sqrt(0.032) = 0.179 against 10 along a side, or 1.8%. For
    // the line, 0.122 across against 7.07 along gives 1.7%.
    const NearCase cases[] = {
        // Three points: always flat, the least that determines a frame.
        {"three points",
         {Vector3d(0, 0, 0), Vector3d(4, 0, 0), Vector3d(0, 0, 3)},
         "the points lie nearly in one plane (their depth is 0% of their width), so a tilt out "
         "of it rests on little: add points above or below that plane."},
        {"a floor with a low point",
         {Vector3d(-5, 0, -5), Vector3d(5, 0, -5), Vector3d(5, 0, 5), Vector3d(-5, 0, 5),
          Vector3d(0, 0.2, 0)},
         "the points lie nearly in one plane (their depth is 1.8% of their width), so a tilt out "
         "of it rests on little: add points above or below that plane."},
        {"a line with a point a little off it",
         {Vector3d(0, 0, 0), Vector3d(5, 0, 0), Vector3d(10, 0, 0), Vector3d(5, 0.1, 0.1)},
         "the points lie nearly on one line (their spread across it is 1.7% of their length), "
         "so the turn about that line is poorly determined: add points away from the line."},
    };
    for (const NearCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RigidFit fit = fitRigid(unitView(c.host, rotation, offset), c.host);
        ASSERT_TRUE(fit.good) << fit.problem;
        // Exactly one warning is expected. The near-line set also lies in one plane, so the line
        // warning has to replace the plane warning, not join it.
        EXPECT_EQ(fit.warnings, std::vector<std::string>{c.warning});
        // The bounds are wider than the 1e-9 used for the room, since a poorly spread set
        // magnifies rounding in the turn it determines least.
        EXPECT_LT(angleBetween(fit.rotation, rotation), 1e-7);
        EXPECT_LT((fit.offsetFeet - offset).norm(), 1e-7);
    }
}

TEST(RigidFit, AFlatSetSeenMirroredIsTakenAsTheTurnThatFitsIt) {
    // A mirror image of a flat set is also a turned copy of it: the fit takes the turn,
    // which carries every point exactly, and warns that the set is flat.
    const Points floor = {Vector3d(-5, 0, -5), Vector3d(5, 0, -5), Vector3d(5, 0, 5),
                          Vector3d(-5, 0, 5), Vector3d(0, 0, 1)};
    Points unit = floor;
    // The floor lies in the plane y = 0, so this mirror leaves each point where it was, and the
    // identity already carries the set onto itself.
    for (Vector3d& p : unit) p.y() = -p.y();
    const RigidFit fit = fitRigid(unit, floor);
    ASSERT_TRUE(fit.good) << fit.problem;
    EXPECT_EQ(fit.warnings.size(), 1u);
    // The residuals below cannot tell a turn from a reflection on a flat set, as both may fit it
    // exactly. Only the determinant shows that a proper rotation was chosen.
    EXPECT_NEAR(fit.rotation.determinant(), 1.0, 1e-12);
    for (size_t i = 0; i < floor.size(); ++i)
        EXPECT_LT((fit.toHost(unit[i]) - floor[i]).norm(), 1e-9);
}

}  // namespace
