#include "sim/RoomModel.h"

#include <cmath>

namespace isdsim {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The device's metres-to-feet factor, so that a room position comes back as it went in.
constexpr double kFeetPerMetre = 3.28084;

// The distortion's shape: a part along one direction, growing with the squared distance,
// and a part turning with the position. |sag| + |lean| * 0.5 = 1, so that the distortion
// is at most its scale at the reach.
constexpr double kSag[3] = {0.205129, -0.547011, 0.136753};   // 0.6 * (0.3, -0.8, 0.2) / |.|
constexpr double kLean[3] = {0.478091, 0.286855, -0.573709};  // 0.8 * (0.5, 0.3, -0.6) / |.|

// A 64-bit mix with no visible pattern (splitmix64's finaliser).
uint64_t mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A uniform number in (0, 1) from a key.
double uniformOf(uint64_t key) {
    return (static_cast<double>(mix(key) >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

}  // namespace

void surveyRoomPosition(const SurveyScript& survey, int64_t n, double feet[3]) {
    const int64_t count = static_cast<int64_t>(survey.points.size());
    const int64_t period = static_cast<int64_t>(survey.dwell) + survey.travel;
    const int64_t k = n / period;
    const int64_t within = n % period;
    if (k >= count - 1 || within < survey.dwell) {
        const RoomPoint& at = survey.points[static_cast<std::size_t>(k < count ? k : count - 1)];
        for (int i = 0; i < 3; ++i) feet[i] = at.feet[i];
        return;
    }
    // Eased: the station starts and arrives slowly, as a hand carrying it would.
    const double t = static_cast<double>(within - survey.dwell + 1) / (survey.travel + 1);
    const double s = (1.0 - std::cos(kPi * t)) / 2.0;
    const RoomPoint& from = survey.points[static_cast<std::size_t>(k)];
    const RoomPoint& to = survey.points[static_cast<std::size_t>(k + 1)];
    for (int i = 0; i < 3; ++i) feet[i] = from.feet[i] + s * (to.feet[i] - from.feet[i]);
}

bool surveyButtonPressed(const SurveyScript& survey, int64_t n) {
    const int64_t period = static_cast<int64_t>(survey.dwell) + survey.travel;
    const int64_t within = n % period;
    return n / period < static_cast<int64_t>(survey.points.size()) && within >= kSurveyPressStart &&
           within < kSurveyPressEnd;
}

void roomToUnitMetres(const RoomScenario& room, const double roomFeet[3], double metres[3]) {
    // room = unit * R + offset, so unit = (room - offset) * R^T.
    double unit[3];
    for (int j = 0; j < 3; ++j) {
        unit[j] = 0.0;
        for (int k = 0; k < 3; ++k)
            unit[j] += (roomFeet[k] - room.offset[k]) * room.rotation[3 * j + k];
    }
    if (room.caveAxes) {
        // The device's CAVE exchange (x, y, z) = f * (P1, -P2, -P0), undone.
        metres[0] = -unit[2] / kFeetPerMetre;
        metres[1] = unit[0] / kFeetPerMetre;
        metres[2] = -unit[1] / kFeetPerMetre;
    } else {
        for (int i = 0; i < 3; ++i) metres[i] = unit[i] / kFeetPerMetre;
    }
}

void distort(const RoomScenario& room, double metres[3]) {
    if (room.distortionFeet == 0.0) return;
    const double reach = room.distortionReach / kFeetPerMetre;
    const double scale = room.distortionFeet / kFeetPerMetre;
    const double u[3] = {metres[0] / reach, metres[1] / reach, metres[2] / reach};
    const double squared = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const double along = u[0] * kLean[0] + u[1] * kLean[1] + u[2] * kLean[2];
    // Half of u turned a quarter about two axes: (-u1, u2, u0) / 2.
    const double turned[3] = {-0.5 * u[1], 0.5 * u[2], 0.5 * u[0]};
    for (int i = 0; i < 3; ++i) metres[i] += scale * (squared * kSag[i] + along * turned[i]);
}

void addNoise(const RoomScenario& room, int32_t station, int64_t n, double metres[3]) {
    if (room.noiseFeet == 0.0) return;
    const uint64_t sampleKey =
        mix(mix(room.noiseSeed) ^ static_cast<uint64_t>(station)) ^ static_cast<uint64_t>(n);
    for (int i = 0; i < 3; ++i) {
        const uint64_t key = mix(sampleKey + static_cast<uint64_t>(i));
        // Box-Muller: two uniform numbers give one normal one.
        const double normal = std::sqrt(-2.0 * std::log(uniformOf(2 * key))) *
                              std::cos(2.0 * kPi * uniformOf(2 * key + 1));
        metres[i] += normal * room.noiseFeet / kFeetPerMetre;
    }
}

}  // namespace isdsim
