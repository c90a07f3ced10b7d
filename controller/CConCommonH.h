// Controller post-processing settings of one device: the controller look-up table with
// output numbers, valuator and button orders, scaling polynomials and tracker emulation.
// Written while the device initialises; afterwards the data cycle only reads it.
#pragma once

#include <cstdint>
#include <memory>

#include "controller/ControllerEntry.h"
#include "controller/TrackerEmulation.h"

class CMessageH;
struct CConfigH;
struct ConfigOption;
struct LineOutcome;

class CConCommonH {
public:
    // Copies printer (or makes a default one named "CConCommonH"); component level 3.
    explicit CConCommonH(const CMessageH* printer = nullptr);
    ~CConCommonH();
    CConCommonH(const CConCommonH&) = delete;
    CConCommonH& operator=(const CConCommonH&) = delete;

    // A new table of count rows (replacing any old one), every row delivering nothing with
    // identity scales. False for a count of 0, with nothing changed.
    bool allocateControllers(uint32_t count, bool limitIdsToCounts);
    // Real controller id (1 to controllerCount) is delivered as outputId with its first
    // valuatorCount valuators and buttonCount buttons in their own order and identity
    // scales; other order elements are kept. False, with nothing changed, for a missing
    // table, an id out of range or more than 32 valuators or buttons.
    bool setController(uint32_t id, uint32_t outputId, uint32_t valuatorCount,
                       uint32_t buttonCount);
    // Creates or overwrites the emulation record of controller id.
    bool setTrackerEmulation(uint32_t id, uint32_t trackerId, const TrackerEmulation::Pose& pose,
                             const uint32_t (&valuatorAssign)[TrackerEmulation::kAxisCount],
                             uint32_t resetButton);
    // Deletes the table and its emulation records; false when there is none.
    bool freeControllers();
    // The polynomial of real valuator `valuator` (1 to 32) of controller id applied to x;
    // 0.0 for a missing table or numbers out of range. Allocates nothing.
    float scaleValuator(uint32_t id, uint32_t valuator, float x) const;

    // Applies the controller options of config in table order and sets the consumed flag
    // of every line it applied; false when the table or config is missing or a line had
    // an error (each reported on standard output).
    bool updateLookUpTable(CConfigH* config);
    // Prints the look-up table as INFO lines; always true.
    bool printInfo() const;

    // The look-up table, read by the data cycle: row n-1 is real controller n.
    uint32_t controllerCount() const { return controllerCount_; }
    const ControllerEntry* controllers() const { return controllers_.get(); }
    // Row of real controller id, or null when there is no such row.
    const ControllerEntry* controller(uint32_t id) const;
    // True: order numbers may not exceed a controller's counts; false: they may go to 32.
    bool limitIdsToCounts() const { return limitIdsToCounts_; }

    // Set by the driver.
    bool inputConnector;             // fixed unit order: controller-order options are not handled
    uint32_t outputControllerCount;  // controller records delivered; bounds the order options
    uint32_t outputBase;             // records already in the host's storage before ours

private:
    ControllerEntry* entry(uint32_t id);
    // The handlers of the controller's keyword table (controller/ControllerOptionParser.cpp).
    LineOutcome applyOrder(const ConfigOption& option, bool valuators);
    LineOutcome applyValuatorScale(const ConfigOption& option);
    LineOutcome applyEmulateTracker(const ConfigOption& option);
    LineOutcome applyControllerOrder(const ConfigOption& option);
    void printPolynomial(const float (&coefficients)[kScaleCoefficients]) const;
    void printControllerTag(uint32_t id) const;
    void printEmulation(uint32_t id, const TrackerEmulation& emulation) const;

    bool ownsPrinter;  // the component deletes printer when destroyed
    uint32_t controllerCount_;
    bool limitIdsToCounts_;
    std::unique_ptr<ControllerEntry[]> controllers_;
    CMessageH* printer;  // the component's own printer
};
