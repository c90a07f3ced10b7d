#include "sim/SimulatedSample.h"

#include <cmath>
#include <cstring>

#include "sim/RoomModel.h"

namespace isdsim {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Phase of sample n in a cycle of period samples, in radians. Taken from n modulo the
// period, so samples one period apart are bit-identical.
double phaseOf(int64_t n, int32_t period) {
    return kTwoPi * static_cast<double>(n % period) / static_cast<double>(period);
}

float wrapDegrees(double degrees) {
    double wrapped = std::fmod(degrees + 180.0, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    return static_cast<float>(wrapped - 180.0);
}

}  // namespace

SimulatedSample sampleAt(const StationScenario& station, const RoomScenario& room, int32_t number,
                         int64_t n, float headingOffset) {
    SimulatedSample sample{};
    // A survey's station stands where its script has taken it in the room.
    const bool surveying = !station.survey.points.empty();
    double still[3] = {station.position[0], station.position[1], station.position[2]};
    if (surveying) {
        double roomFeet[3];
        surveyRoomPosition(station.survey, n, roomFeet);
        roomToUnitMetres(room, roomFeet, still);
    }
    double measured[3];
    for (int i = 0; i < 3; ++i) {
        double position = still[i];
        double angle = station.angles[i];
        if (station.motionPeriod > 0) {
            // Each axis a third of a cycle behind the previous one: a smooth closed path.
            const double phase = phaseOf(n, station.motionPeriod) + i * (kTwoPi / 3.0);
            position += station.positionAmplitude[i] * std::sin(phase);
            angle += station.angleAmplitude[i] * std::sin(phase);
        }
        measured[i] = position;
        sample.angles[i] = static_cast<float>(angle);
    }
    distort(room, measured);
    addNoise(room, number, n, measured);
    for (int i = 0; i < 3; ++i) sample.position[i] = static_cast<float>(measured[i]);
    sample.angles[0] = wrapDegrees(static_cast<double>(sample.angles[0]) - headingOffset);

    for (int j = 0; j < isd::kButtonCount; ++j) {
        const int32_t period = station.pressPeriod[j];
        sample.buttons[j] =
            period > 0 ? (n % period < station.pressLength[j] ? 1 : 0) : station.buttons[j];
    }
    // The script alone moves the button a survey takes its points with.
    if (surveying) sample.buttons[0] = surveyButtonPressed(station.survey, n) ? 1 : 0;

    if (station.sweepPeriod > 0) {
        // Triangle wave: the first value climbs 0 to 255 and back, the second mirrors it.
        const int64_t period = station.sweepPeriod;
        const int64_t t = n % period;
        const int64_t half = period / 2;
        const int64_t rising = t <= half ? t * 255 / half : (period - t) * 255 / (period - half);
        sample.analog[0] = static_cast<int16_t>(rising);
        sample.analog[1] = static_cast<int16_t>(255 - rising);
    } else {
        for (int k = 0; k < isd::kAnalogCount; ++k) {
            sample.analog[k] = static_cast<int16_t>(station.analog[k]);
        }
    }
    return sample;
}

void writeStationRecord(const SimulatedSample& sample, bool newData, unsigned char* record) {
    std::memset(record, 0, isd::kStationDataSize);
    record[isd::kNewDataOffset] = newData ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        isd::writeField<float>(record, isd::kAnglesOffset + 4 * i, sample.angles[i]);
        isd::writeField<float>(record, isd::kPositionOffset + 4 * i, sample.position[i]);
    }
    for (int j = 0; j < isd::kButtonCount; ++j) {
        isd::writeField<int32_t>(record, isd::kButtonsOffset + 4 * j, sample.buttons[j]);
    }
    for (int k = 0; k < isd::kAnalogCount; ++k) {
        isd::writeField<int16_t>(record, isd::kAnalogOffset + 2 * k, sample.analog[k]);
    }
}

std::string freshStations(const unsigned char* block) {
    std::string fresh;
    for (int32_t s = 1; s <= isd::kMaxStations; ++s) {
        if (block[isd::stationDataOffset(s) + isd::kNewDataOffset] != 0) {
            fresh += (fresh.empty() ? "" : ",") + std::to_string(s);
        }
    }
    return fresh.empty() ? std::string("none") : fresh;
}

}  // namespace isdsim
