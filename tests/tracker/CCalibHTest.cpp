// The calibration adapter against libraries built for the purpose: one with the three
// entry points that records its calls, one that exports none of them, and a name that
// does not load.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CalibTestLibrary.h"
#include "TrackerTestSupport.h"
#include "tracker/CCalibH.h"

namespace {

// The test libraries' paths come from the build, in one place.
const char* const kFullLibrary = TRACK_CALIB_TEST_LIBRARY;
// Loads like any other module but has no calib_ entry points, so isLoaded() is true while each
// call through the adapter returns false. That keeps a failed lookup apart from a failed load.
const char* const kEmptyLibrary = TRACK_CALIB_EMPTY_LIBRARY;

// Keeps, in order, the lines that contain part, without their newline; no match gives an empty
// vector. Debug output mixes the adapter's lines with others, such as those about getProcAddr, so
// the tests filter before they compare.
std::vector<std::string> linesWith(const std::string& output, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// Keeps its own load of the full library through each test, so state can still be read after the
// adapter under test is gone: the destruction test checks exitCalls once the adapter's scope has
// ended.
class CalibrationAdapter : public testing::Test {
protected:
    void SetUp() override {
        // A second load of the same module: the test reads what the library recorded.
        observer = std::make_unique<CDynamicLibH>(kFullLibrary, &printer);
        ASSERT_TRUE(observer->isLoaded());
        const auto stateOf =
            reinterpret_cast<CalibTestStateFunction>(observer->getProcAddr("calibtest_state"));
        ASSERT_NE(stateOf, nullptr);
        state = stateOf();
        // The module can stay loaded between tests and keep its counts, so each test starts from
        // zeros. The struct is plain data, which is what makes memset valid here.
        std::memset(state, 0, sizeof *state);
    }

    // Declared before observer because members are destroyed in reverse order, and observer was
    // given this printer's address.
    CMessageH printer = quietPrinter();
    CMessageH debugPrinter = quietPrinter(3);
    std::unique_ptr<CDynamicLibH> observer;
    CalibTestState* state = nullptr;
};

TEST_F(CalibrationAdapter, PassesOwnArgumentCopiesAndTheHandleAndSeesThePoseChange) {
    CCalibH calib(kFullLibrary, &printer);
    ASSERT_TRUE(calib.isLoaded());

    char first[] = "a";
    char second[] = "bb";
    char third[] = "c c";
    char* args[] = {first, second, third};
    ASSERT_TRUE(calib.init(args, 3));
    first[0] = 'X';  // the caller's strings change; the adapter's copies must not

    EXPECT_EQ(state->initCalls, 1);
    EXPECT_EQ(state->initCount, 3);
    EXPECT_STREQ(state->initArgText[0], "a");
    EXPECT_STREQ(state->initArgText[1], "bb");
    EXPECT_STREQ(state->initArgText[2], "c c");
    ASSERT_EQ(calib.argumentCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The library must get the adapter's copy of each string, not the caller's: the address
        // differs from args[i] and equals calib.argument(i).
        EXPECT_NE(state->initArgAddress[i], args[i]);
        EXPECT_EQ(state->initArgAddress[i], calib.argument(i));
    }
    EXPECT_STREQ(calib.argument(0), "a");
    EXPECT_NE(calib.calibHandle(), nullptr);

    TrackerPose pose = {1, 2, 3, 10, 20, 30};
    ASSERT_TRUE(calib.evaluate(&pose));
    EXPECT_EQ(state->evaluateHandle, calib.calibHandle());
    // The library works on the caller's pose in place through a pointer to its first float: x goes
    // from 1 to 2, roll from 30 to 42, and y stays 2.
    EXPECT_EQ(state->evaluatePose, &pose.x);
    EXPECT_EQ(pose.x, 2.0f);
    EXPECT_EQ(pose.y, 2.0f);
    EXPECT_EQ(pose.roll, 42.0f);

    ASSERT_TRUE(calib.exit());
    EXPECT_EQ(state->exitCalls, 1);
    // The handle can still be read from the adapter after exit(), while the argument copies are
    // gone: the count drops to 0 and argument(0) becomes null rather than a dangling pointer.
    EXPECT_EQ(state->exitHandle, calib.calibHandle());
    EXPECT_EQ(calib.argumentCount(), 0);
    EXPECT_EQ(calib.argument(0), nullptr);

    // Slots 0, 1 and 3 are in use; slot 2 was never looked up.
    ASSERT_EQ(calib.cache().size(), 4u);
    EXPECT_EQ(calib.cache()[0].lookedUp, 1);
    EXPECT_EQ(calib.cache()[1].lookedUp, 1);
    EXPECT_EQ(calib.cache()[2].lookedUp, 0);
    EXPECT_EQ(calib.cache()[3].lookedUp, 1);
}

TEST_F(CalibrationAdapter, InitWithoutArgumentsCallsTheLibraryWithCountZero) {
    CCalibH calib(kFullLibrary, &printer);
    // SetUp left 0 here, so -1 is needed to tell a count written by the library from one never
    // written.
    state->initCount = -1;
    ASSERT_TRUE(calib.init(nullptr, 0));
    EXPECT_EQ(state->initCalls, 1);
    EXPECT_EQ(state->initCount, 0);
    EXPECT_EQ(calib.argumentCount(), 0);
}

TEST_F(CalibrationAdapter, RefusesMoreThanTenArguments) {
    CCalibH calib(kFullLibrary, &printer);
    char text[] = "x";
    // One array serves both sides of the limit: 11 is refused and, further down, its first 10
    // entries are accepted. A negative count gets the same message as one too large.
    char* args[11] = {text, text, text, text, text, text, text, text, text, text, text};
    const std::string output = captureOutput([&] {
        EXPECT_FALSE(calib.init(args, 11));
        EXPECT_FALSE(calib.init(args, -1));
    });
    EXPECT_EQ(output,
              "VADizav: ERROR: CCalibH: invalid calibration argument list.\n"
              "VADizav: ERROR: CCalibH: invalid calibration argument list.\n");
    EXPECT_EQ(state->initCalls, 0);
    EXPECT_EQ(calib.argumentCount(), 0);
    EXPECT_TRUE(calib.init(args, 10));
    EXPECT_EQ(state->initCount, 10);
}

TEST_F(CalibrationAdapter, AnnouncesItsStepsInDebugMode) {
    std::string output = captureOutput([&] {
        // The adapter must be destroyed inside the capture, since its "destructor" line is the
        // last one expected. Construction prints the first of the two "init" lines, and evaluate
        // prints none of its own.
        CCalibH calib(kFullLibrary, &debugPrinter);
        char arg[] = "a";
        char* args[] = {arg};
        calib.init(args, 1);
        TrackerPose pose = {};
        calib.evaluate(&pose);
        calib.exit();
    });
    EXPECT_EQ(linesWith(output, "CCalibH:"), (std::vector<std::string>{
                                                 "VADizav: DEBUG: CCalibH: \"init\" called.",
                                                 "VADizav: DEBUG: CCalibH: \"init\" called.",
                                                 "VADizav: DEBUG: CCalibH: \"calib_init\" called.",
                                                 "VADizav: DEBUG: CCalibH: \"exit\" called.",
                                                 "VADizav: DEBUG: CCalibH: \"calib_exit\" called.",
                                                 "VADizav: DEBUG: CCalibH: \"destructor\" called.",
                                             }));
}

TEST_F(CalibrationAdapter, LibraryWithoutEntryPointsFailsEachCallAndLooksUpOnce) {
    std::string output;
    {
        std::unique_ptr<CCalibH> owner;
        captureOutput([&] { owner = std::make_unique<CCalibH>(kEmptyLibrary, &debugPrinter); });
        CCalibH& calib = *owner;
        ASSERT_TRUE(calib.isLoaded());
        char first[] = "a";
        char second[] = "b";
        char* args[] = {first, second};
        output = captureOutput([&] { EXPECT_FALSE(calib.init(args, 2)); });
        EXPECT_EQ(calib.argumentCount(), 2);  // the copies stay until exit
        EXPECT_EQ(linesWith(output, "CCalibH:"),
                  (std::vector<std::string>{"VADizav: DEBUG: CCalibH: \"init\" called.",
                                            "VADizav: DEBUG: CCalibH: could not call "
                                            "\"calib_init\"."}));

        output = captureOutput([&] {
            TrackerPose pose = {1, 2, 3, 4, 5, 6};
            // Three calls give a single getProcAddr line because the slot also remembers a lookup
            // that failed. The pose stays as it was.
            for (int i = 0; i < 3; ++i) {
                EXPECT_FALSE(calib.evaluate(&pose));
            }
            EXPECT_EQ(pose.x, 1.0f);
        });
        EXPECT_EQ(linesWith(output, "\"getProcAddr\" called.").size(), 1u);
        EXPECT_TRUE(linesWith(output, "CCalibH:").empty());

        output = captureOutput([&] { EXPECT_FALSE(calib.exit()); });
        EXPECT_EQ(calib.argumentCount(), 0);
        EXPECT_EQ(linesWith(output, "CCalibH:"),
                  (std::vector<std::string>{"VADizav: DEBUG: CCalibH: \"exit\" called.",
                                            "VADizav: DEBUG: CCalibH: could not call "
                                            "\"calib_exit\"."}));
        captureOutput([&] { owner.reset(); });
    }
    EXPECT_EQ(state->initCalls + state->evaluateCalls + state->exitCalls, 0);
}

TEST_F(CalibrationAdapter, NameThatDoesNotLoadStillConstructsAndInitFails) {
    std::unique_ptr<CCalibH> calib;
    std::string output = captureOutput(
        [&] { calib = std::make_unique<CCalibH>("no_such_calibration_library", &printer); });
    EXPECT_EQ(output,
              "VADizav: ERROR: CDynamicLibH: Can not load the library "
              "no_such_calibration_library\n");
    EXPECT_FALSE(calib->isLoaded());

    // Both calls get as far as the loader and each prints its own report, hence the two lines
    // expected below.
    output = captureOutput([&] {
        EXPECT_FALSE(calib->init(nullptr, 0));
        TrackerPose pose = {};
        EXPECT_FALSE(calib->evaluate(&pose));
    });
    EXPECT_EQ(linesWith(output, "Library has not been loaded.").size(), 2u);
}

TEST_F(CalibrationAdapter, DeletedWithoutExitFreesItsCopies) {
    // Under the leak checker of the sanitizer build a copy left behind fails the run.
    auto calib = std::make_unique<CCalibH>(kFullLibrary, &printer);
    char arg[] = "kept";
    char* args[] = {arg, arg};
    ASSERT_TRUE(calib->init(args, 2));
    ASSERT_TRUE(calib->init(args, 2));  // a repeated init replaces the copies
    EXPECT_EQ(calib->argumentCount(), 2);
    calib.reset();
}

// The library is told to finish exactly once: by exit(), or else by the destructor when
// calib_init was called (a device deleted without stop).
TEST_F(CalibrationAdapter, DestructionFinishesALibraryThatWasStartedAndNotFinished) {
    struct Case {
        const char* name;
        bool init;
        bool exit;
        int exitCalls;
    };
    // exitCalls is the total after destruction. The third row would give 2 if the destructor did
    // not see that exit() had run, and the last shows that exit() calls the library even without a
    // start.
    const Case cases[] = {
        {"never started", false, false, 0},
        {"started, deleted without exit", true, false, 1},
        {"started and finished", true, true, 1},
        {"finished without a start", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(state, 0, sizeof *state);
        void* handle = nullptr;
        {
            CCalibH calib(kFullLibrary, &printer);
            if (c.init) {
                ASSERT_TRUE(calib.init(nullptr, 0));
            }
            // Read while the adapter lives, for the comparison after its scope. In the first row
            // it is null and matches the exitHandle that memset cleared.
            handle = calib.calibHandle();
            if (c.exit) {
                ASSERT_TRUE(calib.exit());
            }
            // Taken before the scope ends, this tells a call made by exit() from one made by the
            // destructor: "started, deleted without exit" has 0 here and 1 below.
            EXPECT_EQ(state->exitCalls, c.exit ? 1 : 0);
        }
        EXPECT_EQ(state->exitCalls, c.exitCalls);
        EXPECT_EQ(state->exitHandle, handle);
    }
}

TEST(CalibrationAdapterPrinter, OwnPrinterIsNamedCCalibHAndAGivenOneIsKept) {
    TrackerPose pose = {};
    // Without a library each evaluate reports through the adapter's printer. The default
    // printer shows date, time and thread, so only the name and the rest are compared.
    CCalibH own(nullptr, nullptr);
    std::string output = captureOutput([&] { own.evaluate(&pose); });
    EXPECT_NE(output.find(" CCalibH["), std::string::npos) << output;
    EXPECT_NE(output.find("]: ERROR: CDynamicLibH: Library has not been loaded.\n"),
              std::string::npos)
        << output;

    const CMessageH host = quietPrinter();
    // With the host's printer given, the same message starts with VADizav, so the adapter does not
    // put its own name in place of the host's.
    CCalibH copied(nullptr, &host);
    output = captureOutput([&] { copied.evaluate(&pose); });
    EXPECT_EQ(output, "VADizav: ERROR: CDynamicLibH: Library has not been loaded.\n");
}

}  // namespace
