// The operating-system calls of the plug-in, declared once. One implementation per system
// (platform/posix, platform/win32) is chosen by the build; nothing else calls the system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

// --- Dynamic libraries -----------------------------------------------------------------
// A name with a path separator is opened as a path; a bare name goes through the system's
// search order (and finds a module of that name that the process has already loaded).
using LibraryHandle = void*;
LibraryHandle loadLibrary(const char* name);                // null on failure
void* findSymbol(LibraryHandle library, const char* name);  // null when not exported
void freeLibrary(LibraryHandle library);

// Text of the calling thread's last system error (Win32: GetLastError through the system
// message table, with its own line end; POSIX: strerror(errno)).
std::string lastErrorText();

// --- Host mutex --------------------------------------------------------------------------
// The handle is the host's: a Win32 mutex handle, or on POSIX the address of a
// pthread_mutex_t that the host owns. Waits have no time limit. A mutex whose owner died
// (Win32 WAIT_ABANDONED, POSIX EOWNERDEAD) gives false, yet the caller then holds it, so
// its following unlock releases it.
bool lockMutex(void* handle);
bool unlockMutex(void* handle);

// --- Time ----------------------------------------------------------------------------------
// Sleeps for the given milliseconds. Every fixed wait of the plug-in goes through here so
// that a test can replace the wait for the whole process (a null hook restores real sleep).
using SleepHook = void (*)(uint32_t milliseconds);
void sleepMilliseconds(uint32_t milliseconds);
void setSleepHook(SleepHook hook);

// On Windows a plain Sleep lasts until a tick of the system timer, every 15.6 ms unless some
// process has asked for a finer one, so a 10 ms wait would take 15.6 ms. sleepMilliseconds
// therefore waits on a high-resolution waitable timer where the system has one (Windows 10
// from version 1803, Wine). Where it has none it sleeps, and a FineWaitHold asks for the
// 1 ms system timer (timeBeginPeriod) while it is held: the device holds one while its unit
// is open. Elsewhere waits keep to the asked time anyway and a hold does nothing.
class FineWaitHold {
public:
    FineWaitHold() = default;
    ~FineWaitHold() { release(); }
    FineWaitHold(const FineWaitHold&) = delete;
    FineWaitHold& operator=(const FineWaitHold&) = delete;

    void take();     // nothing while held
    void release();  // gives back what take asked for; nothing while not held
    bool held() const { return held_; }

private:
    bool held_ = false;
    // The system timer period asked for, 0: none. Only the Windows layer asks for one.
    [[maybe_unused]] uint32_t periodMilliseconds_ = 0;
};

// For tests: false makes sleepMilliseconds and later holds act as on a Windows without the
// high-resolution timer; true (the default) uses it where the system has one.
void setHighResolutionWaits(bool allowed);
// True when sleepMilliseconds waits on the high-resolution timer.
bool highResolutionWaits();
// For tests: called after each request for the system timer's period that the layer makes
// (begin true: timeBeginPeriod, false: timeEndPeriod) with the period; null: none.
using TimerPeriodHook = void (*)(bool begin, uint32_t milliseconds);
void setTimerPeriodHook(TimerPeriodHook hook);

// One reading of the system clock, millisecond resolution, with the local time zone.
struct ClockReading {
    int32_t seconds;         // since 1970-01-01 00:00:00 UTC
    uint16_t milliseconds;   // 0 to 999
    int16_t minutesWest;     // standard-time offset of the local zone, minutes west of UTC
    int16_t daylightSaving;  // non-zero while daylight-saving time is in force
};
ClockReading readClock();

// Re-entrant conversion of a calendar time to local time; false when it cannot convert.
bool toLocalTime(std::time_t time, std::tm& out);

// --- Threads -------------------------------------------------------------------------------
// The operating system's identifier of the calling thread (Win32 thread id, Linux tid).
uint32_t currentThreadId();

// A thread of one's own, for work that must not hold up the caller (the recorder's writer).
// Null when the system cannot start one. joinThread waits for the thread to end and releases
// it; every started thread is joined exactly once.
using ThreadHandle = void*;
ThreadHandle startThread(void (*entry)(void* argument), void* argument);
void joinThread(ThreadHandle thread);
// Releases the thread without waiting for it (instead of joinThread): for a module being
// unloaded, where the system may not let a thread end until the unload is over.
void detachThread(ThreadHandle thread);

// --- Modules and the environment ---------------------------------------------------------
// Full path of the loaded module (executable or library) that contains address, such as a
// function of the caller's own module; empty when unknown.
std::string modulePathOf(const void* address);

// Full path of a library loaded by loadLibrary; empty when unknown.
std::string libraryPath(LibraryHandle library);

// The path at which the system's search order finds the library of this bare name, without
// loading it (glibc cannot unload every library, and one left loaded would satisfy every
// later load of its name); empty when none is found. POSIX follows LD_LIBRARY_PATH, then
// the folders of /etc/ld.so.conf and the system's own; Windows, which unloads a library
// freed, asks its loader.
std::string findLibraryInSearchOrder(const char* name);

// The process's environment variable (Win32: the process's own block, which every module
// shares whatever its run-time); false when it is not set.
bool environmentVariable(const char* name, std::string& value);
// Sets the variable for this process and the modules it loads later; false on failure.
bool setEnvironmentVariable(const char* name, const char* value);

// --- Files -------------------------------------------------------------------------------
// A new file at path, opened for binary writing, created only when no file of that name
// exists (never replacing one, also when another process creates it at the same moment).
// Null on failure, with exists set when the name was taken and error the system's reason.
std::FILE* createNewFile(const std::string& path, bool& exists, std::string& error);

// --- Host side ---------------------------------------------------------------------------
// What a host (the bench host, the tests) needs beside the plug-in's own calls.

// A new mutex for a host storage, as the plug-in's lockMutex expects it (Win32 mutex
// handle; POSIX robust pthread mutex, so that a dead owner is reported). Null on failure.
void* createMutex();
void destroyMutex(void* handle);

// Full path of the running executable (empty when unknown); its folder ends before the
// last path separator, which pathSeparator() gives.
std::string executablePath();
char pathSeparator();

// Monotonic time in microseconds since an arbitrary start, for rates, gaps and time limits.
// As with the sleeps, a test can replace this clock for the whole process, so that a time
// limit is checked without being spent (a null hook restores the system's clock).
using MonotonicClockHook = uint64_t (*)();
uint64_t monotonicMicroseconds();
void setMonotonicClockHook(MonotonicClockHook hook);

// Wall-clock time in microseconds since 1970-01-01 00:00:00 UTC.
int64_t wallClockMicroseconds();

// Whether a listening socket should set SO_REUSEADDR. On POSIX it only lets a restarted
// server bind while its old connections linger in TIME_WAIT; on Windows it would let a
// second program bind the same port and take its connections, so there it stays off.
bool listenerReusesAddress();

// Calls handler for every request to end the process: on POSIX SIGINT (Ctrl+C), SIGTERM
// and SIGHUP (the terminal hung up); on Windows Ctrl+C, Ctrl+Break and the console's close,
// after which the close waits for the process to end as long as the system lets it. On
// POSIX a write to a pipe whose reader has gone then fails with EPIPE instead of ending
// the process (SIGPIPE is ignored). The handler may only set flags and call
// writeStandardError.
void onInterrupt(void (*handler)());

// Writes text to standard error at once, past every buffer; safe inside the interrupt
// handler.
void writeStandardError(const char* text);

// Reads up to size bytes of standard input as they come, past the C runtime's streams (whose
// locks a flush of every stream would wait for while a read is blocked): the bytes read, 0
// at its end or when it cannot be read.
size_t readStandardInput(char* buffer, size_t size);

// A new stream on the process's standard output as it is now (null on failure), for
// output that must stay there after pointStandardOutputAtError.
std::FILE* duplicateStandardOutput();
// Sends whatever is written to standard output from now on to standard error: the C
// runtime's standard output, and on Windows the process's standard output handle too, so
// that a library printing there is moved as well. False when it cannot.
bool pointStandardOutputAtError();
// Sends standard output (as pointStandardOutputAtError does, Windows handle included) into
// a new pipe: pipeReader reads what is written there from now on, original writes where
// standard output went before. False when it cannot; nothing is changed then.
bool pipeStandardOutput(std::FILE*& original, std::FILE*& pipeReader);
// Gives standard output back to original (from pipeStandardOutput), which closes the
// pipe's writing end so that its reader sees the end; original stays open.
bool restoreStandardOutput(std::FILE* original);

// Called right after a write to a stream failed with errorNumber (errno): true when it
// failed because the stream is a pipe whose reader has closed it (POSIX EPIPE; Windows
// reports a closed pipe through its own error codes, which the C runtime may map to
// another errno).
bool writeFoundReaderGone(int errorNumber);

// True when stream is connected to a terminal (a console on Windows).
bool isTerminal(std::FILE* stream);
// Lets the terminal of stream follow the ANSI control sequences that move the cursor and
// clear lines (a Windows console needs to be told); false when it cannot.
bool enableTerminalControl(std::FILE* stream);

// The size of the terminal (console window) of stream in character cells; false when
// stream is no terminal or the system does not say.
bool terminalSize(std::FILE* stream, int& columns, int& rows);

// Text of the last failure of loadLibrary (POSIX: dlerror; Win32: as lastErrorText), for
// a library that exists but does not load; without a line end on either system. name is
// the library as it was asked for: Windows' texts that hold a place for the file ("%1")
// get it there.
std::string lastLibraryErrorText(const std::string& name = std::string());

// --- Host side: files ---------------------------------------------------------------
// What tells a file from every other on the machine, whatever path names it (a second
// spelling, a link): device and inode on POSIX, volume serial number and file index on
// Windows.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};
// False when path names nothing that exists or the system cannot tell.
bool fileIdentity(const std::string& path, FileIdentity& identity);

// Whether this process may create a file in folder (empty: the current folder); false with
// the system's reason when it may not (no such folder, no permission).
bool canCreateFileIn(const std::string& folder, std::string& reason);

}  // namespace platform
