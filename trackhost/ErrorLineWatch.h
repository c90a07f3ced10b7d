// Watches what is printed to standard output for a while and counts the ERROR lines of
// every printer (trackhost's, the device's, a calibration library's: "name: ERROR: ..."),
// passing every line on unchanged. A check uses it, so that it never calls a run good in
// which something reported an error and carried on (a calibration library that refused
// its arguments and corrects nothing, say). It can keep the lines that hold given texts,
// for what the device says only in its messages (its summary's stations, a storage that
// refused its records).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ErrorLineWatch {
public:
    ErrorLineWatch() = default;
    ~ErrorLineWatch() { finish(); }
    ErrorLineWatch(const ErrorLineWatch&) = delete;
    ErrorLineWatch& operator=(const ErrorLineWatch&) = delete;

    // False when standard output cannot be watched; the run then goes on unwatched.
    bool start();
    // Gives standard output back and waits until every line has been passed on.
    void finish();
    // ERROR lines seen so far (all of them once finish has returned).
    uint32_t errorLines() const { return errors.load(); }
    // Lines to keep besides counting: each line that holds one of markers, without its
    // line end. Set before start.
    void keepLinesHolding(std::vector<std::string> wanted) { markers = std::move(wanted); }
    // With true, only the kept lines are passed on; the others are swallowed. Set before
    // start.
    void passOnlyKeptLines(bool only) { onlyKept = only; }
    // The lines kept so far, in order (all of them once finish has returned).
    std::vector<std::string> keptLines() const {
        std::lock_guard<std::mutex> guard(keptMutex);
        return kept;
    }

private:
    void pass();
    // Counts an ERROR line and keeps a wanted one; true when it was kept.
    bool look(const std::string& line);

    std::FILE* original = nullptr;
    std::FILE* reader = nullptr;
    std::thread passer;
    std::atomic<uint32_t> errors{0};
    std::vector<std::string> markers;
    bool onlyKept = false;
    mutable std::mutex keptMutex;
    std::vector<std::string> kept;
};
