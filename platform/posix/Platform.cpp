// POSIX implementation of the platform layer (Linux and other Unix systems).
#include "platform/Platform.h"
#include "platform/SystemClock.h"
#include "platform/TextHelpers.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <type_traits>
#include <vector>

namespace platform {

namespace {
// Atomic, so that a test can swap the hook while other threads sleep; a sleep already under way
// runs on unchanged.
std::atomic<SleepHook> sleepHook{nullptr};
}

LibraryHandle loadLibrary(const char* name) {
    // dlopen treats a name with a slash as a path and searches for a bare one; a module
    // already loaded under that soname is handed back.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol(LibraryHandle library, const char* name) {
    // Null is RTLD_DEFAULT to glibc's dlsym, which would then search the whole process instead of
    // failing.
    if (library == nullptr) return nullptr;
    return dlsym(library, name);
}

void freeLibrary(LibraryHandle library) {
    if (library != nullptr) dlclose(library);
}

std::string lastErrorText() {
    // Read first, because a later call may overwrite errno. lockMutex and unlockMutex leave their
    // result there for this function.
    const int code = errno;
    char buffer[256];
    // The GNU and the XSI strerror_r differ; the result type tells which one we have.
    auto result = strerror_r(code, buffer, sizeof buffer);
    // The GNU variant may return a constant text and leave buffer untouched, so its result is what
    // counts, not the buffer.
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
    // The pthread calls return their error and need not set errno. It is stored last, so that
    // pthread_mutex_consistent cannot disturb the code that lastErrorText reads.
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
    // nanosleep refuses a nanosecond part of 1000000000 or more, hence the split: 1500 ms becomes
    // 1 s and 500000000 ns.
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    // A wait of zero only gives up the processor to other threads that are ready to run.
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // When a signal interrupts it, nanosleep writes the time left into request, so the next round
    // sleeps just the remainder.
    while (nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

void setSleepHook(SleepHook hook) { sleepHook.store(hook); }

// nanosleep keeps to the asked time; there is no system timer period to hold.
void FineWaitHold::take() { held_ = true; }
void FineWaitHold::release() { held_ = false; }
void setHighResolutionWaits(bool) {}
bool highResolutionWaits() { return true; }
void setTimerPeriodHook(TimerPeriodHook) {}

void readLocalZone(int32_t second, int16_t& minutesWest, int16_t& daylightSaving) {
    const time_t time = second;
    std::tm local{};
    localtime_r(&time, &local);
    // tm_gmtoff includes daylight saving; the reading carries the standard-time offset.
    const long westSeconds = -local.tm_gmtoff + (local.tm_isdst > 0 ? 3600 : 0);
    // One hour east of UTC in summer, tm_gmtoff is 7200, so westSeconds is -7200 + 3600 = -3600
    // and the result -60, the same as in winter.
    minutesWest = static_cast<int16_t>(westSeconds / 60);
    daylightSaving = local.tm_isdst > 0 ? 1 : 0;
}

bool toLocalTime(std::time_t time, std::tm& out) { return localtime_r(&time, &out) != nullptr; }

uint32_t currentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

void* createMutex() {
    auto* mutex = new (std::nothrow) pthread_mutex_t;
    if (mutex == nullptr) return nullptr;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Makes pthread_mutex_lock return EOWNERDEAD, the case lockMutex handles; with a plain mutex
    // the next caller would wait forever for an owner that has ended.
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int result = pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

// Only for a mutex from createMutex, as the memory is deleted too; no thread may hold it or wait
// for it.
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
    // readlink writes no terminating zero, so the string is built from the returned length.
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
    // Whole seconds and nanoseconds are joined, rounding down: 2 s and 345678 ns give 2000345.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void setMonotonicClockHook(MonotonicClockHook hook) { monotonicClockHook.store(hook); }

int64_t wallClockMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

namespace {
// Carries both values through the single pointer that pthread_create passes on. startThread
// allocates it and the new thread deletes it.
struct ThreadStart {
    void (*entry)(void*);
    void* argument;
};
extern "C" void* runThread(void* start) {
    // Copied and deleted before entry runs, so the block is not held for the thread's whole life.
    const ThreadStart copy = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    copy.entry(copy.argument);
    return nullptr;
}
}  // namespace

ThreadHandle startThread(void (*entry)(void*), void* argument) {
    auto* start = new (std::nothrow) ThreadStart{entry, argument};
    auto* thread = new (std::nothrow) pthread_t;
    // Once pthread_create succeeds, start belongs to the new thread and may already be gone. On a
    // failure no thread runs, so both blocks are deleted here; deleting a null one does nothing.
    if (start == nullptr || thread == nullptr ||
        pthread_create(thread, nullptr, runThread, start) != 0) {
        delete start;
        delete thread;
        return nullptr;
    }
    // The handle is the address of a heap pthread_t, which joinThread or detachThread deletes;
    // calling both, or one twice, would use freed memory.
    return thread;
}

void joinThread(ThreadHandle thread) {
    if (thread == nullptr) return;
    auto* handle = static_cast<pthread_t*>(thread);
    pthread_join(*handle, nullptr);
    delete handle;
}

void detachThread(ThreadHandle thread) {
    if (thread == nullptr) return;
    auto* handle = static_cast<pthread_t*>(thread);
    pthread_detach(*handle);
    delete handle;
}

std::string modulePathOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string();
    return info.dli_fname;
}

std::string libraryPath(LibraryHandle library) {
    link_map* map = nullptr;
    if (library == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_name == nullptr) {
        return std::string();
    }
    // Copied into a string, since the link map and its name belong to the loader and may go when
    // the library is closed.
    return map->l_name;
}

namespace {

// The ELF class and machine of a file's first bytes; false when it is no ELF file.
bool elfKind(const std::string& path, unsigned char& elfClass, uint16_t& machine) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char head[20] = {};
    const bool read = std::fread(head, 1, sizeof head, file) == sizeof head;
    std::fclose(file);
    if (!read || std::memcmp(head,
                             "\x7f"
                             "ELF",
                             4) != 0)
        return false;
    elfClass = head[4];
    std::memcpy(&machine, head + 18, sizeof machine);  // in the file's (this machine's) order
    return true;
}

// Whether the dynamic loader of this process could load the file: an ELF object of its
// class and machine.
bool loadableHere(const std::string& path) {
    static unsigned char ownClass = 0;
    static uint16_t ownMachine = 0;
    static const bool known = elfKind("/proc/self/exe", ownClass, ownMachine);
    unsigned char elfClass = 0;
    uint16_t machine = 0;
    return elfKind(path, elfClass, machine) &&
           (!known || (elfClass == ownClass && machine == ownMachine));
}

// The folders that /etc/ld.so.conf and the files it includes name, a file's own before
// those of the files it includes.
std::vector<std::string> confFolders() {
    std::vector<std::string> folders;
    std::vector<std::string> files{"/etc/ld.so.conf"};
    for (std::size_t next = 0; next < files.size() && next < 256; ++next) {
        const std::string path = files[next];
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (file == nullptr) continue;
        char line[4096];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            std::string text(line);
            const std::size_t comment = text.find('#');
            if (comment != std::string::npos) text.resize(comment);
            const std::size_t first = text.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) continue;
            text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
            if (text.compare(0, 8, "include ") == 0) {
                std::string pattern = text.substr(text.find_first_not_of(" \t", 8));
                if (pattern[0] != '/') pattern.insert(0, folderOf(path));
                glob_t found{};
                if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
                    files.insert(files.end(), found.gl_pathv, found.gl_pathv + found.gl_pathc);
                }
                ::globfree(&found);
            } else if (text[0] == '/') {
                folders.push_back(text);
            }
        }
        std::fclose(file);
    }
    return folders;
}

}  // namespace

std::string findLibraryInSearchOrder(const char* name) {
    // The folders the dynamic loader searches for this program, as it will search them for
    // the plug-in's load (RPATH, LD_LIBRARY_PATH as the process began, RUNPATH, the system's
    // folders), with the folders of its cache, which ld.so.conf names, before the last.
    std::vector<std::string> folders;
    void* program = ::dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (program != nullptr && ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::vector<Dl_serinfo> room(size.dls_size / sizeof(Dl_serinfo) + 1);
        Dl_serinfo* info = room.data();
        info->dls_size = size.dls_size;
        info->dls_cnt = size.dls_cnt;
        if (::dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i) {
                folders.push_back(info->dls_serpath[i].dls_name);
            }
        }
    }
    if (program != nullptr) ::dlclose(program);
    const std::vector<std::string> cached = confFolders();
    folders.insert(folders.end(), cached.begin(), cached.end());
    for (const char* system : {"/lib", "/usr/lib"}) folders.push_back(system);
    for (const std::string& folder : folders) {
        std::string candidate = folder.empty() ? std::string(".") : folder;
        candidate.append("/").append(name);
        if (::access(candidate.c_str(), R_OK) == 0 && loadableHere(candidate)) return candidate;
    }
    return std::string();
}

std::FILE* createNewFile(const std::string& path, bool& exists, std::string& error) {
    exists = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        exists = errno == EEXIST;
        error = std::strerror(errno);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

bool environmentVariable(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (found == nullptr) return false;
    // Copied at once, because a later setenv may invalidate the pointer from getenv. When the
    // variable is not set, value keeps its old content.
    value = found;
    return true;
}

bool setEnvironmentVariable(const char* name, const char* value) {
    return setenv(name, value, 1) == 0;
}

namespace {
// Read inside a signal handler, where taking a lock could deadlock with the thread it interrupted.
std::atomic<void (*)()> interruptHandler{nullptr};
extern "C" void onSignal(int) {
    if (auto handler = interruptHandler.load()) handler();
}
}  // namespace

bool listenerReusesAddress() { return true; }

void onInterrupt(void (*handler)()) {
    // Stored before the signals are connected, so that the first one already finds its handler.
    interruptHandler.store(handler);
    // The flags stay zero, without SA_RESTART, so a blocking call that a signal interrupts can
    // return with EINTR instead of resuming.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A reader that closes its end of a pipe must not end the process before the device
    // is stopped: the write fails with EPIPE instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

size_t readStandardInput(char* buffer, size_t size) {
    while (true) {
        const ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) return 0;
    }
}

void writeStandardError(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        // write may be called in a signal handler, unlike the stdio functions. It may take only
        // part of the text, so the loop goes on with the rest.
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) continue;
            return;
        }
        text += written;
        left -= static_cast<size_t>(written);
    }
}

std::FILE* duplicateStandardOutput() {
    std::fflush(stdout);
    const int copy = dup(STDOUT_FILENO);
    if (copy < 0) return nullptr;
    std::FILE* stream = fdopen(copy, "w");
    // On success the stream owns the descriptor and fclose closes it; only a failed fdopen leaves
    // it to be closed here.
    if (stream == nullptr) close(copy);
    return stream;
}

bool pointStandardOutputAtError() {
    // Text still in the buffer belongs to the old destination and must leave before the descriptor
    // changes.
    std::fflush(stdout);
    return dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
}

bool pipeStandardOutput(std::FILE*& original, std::FILE*& pipeReader) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    // This also flushes stdout, so earlier text goes to the old destination and not into the pipe.
    original = duplicateStandardOutput();
    pipeReader = original != nullptr ? fdopen(ends[0], "r") : nullptr;
    if (pipeReader == nullptr || dup2(ends[1], STDOUT_FILENO) < 0) {
        // Closing the stream closes ends[0] with it, so the descriptor is closed directly only
        // when no stream was made.
        if (pipeReader != nullptr) std::fclose(pipeReader);
        else close(ends[0]);
        if (original != nullptr) std::fclose(original);
        close(ends[1]);
        original = pipeReader = nullptr;
        return false;
    }
    // Standard output now holds the write end. A second copy left open would keep the reader from
    // ever seeing the end.
    close(ends[1]);
    return true;
}

bool restoreStandardOutput(std::FILE* original) {
    // Pushes the last buffered text into the pipe while standard output still leads there.
    std::fflush(stdout);
    return original != nullptr && dup2(fileno(original), STDOUT_FILENO) >= 0;
}

bool writeFoundReaderGone(int errorNumber) { return errorNumber == EPIPE; }

bool isTerminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)) == 1; }

bool enableTerminalControl(std::FILE* stream) { return isTerminal(stream); }

bool terminalSize(std::FILE* stream, int& columns, int& rows) {
    if (stream == nullptr) return false;
    struct winsize size {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return false;
    }
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

std::string lastLibraryErrorText(const std::string& /*name*/) {
    // dlerror's text names the file itself.
    const char* text = dlerror();
    return withoutLineEnd(text != nullptr ? std::string(text) : lastErrorText());
}

bool fileIdentity(const std::string& path, FileIdentity& identity) {
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0) return false;
    identity.volume = static_cast<uint64_t>(status.st_dev);
    identity.index = static_cast<uint64_t>(status.st_ino);
    return true;
}

bool canCreateFileIn(const std::string& folder, std::string& reason) {
    const std::string path = folder.empty() ? std::string(".") : folder;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    if (access(path.c_str(), W_OK | X_OK) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace platform
