// The correction fits: exact recovery of the fields each kind can represent, refusal of the
// sets that cannot carry a fit, and on a simulated distorted room the figures a survey is
// judged by: the correction far below the alignment alone, and the leave-one-out RMS a fair
// guess of the error at points the fit never saw.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <string>
#include <vector>

#include "SurveyRoom.h"
#include "survey/CorrectionFit.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Eigen::Vector3d;
using survey::CorrectionKind;
using survey::CorrectionOptions;
using surveytest::Points;
using surveytest::SurveyRoom;

// Positions of a 5 x 5 x 5 grid moved off its lattice, so no axis repeats a value.
Points scatteredGrid() {
    Points points = SurveyRoom::grid(5);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i] +=
            0.3 * Vector3d(std::sin(1.7 * i), std::sin(2.3 * i + 1), std::sin(3.1 * i + 2));
    }
    return points;
}

CorrectionOptions polynomial(int order) {
    CorrectionOptions options;
    options.order = order;
    return options;
}

CorrectionOptions grid(int nodes = 12) {
    CorrectionOptions options;
    options.kind = CorrectionKind::Grid;
    options.gridNodes = nodes;
    return options;
}

Vector3d corrected(const survey::CorrectionField& field, const Vector3d& p) {
    double position[3] = {p.x(), p.y(), p.z()};
    field.correct(position);
    return {position[0], position[1], position[2]};
}

// A displacement field that is a polynomial of total degree order: a sum of monomials of
// the position with fixed coefficients, small beside the room.
Vector3d polynomialField(const Vector3d& p, int order) {
    const double x = p.x() / 5, y = p.y() / 4 - 1, z = p.z() / 5;
    Vector3d d(0.01 + 0.02 * x - 0.01 * y, -0.02 + 0.015 * z, 0.005 * x + 0.01 * y * z);
    d += Vector3d(0.03 * x * x, -0.02 * x * y, 0.01 * z * z);
    if (order >= 3) d += Vector3d(0.01 * x * y * z, 0.02 * y * y * y, -0.015 * x * x * z);
    if (order >= 4)
        d += Vector3d(0.01 * x * x * y * y, -0.01 * z * z * z * x, 0.02 * y * y * y * y);
    return d;
}

TEST(CorrectionFit, RecoversTheFieldsEachKindRepresentsExactly) {
    // The polynomial models the distortion of the true position: the unit measures
    // t + d(t), and the correction must give t back. The grid models the displacement of the
    // measured position; each local linear model is exact on an affine displacement, so
    // are their blend and the grid's trilinear interpolation of it.
    struct ExactCase {
        const char* name;
        CorrectionOptions options;
        int fieldOrder;  // 1: an affine field
    };
    const ExactCase cases[] = {
        {"order 2 polynomial", polynomial(2), 2},
        {"order 3 polynomial", polynomial(3), 3},
        {"order 4 polynomial", polynomial(4), 4},
        {"order 4 fits an order 2 distortion", polynomial(4), 2},
        {"grid, affine field", grid(9), 1},
    };
    const Points points = scatteredGrid();
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool distortion = c.options.kind == CorrectionKind::Polynomial;
        const auto field = [&](const Vector3d& p) {
            return c.fieldOrder == 1 ? Vector3d(0.01 + 0.02 * p.x() - 0.01 * p.y(),
                                                -0.03 * p.z() + 0.005 * p.x(), 0.02 * p.y())
                                     : polynomialField(p, c.fieldOrder);
        };
        // (measured, true) of a point at p.
        const auto pair = [&](const Vector3d& p) {
            return distortion ? std::make_pair(Vector3d(p + field(p)), p)
                              : std::make_pair(p, Vector3d(p + field(p)));
        };
        Points measured;
        Points target;
        for (const Vector3d& p : points) {
            measured.push_back(pair(p).first);
            target.push_back(pair(p).second);
        }
        const survey::CorrectionFit fit = survey::fitCorrection(measured, target, c.options);
        ASSERT_TRUE(fit.good) << fit.problem;
        EXPECT_EQ(fit.field.kind, c.options.kind);
        // Inside the box, away from the survey's points.
        for (const Vector3d& p : SurveyRoom::grid(4)) {
            const auto [seen, truth] = pair(0.9 * p + Vector3d(0, 0.4, 0));
            EXPECT_LT((corrected(fit.field, seen) - truth).norm(), 1e-9) << truth.transpose();
        }
    }
}

TEST(CorrectionFit, BeyondTheBoxTheFieldHoldsItsValueAtTheBox) {
    const Points measured = scatteredGrid();
    Points target;
    for (const Vector3d& p : measured) target.push_back(p + polynomialField(p, 2));
    for (const CorrectionOptions& options : {polynomial(2), grid()}) {
        SCOPED_TRACE(survey::describe(options));
        const survey::CorrectionFit fit = survey::fitCorrection(measured, target, options);
        ASSERT_TRUE(fit.good) << fit.problem;
        // Two positions far beyond the same edge of the box (high x, low y) get the same
        // displacement, that of the box's edge: a polynomial would have grown without
        // bound.
        const Vector3d far(40, -30, 2);
        const Vector3d farther(400, -300, 2);
        const Vector3d shift = corrected(fit.field, far) - far;
        EXPECT_LT((corrected(fit.field, farther) - farther - shift).norm(), 1e-9);
        EXPECT_LT(shift.norm(), 0.2);
        // A position that is not a number is left alone.
        const Vector3d nan(std::nan(""), 1, 1);
        EXPECT_TRUE(std::isnan(corrected(fit.field, nan).x()));
        EXPECT_EQ(corrected(fit.field, nan).y(), 1.0);
    }
}

TEST(CorrectionFit, RefusesSetsThatCannotCarryTheFit) {
    const Points grid3 = SurveyRoom::grid(3);
    Points floor;
    const Points scattered = scatteredGrid();
    const Points few(scattered.begin(), scattered.begin() + 3);
    for (const Vector3d& p : scattered) floor.emplace_back(p.x(), 0, p.z());
    struct RefusalCase {
        const char* name;
        Points points;
        CorrectionOptions options;
        std::string problem;
    };
    const RefusalCase cases[] = {
        {"order 4 from 27 points", grid3, polynomial(4),
         "a polynomial of order 4 has 35 terms and needs at least as many points, 27 given: "
         "add points or use a lower order."},
        {"order 3 from three levels an axis", grid3, polynomial(3),
         "the points do not determine a polynomial of order 3 (they take too few distinct "
         "values along an axis): use a lower order, the grid fit, or points at more places "
         "along each axis."},
        // The same grid seen through a turned, distorted unit no longer repeats its values
        // exactly, but the cubic terms still hardly differ over it: fitted, they would
        // swing between the points where no leave-one-out figure looks.
        {"order 3 from three levels seen through the distortion", SurveyRoom().measureAll(grid3, 1),
         polynomial(3),
         "the points do not determine a polynomial of order 3 (they take too few distinct "
         "values along an axis): use a lower order, the grid fit, or points at more places "
         "along each axis."},
        {"order 4 from four levels an axis", SurveyRoom::grid(4), polynomial(4),
         "the points do not determine a polynomial of order 4 (they take too few distinct "
         "values along an axis): use a lower order, the grid fit, or points at more places "
         "along each axis."},
        {"a flat set", floor, polynomial(2),
         "the survey's positions have no extent along the unit's y axis: a correction field "
         "needs points spread in all three directions."},
        {"a flat set, grid", floor, grid(),
         "the survey's positions have no extent along the unit's y axis: a correction field "
         "needs points spread in all three directions."},
        {"order 5", grid3, polynomial(5), "a polynomial correction has an order of 2 to 4, not 5."},
        {"order 1", grid3, polynomial(1), "a polynomial correction has an order of 2 to 4, not 1."},
        {"one node an axis", grid3, grid(1),
         "a grid correction has 2 to 64 nodes an axis, at least 1 neighbour and a positive "
         "power."},
        {"grid from 3 points", few, grid(), "the local fit needs at least 4 points, 3 given."},
        {"no points", {}, polynomial(2), "a correction field needs points; none given."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const survey::CorrectionFit fit = survey::fitCorrection(c.points, c.points, c.options);
        EXPECT_FALSE(fit.good);
        EXPECT_EQ(fit.problem, c.problem);
    }
    // A unit that measures 1.6 times the distance from the room's middle: a distortion that
    // grows by 0.6 ft a foot, beyond any real one, and refused rather than undone.
    Points stretched;
    for (const Vector3d& p : scattered) stretched.push_back(p + 0.6 * (p - Vector3d(0, 4, 0)));
    const survey::CorrectionFit steep = survey::fitCorrection(stretched, scattered, polynomial(2));
    EXPECT_FALSE(steep.good);
    EXPECT_EQ(steep.problem.rfind("the fitted distortion changes by half the distance moved or "
                                  "more near (",
                                  0),
              0u)
        << steep.problem;
    // 0.4 ft a foot is still undone.
    Points stretchedLess;
    for (const Vector3d& p : scattered) stretchedLess.push_back(p + 0.4 * (p - Vector3d(0, 4, 0)));
    const survey::CorrectionFit gentle =
        survey::fitCorrection(stretchedLess, scattered, polynomial(2));
    ASSERT_TRUE(gentle.good) << gentle.problem;
    EXPECT_LT((corrected(gentle.field, stretchedLess[7]) - scattered[7]).norm(), 1e-9);
    // The order 2 polynomial is determined by a 3 x 3 x 3 grid.
    EXPECT_TRUE(survey::fitCorrection(grid3, grid3, polynomial(2)).good);
}

TEST(CorrectionFit, OnADistortedRoomTheCorrectionBeatsAlignmentAndLeaveOneOutPredictsTheTestGrid) {
    const SurveyRoom room;
    const Points surveyHost = SurveyRoom::grid(3);
    const Points surveyMeasured = room.measureAll(surveyHost, 1000);
    // The test grid lies inside the surveyed room, never seen by the fits.
    Points testHost;
    for (const Vector3d& p : SurveyRoom::grid(5))
        testHost.push_back(0.96 * p + Vector3d(0, 0.16, 0));
    const Points testMeasured = room.measureAll(testHost, 5000);

    const survey::ErrorFigures aligned = survey::errorsAfterAlignment(surveyMeasured, surveyHost);
    for (const CorrectionOptions& options : {polynomial(2), grid()}) {
        SCOPED_TRACE(survey::describe(options));
        const survey::AlignedCorrection fit =
            survey::fitAlignedCorrection(surveyMeasured, surveyHost, {}, options);
        ASSERT_TRUE(fit.good()) << fit.correction.problem;
        double sum = 0;
        for (size_t i = 0; i < testHost.size(); ++i) {
            sum += (fit.toHost(testMeasured[i]) - testHost[i]).squaredNorm();
        }
        const double testRms = std::sqrt(sum / double(testHost.size()));
        const survey::ErrorFigures figures =
            survey::errorsAfterCorrection(surveyMeasured, surveyHost, {}, options);
        ASSERT_TRUE(figures.leaveOneOutKnown);
        std::cout << survey::describe(options) << ": aligned RMS " << aligned.rmsFeet * 12
                  << " in, corrected at the points " << figures.rmsFeet * 12
                  << " in, leave-one-out " << figures.leaveOneOutRmsFeet * 12 << " in, test grid "
                  << testRms * 12 << " in\n";
        if (options.kind == CorrectionKind::Polynomial) {
            // The distortion is of the polynomial's kind: down to the noise (RMS of the
            // pattern's length sqrt(3/2) * 0.02 inch) within a factor of 2, at least ten
            // times below the alignment alone, and the leave-one-out RMS within a factor of
            // 2 of the test grid's.
            EXPECT_LT(testRms, 2 * std::sqrt(1.5) * room.noiseFeet);
            EXPECT_LT(testRms, aligned.rmsFeet / 10);
            EXPECT_LT(figures.leaveOneOutRmsFeet, 2 * testRms);
            EXPECT_GT(figures.leaveOneOutRmsFeet, testRms / 2);
        } else {
            // Between 27 points 5 ft apart the local fit does less, and its leave-one-out
            // RMS, which extrapolates at the 26 points on the box's faces, errs on the safe
            // side: never below half the test grid's.
            EXPECT_LT(testRms, aligned.rmsFeet / 3);
            EXPECT_GT(figures.leaveOneOutRmsFeet, testRms / 2);
        }
        // The figures at the points are those of the fit of all points.
        for (size_t i = 0; i < surveyHost.size(); ++i) {
            EXPECT_NEAR(figures.lengthFeet[i],
                        (fit.toHost(surveyMeasured[i]) - surveyHost[i]).norm(), 1e-12);
        }
    }
}

TEST(CorrectionFit, CorrectingAPositionAllocatesNothing) {
    const Points measured = scatteredGrid();
    Points target;
    for (const Vector3d& p : measured) target.push_back(p + polynomialField(p, 3));
    for (const CorrectionOptions& options : {polynomial(4), grid()}) {
        SCOPED_TRACE(survey::describe(options));
        const survey::CorrectionFit fit = survey::fitCorrection(measured, target, options);
        ASSERT_TRUE(fit.good);
        double position[3] = {1, 2, 3};
        testhost::startCountingAllocations();
        for (int i = 0; i < 100; ++i) {
            position[0] = -6 + 0.12 * i;
            fit.field.correct(position);
        }
        EXPECT_EQ(testhost::stopCountingAllocations(), 0u);
    }
}

}  // namespace

namespace {

TEST(AlignmentWithDistortion, RecoversTheUnitsOwnFrameWhereTheAlignmentAloneTakesUpTheDistortion) {
    // A distortion that grows from the transmitter with the square of the distance: its
    // mean and tilt over the room are no turn or shift of the unit, yet the alignment alone
    // takes them up; fitted together the frame comes out as the simulated one.
    const SurveyRoom room;
    const Points host = SurveyRoom::grid(3);
    const Points measured = room.measureAll(host, 1000);
    const auto angleDegrees = [&](const Eigen::Matrix3d& rotation) {
        return Eigen::AngleAxisd(rotation.transpose() * room.rotation).angle() * 180 /
               3.14159265358979323846;
    };
    const survey::RigidFit alone = survey::fitRigid(measured, host);
    ASSERT_TRUE(alone.good);
    EXPECT_GT((alone.offsetFeet - room.offsetFeet).norm(), 1.0 / 12);

    CorrectionOptions options = polynomial(2);
    options.withAlignment = true;
    const survey::AlignedCorrection fit = survey::fitAlignedCorrection(measured, host, {}, options);
    ASSERT_TRUE(fit.good()) << fit.alignment.problem << fit.correction.problem;
    EXPECT_LT(angleDegrees(fit.alignment.rotation), 0.1);
    EXPECT_LT((fit.alignment.offsetFeet - room.offsetFeet).norm(), 0.05 / 12);
    // And the correction with it is as good as the one fitted after the alignment alone.
    Points testHost;
    for (const Vector3d& p : SurveyRoom::grid(5))
        testHost.push_back(0.96 * p + Vector3d(0, 0.16, 0));
    const Points testMeasured = room.measureAll(testHost, 5000);
    double sum = 0;
    for (size_t i = 0; i < testHost.size(); ++i) {
        sum += (fit.toHost(testMeasured[i]) - testHost[i]).squaredNorm();
    }
    EXPECT_LT(std::sqrt(sum / double(testHost.size())), 2 * std::sqrt(1.5) * room.noiseFeet);
    EXPECT_EQ(survey::describe(options), "polynomial of order 2 fitted with the alignment");
}

TEST(AlignmentWithDistortion, FiguresOfTheFrameAloneAreThoseOfItsTransmitterLines) {
    // The frame fitted with the distortion leaves the distortion's turn and shift to the
    // field, so its transmitter lines alone miss the points by more than the rigid fit, which
    // takes them up. The figures must be the frame's: not the field's, not the rigid fit's.
    const SurveyRoom room;
    const Points host = SurveyRoom::grid(3);
    const Points measured = room.measureAll(host, 1000);
    CorrectionOptions joint = polynomial(2);
    joint.withAlignment = true;
    const survey::AlignedCorrection fit = survey::fitAlignedCorrection(measured, host, {}, joint);
    ASSERT_TRUE(fit.good()) << fit.alignment.problem << fit.correction.problem;
    const survey::ErrorFigures alone = survey::errorsAfterAlignmentOf(measured, host, {}, joint);
    ASSERT_EQ(alone.errorFeet.size(), host.size());
    for (size_t i = 0; i < host.size(); ++i) {
        EXPECT_LT((alone.errorFeet[i] - (fit.alignment.toHost(measured[i]) - host[i])).norm(),
                  1e-12);
    }
    const survey::ErrorFigures rigid = survey::errorsAfterAlignment(measured, host);
    EXPECT_GT(alone.rmsFeet, 1.2 * rigid.rmsFeet);
    // The model holds the frame where it is, so leaving out a point hardly moves it.
    ASSERT_TRUE(alone.leaveOneOutKnown);
    EXPECT_NEAR(alone.leaveOneOutRmsFeet, alone.rmsFeet, 0.05 * alone.rmsFeet);

    // Fitted after the rigid frame, the frame alone is the rigid fit, leave-one-out and all.
    const survey::ErrorFigures after =
        survey::errorsAfterAlignmentOf(measured, host, {}, polynomial(2));
    EXPECT_NEAR(after.rmsFeet, rigid.rmsFeet, 1e-12);
    ASSERT_TRUE(after.leaveOneOutKnown);
    EXPECT_NEAR(after.leaveOneOutRmsFeet, rigid.leaveOneOutRmsFeet, 1e-12);

    // A fit the points cannot carry has no figures.
    joint.order = 4;
    EXPECT_TRUE(survey::errorsAfterAlignmentOf(measured, host, {}, joint).errorFeet.empty());
}

TEST(AlignmentWithDistortion, IsExactOnExactPointsAndRefusesTermsThatATurnMimics) {
    const Eigen::Matrix3d rotation =
        Eigen::AngleAxisd(0.6, Vector3d(1, 2, -1).normalized()).toRotationMatrix();
    const Vector3d offset(2, -1, 3);
    // A distortion of degree 2 and 3 only, vanishing with its slope at the origin.
    const auto distortion = [](const Vector3d& t) {
        return Vector3d(0.004 * t.x() * t.y() - 0.0002 * t.z() * t.z() * t.x(),
                        0.003 * t.z() * t.z() + 0.0001 * t.x() * t.y() * t.z(),
                        -0.002 * t.x() * t.x() + 0.0003 * t.y() * t.y() * t.y() / 8);
    };
    Points host;
    Points measured;
    for (const Vector3d& t : scatteredGrid()) {
        host.push_back(rotation * t + offset);
        measured.push_back(t + distortion(t));
    }
    CorrectionOptions options = polynomial(3);
    options.withAlignment = true;
    const survey::AlignedCorrection fit = survey::fitAlignedCorrection(measured, host, {}, options);
    ASSERT_TRUE(fit.good()) << fit.alignment.problem << fit.correction.problem;
    EXPECT_LT(Eigen::AngleAxisd(fit.alignment.rotation.transpose() * rotation).angle(), 1e-9);
    EXPECT_LT((fit.alignment.offsetFeet - offset).norm(), 1e-9);
    for (size_t i = 0; i < host.size(); ++i) {
        EXPECT_LT((fit.toHost(measured[i]) - host[i]).norm(), 1e-9);
    }
    // With the scale: a room surveyed 2 % larger than the unit sees it.
    Points larger;
    for (const Vector3d& p : host) larger.push_back(1.02 * (p - offset) + offset);
    const survey::AlignedCorrection scaled =
        survey::fitAlignedCorrection(measured, larger, {true}, options);
    ASSERT_TRUE(scaled.good()) << scaled.alignment.problem << scaled.correction.problem;
    EXPECT_NEAR(scaled.alignment.scale, 1.02, 1e-9);
    EXPECT_LT((scaled.alignment.offsetFeet - offset).norm(), 1e-9);
    for (size_t i = 0; i < host.size(); ++i) {
        EXPECT_LT((scaled.toHost(measured[i]) - larger[i]).norm(), 1e-9);
    }

    // Over three levels an axis, x^3 is x: a turn.
    const Points grid3 = SurveyRoom::grid(3);
    const survey::AlignedCorrection mimicked =
        survey::fitAlignedCorrection(grid3, grid3, {}, options);
    EXPECT_FALSE(mimicked.good());
    EXPECT_EQ(mimicked.correction.problem,
              "the points do not determine a polynomial of order 3 fitted with the alignment (its "
              "terms hardly differ from a turn and a shift over them, or they take too few "
              "distinct values along an axis): use a lower order or points spread over the "
              "room.");
    options.order = 4;
    EXPECT_EQ(survey::fitAlignedCorrection(grid3, grid3, {}, options).correction.problem,
              "a polynomial of order 4 fitted with the alignment needs at least 35 points, 27 "
              "given: add points or use a lower order.");
}

}  // namespace
