// A tracking unit for the allocation test, linked in place of the forwarders: an IS-900
// with eight active stations whose every record changes on every ISD_GetData, so that each
// cycle builds, compares and stores sixteen records. Unlike the simulator it keeps no
// journal, so it allocates nothing itself.
#include <cstring>

#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/VendorLibrary.h"

namespace {

int32_t samples = 0;
bool open = false;

}  // namespace

extern "C" {

int32_t TRACK_CDECL ISD_OpenTracker(void*, int32_t, int32_t, int32_t) {
    open = true;
    return 1;
}

int32_t TRACK_CDECL ISD_CloseTracker(int32_t) {
    open = false;
    return 1;
}

int32_t TRACK_CDECL ISD_GetTrackerConfig(int32_t, void* record, int32_t) {
    std::memset(record, 0, isd::kTrackerConfigSize);
    isd::writeWord(record, isd::kTrackerTypeOffset, isd::kTypePrecisionSeries);
    isd::writeWord(record, isd::kTrackerModelOffset, isd::kModelIs900);
    return 1;
}

int32_t TRACK_CDECL ISD_GetSystemHardwareInfo(int32_t, void* record) {
    isd::writeWord(record, isd::kHardwareValidOffset, 1);
    isd::writeWord(record, isd::kHardwareStationCountOffset, isd::kMaxStations);
    return 1;
}

int32_t TRACK_CDECL ISD_GetStationConfig(int32_t, void* record, int32_t, int32_t) {
    std::memset(record, 0, isd::kStationConfigSize);
    isd::writeWord(record, isd::kStationActiveOffset, 1);
    return 1;
}

int32_t TRACK_CDECL ISD_SetStationConfig(int32_t, const void*, int32_t, int32_t) { return 1; }

int32_t TRACK_CDECL ISD_GetData(int32_t, void* block) {
    const int32_t n = samples++;
    for (int32_t s = 1; s <= isd::kMaxStations; ++s) {
        auto* record = static_cast<unsigned char*>(block) + isd::stationDataOffset(s);
        record[isd::kNewDataOffset] = 1;
        for (int32_t i = 0; i < 3; ++i) {
            isd::writeFloat(record, isd::kAnglesOffset + 4 * i,
                            static_cast<float>((n * 3 + s + i) % 360));
            isd::writeFloat(record, isd::kPositionOffset + 4 * i,
                            0.01f * static_cast<float>(n + s * 10 + i));
        }
        for (int32_t j = 0; j < isd::kButtonCount; ++j) {
            isd::writeWord(record, isd::kButtonsOffset + 4 * j, (n + j + s) % 3 == 0 ? 1 : 0);
        }
        // Runs past both ends of 0 to 255, so the clamping is exercised too.
        isd::writeInt16(record, isd::kAnalogOffset,
                        static_cast<int16_t>((n * 7 + s * 13) % 300 - 20));
        isd::writeInt16(record, isd::kAnalogOffset + 2, static_cast<int16_t>(255 - (n * 5) % 280));
    }
    return 1;
}

int32_t TRACK_CDECL ISD_SendScript(int32_t, const char*) { return 1; }

int32_t TRACK_CDECL ISD_ResetHeading(int32_t, int32_t) { return 1; }

}  // extern "C"

// No library is loaded here, so there is nothing to report.
void isd::reportLoadingTo(const CMessageH*) {}
