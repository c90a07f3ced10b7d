#include "recorder/Recorder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "driver/unitclient/EntryPointLookup.h"
#include "driver/unitclient/IsdApi.h"
#include "platform/TextHelpers.h"

namespace recorder {

namespace {

// Its address lies in this module, whose path names the folder of the configuration.
const char moduleMarker = 0;

std::string fileSizeText(const std::string& path) {
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(path, failure);
    return failure ? std::string("an unknown number of") : std::to_string(size);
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
    const std::string self = platform::modulePathOf(&moduleMarker);
    if (!settingsRead) {
        settingsRead = true;
        loadRecorderSettings(self, settings, settingsError);
        log.setPath(settings.logPath);
    }
    if (settings.libraryPath.empty()) {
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
    void* found[recording::kCallKinds] = {};
    for (int slot = 0; slot < recording::kCallKinds; ++slot) {
        found[slot] =
            isd::findEntryPoint(&platform::findSymbol, library, isd::kEntryPointNames[slot],
                                isd::kEntryPointArgumentBytes[slot])
                .address;
    }
    // A library that resolves to this module (on Windows "isense.dll" gives the recorder
    // already loaded) would have each call forwarded to itself without end.
    if (found[recording::kOpenTracker] != nullptr &&
        platform::modulePathOf(found[recording::kOpenTracker]) == self) {
        platform::freeLibrary(library);
        library = nullptr;
        error = "the library " + settings.libraryPath + " is the recorder itself (" + self +
                "), not the vendor's; name the vendor's library, renamed (docs/recording.md)";
        return false;
    }
    for (int slot = 0; slot < recording::kCallKinds; ++slot) {
        entries[slot].store(found[slot], std::memory_order_release);
    }
    return true;
}

bool Recorder::prepareOpen() {
    std::lock_guard<std::mutex> guard(mutex);
    std::string error;
    if (!loadLibrary(error)) {
        log.line(error + "; the open fails, as there is no vendor library to forward it to");
        return false;
    }
    if (session) return true;
    std::string why = settingsError;
    if (why.empty() && startSession(why)) return true;
    if (settings.refuseOnFailure) {
        log.line("nothing is being recorded: " + why + "; the open fails (onfailure refuse)");
        return false;
    }
    log.line("NOTHING IS BEING RECORDED: " + why + "; the calls go to " + settings.libraryPath +
             " unchanged");
    return true;
}

bool Recorder::startSession(std::string& why) {
    const int64_t now = platform::wallClockMicroseconds();
    const std::string path = expandOutputPattern(settings.outputPattern, now / 1000000);
    std::string written;
    std::unique_ptr<RecordingSink> sink(FileSink::create(path, written, why));
    if (!sink) return false;
    SessionSettings sessionSettings;
    sessionSettings.libraryPath = settings.libraryPath;
    sessionSettings.sizeLimitBytes = settings.limitBytes;
    sessionSettings.openPart = [this, written](uint32_t part, std::string& name,
                                               std::string& error) {
        std::string next;
        std::unique_ptr<RecordingSink> made(
            FileSink::create(partPath(written, static_cast<int>(part)), next, error));
        if (made) {
            name = platform::fileNameOf(next);
            std::lock_guard<std::mutex> partGuard(partMutex);
            partFile = next;
        }
        return made;
    };
    sessionSettings.tell = [this](const std::string& line) { log.line(line); };
    session = RecordingSession::start(sessionSettings, std::move(sink), why);
    if (!session) {
        why = written + ": " + why;
        std::remove(written.c_str());
        return false;
    }
    sessionPath = written;
    {
        std::lock_guard<std::mutex> partGuard(partMutex);
        partFile = written;
    }
    active.store(session.get());
    log.line("recording into " + written + ", in front of " + settings.libraryPath);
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
    // A writer left behind in a write holds the session until the write returns.
    session.reset();
    std::string last;
    {
        std::lock_guard<std::mutex> partGuard(partMutex);
        last = partFile;
    }
    std::string line = sessionPath + ": " + std::to_string(summary.entries) + " calls recorded";
    if (summary.parts > 1) {
        line += " in " + std::to_string(summary.parts) + " parts, the last " + last + " of " +
                fileSizeText(last) + " bytes";
    } else {
        line += ", " + fileSizeText(sessionPath) + " bytes";
    }
    if (summary.dropped > 0) {
        line += "; " + std::to_string(summary.dropped) +
                " calls dropped because the writer fell behind";
    }
    if (summary.overLimit > 0 && !summary.writeFailed) {
        line += "; " + std::to_string(summary.overLimit) + " calls left out at the size limit";
    }
    if (summary.writeFailed) {
        line += "; writing the file failed: the last " + std::to_string(summary.overLimit) +
                " calls are not in it, and trackhost --salvage replays what it holds";
    }
    if (summary.closeTimedOut) {
        line += "; the disk did not answer at the close: " + std::to_string(summary.lostAtClose) +
                " calls are not in the file, which ends without its end entry, and trackhost "
                "--salvage replays what it holds";
    }
    log.line(line);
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
