#include "tracker/CCalibH.h"

#include "frame/HeapString.h"

CCalibH::CCalibH(const char* libraryName, const CMessageH* givenPrinter)
    : CDynamicLibH(libraryName, givenPrinter) {
    if (givenPrinter == nullptr) {
        printer->setName("CCalibH");
    }
    // The construction announces itself as "init", as hosts' logs have always shown it;
    // init() below prints the same line again when the library is initialised.
    printer->debug("CCalibH: \"init\" called.");
}

CCalibH::~CCalibH() {
    printer->debug("CCalibH: \"destructor\" called.");
    // A device deleted without stop never reached exit(): the library is still told to
    // finish, before it is unloaded, and the copies go here.
    if (started) {
        const auto calibExit =
            reinterpret_cast<CalibExitFunction>(getProcAddrCached("calib_exit", kExitSlot));
        if (calibExit != nullptr) calibExit(handle);
        started = false;
    }
    releaseArgs();
}

bool CCalibH::init(char* const* arguments, int32_t count) {
    printer->debug("CCalibH: \"init\" called.");
    if (count < 0 || count > kMaxArgs || (count > 0 && arguments == nullptr)) {
        printer->error("CCalibH: invalid calibration argument list.");
        return false;
    }
    const auto calibInit =
        reinterpret_cast<CalibInitFunction>(getProcAddrCached("calib_init", kInitSlot));

    // A repeated init replaces the earlier copies instead of leaking them.
    releaseArgs();
    argCount = count;
    for (int32_t i = 0; i < count; ++i) {
        args[i] = duplicateString(arguments[i]);
    }

    if (calibInit == nullptr) {
        printer->debug("CCalibH: could not call \"calib_init\".");
        return false;
    }
    handle = calibInit(args, argCount);
    started = true;
    printer->debug("CCalibH: \"calib_init\" called.");
    return true;
}

bool CCalibH::evaluate(TrackerPose* pose) {
    if (pose == nullptr) {
        return false;
    }
    const auto calibEvaluate =
        reinterpret_cast<CalibEvaluateFunction>(getProcAddrCached("calib_evaluate", kEvaluateSlot));
    if (calibEvaluate == nullptr) {
        return false;
    }
    // The library's result carries no meaning for the driver; the pose is what counts.
    calibEvaluate(handle, &pose->x);
    return true;
}

bool CCalibH::exit() {
    printer->debug("CCalibH: \"exit\" called.");
    const auto calibExit =
        reinterpret_cast<CalibExitFunction>(getProcAddrCached("calib_exit", kExitSlot));
    releaseArgs();
    started = false;  // asked once; the destructor does not ask again
    if (calibExit == nullptr) {
        printer->debug("CCalibH: could not call \"calib_exit\".");
        return false;
    }
    calibExit(handle);
    printer->debug("CCalibH: \"calib_exit\" called.");
    return true;
}

const char* CCalibH::argument(int32_t index) const {
    if (index < 0 || index >= argCount) {
        return nullptr;
    }
    return args[index];
}

void CCalibH::releaseArgs() {
    for (int32_t i = 0; i < argCount; ++i) {
        freeString(args[i]);
        args[i] = nullptr;
    }
    argCount = 0;
}
