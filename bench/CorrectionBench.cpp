// Google Benchmark of the survey's correction library: one calib_evaluate of
// calib_correction, loaded as the device's calibration adapter loads it, for each kind of
// correction file (docs/performance.md, "The correction library's cost per pose").
//
//   CorrectionPose/<kind>   one pose corrected; the positions walk through the box and a
//                           little beyond it, so the grid's cells and the clamping all count
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Platform.h"
#include "survey/CorrectionFile.h"
#include "survey/CorrectionFit.h"

namespace {

extern "C" {
using InitFunction = void*(TRACK_CDECL*)(char**, int32_t);
using EvaluateFunction = int32_t(TRACK_CDECL*)(void*, float*);
using ExitFunction = int32_t(TRACK_CDECL*)(void*);
}

// The fit of a 5 x 5 x 5 survey of a 10 x 8 x 10 ft room whose unit's distortion grows with
// the square of the distance, to about 6 inches at the room's edges.
survey::CorrectionFit fitOf(const survey::CorrectionOptions& options) {
    std::vector<Eigen::Vector3d> measured;
    std::vector<Eigen::Vector3d> target;
    for (int i = 0; i < 125; ++i) {
        const Eigen::Vector3d p(-5 + 2.5 * (i % 5), 2 * ((i / 5) % 5), -5 + 2.5 * (i / 25));
        const Eigen::Vector3d v = p / 8;
        const Eigen::Vector3d distortion(v.x() * v.x() + 0.5 * v.y() * v.z(),
                                         0.8 * v.x() * v.z() - 0.3 * v.y() * v.y(),
                                         0.6 * v.z() * v.z() + 0.4 * v.x() * v.y());
        target.push_back(p + 0.05 * Eigen::Vector3d(std::sin(i), std::cos(2 * i), std::sin(3 * i)));
        measured.push_back(target.back() + 0.5 * distortion);
    }
    return survey::fitCorrection(measured, target, options);
}

void correctionPose(benchmark::State& state, survey::CorrectionOptions options) {
    const std::string file = std::string(TRACK_BENCH_WORK) + "/bench.correction";
    const survey::CorrectionFit fit = fitOf(options);
    std::string problem = fit.problem;
    if (!fit.good || !survey::writeCorrectionFile(file, fit.field, {}, &problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    platform::LibraryHandle library = platform::loadLibrary(TRACK_CALIB_CORRECTION);
    if (library == nullptr) {
        state.SkipWithError("calib_correction does not load");
        return;
    }
    const auto init = reinterpret_cast<InitFunction>(platform::findSymbol(library, "calib_init"));
    const auto evaluate =
        reinterpret_cast<EvaluateFunction>(platform::findSymbol(library, "calib_evaluate"));
    const auto exit = reinterpret_cast<ExitFunction>(platform::findSymbol(library, "calib_exit"));
    std::string argument = file;
    char* args[] = {argument.data()};
    void* handle = init(args, 1);
    if (handle == nullptr) {
        state.SkipWithError("calib_correction refused the file");
        platform::freeLibrary(library);
        return;
    }
    uint32_t step = 0;
    for (auto _ : state) {
        // About 1000 positions from -6 to 6 ft on x and z and -1 to 9 ft on y.
        ++step;
        float pose[6] = {-6 + 0.012f * float(step % 1000),
                         -1 + 0.01f * float((step * 7) % 1000),
                         -6 + 0.012f * float((step * 13) % 1000),
                         10,
                         20,
                         30};
        benchmark::DoNotOptimize(evaluate(handle, pose));
        benchmark::DoNotOptimize(pose);
    }
    exit(handle);
    platform::freeLibrary(library);
}

survey::CorrectionOptions polynomial(int order) {
    survey::CorrectionOptions options;
    options.order = order;
    return options;
}

survey::CorrectionOptions grid() {
    survey::CorrectionOptions options;
    options.kind = survey::CorrectionKind::Grid;
    return options;
}

}  // namespace

BENCHMARK_CAPTURE(correctionPose, polynomial2, polynomial(2));
BENCHMARK_CAPTURE(correctionPose, polynomial3, polynomial(3));
BENCHMARK_CAPTURE(correctionPose, polynomial4, polynomial(4));
BENCHMARK_CAPTURE(correctionPose, grid12, grid());

BENCHMARK_MAIN();
