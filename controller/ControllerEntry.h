// One row of the controller look-up table: where one real controller's data is delivered
// and how its valuators and buttons are reordered and scaled on the way.
#pragma once

#include <cstdint>
#include <memory>

#include "controller/TrackerEmulation.h"
#include "frame/ConData.h"

// Coefficient positions in a valuatorScale element: y = a*x^3 + b*x^2 + c*x + d.
enum ScaleCoefficient : uint32_t { kScaleA = 0, kScaleB = 1, kScaleC = 2, kScaleD = 3 };
constexpr uint32_t kScaleCoefficients = 4;

struct ControllerEntry {
    uint32_t outputId;       // output controller number, 1 or more; 0: not delivered
    uint32_t valuatorCount;  // real valuators read and delivered, at most 32
    uint32_t buttonCount;    // real buttons read and delivered, at most 32
    // Element k-1: output valuator (button) number that real valuator (button) k feeds;
    // 0 drops it. Every number is 0 to 32.
    uint32_t valuatorOrder[kMaxValuators];
    uint32_t buttonOrder[kMaxButtons];
    // Element k-1: the polynomial (a, b, c, d) applied to real valuator k; identity (0, 0, 1, 0).
    float valuatorScale[kMaxValuators][kScaleCoefficients];
    // Present only once an emulation was set for this controller; freed with the row.
    std::unique_ptr<TrackerEmulation> emulation;
};
