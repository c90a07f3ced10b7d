// Google Benchmark of the recorder's cost on the calling thread: ISD_GetData of an open
// unit of eight moving stations with wands, straight to the simulator and through the
// recorder in front of it, side by side.
//
//   RecorderGetData/direct     the simulator's ISD_GetData
//   RecorderGetData/recorder   the recorder's ISD_GetData, which calls the simulator's and
//                              copies the call into its queue
//
// Each iteration times one call (manual time) and then sleeps 50 us untimed, so that the
// recorder's writer keeps up as it does at a host's rate: a writer that fell behind would
// make calls drop, and a dropped call is cheaper than a recorded one. The recorder's line
// on standard error at the end says how many calls were recorded and whether any dropped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "platform/Platform.h"
#include "tests/support/SimulatorHandle.h"

namespace {

const char* const kEightMovingWands =
    "type 1\nmodel 3\nstations 8\nactive 1 2 3 4 5 6 7 8\n"
    "motion 1 97 0.3 0.2 0.1 40 10 5\nwand 1\nmotion 2 101 0.3 0.2 0.1 40 10 5\nwand 2\n"
    "motion 3 103 0.3 0.2 0.1 40 10 5\nwand 3\nmotion 4 107 0.3 0.2 0.1 40 10 5\nwand 4\n"
    "motion 5 109 0.3 0.2 0.1 40 10 5\nwand 5\nmotion 6 113 0.3 0.2 0.1 40 10 5\nwand 6\n"
    "motion 7 127 0.3 0.2 0.1 40 10 5\nwand 7\nmotion 8 131 0.3 0.2 0.1 40 10 5\nwand 8\n";

template <typename Fn>
Fn entry(platform::LibraryHandle library, const char* name) {
    void* address = platform::findSymbol(library, name);
    Fn function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function;
}

struct Rig {
    simtest::SimulatorHandle sim;
    platform::LibraryHandle recorder = nullptr;
    isd::GetDataFn direct = nullptr;
    isd::GetDataFn recorded = nullptr;
    isd::CloseTrackerFn close = nullptr;
    int32_t handle = 0;

    bool start(std::string& error) {
        sim = simtest::loadSimulator();
        if (!sim.isLoaded()) return error = sim.error(), false;
        sim.reset();
        if (!sim.loadScenario(kEightMovingWands, &error)) return false;
        const std::string output = std::string(TRACK_BENCH_WORK) + "/recorder-bench.isdrec";
        platform::setEnvironmentVariable("ISENSE_RECORDER_CONFIG", (output + ".none").c_str());
        platform::setEnvironmentVariable("ISENSE_RECORDER_LIBRARY", sim.path().c_str());
        platform::setEnvironmentVariable("ISENSE_RECORDER_OUTPUT", output.c_str());
        recorder = platform::loadLibrary(TRACK_RECORDER_PATH);
        if (recorder == nullptr) return error = "the recorder does not load", false;
        auto open = entry<isd::OpenTrackerFn>(recorder, "ISD_OpenTracker");
        recorded = entry<isd::GetDataFn>(recorder, "ISD_GetData");
        close = entry<isd::CloseTrackerFn>(recorder, "ISD_CloseTracker");
        direct = sim.vendor().getData;
        handle = open(nullptr, 0, 0, 0);
        if (handle <= 0) return error = "the unit does not open through the recorder", false;
        return true;
    }
    // Ends the recording: its line on standard error.
    void stop() {
        if (handle > 0) close(handle);
        handle = 0;
    }
};

Rig& rig() {
    static Rig made;
    return made;
}

void getData(benchmark::State& state, bool throughRecorder) {
    std::string error;
    if (rig().handle <= 0 && !rig().start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const isd::GetDataFn fetch = throughRecorder ? rig().recorded : rig().direct;
    alignas(4) static unsigned char block[isd::kDataBlockSize];
    std::vector<double> calls;
    calls.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto before = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fetch(rig().handle, block));
        const auto after = std::chrono::steady_clock::now();
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(after - before).count();
        state.SetIterationTime(seconds);
        calls.push_back(seconds);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // The median call of this run, beside the mean that the time column gives.
    std::nth_element(calls.begin(), calls.begin() + static_cast<long>(calls.size() / 2),
                     calls.end());
    state.counters["median_call_ns"] = calls.empty() ? 0.0 : calls[calls.size() / 2] * 1e9;
}

}  // namespace

BENCHMARK_CAPTURE(getData, direct, false)
    ->Name("RecorderGetData/direct")
    ->UseManualTime()
    ->Iterations(20000);
BENCHMARK_CAPTURE(getData, recorder, true)
    ->Name("RecorderGetData/recorder")
    ->UseManualTime()
    ->Iterations(20000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed here rather than by a static destructor, which could run after the recorder's.
    rig().stop();
    return 0;
}
