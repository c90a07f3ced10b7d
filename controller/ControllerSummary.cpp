// CConCommonH::printInfo: the controller look-up table as INFO lines of the device
// summary. Floats are written in whatever number format standard output has, so the
// summary reads like the tracker summary printed just before it.
#include <iostream>

#include "controller/CConCommonH.h"
#include "frame/CMessageH.h"

namespace {

// Opens a data line; the caller writes the rest and ends it.
const char* const kDataLabel = "                      :";

// Indexed by axis in step with valuatorAssign, so the order must stay x, y, z, azim, elev, roll; a
// swap would mislabel the assignments printEmulation lists.
const char* const kAxisLabels[TrackerEmulation::kAxisCount] = {"X",    "Y",    "Z",
                                                               "Azim", "Elev", "Roll"};

}  // namespace

// Prints the order of the delivered controllers on one line, then a block of details for each of
// them. Rows are read without a null test, so controllerCount_ must be 0 while no table exists.
bool CConCommonH::printInfo() const {
    printer->info("CONTROLLER ORDER      : <Real con> -> <Output con>");
    printer->info(kDataLabel, false);
    for (uint32_t c = 1; c <= controllerCount_; ++c) {
        const ControllerEntry& e = controllers_[c - 1];
        if (e.outputId != 0) {
            // The row's number is shifted by outputBase: with a base of 2, real controller 1 with
            // outputId 1 prints as 1->3.
            std::cout << ' ' << c << "->" << e.outputId + outputBase;
        }
    }
    endMessageLine();

    for (uint32_t c = 1; c <= controllerCount_; ++c) {
        const ControllerEntry& e = controllers_[c - 1];
        // An undelivered controller gets no details, not even its emulation.
        if (e.outputId == 0) {
            continue;
        }
        if (e.valuatorCount != 0) {
            printer->info("VALUATOR ORDER(SCALE) : <Real val> -> <Output val>");
            printer->info(kDataLabel, false);
            printControllerTag(c);
            // The order element decides what is listed, not the count. After the option
            // "valuatororder 1 3 1" the count is 3, but only 1->2 and 3->1 appear, since real
            // valuator 2 feeds nothing.
            for (uint32_t k = 1; k <= kMaxValuators; ++k) {
                if (e.valuatorOrder[k - 1] != 0) {
                    std::cout << ' ' << k << "->" << e.valuatorOrder[k - 1] << '(';
                    printPolynomial(e.valuatorScale[k - 1]);
                    std::cout << ')';
                }
            }
            endMessageLine();
        }
        if (e.buttonCount != 0) {
            printer->info("BUTTON ORDER          : <Real but> -> <Output but>");
            printer->info(kDataLabel, false);
            printControllerTag(c);
            for (uint32_t k = 1; k <= kMaxButtons; ++k) {
                if (e.buttonOrder[k - 1] != 0) {
                    std::cout << ' ' << k << "->" << e.buttonOrder[k - 1];
                }
            }
            endMessageLine();
        }
        if (e.emulation) {
            printEmulation(c, *e.emulation);
        }
    }
    return true;
}

void CConCommonH::printControllerTag(uint32_t id) const {
    // A single controller needs no tag.
    if (controllerCount_ != 1) {
        std::cout << ' ' << id << ':';
    }
}

// Writes the non-zero terms from the highest power down: (0.5, 0, -2, 1) gives 0.5X^3-2X+1 in
// default number format, and the identity gives 1X. A scale factor of 0 leaves no term, so the
// caller's parentheses stay empty.
void CConCommonH::printPolynomial(const float (&coefficients)[kScaleCoefficients]) const {
    static const char* const kPowers[kScaleCoefficients] = {"X^3", "X^2", "X", ""};
    bool written = false;
    for (uint32_t i = 0; i < kScaleCoefficients; ++i) {
        const float coefficient = coefficients[i];
        if (coefficient == 0.0f) {
            continue;
        }
        // A negative coefficient carries its own sign.
        if (coefficient > 0.0f && written) {
            std::cout << '+';
        }
        std::cout << coefficient << kPowers[i];
        written = true;
    }
}

void CConCommonH::printEmulation(uint32_t id, const TrackerEmulation& emulation) const {
    printer->info("TRACKER EMULATION     :", false);
    if (controllerCount_ == 1) {
        std::cout << " As ";
    } else {
        std::cout << ' ' << id << "->";
    }
    // The tracker number is printed as stored, without outputBase.
    std::cout << "tracker[" << emulation.trackerId << ']';
    endMessageLine();

    const TrackerEmulation::Pose& pose = emulation.initialPose;
    printer->info(kDataLabel, false);
    printControllerTag(id);
    std::cout << " Init Values:"
              << " X=" << pose.x << " Y=" << pose.y << " Z=" << pose.z;
    endMessageLine();

    printer->info(kDataLabel, false);
    printControllerTag(id);
    std::cout << " Init Values:"
              << " Azim=" << pose.azim << " Elev=" << pose.elev << " Roll=" << pose.roll;
    endMessageLine();

    printer->info(kDataLabel, false);
    printControllerTag(id);
    std::cout << " Val Assign :";
    // Pairs read valuator->axis: a 2 in the second element prints 2->Y. With nothing assigned, the
    // line ends after its label.
    for (uint32_t axis = 0; axis < TrackerEmulation::kAxisCount; ++axis) {
        if (emulation.valuatorAssign[axis] != 0) {
            std::cout << ' ' << emulation.valuatorAssign[axis] << "->" << kAxisLabels[axis];
        }
    }
    endMessageLine();

    if (emulation.resetButton != 0) {
        printer->info(kDataLabel, false);
        printControllerTag(id);
        std::cout << " Reset But  : " << emulation.resetButton;
        endMessageLine();
    }
}
