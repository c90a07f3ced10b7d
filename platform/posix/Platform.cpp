// POSIX implementation of the platform layer (Linux and other Unix systems).
#include "platform/Platform.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <type_traits>

namespace platform {

namespace {
std::atomic<SleepHook> sleepHook{nullptr};
}

LibraryHandle loadLibrary(const char* name) {
    // dlopen treats a name with a slash as a path and searches for a bare one; a module
    // already loaded under that soname is handed back.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol(LibraryHandle library, const char* name) {
    if (library == nullptr) return nullptr;
    return dlsym(library, name);
}

void freeLibrary(LibraryHandle library) {
    if (library != nullptr) dlclose(library);
}

std::string lastErrorText() {
    const int code = errno;
    char buffer[256];
    // The GNU and the XSI strerror_r differ; the result type tells which one we have.
    auto result = strerror_r(code, buffer, sizeof buffer);
    if constexpr (std::is_same_v<decltype(result), char*>) {
        return result;
    } else {
        return result == 0 ? std::string(buffer) : std::string("Unknown error");
    }
}

bool lockMutex(void* handle) {
    if (handle == nullptr) return false;
    auto* mutex = static_cast<pthread_mutex_t*>(handle);
    const int result = pthread_mutex_lock(mutex);
    if (result == 0) return true;
    if (result == EOWNERDEAD) {
        // As with an abandoned Win32 mutex the caller now owns it and may use it further.
        pthread_mutex_consistent(mutex);
    }
    errno = result;
    return false;
}

bool unlockMutex(void* handle) {
    if (handle == nullptr) return false;
    const int result = pthread_mutex_unlock(static_cast<pthread_mutex_t*>(handle));
    if (result == 0) return true;
    errno = result;
    return false;
}

void sleepMilliseconds(uint32_t milliseconds) {
    if (SleepHook hook = sleepHook.load()) {
        hook(milliseconds);
        return;
    }
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    while (nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

void setSleepHook(SleepHook hook) { sleepHook.store(hook); }

namespace {

// The local zone of one whole second, shared by every thread without a lock: the second's
// low 32 bits, the standard-time offset in minutes west (bits 32 to 47), the daylight-saving
// flag (bit 48) and a bit that says the word has been filled (bit 49).
std::atomic<uint64_t> zoneOfSecond{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the zone word needs no lock");
constexpr uint64_t kZoneFilled = uint64_t{1} << 49;

uint64_t localZone(time_t second) {
    std::tm local{};
    localtime_r(&second, &local);
    // tm_gmtoff includes daylight saving; the reading carries the standard-time offset.
    const long westSeconds = -local.tm_gmtoff + (local.tm_isdst > 0 ? 3600 : 0);
    const auto minutesWest = static_cast<uint16_t>(static_cast<int16_t>(westSeconds / 60));
    const uint64_t daylightSaving = local.tm_isdst > 0 ? 1 : 0;
    return uint64_t{static_cast<uint32_t>(second)} | uint64_t{minutesWest} << 32 |
           daylightSaving << 48 | kZoneFilled;
}

int16_t signed16(uint16_t bits) {
    return bits <= 0x7FFF ? static_cast<int16_t>(bits) : static_cast<int16_t>(bits - 0x10000);
}

}  // namespace

ClockReading readClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The conversion to local time is most of a reading's cost, and the zone's offset and
    // daylight saving change only at whole seconds: it runs once per second, and a change
    // of the zone takes effect within a second.
    uint64_t zone = zoneOfSecond.load(std::memory_order_relaxed);
    if ((zone & kZoneFilled) == 0 ||
        static_cast<uint32_t>(zone) != static_cast<uint32_t>(now.tv_sec)) {
        zone = localZone(now.tv_sec);
        zoneOfSecond.store(zone, std::memory_order_relaxed);
    }
    ClockReading reading{};
    reading.seconds = static_cast<int32_t>(now.tv_sec);
    reading.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000L);
    reading.minutesWest = signed16(static_cast<uint16_t>(zone >> 32));
    reading.daylightSaving = static_cast<int16_t>((zone >> 48) & 1);
    return reading;
}

bool toLocalTime(std::time_t time, std::tm& out) { return localtime_r(&time, &out) != nullptr; }

uint32_t currentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

void* createMutex() {
    auto* mutex = new (std::nothrow) pthread_mutex_t;
    if (mutex == nullptr) return nullptr;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int result = pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

void destroyMutex(void* handle) {
    if (handle == nullptr) return;
    auto* mutex = static_cast<pthread_mutex_t*>(handle);
    pthread_mutex_destroy(mutex);
    delete mutex;
}

std::string executablePath() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

char pathSeparator() { return '/'; }

namespace {
std::atomic<MonotonicClockHook> monotonicClockHook{nullptr};
}

uint64_t monotonicMicroseconds() {
    if (MonotonicClockHook hook = monotonicClockHook.load()) return hook();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void setMonotonicClockHook(MonotonicClockHook hook) { monotonicClockHook.store(hook); }

namespace {
std::atomic<void (*)()> interruptHandler{nullptr};
extern "C" void onSignal(int) {
    if (auto handler = interruptHandler.load()) handler();
}
}  // namespace

void onInterrupt(void (*handler)()) {
    interruptHandler.store(handler);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace platform
