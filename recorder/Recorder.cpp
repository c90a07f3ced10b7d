#include "recorder/Recorder.h"

#include <iostream>
#include <thread>

#include "driver/unitclient/EntryPointLookup.h"
#include "driver/unitclient/IsdApi.h"

namespace recorder {

namespace {

// Its address lies in this module, whose path names the folder of the configuration.
const char moduleMarker = 0;

void report(const std::string& line) { std::cerr << "isense recorder: " << line << std::endl; }

// A later session of the same process writes beside the first: NAME-2.EXT, NAME-3.EXT, ...
std::string numbered(const std::string& path, int session) {
    if (session <= 1) return path;
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const std::size_t cut =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, cut) + "-" + std::to_string(session) + path.substr(cut);
}

}  // namespace

Recorder& Recorder::instance() {
    static Recorder recorder;
    return recorder;
}

Recorder::~Recorder() {
    // The host unloads the recorder or ends without a last close: the session still gets
    // its end. The writer is not joined, as the system may not let it end during an unload.
    std::lock_guard<std::mutex> guard(mutex);
    active.store(nullptr);
    while (inFlight.load() != 0) std::this_thread::yield();
    if (session) session->finish(false);
}

bool Recorder::loadLibrary(std::string& error) {
    if (library != nullptr) return true;
    if (!settingsRead) {
        settingsRead = true;
        const std::string self = platform::modulePathOf(&moduleMarker);
        loadRecorderSettings(self, settings, settingsError);
    }
    if (!settingsError.empty()) {
        error = settingsError;
        return false;
    }
    library = platform::loadLibrary(settings.libraryPath.c_str());
    if (library == nullptr) {
        error = "cannot load the vendor's library " + settings.libraryPath + " (" +
                platform::lastLibraryErrorText() + ")";
        return false;
    }
    // Under its plain name, or decorated as a stdcall export without a definition file.
    for (int slot = 0; slot < recording::kCallKinds; ++slot) {
        const isd::FoundEntryPoint found =
            isd::findEntryPoint(&platform::findSymbol, library, isd::kEntryPointNames[slot],
                                isd::kEntryPointArgumentBytes[slot]);
        entries[slot].store(found.address, std::memory_order_release);
    }
    return true;
}

bool Recorder::prepareOpen() {
    std::lock_guard<std::mutex> guard(mutex);
    std::string error;
    if (!loadLibrary(error)) {
        report(error);
        return false;
    }
    if (session) return true;
    const int64_t now = platform::wallClockMicroseconds();
    const std::string path =
        numbered(expandOutputPattern(settings.outputPattern, now / 1000000), sessionsStarted + 1);
    std::unique_ptr<RecordingSink> sink(FileSink::create(path, error));
    if (!sink) {
        report(error);
        return false;
    }
    SessionSettings sessionSettings;
    sessionSettings.libraryPath = settings.libraryPath;
    sessionSettings.sizeLimitBytes = settings.limitBytes;
    session = RecordingSession::start(sessionSettings, std::move(sink), error);
    if (!session) {
        report(path + ": " + error);
        return false;
    }
    ++sessionsStarted;
    sessionPath = path;
    active.store(session.get());
    return true;
}

void Recorder::afterOpenOrClose() {
    std::lock_guard<std::mutex> guard(mutex);
    if (!session) return;
    // Without the count the session runs until the recorder is unloaded.
    if (entry(recording::kNumOpenTrackers) == nullptr) return;
    int32_t open = 0;
    if (callReal<isd::NumOpenTrackersFn>(recording::kNumOpenTrackers, &open) == 0 || open > 0) {
        return;
    }
    endSession();
}

void Recorder::endSession() {
    active.store(nullptr);
    while (inFlight.load() != 0) std::this_thread::yield();
    const SessionSummary summary = session->finish();
    session.reset();
    std::string line = sessionPath + ": " + std::to_string(summary.entries) + " calls recorded, " +
                       std::to_string(summary.bytes) + " bytes";
    if (summary.dropped > 0) {
        line += "; " + std::to_string(summary.dropped) +
                " calls dropped because the writer fell behind";
    }
    if (summary.overLimit > 0) {
        line += "; " + std::to_string(summary.overLimit) + " calls left out at the size limit";
    }
    if (summary.writeFailed) line += "; writing the file failed";
    report(line);
}

void Recorder::note(int slot, int32_t result, const int32_t* arguments, uint32_t argumentCount,
                    recording::RecordState state, const void* record, uint32_t recordSize) {
    inFlight.fetch_add(1);
    // Sequentially consistent with endSession: either it sees this call in flight, or this
    // call sees the session gone.
    if (RecordingSession* current = active.load()) {
        current->record(static_cast<uint8_t>(slot), result, arguments, argumentCount, state, record,
                        recordSize);
    }
    inFlight.fetch_sub(1);
}

}  // namespace recorder
