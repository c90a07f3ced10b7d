// Fuzz target: CTraCommonH::updateLookUpTable on a table made from fuzz bytes, then the
// summary and the pose transform of every row with the settings it left. Beside the
// sanitizers' findings it stops when the settings break what the data cycle relies on.
//
// Input: the first byte chooses the settings, the rest is the table (fuzz/FuzzConfigTable.h).
//   bit 0     inputConnector (as the driver sets it) or not (orders accepted)
//   bits 1-3  rows in the look-up table, 1 to 8
//   bits 4-7  outputTrackerCount, 0 to 15; rows 1 to it get the output numbers 1, 2, 3 ...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/FixedPoint.h"
#include "fuzz/FuzzConfigTable.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/TestHost.h"
#include "tracker/CTraCommonH.h"
#include "tracker/PoseTransform.h"
#include "tracker/TrackerPose.h"

namespace {

[[noreturn]] void fail(const char* what, unsigned long value) {
    std::fprintf(stderr, "TrackerOptionsFuzzer: %s (%lu)\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    fuzz::FuzzConfigTable table(data + 1, size - 1);
    table.confineCalibrationLibraries(nullptr);

    const CMessageH printer = testhost::quietPrinter("host");
    CTraCommonH settings(&printer);
    const uint32_t rows = 1u + ((choice >> 1) & 7u);
    settings.inputConnector = (choice & 1) != 0;
    settings.outputTrackerCount = (choice >> 4) & 15u;
    settings.allocateTrackers(rows);
    for (uint32_t row = 1; row <= rows; ++row) {
        settings.setTracker(row, row <= settings.outputTrackerCount ? row : 0, nullptr, nullptr,
                            nullptr);
    }

    settings.updateLookUpTable(table.get());

    if (settings.trackerCount != rows) fail("the table changed size", settings.trackerCount);
    for (uint32_t row = 1; row <= rows; ++row) {
        const uint32_t outputId = settings.tracker(row)->outputId;
        // The cycle writes record outputBase + outputId; the host sized room for the count.
        if (outputId > settings.outputTrackerCount)
            fail("output number beyond the count", outputId);
    }
    if (settings.calibArgCount > CTraCommonH::kMaxCalibArgs)
        fail("calibration args", settings.calibArgCount);
    if (std::memchr(settings.calibLibraryName, '\0', CTraCommonH::kCalibNameSize) == nullptr) {
        fail("calibration name not terminated", 0);
    }

    settings.printInfo();
    for (uint32_t row = 1; row <= rows; ++row) {
        const TrackerEntry& entry = *settings.tracker(row);
        TrackerPose pose = {1.0f, -2.0f, 3.0f, 30.0f, -45.0f, 170.0f};
        transformPose(pose, &settings.transmitterTransform, &entry.sensorTransform,
                      entry.sensorTranslation);
        const float values[6] = {pose.x, pose.y, pose.z, pose.azim, pose.elev, pose.roll};
        for (float value : values) encodePose(value);
    }
    return 0;
}
