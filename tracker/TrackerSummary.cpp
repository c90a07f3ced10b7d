// CTraCommonH::printInfo: the tracker settings as INFO lines on standard output.
#include <iomanip>
#include <iostream>

#include "tracker/CTraCommonH.h"

namespace {

// Labels are a name padded with blanks to 22 characters and a colon.
constexpr char kCaveUsed[] = "CAVE COORDINATES      : Used";
constexpr char kCaveUnused[] = "CAVE COORDINATES      : Unused";
constexpr char kTransmitterOffset[] = "TRANSMITTER OFFSET    :";
constexpr char kTransmitterRotation[] = "TRANSMITTER ROTATION  :";
constexpr char kTransmitterTransform[] = "TRANSMITTER TRANSFORM :";
constexpr char kTrackerOrder[] = "TRACKER ORDER         : <Real tra> -> <Output tra>";
constexpr char kSensorOffset[] = "SENSOR OFFSET         :";
constexpr char kSensorRotation[] = "SENSOR ROTATION       :";
constexpr char kSensorTransform[] = "SENSOR TRANSFORM      :";
constexpr char kCalibrationLibrary[] = "CALIBRATION LIBRARY   :";
// Stands in for the label on continuation lines, so that the rows of a matrix or the library's
// arguments line up under the first line.
constexpr char kBlankLabel[] = "                      :";

// sizeof counts the terminating zero, so 24 bytes are 23 visible characters. The CAVE and order
// labels are left out because they carry text after the colon.
static_assert(sizeof(kTransmitterOffset) == 24 && sizeof(kTransmitterRotation) == 24 &&
                  sizeof(kTransmitterTransform) == 24 && sizeof(kSensorOffset) == 24 &&
                  sizeof(kSensorRotation) == 24 && sizeof(kSensorTransform) == 24 &&
                  sizeof(kCalibrationLibrary) == 24 && sizeof(kBlankLabel) == 24,
              "summary labels are 23 characters");

// Three lines of the upper-left 3x3 block. The fixed notation stays in force afterwards,
// as hosts' logs have always shown it.
void writeMatrix(const CMessageH& printer, const char* label, const Matrix4& matrix,
                 const uint32_t* trackerNumber) {
    // Only columns 0 to 2 are printed. The offset sits in column 3, so a transform's translation
    // part does not show in these lines.
    for (uint32_t r = 0; r < 3; ++r) {
        // The false keeps the message line open, so that the pieces streamed to std::cout land on
        // it until endMessageLine closes it.
        printer.info(r == 0 ? label : kBlankLabel, false);
        // The number is repeated on each of the three rows. The transmitter matrices pass null, as
        // they belong to no tracker.
        if (trackerNumber != nullptr) {
            std::cout << " " << *trackerNumber;
        }
        for (uint32_t c = 0; c < 3; ++c) {
            // setw applies to the next value only and so must be repeated for each element. With
            // three decimals, 1 prints as " 1.000" and -0.5 as "-0.500", which keeps the columns
            // even.
            std::cout << " [" << r << "][" << c << "]:" << std::fixed << std::setprecision(3)
                      << std::setw(6) << matrix.at(r, c);
        }
        endMessageLine();
    }
    endMessageLine();  // the empty line after each matrix
}

}  // namespace

bool CTraCommonH::printInfo(bool printCave) const {
    const CMessageH& out = *printer;
    if (printCave) {
        out.info(caveCoordinates ? kCaveUsed : kCaveUnused);
    }
    if (transmitterOffsetSet) {
        // " X:" " Y:" " Z:" of the offset, in whatever number format std::cout has.
        out.infoLine(kTransmitterOffset, " X:", transmitterOffset.at(0, 3),
                     " Y:", transmitterOffset.at(1, 3), " Z:", transmitterOffset.at(2, 3));
    }
    if (transmitterRotationSet) {
        writeMatrix(out, kTransmitterRotation, transmitterRotation, nullptr);
    }
    // Either part alone is enough to show the combined transform, the matrix that stationHostPose
    // applies.
    if (transmitterOffsetSet || transmitterRotationSet) {
        writeMatrix(out, kTransmitterTransform, transmitterTransform, nullptr);
    }

    out.info(kTrackerOrder);
    out.info(kBlankLabel, false);
    for (uint32_t i = 1; i <= trackerCount; ++i) {
        // Trackers are numbered from 1 but the array starts at 0, hence the i - 1 here and in the
        // loop below.
        const TrackerEntry& entry = trackers[i - 1];
        if (entry.outputId != 0) {
            // outputBase shifts the printed number only: with a base of 2, real tracker 3 on
            // output 1 shows as " 3->3". The stored outputId is unchanged.
            std::cout << " " << i << "->" << (entry.outputId + outputBase);
        }
    }
    endMessageLine();

    for (uint32_t i = 1; i <= trackerCount; ++i) {
        const TrackerEntry& entry = trackers[i - 1];
        if (entry.outputId == 0) {
            continue;  // not output: its settings never reach the host
        }
        if (entry.sensorOffsetSet) {
            const Matrix4& offset = entry.sensorOffset;
            out.infoLine(kSensorOffset, " ", i, " X:", offset.at(0, 3), " Y:", offset.at(1, 3),
                         " Z:", offset.at(2, 3));
        }
        if (entry.sensorRotationSet) {
            writeMatrix(out, kSensorRotation, entry.sensorRotation, &i);
        }
        // The condition matches the handlers that rebuild sensorTransform, so an entry still
        // holding the default identity is not printed.
        if (entry.sensorOffsetSet || entry.sensorRotationSet) {
            writeMatrix(out, kSensorTransform, entry.sensorTransform, &i);
        }
    }

    if (calib != nullptr) {
        out.infoLine(kCalibrationLibrary, " name:", calibLibraryName);
        for (uint32_t k = 0; k < calibArgCount; ++k) {
            // Streaming a null char pointer is undefined behaviour, so an empty slot is printed as
            // an empty string.
            out.infoLine(kBlankLabel, " arg[", k,
                         "]:", (calibArgs[k] != nullptr ? calibArgs[k] : ""));
        }
    }
    return true;
}
