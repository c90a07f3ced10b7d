// The tracker settings: transmitter frame, the look-up table of real trackers with their
// sensor frames, the CAVE switch, output numbering and the optional calibration adapter.
// The driver reads the fields directly; writers keep every transform equal to
// makeTransform of the rotation and offset beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/CMessageH.h"
#include "tracker/CCalibH.h"
#include "tracker/Matrix4.h"
#include "tracker/TrackerEntry.h"

struct CConfigH;

class CTraCommonH {
public:
    static constexpr uint32_t kMaxCalibArgs = 10;
    static constexpr size_t kCalibNameSize = 256;  // up to 255 characters and the NUL

    // Copies printer, or makes a default one named "CTraCommonH"; componentLevel 3.
    explicit CTraCommonH(const CMessageH* printer = nullptr);
    ~CTraCommonH();
    CTraCommonH(const CTraCommonH&) = delete;
    CTraCommonH& operator=(const CTraCommonH&) = delete;

    // count rows with default settings, replacing any earlier table; false for 0 (no change).
    bool allocateTrackers(uint32_t count);
    // Row index (1-based): outputId and the optional sensor settings (null: default and flag
    // cleared; translation is three floats); rebuilds sensorTransform. False outside
    // 1 to trackerCount or without a table.
    bool setTracker(uint32_t index, uint32_t outputId, const Matrix4* offset,
                    const Matrix4* rotation, const float* translation);
    // Row index (1-based) or null outside 1 to trackerCount.
    TrackerEntry* tracker(uint32_t index);
    const TrackerEntry* tracker(uint32_t index) const;

    // Store the transmitter offset or rotation, set its flag and rebuild the transform.
    void setTransmitterOffset(const Matrix4& offset);
    void setTransmitterRotation(const Matrix4& rotation);

    // Replaces the calibration adapter and its arguments: the earlier adapter goes (its
    // library is unloaded) with its argument copies, a new one loads calibLibraryName, and
    // copies of the count strings of args are kept for its init. False, and nothing
    // changed, for a count above kMaxCalibArgs.
    bool useCalibration(const char* const* args, uint32_t count);

    // Applies the tracker option lines of config and marks them consumed; false when a line
    // failed (later lines are still applied), without a table or without config.
    bool updateLookUpTable(CConfigH* config);

    // The settings summary as INFO lines on standard output; the CAVE line only when
    // printCave. Leaves std::cout in fixed notation with 3 decimals once a matrix is shown.
    bool printInfo(bool printCave = true) const;

    bool ownsPrinter = true;                  // printer is deleted with the object
    uint32_t trackerCount = 0;                // rows in trackers
    TrackerEntry* trackers = nullptr;         // owned array, row i at trackers[i - 1]
    bool inputConnector = true;               // orders refused, CAVE options accepted
    Matrix4 transmitterOffset = kZeroMatrix;  // offset kind (feet)
    Matrix4 transmitterRotation = kIdentityMatrix;
    Matrix4 transmitterTransform = kIdentityMatrix;  // makeTransform(rotation, offset)
    bool transmitterOffsetSet = false;
    bool transmitterRotationSet = false;
    bool caveCoordinates = false;                // raw poses go to CAVE axes
    uint32_t outputTrackerCount = 0;             // bounds the arguments of an order option
    uint32_t outputBase = 0;                     // host tracker records before this device's
    CCalibH* calib = nullptr;                    // owned calibration adapter
    char calibLibraryName[kCalibNameSize] = {};  // as written in the option
    char* calibArgs[kMaxCalibArgs] = {};         // owned heap copies (malloc/free)
    uint32_t calibArgCount = 0;                  // valid entries in calibArgs
    CMessageH* printer = nullptr;                // owned printer

private:
    void releaseTrackers();
    void releaseCalibration();
};
