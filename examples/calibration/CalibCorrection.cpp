// calib_correction: the VADizav plug-in's calibration library that applies a room survey's
// correction field. Its one argument is the correction file that trackhost --survey writes
// (docs/correction-file.md):
//
//     calibration calib_correction.so room.correction
//
// Every pose's position (feet, after the CAVE axes, before the transmitter and sensor frames)
// is moved by the field's displacement there; the angles are left as they are. A file that
// cannot be read, or a wrong argument count, is one ERROR line at init and then no correction
// at all. The correction allocates nothing per pose.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "platform/Export.h"
#include "survey/CorrectionFile.h"

namespace {

std::string boxText(const survey::CorrectionField& field) {
    std::string text;
    for (int k = 0; k < 3; ++k) {
        char axis[96];
        std::snprintf(axis, sizeof axis, "%s%c %.4g to %.4g", k == 0 ? "" : ", ", "xyz"[k],
                      field.lowFeet[k], field.highFeet[k]);
        text += axis;
    }
    return text + " feet";
}

std::string kindText(const survey::CorrectionField& field) {
    if (field.kind == survey::CorrectionKind::Polynomial) {
        return "polynomial of order " + std::to_string(field.order);
    }
    return "grid of " + std::to_string(field.nodes[0]) + " x " + std::to_string(field.nodes[1]) +
           " x " + std::to_string(field.nodes[2]) + " nodes";
}

void refuse(const std::string& problem) {
    std::cout << "calib_correction: ERROR: " << problem << " No correction is applied."
              << std::endl;
}

}  // namespace

extern "C" {

TRACK_EXPORT void* TRACK_CDECL calib_init(char** args, int32_t count) {
    try {
        if (count != 1 || args == nullptr || args[0] == nullptr) {
            refuse("expected one argument, the correction file (calibration calib_correction " +
                   std::string("room.correction), found ") + std::to_string(count) + ".");
            return nullptr;
        }
        survey::CorrectionFile file = survey::readCorrectionFile(args[0]);
        if (!file.good) {
            refuse(file.problem);
            return nullptr;
        }
        std::cout << "calib_correction: INFO: " << args[0] << ": " << kindText(file.field)
                  << " over " << boxText(file.field) << " of the unit's frame." << std::endl;
        return new survey::CorrectionField(std::move(file.field));
    } catch (const std::exception& e) {
        refuse(std::string("could not start: ") + e.what() + ".");
        return nullptr;
    }
}

TRACK_EXPORT int32_t TRACK_CDECL calib_evaluate(void* handle, float* pose) {
    if (handle == nullptr || pose == nullptr) return 0;
    double position[3] = {pose[0], pose[1], pose[2]};
    static_cast<const survey::CorrectionField*>(handle)->correct(position);
    for (int k = 0; k < 3; ++k) pose[k] = static_cast<float>(position[k]);
    return 1;
}

TRACK_EXPORT int32_t TRACK_CDECL calib_exit(void* handle) {
    delete static_cast<survey::CorrectionField*>(handle);
    return 1;
}

}  // extern "C"
