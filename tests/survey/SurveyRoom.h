// A simulated room survey for the tests of the correction fits: a unit turned by 20 degrees
// about the vertical and shifted, whose positions carry a smooth distortion that grows with
// the distance from the transmitter (quadratically, about 6 inches at the room's edges) and a
// fixed pattern of 0.02 inch noise.
#pragma once

#include <Eigen/Geometry>
#include <cmath>
#include <vector>

namespace surveytest {

using Points = std::vector<Eigen::Vector3d>;

struct SurveyRoom {
    Eigen::Matrix3d rotation =
        Eigen::AngleAxisd(20 * 3.14159265358979323846 / 180, Eigen::Vector3d::UnitY())
            .toRotationMatrix();
    Eigen::Vector3d offsetFeet{0.7, 4.2, -0.4};  // host = rotation * unit + offset
    double noiseFeet = 0.02 / 12;

    // The distortion at a true unit position, 0 at the transmitter.
    Eigen::Vector3d distortion(const Eigen::Vector3d& unit) const {
        const Eigen::Vector3d v = unit / 8.0;
        return 0.5 * Eigen::Vector3d(v.x() * v.x() + 0.5 * v.y() * v.z(),
                                     0.8 * v.x() * v.z() - 0.3 * v.y() * v.y(),
                                     0.6 * v.z() * v.z() + 0.4 * v.x() * v.y());
    }

    // What the unit measures at host position host; seed picks the noise of the reading.
    Eigen::Vector3d measure(const Eigen::Vector3d& host, int seed) const {
        const Eigen::Vector3d unit = rotation.transpose() * (host - offsetFeet);
        const Eigen::Vector3d noise(std::sin(12.9898 * seed + 1), std::sin(78.233 * seed + 2),
                                    std::sin(37.719 * seed + 3));
        return unit + distortion(unit) + noiseFeet * noise;
    }

    // An n x n x n grid over the 10 x 8 x 10 ft room (x and z from -5 to 5, y from 0 to 8).
    static Points grid(int n) {
        Points points;
        for (int c = 0; c < n; ++c) {
            for (int b = 0; b < n; ++b) {
                for (int a = 0; a < n; ++a) {
                    points.emplace_back(-5 + 10.0 * a / (n - 1), 8.0 * b / (n - 1),
                                        -5 + 10.0 * c / (n - 1));
                }
            }
        }
        return points;
    }

    Points measureAll(const Points& host, int seedBase) const {
        Points measured;
        for (size_t i = 0; i < host.size(); ++i)
            measured.push_back(measure(host[i], seedBase + int(i)));
        return measured;
    }
};

}  // namespace surveytest
