// Runs a fixed amount of work, for counting its instructions under callgrind (a run of N
// and one of 2N; the difference divided by N is the cost of one, start-up cancelled), and
// measures the wall time of cycles with their real waits.
//
//   vadizav_cycle_count cycles <changed|unchanged> <simulator|replay> N
//   vadizav_cycle_count fetches <changed|unchanged> N     the simulator's ISD_GetData alone
//   vadizav_cycle_count kernel N                          the lower-bound kernel, N cycles
//   vadizav_cycle_count walltime <changed|unchanged> N    N cycles with the 10 ms wait
//
// The device is the one of the benchmarks (tests/performance/CycleRig.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchInputs.h"
#include "bench/LowerBoundKernel.h"
#include "platform/Platform.h"
#include "tests/performance/CycleRig.h"
#include "tests/support/VendorRoad.h"

namespace {

using perf::Motion;

constexpr uint32_t kReplayBlocks = 194;  // the moving unit's common period, as the benchmark

void skipWait(uint32_t) {}

int usage() {
    std::fprintf(stderr,
                 "usage: vadizav_cycle_count cycles <changed|unchanged> <simulator|replay> N\n"
                 "       vadizav_cycle_count fetches <changed|unchanged> N\n"
                 "       vadizav_cycle_count kernel N\n"
                 "       vadizav_cycle_count walltime <changed|unchanged> N\n");
    return 2;
}

bool readMotion(const char* word, Motion& motion) {
    if (std::strcmp(word, "changed") == 0) motion = Motion::moving;
    else if (std::strcmp(word, "unchanged") == 0) motion = Motion::still;
    else return false;
    return true;
}

// Accepts a whole decimal number from 1 to 10000000 and leaves count alone otherwise. "12x" fails
// because parsing stops at the x, an empty word because it yields 0, and "-5" because strtoul
// wraps it to a huge value. Refusing 0 also matters later: runCycles divides by the count, and
// percentile needs at least one sample.
bool readCount(const char* word, uint32_t& count) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(word, &end, 10);
    if (*end != '\0' || value == 0 || value > 10000000ul) return false;
    count = static_cast<uint32_t>(value);
    return true;
}

bool startRig(perf::CycleRig& rig, Motion motion) {
    if (rig.start(motion, perf::deviceOptions(TRACK_CALIB_LIBRARY))) return true;
    std::fprintf(stderr, "vadizav_cycle_count: %s\n", rig.failure().c_str());
    return false;
}

int runCycles(Motion motion, bool replay, uint32_t count) {
    perf::CycleRig rig;
    if (!startRig(rig, motion)) return 1;
    // Replay can start only after the rig has, because it records its blocks through the rig's
    // open unit handle.
    if (replay && !testhost::startReplay(rig.unitHandle(), kReplayBlocks)) {
        std::fprintf(stderr, "vadizav_cycle_count: no blocks could be recorded\n");
        return 1;
    }
    rig.cycle();  // stores every record once, as the benchmark's first cycle
    uint64_t changed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (rig.cycle() != 1) {
            std::fprintf(stderr, "vadizav_cycle_count: recvData returned -1\n");
            return 1;
        }
        // Summed over the counted cycles only; the cycle before the loop stores every record and
        // would raise the average.
        changed += rig.host().changedTrackers() + rig.host().changedControllers();
    }
    std::printf("cycles %u, records stored per cycle %.2f\n", count,
                static_cast<double>(changed) / count);
    return 0;
}

int runFetches(Motion motion, uint32_t count) {
    perf::CycleRig rig;
    if (!startRig(rig, motion)) return 1;
    isd::GetDataFn fetch = testhost::unitGetData();
    static uint8_t block[isd::kDataBlockSize];
    for (uint32_t i = 0; i < count; ++i) fetch(rig.unitHandle(), block);
    std::printf("fetches %u\n", count);
    return 0;
}

int runKernel(uint32_t count) {
    const bench::KernelFrames frames =
        bench::kernelFrames(bench::transmitterTransform(), bench::sensorTransform());
    float in[bench::kKernelStations][6];
    float out[bench::kKernelStations][6];
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t s = 0; s < bench::kKernelStations; ++s) {
            // The stations are spaced 11 poses apart: cycle 0 uses poses 0, 11, 22 and so on to
            // 77. In cycle 20 the last station asks for 97, which pathPose wraps to 0.
            const TrackerPose pose = bench::pathPose(i + 11 * s);
            const float values[6] = {pose.x, pose.y, pose.z, pose.azim, pose.elev, pose.roll};
            std::copy(values, values + 6, in[s]);
        }
        bench::lowerBoundCycle(frames, in, out);
        // Adding up one output and printing the sum gives the loop a visible result, so an
        // optimiser cannot drop it as unused.
        sum += out[0][0];
    }
    std::printf("kernel cycles %u (checksum %.3f)\n", count, sum);
    return 0;
}

// Picks the nearest rank without interpolating and turns microseconds into milliseconds. The
// samples must be sorted in ascending order and not empty, since size() - 1 would wrap. With 100
// samples, 0.99 gives 98.01 + 0.5, cut to index 98, and 0.5 gives index 50.
double percentile(const std::vector<uint64_t>& sorted, double fraction) {
    const size_t index =
        static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return static_cast<double>(sorted[index]) / 1000.0;
}

int runWallTime(Motion motion, uint32_t count) {
    perf::CycleRig rig;
    if (!startRig(rig, motion)) return 1;
    // Run while the hook still skips waits and outside the samples, so the first storing of the
    // records does not distort the maximum.
    rig.cycle();
    platform::setSleepHook(nullptr);  // the cycles wait for real
    std::vector<uint64_t> micros;
    micros.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t begin = platform::monotonicMicroseconds();
        rig.cycle();
        micros.push_back(platform::monotonicMicroseconds() - begin);
    }
    // Put back before rig goes out of scope, so that a sleep during its teardown would be skipped
    // too.
    platform::setSleepHook(skipWait);
    std::sort(micros.begin(), micros.end());
    std::printf("walltime cycles %u: min %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                count, percentile(micros, 0.0), percentile(micros, 0.5), percentile(micros, 0.99),
                percentile(micros, 1.0));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before a mode is chosen, so the waits of a rig's start are skipped as well;
    // runWallTime lifts it just for its measured loop.
    platform::setSleepHook(skipWait);
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    Motion motion = Motion::moving;
    uint32_t count = 0;
    // The argc test comes first in each condition, so argv is not read past its end. A wrong word
    // or count falls through to usage() and exit code 2, whereas a run that fails returns 1.
    if (mode == "cycles" && argc == 5 && readMotion(argv[2], motion) && readCount(argv[4], count)) {
        const std::string road = argv[3];
        if (road != "simulator" && road != "replay") return usage();
        return runCycles(motion, road == "replay", count);
    }
    if (mode == "fetches" && argc == 4 && readMotion(argv[2], motion) &&
        readCount(argv[3], count)) {
        return runFetches(motion, count);
    }
    if (mode == "kernel" && argc == 3 && readCount(argv[2], count)) return runKernel(count);
    if (mode == "walltime" && argc == 4 && readMotion(argv[2], motion) &&
        readCount(argv[3], count)) {
        return runWallTime(motion, count);
    }
    return usage();
}
