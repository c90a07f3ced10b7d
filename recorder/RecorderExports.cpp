// The recorder's twenty ISD_ entry points: each calls the vendor's real entry point of the
// same name with the caller's arguments, returns its result unchanged (0 when the library
// or the entry point is missing), and records the call with the records it read or wrote.
// Nothing may leave them as an exception.
#include <cstring>

#include "driver/unitclient/IsdApi.h"
#include "recorder/Recorder.h"

using recorder::callReal;
using recorder::Recorder;
using recording::RecordState;

namespace {

using namespace recording;  // the call kinds: kOpenTracker, kGetData, ...
// A kind is both the slot given to callReal() and the kind noted for the call, so the kinds have
// to run in step with the vendor's list. kCallKinds follows the last generated kind and therefore
// equals their count.
static_assert(kCallKinds == isd::kEntryPointCount, "one kind for each entry point");

Recorder& rec() { return Recorder::instance(); }

// Records a call whose record is size bytes at record (null: the caller passed none).
template <std::size_t N>
void note(int slot, int32_t result, const int32_t (&arguments)[N], const void* record,
          std::size_t size) {
    // N comes from the braced list at the call, so the count cannot disagree with the values.
    // State nullPointer keeps a null record apart from one that is there but empty.
    rec().note(slot, result, arguments, N,
               record != nullptr ? RecordState::bytes : RecordState::nullPointer, record,
               static_cast<uint32_t>(size));
}

// Records a call without a record.
template <std::size_t N>
void noteCall(int slot, int32_t result, const int32_t (&arguments)[N]) {
    rec().note(slot, result, arguments, N, RecordState::none, nullptr, 0);
}

// Arguments are stored as 32-bit integers, so a float travels as its bit pattern: 0.5f becomes
// 0x3F000000, where a plain conversion would leave 0.
int32_t bits(float value) {
    int32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// The terminating NUL is not counted: "abc" gives 3, so a reader must go by the record size. Null
// is tested first because strlen does not accept it.
std::size_t textLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

// Runs an entry point's body and turns an exception into the result 0, since the hosts call
// through a C interface. The returns within one body must agree in type, or the lambda's return
// type cannot be deduced.
template <typename Call>
int32_t guarded(Call&& call) {
    try {
        return call();
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

int32_t TRACK_CDECL ISD_OpenTracker(void* parentWindow, int32_t commPort, int32_t infoScreen,
                                    int32_t verbose) {
    return guarded([&] {
        // Asked before the vendor is called: on false the caller gets 0, with no vendor call made
        // and no entry noted.
        if (!rec().prepareOpen()) return 0;
        const int32_t result =
            callReal<isd::OpenTrackerFn>(kOpenTracker, parentWindow, commPort, infoScreen, verbose);
        // The window is a pointer of this process and would mean nothing in a file, so only its
        // presence is kept, as 1 or 0.
        noteCall(kOpenTracker, result,
                 {parentWindow != nullptr ? 1 : 0, commPort, infoScreen, verbose});
        rec().afterOpenOrClose();
        return result;
    });
}

int32_t TRACK_CDECL ISD_OpenAllTrackers(void* parentWindow, int32_t* handles, int32_t infoScreen,
                                        int32_t verbose) {
    return guarded([&] {
        if (!rec().prepareOpen()) return 0;
        const int32_t result = callReal<isd::OpenAllTrackersFn>(kOpenAllTrackers, parentWindow,
                                                                handles, infoScreen, verbose);
        // The whole array of kMaxUnits handles is noted, however many trackers were opened, so the
        // caller's array must have that full length.
        note(kOpenAllTrackers, result, {parentWindow != nullptr ? 1 : 0, infoScreen, verbose},
             handles, sizeof(int32_t) * isd::kMaxUnits);
        rec().afterOpenOrClose();
        return result;
    });
}

int32_t TRACK_CDECL ISD_CloseTracker(int32_t handle) {
    return guarded([&] {
        const int32_t result = callReal<isd::CloseTrackerFn>(kCloseTracker, handle);
        // The close is noted before afterOpenOrClose(), because a recording ends with the close
        // that leaves no tracker open, and that close belongs in it.
        noteCall(kCloseTracker, result, {handle});
        rec().afterOpenOrClose();
        return result;
    });
}

int32_t TRACK_CDECL ISD_NumOpenTrackers(int32_t* count) {
    return guarded([&] {
        const int32_t result = callReal<isd::NumOpenTrackersFn>(kNumOpenTrackers, count);
        // C++ has no arrays of length zero, so the note() template cannot take an empty list; a
        // dummy element goes in with the count 0 instead.
        const int32_t none[1] = {0};
        rec().note(kNumOpenTrackers, result, none, 0,
                   count != nullptr ? RecordState::bytes : RecordState::nullPointer, count,
                   sizeof(int32_t));
        return result;
    });
}

int32_t TRACK_CDECL ISD_GetCommInfo(int32_t handle, void* record) {
    return guarded([&] {
        const int32_t result = callReal<isd::GetCommInfoFn>(kGetCommInfo, handle, record);
        // Noted after the call, so that the record holds what the vendor filled in. It is noted
        // whatever the result, so after a failure it may hold just what the caller had there.
        note(kGetCommInfo, result, {handle}, record, isd::kCommInfoSize);
        return result;
    });
}

int32_t TRACK_CDECL ISD_GetTrackerConfig(int32_t handle, void* record, int32_t verbose) {
    return guarded([&] {
        const int32_t result =
            callReal<isd::GetTrackerConfigFn>(kGetTrackerConfig, handle, record, verbose);
        note(kGetTrackerConfig, result, {handle, verbose}, record, isd::kTrackerConfigSize);
        return result;
    });
}

int32_t TRACK_CDECL ISD_SetTrackerConfig(int32_t handle, const void* record, int32_t verbose) {
    return guarded([&] {
        const int32_t result =
            callReal<isd::SetTrackerConfigFn>(kSetTrackerConfig, handle, record, verbose);
        // Here the record is the caller's input. Its pointer is left out of the arguments, so
        // verbose, the third parameter, is the entry's second argument.
        note(kSetTrackerConfig, result, {handle, verbose}, record, isd::kTrackerConfigSize);
        return result;
    });
}

int32_t TRACK_CDECL ISD_GetStationConfig(int32_t handle, void* record, int32_t station,
                                         int32_t verbose) {
    return guarded([&] {
        const int32_t result =
            callReal<isd::GetStationConfigFn>(kGetStationConfig, handle, record, station, verbose);
        note(kGetStationConfig, result, {handle, station, verbose}, record,
             isd::kStationConfigSize);
        return result;
    });
}

int32_t TRACK_CDECL ISD_SetStationConfig(int32_t handle, const void* record, int32_t station,
                                         int32_t verbose) {
    return guarded([&] {
        const int32_t result =
            callReal<isd::SetStationConfigFn>(kSetStationConfig, handle, record, station, verbose);
        note(kSetStationConfig, result, {handle, station, verbose}, record,
             isd::kStationConfigSize);
        return result;
    });
}

int32_t TRACK_CDECL ISD_GetData(int32_t handle, void* block) {
    // No guard needed: nothing here allocates or throws, and this is the data cycle's call.
    const int32_t result = callReal<isd::GetDataFn>(kGetData, handle, block);
    // Without guarded() an exception would pass straight into the host, so a step added here must
    // not throw either.
    note(kGetData, result, {handle}, block, isd::kDataBlockSize);
    return result;
}

int32_t TRACK_CDECL ISD_GetCameraData(int32_t handle, void* block) {
    const int32_t result = callReal<isd::GetCameraDataFn>(kGetCameraData, handle, block);
    note(kGetCameraData, result, {handle}, block, isd::kCameraDataSize);
    return result;
}

int32_t TRACK_CDECL ISD_SendScript(int32_t handle, const char* text) {
    return guarded([&] {
        const int32_t result = callReal<isd::SendScriptFn>(kSendScript, handle, text);
        note(kSendScript, result, {handle}, text, textLength(text));
        return result;
    });
}

int32_t TRACK_CDECL ISD_ResetHeading(int32_t handle, int32_t station) {
    const int32_t result = callReal<isd::ResetHeadingFn>(kResetHeading, handle, station);
    noteCall(kResetHeading, result, {handle, station});
    return result;
}

int32_t TRACK_CDECL ISD_Boresight(int32_t handle, int32_t station, int32_t set) {
    const int32_t result = callReal<isd::BoresightFn>(kBoresight, handle, station, set);
    noteCall(kBoresight, result, {handle, station, set});
    return result;
}

int32_t TRACK_CDECL ISD_BoresightReferenced(int32_t handle, int32_t station, float azimuth,
                                            float elevation, float roll) {
    const int32_t result = callReal<isd::BoresightReferencedFn>(kBoresightReferenced, handle,
                                                                station, azimuth, elevation, roll);
    // A reader gets the angles back by copying the last three argument words into floats, not by
    // converting them.
    noteCall(kBoresightReferenced, result,
             {handle, station, bits(azimuth), bits(elevation), bits(roll)});
    return result;
}

int32_t TRACK_CDECL ISD_GetTime(int32_t handle, float* seconds) {
    const int32_t result = callReal<isd::GetTimeFn>(kGetTime, handle, seconds);
    // The time is a record, not an argument, so its four bytes stay in this machine's byte order,
    // which the recording's header states.
    note(kGetTime, result, {handle}, seconds, sizeof(float));
    return result;
}

int32_t TRACK_CDECL ISD_ConfigureFromFile(int32_t handle, const char* path) {
    return guarded([&] {
        const int32_t result = callReal<isd::ConfigureFromFileFn>(kConfigureFromFile, handle, path);
        // Only the text of the path is kept, not the contents of the file it names.
        note(kConfigureFromFile, result, {handle}, path, textLength(path));
        return result;
    });
}

int32_t TRACK_CDECL ISD_AuxOutput(int32_t handle, int32_t station, const uint8_t* bytes,
                                  int32_t length) {
    const int32_t result = callReal<isd::AuxOutputFn>(kAuxOutput, handle, station, bytes, length);
    // The length is kept as given, but a negative one must not become a size: -1 would turn into a
    // huge std::size_t, so it is noted as argument -1 with 0 record bytes.
    note(kAuxOutput, result, {handle, station, length}, bytes,
         length > 0 ? static_cast<std::size_t>(length) : 0);
    return result;
}

int32_t TRACK_CDECL ISD_UdpBroadcastData(int32_t handle, int32_t udpPort, const void* block) {
    const int32_t result =
        callReal<isd::UdpBroadcastDataFn>(kUdpBroadcastData, handle, udpPort, block);
    note(kUdpBroadcastData, result, {handle, udpPort}, block, isd::kDataBlockSize);
    return result;
}

int32_t TRACK_CDECL ISD_GetSystemHardwareInfo(int32_t handle, void* record) {
    return guarded([&] {
        const int32_t result =
            callReal<isd::GetSystemHardwareInfoFn>(kGetSystemHardwareInfo, handle, record);
        note(kGetSystemHardwareInfo, result, {handle}, record, isd::kHardwareInfoSize);
        return result;
    });
}

}  // extern "C"
