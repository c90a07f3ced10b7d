// Fuzz target: CConCommonH::updateLookUpTable on a table made from fuzz bytes, then the
// summary and every valuator's scaling over its input range. Beside the sanitizers'
// findings it stops when the table breaks what the data cycle relies on: counts and order
// entries that index the record's 32 valuators and buttons.
//
// Input: the first byte chooses the settings, the rest is the table (fuzz/FuzzConfigTable.h).
//   bit 0     inputConnector (as the driver sets it) or not (controller orders accepted)
//   bit 1     limitIdsToCounts
//   bits 2-4  controllers in the table, 1 to 8, each with two valuators and eight buttons
//   bits 5-7  outputControllerCount, 0 to 7; controllers 1 to it get the outputs 1, 2, 3 ...
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "controller/CConCommonH.h"
#include "frame/FixedPoint.h"
#include "fuzz/FuzzConfigTable.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/TestHost.h"

namespace {

[[noreturn]] void fail(const char* what, unsigned long value) {
    std::fprintf(stderr, "ControllerOptionsFuzzer: %s (%lu)\n", what, value);
    std::abort();
}

void checkOrder(const uint32_t* order, uint32_t size, const char* what) {
    for (uint32_t i = 0; i < size; ++i) {
        if (order[i] > size) fail(what, order[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    fuzz::FuzzConfigTable table(data + 1, size - 1);

    const CMessageH printer = testhost::quietPrinter("host");
    CConCommonH settings(&printer);
    const uint32_t count = 1u + ((choice >> 2) & 7u);
    settings.inputConnector = (choice & 1) != 0;
    settings.outputControllerCount = (choice >> 5) & 7u;
    settings.allocateControllers(count, (choice & 2) != 0);
    for (uint32_t id = 1; id <= count; ++id) {
        settings.setController(id, id <= settings.outputControllerCount ? id : 0, 2, 8);
    }

    settings.updateLookUpTable(table.get());

    if (settings.controllerCount() != count)
        fail("the table changed size", settings.controllerCount());
    for (uint32_t id = 1; id <= count; ++id) {
        const ControllerEntry& entry = *settings.controller(id);
        if (entry.outputId > settings.outputControllerCount) fail("output number", entry.outputId);
        if (entry.valuatorCount > kMaxValuators) fail("valuator count", entry.valuatorCount);
        if (entry.buttonCount > kMaxButtons) fail("button count", entry.buttonCount);
        checkOrder(entry.valuatorOrder, kMaxValuators, "valuator order entry");
        checkOrder(entry.buttonOrder, kMaxButtons, "button order entry");
        if (entry.emulation) {
            for (uint32_t axis = 0; axis < TrackerEmulation::kAxisCount; ++axis) {
                if (entry.emulation->valuatorAssign[axis] > kMaxValuators) {
                    fail("emulation valuator", entry.emulation->valuatorAssign[axis]);
                }
            }
        }
    }

    settings.printInfo();
    for (uint32_t id = 1; id <= count; ++id) {
        for (uint32_t valuator = 1; valuator <= kMaxValuators; ++valuator) {
            for (float x : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
                encodeValuator(settings.scaleValuator(id, valuator, x));
            }
        }
    }
    return 0;
}
