// The station's records as the device's summary gives them, read from the lines the
// device prints (its printer's header first, with or without date and time).
#include <gtest/gtest.h>

#include <string>

#include "trackhost/StationRecords.h"

namespace {

// The summary of a device with stations 1, 2 and 4, wands on 2 and 4 (button order of 4
// reversed), printed after other records of the host's (output base 3 and 1).
const char* const kSummary =
    "cave: INFO: SENSOR(S)             : 1:ON 2:ON 3:OFF 4:ON 5:OFF 6:OFF 7:OFF 8:OFF\n"
    "cave: INFO: CAVE COORDINATES      : Used\n"
    "cave: INFO: TRACKER ORDER         : <Real tra> -> <Output tra>\n"
    "cave: INFO:                       : 1->4 2->5 4->6\n"
    "cave: INFO: CONTROLLER ORDER      : <Real con> -> <Output con>\n"
    "cave: INFO:                       : 2->2 4->3\n"
    "cave: INFO: BUTTON ORDER          : <Real but> -> <Output but>\n"
    "cave: INFO:                       : 2: 1->1 2->2 3->3\n"
    "2027-01-01 10:00:00 4711 cave: INFO: BUTTON ORDER          : <Real but> -> <Output but>\n"
    "2027-01-01 10:00:00 4711 cave: INFO:                       : 4: 1->3 2->2 3->1\r\n"
    "cave: INFO: -----------------------\n";

TEST(StationRecords, TheSummarysOrdersGiveEachStationsRecords) {
    SummaryRecordReader reader;
    // In pieces that cut lines anywhere, as a pipe hands them over.
    const std::string text = kSummary;
    for (std::size_t at = 0; at < text.size(); at += 7) {
        reader.take(text.data() + at, std::min<std::size_t>(7, text.size() - at));
    }
    reader.finish();
    struct Case {
        uint32_t station, tracker, controller, firstButton;
    };
    const Case cases[] = {
        {1, 4, 0, 0}, {2, 5, 2, 1}, {3, 0, 0, 0}, {4, 6, 3, 3}, {8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station);
        const StationRecords records = reader.recordsOf(c.station);
        EXPECT_EQ(records.tracker, c.tracker);
        EXPECT_EQ(records.controller, c.controller);
        EXPECT_EQ(records.firstButton, c.firstButton);
    }
    EXPECT_EQ(reader.trackerStations(), (std::vector<uint32_t>{1, 2, 4}));
}

TEST(StationRecords, AnOrderLineReadsOnlyRightAfterItsTitle) {
    SummaryRecordReader reader;
    const std::string text =
        "cave: INFO: TRACKER ORDER         : <Real tra> -> <Output tra>\n"
        "cave: INFO: CAVE COORDINATES      : Used\n"
        "cave: INFO:                       : 1->1\n";
    reader.take(text.data(), text.size());
    reader.finish();
    EXPECT_EQ(reader.recordsOf(1).tracker, 0u);
}

}  // namespace
