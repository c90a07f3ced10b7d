// Windows: on a system without high-resolution waitable timers the device asks for the
// 1 ms system timer while its unit is open, and gives it back whenever the unit closes or the
// device goes: every timeBeginPeriod has its timeEndPeriod, whatever the road.
#include <string>
#include <vector>

#include "tests/driver/DriverFixture.h"

namespace drivertest {
namespace {

using testhost::TimerPeriodJournal;

enum class Step {
    initOk,      // init succeeds
    initFails,   // init returns -1
    cycle,       // one data cycle
    stop,        // stop
    remove,      // deleteDev
    refuseNext,  // later opens of the unit fail after the open (no tracker configuration)
};

const std::string kBegin = "timeBeginPeriod(1)";
const std::string kEnd = "timeEndPeriod(1)";

struct PeriodCase {
    const char* label;
    const char* scenario;
    std::vector<Step> steps;
    std::vector<std::vector<std::string>> journals;  // the journal after each step
};

void PrintTo(const PeriodCase& c, std::ostream* out) { *out << c.label; }

const char* const kUnit = "type 1\nmodel 3\nstations 2\nactive 1 2\n";

const PeriodCase kPeriodCases[] = {
    {"open_cycle_stop_delete",
     kUnit,
     {Step::initOk, Step::cycle, Step::stop, Step::remove},
     {{kBegin}, {kBegin}, {kBegin, kEnd}, {kBegin, kEnd}}},
    {"delete_without_stop", kUnit, {Step::initOk, Step::remove}, {{kBegin}, {kBegin, kEnd}}},
    {"stop_twice",
     kUnit,
     {Step::initOk, Step::stop, Step::stop},
     {{kBegin}, {kBegin, kEnd}, {kBegin, kEnd}}},
    {"init_again_closes_the_first_unit",
     kUnit,
     {Step::initOk, Step::initOk, Step::stop},
     {{kBegin}, {kBegin, kEnd, kBegin}, {kBegin, kEnd, kBegin, kEnd}}},
    {"init_stop_init_stop",
     kUnit,
     {Step::initOk, Step::stop, Step::initOk, Step::stop},
     {{kBegin}, {kBegin, kEnd}, {kBegin, kEnd, kBegin}, {kBegin, kEnd, kBegin, kEnd}}},
    // The unit opens, then init fails: the hold goes with the unit.
    {"init_fails_after_the_open",
     "fault trackerconfig\n",
     {Step::initFails, Step::remove},
     {{kBegin, kEnd}, {kBegin, kEnd}}},
    {"init_fails_on_a_unit_without_stations",
     "type 1\nmodel 3\nstations 2\nactive none\n",
     {Step::initFails, Step::stop, Step::remove},
     {{kBegin, kEnd}, {kBegin, kEnd}, {kBegin, kEnd}}},
    {"init_fails_after_a_successful_one",
     kUnit,
     {Step::initOk, Step::refuseNext, Step::initFails, Step::remove},
     {{kBegin}, {kBegin}, {kBegin, kEnd, kBegin, kEnd}, {kBegin, kEnd, kBegin, kEnd}}},
    // No unit was opened: nothing was asked for.
    {"no_unit_found", "fault open\n", {Step::initFails, Step::remove}, {{}, {}}},
};

class TimerPeriodTest : public DriverTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(TimerPeriodTest, EveryBeginHasItsEndWhateverTheRoad) {
    const PeriodCase& c = GetParam();
    ASSERT_EQ(c.steps.size(), c.journals.size());
    useUnit(c.scenario);
    TimerPeriodJournal journal;
    ASSERT_NE(create(&hostPrinter), nullptr);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        switch (c.steps[i]) {
        case Step::initOk:
            EXPECT_EQ(init(), 1);
            break;
        case Step::initFails:
            EXPECT_EQ(init(), -1);
            break;
        case Step::cycle:
            EXPECT_EQ(cycle(), 1);
            break;
        case Step::stop:
            EXPECT_TRUE(stop());
            break;
        case Step::remove: {
            testhost::OutputCapture quiet;
            EXPECT_TRUE(deleteDev(device));
            device = nullptr;
            break;
        }
        case Step::refuseNext:
            useUnit("fault trackerconfig\n");
            break;
        }
        EXPECT_EQ(journal.calls(), c.journals[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, TimerPeriodTest, ::testing::ValuesIn(kPeriodCases),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) {
                             return std::string(info.param.label);
                         });

using HighResolutionTimerTest = DriverTest;

// Where the system has high-resolution timers (Wine has), the waits keep to time on them
// and the system timer is left alone.
TEST_F(HighResolutionTimerTest, AskNothingOfTheSystemTimer) {
    useUnit(kUnit);
    TimerPeriodJournal journal(false);
    ASSERT_EQ(createAndInit(), 1);
    EXPECT_TRUE(stop());
    const std::vector<std::string> expected = platform::highResolutionWaits()
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{kBegin, kEnd};
    EXPECT_EQ(journal.calls(), expected);
}

}  // namespace
}  // namespace drivertest
