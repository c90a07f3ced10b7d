// Win32 implementation of the platform layer (32-bit Windows, also run under Wine).
#include "platform/Platform.h"
#include "platform/SystemClock.h"
#include "platform/TextHelpers.h"

#include "platform/win32/WindowsApi.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/timeb.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace platform {

LibraryHandle loadLibrary(const char* name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // LoadLibraryA wants backslashes in a path; a name written with '/' (as paths often are
    // in configurations and builds) names the same file.
    std::string path(name);
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return reinterpret_cast<LibraryHandle>(LoadLibraryA(path.c_str()));
}

void* findSymbol(LibraryHandle library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    // A function address handed on as a plain pointer, as dlsym does.
    return findEntryPoint<void*>(static_cast<HMODULE>(library), name);
}

void freeLibrary(LibraryHandle library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

std::string lastErrorText() {
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&buffer),
        0, nullptr);
    if (length == 0 || buffer == nullptr) {
        // No entry in the message table: say at least which code it was, with the line end
        // that the system's own texts carry.
        return "Unknown error " + std::to_string(code) + "\r\n";
    }
    std::string text(buffer, length);
    LocalFree(buffer);
    return text;
}

bool lockMutex(void* handle) {
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const DWORD result = WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
    if (result == WAIT_OBJECT_0) return true;
    if (result == WAIT_ABANDONED) {
        // The caller owns the mutex now. The wait itself sets no error code, so the report
        // that follows would otherwise name whatever error happened before; this code's text
        // says that the previous owner ended (as POSIX's "Owner died" does).
        SetLastError(ERROR_SEM_OWNER_DIED);
    }
    return false;
}

bool unlockMutex(void* handle) {
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return ReleaseMutex(static_cast<HANDLE>(handle)) != 0;
}

namespace {

// System time: 100 ns ticks since 1601-01-01.
constexpr uint64_t kSecondsFrom1601To1970 = 11644473600;

}  // namespace

void readLocalZone(int32_t /*second*/, int16_t& minutesWest, int16_t& daylightSaving) {
    // _ftime gives the zone in force now, which is the zone of the second just read.
    _timeb full{};
    _ftime(&full);
    minutesWest = static_cast<int16_t>(full.timezone);  // standard time, as on POSIX
    daylightSaving = full.dstflag != 0 ? 1 : 0;
}

bool toLocalTime(std::time_t time, std::tm& out) { return localtime_s(&out, &time) == 0; }

uint32_t currentThreadId() { return static_cast<uint32_t>(GetCurrentThreadId()); }

void* createMutex() { return CreateMutexA(nullptr, FALSE, nullptr); }

void destroyMutex(void* handle) {
    if (handle != nullptr) CloseHandle(static_cast<HANDLE>(handle));
}

namespace {
std::string moduleFileName(HMODULE module);
}

// The path may be longer than MAX_PATH; moduleFileName grows its buffer until it fits.
std::string executablePath() { return moduleFileName(nullptr); }

char pathSeparator() { return '\\'; }

namespace {
std::atomic<MonotonicClockHook> monotonicClockHook{nullptr};
}

uint64_t monotonicMicroseconds() {
    if (MonotonicClockHook hook = monotonicClockHook.load()) return hook();
    static const uint64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return static_cast<uint64_t>(value.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const uint64_t ticks = static_cast<uint64_t>(counter.QuadPart);
    // Whole seconds and the remainder apart, so that ticks * 1000000 cannot overflow.
    return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

void setMonotonicClockHook(MonotonicClockHook hook) { monotonicClockHook.store(hook); }

int64_t wallClockMicroseconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10) -
           static_cast<int64_t>(kSecondsFrom1601To1970) * 1000000;
}

namespace {
struct ThreadStart {
    void (*entry)(void*);
    void* argument;
};
// _beginthreadex rather than CreateThread, so that the C run-time is set up for the thread.
unsigned __stdcall runThread(void* start) {
    const ThreadStart copy = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    copy.entry(copy.argument);
    return 0;
}
}  // namespace

ThreadHandle startThread(void (*entry)(void*), void* argument) {
    auto* start = new (std::nothrow) ThreadStart{entry, argument};
    if (start == nullptr) return nullptr;
    const uintptr_t thread = _beginthreadex(nullptr, 0, runThread, start, 0, nullptr);
    if (thread == 0) {
        delete start;
        return nullptr;
    }
    return reinterpret_cast<ThreadHandle>(thread);
}

void joinThread(ThreadHandle thread) {
    if (thread == nullptr) return;
    WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
    CloseHandle(static_cast<HANDLE>(thread));
}

void detachThread(ThreadHandle thread) {
    if (thread != nullptr) CloseHandle(static_cast<HANDLE>(thread));
}

namespace {
std::string moduleFileName(HMODULE module) {
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameA(module, &buffer[0], size);
        if (length == 0) return std::string();
        if (length < size) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}
}  // namespace

std::string modulePathOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(address), &module)) {
        return std::string();
    }
    return moduleFileName(module);
}

std::string libraryPath(LibraryHandle library) {
    if (library == nullptr) return std::string();
    return moduleFileName(static_cast<HMODULE>(library));
}

std::string findLibraryInSearchOrder(const char* name) {
    // Windows unloads a library once it is freed, so its own loader may look.
    HMODULE library = ::LoadLibraryA(name);
    if (library == nullptr) return std::string();
    std::string path = moduleFileName(library);
    ::FreeLibrary(library);
    return path;
}

std::FILE* createNewFile(const std::string& path, bool& exists, std::string& error) {
    exists = false;
    const int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        exists = errno == EEXIST;
        error = std::strerror(errno);
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        ::_close(fd);
    }
    return file;
}

bool environmentVariable(const char* name, std::string& value) {
    // The process's block, not a run-time's copy of it: a variable set by the host after this
    // module's run-time started is seen too.
    const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    if (needed == 0) return false;
    std::string buffer(needed, '\0');
    const DWORD length = GetEnvironmentVariableA(name, &buffer[0], needed);
    if (length >= needed) return false;  // it grew in between
    buffer.resize(length);
    value = buffer;
    return true;
}

bool setEnvironmentVariable(const char* name, const char* value) {
    // Both the process's block (which environmentVariable reads) and this run-time's copy.
    return SetEnvironmentVariableA(name, value) != 0 && _putenv_s(name, value) == 0;
}

namespace {
std::atomic<void (*)()> interruptHandler{nullptr};

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (auto handler = interruptHandler.load()) {
            handler();
            // The system ends the process when this returns from a close; waiting here
            // gives the main thread the time to stop the device (the system's own limit
            // still applies), and the process's end ends this wait.
            if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
}  // namespace

bool listenerReusesAddress() { return false; }

void onInterrupt(void (*handler)()) {
    interruptHandler.store(handler);
    // Registered once; later calls only change the handler that it calls.
    static const bool registered = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    (void)registered;
}

size_t readStandardInput(char* buffer, size_t size) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
    DWORD got = 0;
    const DWORD asked = size > 0xFFFF ? 0xFFFF : static_cast<DWORD>(size);
    if (!ReadFile(input, buffer, asked, &got, nullptr)) return 0;
    return got;
}

void writeStandardError(const char* text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD left = static_cast<DWORD>(std::strlen(text));
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(error, text, left, &written, nullptr) || written == 0) return;
        text += written;
        left -= written;
    }
}

std::FILE* duplicateStandardOutput() {
    std::fflush(stdout);
    const int copy = _dup(_fileno(stdout));
    if (copy < 0) return nullptr;
    std::FILE* stream = _fdopen(copy, "w");
    if (stream == nullptr) _close(copy);
    return stream;
}

bool pointStandardOutputAtError() {
    std::fflush(stdout);
    if (_dup2(_fileno(stderr), _fileno(stdout)) != 0) return false;
    // A library that writes to the process's handle rather than through the C runtime.
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    return true;
}

bool pipeStandardOutput(std::FILE*& original, std::FILE*& pipeReader) {
    int ends[2];
    if (_pipe(ends, 4096, _O_BINARY) != 0) return false;
    original = duplicateStandardOutput();
    pipeReader = original != nullptr ? _fdopen(ends[0], "rb") : nullptr;
    std::fflush(stdout);
    if (pipeReader == nullptr || _dup2(ends[1], _fileno(stdout)) != 0) {
        if (pipeReader != nullptr) std::fclose(pipeReader);
        else _close(ends[0]);
        if (original != nullptr) std::fclose(original);
        _close(ends[1]);
        original = pipeReader = nullptr;
        return false;
    }
    _close(ends[1]);
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
    return true;
}

bool restoreStandardOutput(std::FILE* original) {
    std::fflush(stdout);
    if (original == nullptr || _dup2(_fileno(original), _fileno(stdout)) != 0) return false;
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
    return true;
}

bool writeFoundReaderGone(int errorNumber) {
    const DWORD code = GetLastError();
    return errorNumber == EPIPE || code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA ||
           code == ERROR_PIPE_NOT_CONNECTED;
}

bool isTerminal(std::FILE* stream) { return stream != nullptr && _isatty(_fileno(stream)) != 0; }

bool enableTerminalControl(std::FILE* stream) {
    if (!isTerminal(stream)) return false;
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool terminalSize(std::FILE* stream, int& columns, int& rows) {
    if (stream == nullptr) return false;
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle == -1) return false;
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (!GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(handle), &console)) return false;
    columns = console.srWindow.Right - console.srWindow.Left + 1;
    rows = console.srWindow.Bottom - console.srWindow.Top + 1;
    return columns > 0 && rows > 0;
}

std::string lastLibraryErrorText(const std::string& name) {
    // The system's texts were taken without their inserts: the loader's hold "%1" where
    // the file belongs ("Bad EXE format for %1.").
    std::string text = withoutLineEnd(lastErrorText());
    const std::string file = name.empty() ? std::string("the library") : "\"" + name + "\"";
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at)) {
        text.replace(at, 2, file);
        at += file.size();
    }
    return text;
}

namespace {

// A handle that asks nothing of the file but its attributes, for a folder too.
HANDLE openForAttributes(const std::string& path) {
    return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool fileIdentity(const std::string& path, FileIdentity& identity) {
    if (path.empty()) return false;
    const HANDLE file = openForAttributes(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return false;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index =
        (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool canCreateFileIn(const std::string& folder, std::string& reason) {
    // Windows has no cheap question for it: a file of our own is made there and removed.
    std::string probe = folder.empty() ? std::string(".\\") : folder;
    if (probe.back() != '\\' && probe.back() != '/') probe += '\\';
    probe += ".trackhost-probe-" + std::to_string(GetCurrentProcessId());
    const HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Said as the C runtime says a failed fopen, so that both refusals read alike.
        const DWORD code = GetLastError();
        if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) {
            reason = std::strerror(ENOENT);
        } else if (code == ERROR_ACCESS_DENIED) {
            reason = std::strerror(EACCES);
        } else {
            reason = withoutLineEnd(lastErrorText());
            if (!reason.empty() && reason.back() == '.') reason.pop_back();
        }
        return false;
    }
    CloseHandle(file);
    return true;
}

}  // namespace platform
