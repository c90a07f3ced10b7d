// The waits of the Win32 platform layer: sleeps that last the asked-for time, on a
// high-resolution waitable timer where the system has one, else on Sleep with the system
// timer held at 1 ms by a FineWaitHold. Both are found at run time: the DLL imports neither
// CreateWaitableTimerExW nor winmm.dll, so it loads on any Windows, and a process on a
// Windows with the timer never loads winmm.
#include "platform/Platform.h"

#include "platform/win32/WindowsApi.h"

#include <atomic>
#include <cstring>

namespace platform {

namespace {

std::atomic<SleepHook> sleepHook{nullptr};
std::atomic<bool> highResolutionAllowed{true};
std::atomic<TimerPeriodHook> timerPeriodHook{nullptr};

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION: the timer expires at the asked time instead of at
// the system timer's next tick (Windows 10 from version 1803). Older headers lack the name.
constexpr DWORD kHighResolutionTimer = 0x00000002;
constexpr DWORD kTimerAccess = SYNCHRONIZE | TIMER_MODIFY_STATE;
// The system timer period a FineWaitHold asks for where there is no such timer.
constexpr UINT kFinePeriodMilliseconds = 1;

using CreateTimerFunction = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);
// timeBeginPeriod and timeEndPeriod of winmm.dll; TIMERR_NOERROR (0) on success.
using TimerPeriodFunction = UINT(WINAPI*)(UINT);
constexpr UINT kTimerNoError = 0;

// CreateWaitableTimerExW, looked up at run time so that the DLL still loads on a Windows
// without it, and taken only when it makes a high-resolution timer (a Windows before 1803
// refuses the flag). Null otherwise.
CreateTimerFunction findHighResolutionTimer() {
    const auto create = findEntryPoint<CreateTimerFunction>(GetModuleHandleW(L"kernel32.dll"),
                                                            "CreateWaitableTimerExW");
    if (create == nullptr) return nullptr;
    HANDLE probe = create(nullptr, nullptr, kHighResolutionTimer, kTimerAccess);
    if (probe == nullptr) return nullptr;
    CloseHandle(probe);
    return create;
}

// The timer's maker, or null when there is none or the tests turned it off.
CreateTimerFunction highResolutionTimer() {
    if (!highResolutionAllowed.load()) return nullptr;
    static const CreateTimerFunction create = findHighResolutionTimer();
    return create;
}

// Waits on a timer of its own; false when none could be made or set. A timer per wait:
// waits on several threads never share one, and nothing is left behind.
bool waitOnTimer(CreateTimerFunction create, uint32_t milliseconds) {
    HANDLE timer = create(nullptr, nullptr, kHighResolutionTimer, kTimerAccess);
    if (timer == nullptr) return false;
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10000;  // relative, in 100 ns
    const bool waited = SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0 &&
                        WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(timer);
    return waited;
}

// winmm.dll from the system folder by its full path, so that no file of that name in the
// host's folder or on the search path is loaded instead.
HMODULE loadWinmm() {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    const wchar_t name[] = L"\\winmm.dll";
    if (length == 0 || length + sizeof name / sizeof name[0] > MAX_PATH) return nullptr;
    std::memcpy(path + length, name, sizeof name);
    return LoadLibraryW(path);
}

void reportPeriod(bool begin, uint32_t milliseconds) {
    if (TimerPeriodHook hook = timerPeriodHook.load()) hook(begin, milliseconds);
}

}  // namespace

void sleepMilliseconds(uint32_t milliseconds) {
    if (SleepHook hook = sleepHook.load()) {
        hook(milliseconds);
        return;
    }
    if (milliseconds > 0) {
        if (CreateTimerFunction create = highResolutionTimer()) {
            if (waitOnTimer(create, milliseconds)) return;
        }
    }
    // Sleep(0) gives up the rest of the time slice, as a zero wait does on POSIX.
    Sleep(milliseconds);
}

void setSleepHook(SleepHook hook) { sleepHook.store(hook); }

// Each hold that asks for the period keeps its own reference to winmm.dll until it gives
// the period back, so the two calls always find the library loaded.
void FineWaitHold::take() {
    if (held_) return;
    held_ = true;
    if (highResolutionTimer() != nullptr) return;  // the waits keep to time without it
    HMODULE winmm = loadWinmm();
    const auto begin = findEntryPoint<TimerPeriodFunction>(winmm, "timeBeginPeriod");
    if (begin == nullptr || begin(kFinePeriodMilliseconds) != kTimerNoError) {
        if (winmm != nullptr) FreeLibrary(winmm);
        return;
    }
    periodMilliseconds_ = kFinePeriodMilliseconds;
    reportPeriod(true, periodMilliseconds_);
}

void FineWaitHold::release() {
    if (!held_) return;
    held_ = false;
    if (periodMilliseconds_ == 0) return;
    HMODULE winmm = GetModuleHandleW(L"winmm.dll");  // loaded by take
    const auto end = findEntryPoint<TimerPeriodFunction>(winmm, "timeEndPeriod");
    if (end != nullptr) end(periodMilliseconds_);
    reportPeriod(false, periodMilliseconds_);
    periodMilliseconds_ = 0;
    FreeLibrary(winmm);
}

void setHighResolutionWaits(bool allowed) { highResolutionAllowed.store(allowed); }

bool highResolutionWaits() { return highResolutionTimer() != nullptr; }

void setTimerPeriodHook(TimerPeriodHook hook) { timerPeriodHook.store(hook); }

}  // namespace platform
