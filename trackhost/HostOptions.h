// What trackhost was asked to do, from its command line.
#pragma once

#include <cstdint>
#include <string>

#include "trackhost/PrinterSettings.h"
#include "trackhost/RecordFormats.h"
#include "trackhost/SurveySettings.h"
#include "trackhost/view/ViewSettings.h"

struct HostOptions {
    std::string configPath;    // the configuration file
    std::string pluginPath;    // empty: the vadizav library beside trackhost
    bool simulator = false;    // load the simulator from sim/ beside trackhost first
    bool noSimulator = false;  // --check against the vendor's library
    std::string scenario;      // simulator scenario file or recording; empty: its default unit
    bool replay = false;       // --replay: the scenario must be a recording
    bool salvage = false;      // --salvage: replay what reads back of a damaged recording
    std::string inspectPath;   // --inspect: describe this recording instead of running
    std::string
        recordPath;       // --record: the recorder in front of the vendor library, into this file
    bool check = false;   // init only
    uint64_t cycles = 0;  // stop after this many cycles; 0: no count
    double seconds = 0;   // stop after this many seconds of cycles; 0: no limit
    RecordFormat format = RecordFormat::table;
    bool formatGiven = false;     // without --format: live on a terminal, else table
    std::string outputPath;       // records go here instead of standard output
    double progressEvery = 5;     // seconds between progress lines while writing a file
    double healthEvery = 0;       // seconds between health reports; 0: at the end only
    uint32_t trackersBefore = 0;  // records of the host's own already in the storages
    uint32_t controllersBefore = 0;
    PrinterSettings printer;
    ViewSettings view;      // --view, --view-room: the live view in a browser
    SurveySettings survey;  // --survey and its options: the room survey instead of the cycles

    // The simulator is used with --sim, and by --check unless --no-sim says otherwise.
    bool usesSimulator() const { return simulator || (check && !noSimulator); }
};
