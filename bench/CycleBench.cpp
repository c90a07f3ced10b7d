// Google Benchmark of the data cycle and its parts. The device's waits are skipped through
// the sleep hook, so the figures are the cycle's own cost on top of its 10 ms wait.
//
//   Cycle/<changed|unchanged>/<simulator|replay>
//       recvData of the rig's device (tests/performance/CycleRig.h): eight stations with
//       wands, frames and the calibration library. "changed": every record differs from
//       the last cycle's; "unchanged": none does. "simulator": the data block comes from
//       the simulator, as in a host; "replay": from blocks recorded from it, so the figure
//       is the driver's work alone. The counter "changed" is the records stored a cycle.
//   SimulatorFetch/<moving|still>   the simulator's ISD_GetData alone
//   TransformPose                   one transformPose with the rig's frames
//   EncodePose                      the six fixed-point words of one pose
//   LowerBound                      the arithmetic of one cycle's eight transforms
//   StampRecord                     one record's time stamp (a clock reading)
//   StorageLockUnlock               lock and unlock of a host storage, nobody waiting
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/BenchInputs.h"
#include "bench/LowerBoundKernel.h"
#include "frame/CDataStorage.h"
#include "frame/FixedPoint.h"
#include "frame/RecordClock.h"
#include "frame/TraData.h"
#include "platform/Platform.h"
#include "tests/performance/CycleRig.h"
#include "tests/performance/PerfHost.h"
#include "tests/support/VendorRoad.h"
#include "tracker/PoseTransform.h"

namespace {

using perf::Motion;

enum class Road { simulator, replay };

// Covers the common period of the moving unit's motion (97) and its wands (2).
constexpr uint32_t kReplayBlocks = 194;

void skipWait(uint32_t) {}

void cycle(benchmark::State& state, Motion motion, Road road) {
    perf::CycleRig rig;
    if (!rig.start(motion, perf::deviceOptions(TRACK_CALIB_LIBRARY))) {
        state.SkipWithError(rig.failure().c_str());
        return;
    }
    if (road == Road::replay && !testhost::startReplay(rig.unitHandle(), kReplayBlocks)) {
        state.SkipWithError("no blocks could be recorded from the simulator");
        return;
    }
    // The first cycle stores every record, the second is the first measured kind.
    rig.cycle();
    rig.cycle();
    uint64_t changed = 0;
    bool failed = false;
    for (auto _ : state) {
        failed = rig.cycle() != 1 || failed;
        changed += rig.host().changedTrackers() + rig.host().changedControllers();
    }
    if (failed) state.SkipWithError("recvData returned -1");
    state.counters["changed"] =
        benchmark::Counter(static_cast<double>(changed), benchmark::Counter::kAvgIterations);
}

void simulatorFetch(benchmark::State& state, Motion motion) {
    perf::CycleRig rig;
    if (!rig.start(motion, perf::deviceOptions(TRACK_CALIB_LIBRARY))) {
        state.SkipWithError(rig.failure().c_str());
        return;
    }
    isd::GetDataFn fetch = testhost::unitGetData();
    alignas(4) static uint8_t block[isd::kDataBlockSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(fetch(rig.unitHandle(), block));
        benchmark::ClobberMemory();
    }
}

void transformPoseBench(benchmark::State& state) {
    const Matrix4 transmitter = bench::transmitterTransform();
    const Matrix4 sensor = bench::sensorTransform();
    const float translation[3] = {0, 0, 0};
    TrackerPose path[bench::kPathLength];
    for (uint32_t i = 0; i < bench::kPathLength; ++i) path[i] = bench::pathPose(i);
    uint32_t i = 0;
    for (auto _ : state) {
        TrackerPose pose = path[i];
        transformPose(pose, &transmitter, &sensor, translation);
        benchmark::DoNotOptimize(pose);
        i = i + 1 == bench::kPathLength ? 0 : i + 1;
    }
}

void encodePoseBench(benchmark::State& state) {
    TrackerPose path[bench::kPathLength];
    for (uint32_t i = 0; i < bench::kPathLength; ++i) path[i] = bench::pathPose(i);
    uint32_t i = 0;
    for (auto _ : state) {
        const TrackerPose& pose = path[i];
        uint32_t words[6] = {encodePose(pose.x),    encodePose(pose.y),    encodePose(pose.z),
                             encodePose(pose.azim), encodePose(pose.elev), encodePose(pose.roll)};
        benchmark::DoNotOptimize(words);
        i = i + 1 == bench::kPathLength ? 0 : i + 1;
    }
}

void lowerBound(benchmark::State& state) {
    const bench::KernelFrames frames =
        bench::kernelFrames(bench::transmitterTransform(), bench::sensorTransform());
    float path[bench::kPathLength][6];
    for (uint32_t i = 0; i < bench::kPathLength; ++i) {
        const TrackerPose pose = bench::pathPose(i);
        const float values[6] = {pose.x, pose.y, pose.z, pose.azim, pose.elev, pose.roll};
        for (int k = 0; k < 6; ++k) path[i][k] = values[k];
    }
    float in[bench::kKernelStations][6];
    float out[bench::kKernelStations][6];
    uint32_t i = 0;
    for (auto _ : state) {
        // Each station its own pose of the path, as the stations of one block.
        for (uint32_t s = 0; s < bench::kKernelStations; ++s) {
            const uint32_t p = (i + 11 * s) % bench::kPathLength;
            for (int k = 0; k < 6; ++k) in[s][k] = path[p][k];
        }
        bench::lowerBoundCycle(frames, in, out);
        benchmark::DoNotOptimize(out);
        i = i + 1 == bench::kPathLength ? 0 : i + 1;
    }
}

void stampRecordBench(benchmark::State& state) {
    TraData record;
    for (auto _ : state) {
        stampRecord(record.clock, record.seconds, record.microseconds);
        benchmark::DoNotOptimize(record);
    }
}

void storageLockUnlock(benchmark::State& state) {
    perf::HostSide host;
    CDataStorage* storage = host.trackers.storage();
    if (!host.trackers.ready()) {
        state.SkipWithError("no mutex for the host storage");
        return;
    }
    for (auto _ : state) {
        storage->lock();
        storage->unlock();
    }
}

}  // namespace

// The second argument becomes the name's text as written, so it must stay without blanks
// ("cycle/changed/simulator", as bench/figures.py reads it).
// clang-format off
BENCHMARK_CAPTURE(cycle, changed/simulator, Motion::moving, Road::simulator);
BENCHMARK_CAPTURE(cycle, unchanged/simulator, Motion::still, Road::simulator);
BENCHMARK_CAPTURE(cycle, changed/replay, Motion::moving, Road::replay);
BENCHMARK_CAPTURE(cycle, unchanged/replay, Motion::still, Road::replay);
// clang-format on
BENCHMARK_CAPTURE(simulatorFetch, moving, Motion::moving);
BENCHMARK_CAPTURE(simulatorFetch, still, Motion::still);
BENCHMARK(transformPoseBench)->Name("TransformPose");
BENCHMARK(encodePoseBench)->Name("EncodePose");
BENCHMARK(lowerBound)->Name("LowerBound");
BENCHMARK(stampRecordBench)->Name("StampRecord");
BENCHMARK(storageLockUnlock)->Name("StorageLockUnlock");

int main(int argc, char** argv) {
    platform::setSleepHook(skipWait);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
