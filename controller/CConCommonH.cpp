// The controller look-up table and the operations that build it and read it.
#include "controller/CConCommonH.h"

#include <new>

#include "frame/CMessageH.h"
#include "frame/OwnPrinter.h"

namespace {

// With c = 1 and the rest 0 the polynomial reduces to y = x, so a valuator passes through
// unscaled.
void setIdentityScale(float (&coefficients)[kScaleCoefficients]) {
    coefficients[kScaleA] = 0.0f;
    coefficients[kScaleB] = 0.0f;
    coefficients[kScaleC] = 1.0f;
    coefficients[kScaleD] = 0.0f;
}

}  // namespace

CConCommonH::CConCommonH(const CMessageH* handedPrinter)
    : inputConnector(true),
      outputControllerCount(0),
      outputBase(0),
      ownsPrinter(true),
      controllerCount_(0),
      limitIdsToCounts_(true),
      printer(newOwnPrinter(handedPrinter, "CConCommonH", 3)) {
    printer->debug("CConCommonH: \"constructor\" called.");
}

CConCommonH::~CConCommonH() {
    printer->debug("CConCommonH: \"destructor\" called.");
    if (controllers_) {
        freeControllers();
    }
    releaseOwnPrinter(printer, ownsPrinter);
}

// The table pointer and controllerCount_ change together: no table means a count of 0. The old
// table is freed before the new one is requested, so a failed allocation loses the old rows and
// leaves the object without a table.
bool CConCommonH::allocateControllers(uint32_t count, bool limitIdsToCounts) {
    if (count == 0) {
        return false;
    }
    if (controllers_) {
        freeControllers();
    }
    controllers_.reset(new (std::nothrow) ControllerEntry[count]);
    if (!controllers_) {
        return false;
    }
    controllerCount_ = count;
    limitIdsToCounts_ = limitIdsToCounts;
    // The array form of new used here leaves the plain numbers of a row uninitialised; only the
    // emulation pointer starts out null. This loop gives them defined values before anything reads
    // a row.
    for (uint32_t row = 0; row < count; ++row) {
        ControllerEntry& e = controllers_[row];
        e.outputId = 0;
        e.valuatorCount = 0;
        e.buttonCount = 0;
        for (uint32_t k = 0; k < kMaxValuators; ++k) {
            e.valuatorOrder[k] = 0;
            setIdentityScale(e.valuatorScale[k]);
        }
        for (uint32_t k = 0; k < kMaxButtons; ++k) {
            e.buttonOrder[k] = 0;
        }
        e.emulation.reset();
    }
    return true;
}

bool CConCommonH::setController(uint32_t id, uint32_t outputId, uint32_t valuatorCount,
                                uint32_t buttonCount) {
    ControllerEntry* e = entry(id);
    // The orders hold 32 elements each; larger counts would run past them.
    if (e == nullptr || valuatorCount > kMaxValuators || buttonCount > kMaxButtons) {
        return false;
    }
    e->outputId = outputId;
    e->valuatorCount = valuatorCount;
    e->buttonCount = buttonCount;
    // Numbers count from 1 and elements from 0: a count of 3 writes orders 1, 2, 3 into elements 0
    // to 2.
    for (uint32_t k = 1; k <= valuatorCount; ++k) {
        e->valuatorOrder[k - 1] = k;
        setIdentityScale(e->valuatorScale[k - 1]);
    }
    for (uint32_t k = 1; k <= buttonCount; ++k) {
        e->buttonOrder[k - 1] = k;
    }
    return true;
}

// The numbers are stored unchecked; applyEmulateTracker compares them with the controller's counts
// before it calls this. False means a missing row or a failed allocation, and in both cases
// nothing was changed.
bool CConCommonH::setTrackerEmulation(
    uint32_t id, uint32_t trackerId, const TrackerEmulation::Pose& pose,
    const uint32_t (&valuatorAssign)[TrackerEmulation::kAxisCount], uint32_t resetButton) {
    ControllerEntry* e = entry(id);
    if (e == nullptr) {
        return false;
    }
    // A later call reuses the existing record, and every field is overwritten below.
    if (!e->emulation) {
        e->emulation.reset(new (std::nothrow) TrackerEmulation());
        if (!e->emulation) {
            return false;
        }
    }
    TrackerEmulation& emulation = *e->emulation;
    emulation.trackerId = trackerId;
    emulation.initialPose = pose;
    for (uint32_t axis = 0; axis < TrackerEmulation::kAxisCount; ++axis) {
        emulation.valuatorAssign[axis] = valuatorAssign[axis];
    }
    emulation.resetButton = resetButton;
    emulation.reserved = 0.0;
    return true;
}

// Pointers obtained earlier from controllers() or controller() dangle after this.
bool CConCommonH::freeControllers() {
    if (!controllers_) {
        return false;
    }
    // Each row frees its own emulation record with the table.
    controllers_.reset();
    controllerCount_ = 0;
    return true;
}

// The bound is the 32 table elements, not the controller's valuatorCount. A result of 0.0 may also
// be a genuine value, so it does not by itself signal an error.
float CConCommonH::scaleValuator(uint32_t id, uint32_t valuator, float x) const {
    const ControllerEntry* e = controller(id);
    if (e == nullptr || valuator < 1 || valuator > kMaxValuators) {
        return 0.0f;
    }
    const float(&s)[kScaleCoefficients] = e->valuatorScale[valuator - 1];
    // The sum is formed in double and rounded to float once, at the end. Coefficients (0, 0.5, 1,
    // -1) with x = 2 give 2 + 2 - 1 = 3.
    const double xd = x;
    const double x2 = xd * xd;
    const double x3 = xd * x2;
    const double y = ((s[kScaleA] * x3 + s[kScaleB] * x2) + s[kScaleC] * xd) + s[kScaleD];
    return static_cast<float>(y);
}

// Id 3 gives row 2. Id 0 must be refused before the subtraction, which would wrap; a negative
// option number cast to unsigned, such as -1 to 4294967295, fails the upper bound.
const ControllerEntry* CConCommonH::controller(uint32_t id) const {
    if (!controllers_ || id < 1 || id > controllerCount_) {
        return nullptr;
    }
    return &controllers_[id - 1];
}

// Casting const away is valid because this method runs only on a non-const object, and it keeps
// the range check in one place.
ControllerEntry* CConCommonH::entry(uint32_t id) {
    return const_cast<ControllerEntry*>(static_cast<const CConCommonH*>(this)->controller(id));
}
