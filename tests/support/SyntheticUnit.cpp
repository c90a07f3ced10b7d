/*
 * Answers the vendor's calls from inside the process, with a fixed configuration and with sample
 * data computed from a running sample number. syntheticUnitEntry() turns an entry point's name
 * into a function address, and the caller reaches the unit through that address. The functions
 * share two plain counters, the samples given and the units open, which resetSyntheticUnit() sets
 * back to 0. The counters are not atomic, so calls into the unit must not overlap between threads.
 */
#include "tests/support/SyntheticUnit.h"

#include <cstring>

#include "driver/unitclient/IsdApi.h"

namespace testhost {

namespace {

int32_t samples = 0;
int32_t openUnits = 0;

// Ignores its arguments and returns handle 1 for every open; only the count tells several opens
// apart.
int32_t TRACK_CDECL openTracker(void*, int32_t, int32_t, int32_t) {
    ++openUnits;
    return 1;
}

int32_t TRACK_CDECL closeTracker(int32_t) {
    // A close without an open unit reports failure, which also keeps the count from going below 0.
    if (openUnits == 0) return 0;
    --openUnits;
    return 1;
}

int32_t TRACK_CDECL numOpenTrackers(int32_t* count) {
    *count = openUnits;
    return 1;
}

int32_t TRACK_CDECL getTrackerConfig(int32_t, void* record, int32_t) {
    std::memset(record, 0, isd::kTrackerConfigSize);
    isd::writeField<int32_t>(record, isd::kTrackerTypeOffset, isd::kTypePrecisionSeries);
    isd::writeField<int32_t>(record, isd::kTrackerModelOffset, isd::kModelIs900);
    return 1;
}

// Writes just these two fields and, unlike the configuration calls, does not zero the record
// first, so the rest stays as the caller left it.
int32_t TRACK_CDECL getSystemHardwareInfo(int32_t, void* record) {
    isd::writeField<int32_t>(record, isd::kHardwareValidOffset, 1);
    isd::writeField<int32_t>(record, isd::kHardwareStationCountOffset, isd::kMaxStations);
    return 1;
}

// Ignores the station number: each station reads as active, with its other fields 0.
int32_t TRACK_CDECL getStationConfig(int32_t, void* record, int32_t, int32_t) {
    std::memset(record, 0, isd::kStationConfigSize);
    isd::writeField<int32_t>(record, isd::kStationActiveOffset, 1);
    return 1;
}

// Accepts the configuration and drops it, so getStationConfig() goes on giving the same answer.
int32_t TRACK_CDECL setStationConfig(int32_t, const void*, int32_t, int32_t) { return 1; }

int32_t TRACK_CDECL getData(int32_t, void* block) {
    // One sample number serves all stations of a call, and the next call gets the next number.
    const int32_t n = samples++;
    for (int32_t s = 1; s <= isd::kMaxStations; ++s) {
        auto* record = static_cast<unsigned char*>(block) + isd::stationDataOffset(s);
        record[isd::kNewDataOffset] = 1;
        for (int32_t i = 0; i < 3; ++i) {
            // At n = 0 station 1 gets the angles 1, 2 and 3, and at n = 1 it gets 4, 5 and 6. The
            // remainder keeps them below 360, so they repeat after 120 samples.
            isd::writeField<float>(record, isd::kAnglesOffset + 4 * i,
                                   static_cast<float>((n * 3 + s + i) % 360));
            // Position grows by 0.01 a sample without wrapping; station 1 starts at 0.10, 0.11 and
            // 0.12.
            isd::writeField<float>(record, isd::kPositionOffset + 4 * i,
                                   0.01f * static_cast<float>(n + s * 10 + i));
        }
        for (int32_t j = 0; j < isd::kButtonCount; ++j) {
            // One button in three is down, and the pattern shifts by one with each sample: station
            // 1 has button index 2 down at n = 0 and index 1 at n = 1.
            isd::writeField<int32_t>(record, isd::kButtonsOffset + 4 * j,
                                     (n + j + s) % 3 == 0 ? 1 : 0);
        }
        // Runs past both ends of 0 to 255, so the clamping is exercised too.
        isd::writeField<int16_t>(record, isd::kAnalogOffset,
                                 static_cast<int16_t>((n * 7 + s * 13) % 300 - 20));
        // Falls by 5 a sample from 255 to -20 at n = 55, then starts again at 255. It is the same
        // for all stations.
        isd::writeField<int16_t>(record, isd::kAnalogOffset + 2,
                                 static_cast<int16_t>(255 - (n * 5) % 280));
    }
    return 1;
}

int32_t TRACK_CDECL sendScript(int32_t, const char*) { return 1; }

int32_t TRACK_CDECL resetHeading(int32_t, int32_t) { return 1; }

// The address of fn, which must be of the vendor's type Fn for that entry point.
template <typename Fn>
void* address(Fn fn) {
    // Copying the bytes avoids a cast between function and object pointers, which standard C++
    // does not guarantee.
    static_assert(sizeof fn == sizeof(void*), "entry points are plain addresses");
    void* plain;
    std::memcpy(&plain, &fn, sizeof plain);
    return plain;
}

}  // namespace

void* syntheticUnitEntry(const char* name) {
    struct Entry {
        const char* name;
        void* address;
    };
    // The vendor type is spelled out in each row, so a function whose signature or calling
    // convention does not match it fails to compile instead of being called wrongly.
    const Entry entries[] = {
        {"ISD_OpenTracker", address<isd::OpenTrackerFn>(&openTracker)},
        {"ISD_CloseTracker", address<isd::CloseTrackerFn>(&closeTracker)},
        {"ISD_NumOpenTrackers", address<isd::NumOpenTrackersFn>(&numOpenTrackers)},
        {"ISD_GetTrackerConfig", address<isd::GetTrackerConfigFn>(&getTrackerConfig)},
        {"ISD_GetSystemHardwareInfo",
         address<isd::GetSystemHardwareInfoFn>(&getSystemHardwareInfo)},
        {"ISD_GetStationConfig", address<isd::GetStationConfigFn>(&getStationConfig)},
        {"ISD_SetStationConfig", address<isd::SetStationConfigFn>(&setStationConfig)},
        {"ISD_GetData", address<isd::GetDataFn>(&getData)},
        {"ISD_SendScript", address<isd::SendScriptFn>(&sendScript)},
        {"ISD_ResetHeading", address<isd::ResetHeadingFn>(&resetHeading)},
    };
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0) return entry.address;
    }
    return nullptr;
}

void resetSyntheticUnit() {
    samples = 0;
    openUnits = 0;
}

}  // namespace testhost
