// The sample calibration library through its three exports, loaded by path as the
// plug-in's calibration adapter loads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Platform.h"

#ifndef CALIB_EXAMPLE_PATH
#error "The build defines CALIB_EXAMPLE_PATH, the built calibration library."
#endif

namespace {

extern "C" {
using InitFunction = void*(TRACK_CDECL*)(char**, int32_t);
using EvaluateFunction = int32_t(TRACK_CDECL*)(void*, float*);
using ExitFunction = int32_t(TRACK_CDECL*)(void*);
}

// Loads a built calibration library by path and calls its three C functions through pointers.
// SetUp loads the library and looks the functions up, start calls calib_init and catches what it
// prints, and the tests pass the resulting handle to calib_evaluate and then to calib_exit. A null
// handle means that the arguments were refused; the two later calls are still made with it.
// GoogleTest builds a new fixture for each test, so no pointer or handle carries over.
class CalibExample : public testing::Test {
protected:
    void SetUp() override {
        library = platform::loadLibrary(CALIB_EXAMPLE_PATH);
        ASSERT_NE(library, nullptr) << CALIB_EXAMPLE_PATH << ": " << platform::lastErrorText();
        // The cast alone gives the symbol its type, so the signature and the TRACK_CDECL
        // convention must match what the library exports.
        init = reinterpret_cast<InitFunction>(platform::findSymbol(library, "calib_init"));
        evaluate =
            reinterpret_cast<EvaluateFunction>(platform::findSymbol(library, "calib_evaluate"));
        exit = reinterpret_cast<ExitFunction>(platform::findSymbol(library, "calib_exit"));
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test calls through a
        // null pointer.
        ASSERT_TRUE(init != nullptr && evaluate != nullptr && exit != nullptr);
    }
    void TearDown() override { platform::freeLibrary(library); }

    // calib_init with args, its printed line in *printed.
    void* start(std::vector<std::string> args, std::string* printed) {
        // The pointers lead into the strings of args, which do not outlive this call. The tests
        // call evaluate and exit after that, so calib_init must have taken what it needs from the
        // text by the time it returns.
        std::vector<char*> pointers;
        for (std::string& arg : args) pointers.push_back(arg.data());
        testing::internal::CaptureStdout();
        // With no arguments the count is 0 and data() may be null.
        void* handle = init(pointers.data(), static_cast<int32_t>(pointers.size()));
        *printed = testing::internal::GetCapturedStdout();
        return handle;
    }

    platform::LibraryHandle library = nullptr;
    InitFunction init = nullptr;
    EvaluateFunction evaluate = nullptr;
    ExitFunction exit = nullptr;
};

// Pins the order of the correction: scale first, then offset. With scale=2 and offset=0.5,0,-1 the
// raw x 1 becomes 1 * 2 + 0.5 = 2.5 and z 4 becomes 4 * 2 - 1 = 7; the other order would give x 3.
// Angles are added and not scaled: azimuth 10 - 90 = -80.
TEST_F(CalibExample, CorrectsThePoseInPlace) {
    struct CorrectionCase {
        std::vector<std::string> args;
        const char* printed;
        float expected[6];
    };
    // The raw pose is x 1, y -2, z 4 feet, azimuth 10, elevation 20, roll -30 degrees.
    const CorrectionCase cases[] = {
        {{},
         "calib_example: INFO: scale 1, 1, 1; offset 0, 0, 0 feet; angles 0, 0, 0 degrees.\n",
         {1, -2, 4, 10, 20, -30}},
        {{"offset=0.5,0,-1", "scale=2"},
         "calib_example: INFO: scale 2, 2, 2; offset 0.5, 0, -1 feet; angles 0, 0, 0 degrees.\n",
         {2.5f, -4, 7, 10, 20, -30}},
        {{"scale=1,-1,0.5", "angles=-90,0,30"},
         "calib_example: INFO: scale 1, -1, 0.5; offset 0, 0, 0 feet; angles -90, 0, 30 degrees.\n",
         {1, 2, 2, -80, 20, 0}},
        // A later argument of the same name replaces the earlier one.
        {{"offset=1,1,1", "offset=0,0,0.25"},
         "calib_example: INFO: scale 1, 1, 1; offset 0, 0, 0.25 feet; angles 0, 0, 0 degrees.\n",
         {1, -2, 4.25f, 10, 20, -30}},
    };
    for (const CorrectionCase& c : cases) {
        SCOPED_TRACE(c.printed);
        std::string printed;
        void* handle = start(c.args, &printed);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(printed, c.printed);
        // calib_evaluate changes the pose in place, so each case needs a fresh copy of the raw
        // one.
        float pose[6] = {1, -2, 4, 10, 20, -30};
        EXPECT_EQ(evaluate(handle, pose), 1);
        for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(pose[k], c.expected[k]) << "value " << k;
        EXPECT_EQ(exit(handle), 1);
    }
}

// Two kinds of refusal have their own wording: an unknown name or a wrong count of numbers, and
// text that is not name=number at all, where inf counts as no number. After either, evaluate
// reports 0 and exit still reports 1 for the null handle.
TEST_F(CalibExample, BadArgumentsLeaveThePoseAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {"offset=1,2",
         "argument 1 \"offset=1,2\" is not one of offset=dx,dy,dz, scale=s, "
         "scale=sx,sy,sz or angles=da,de,dr."},
        {"scale=1,2",
         "argument 1 \"scale=1,2\" is not one of offset=dx,dy,dz, scale=s, "
         "scale=sx,sy,sz or angles=da,de,dr."},
        {"shift=1,2,3",
         "argument 1 \"shift=1,2,3\" is not one of offset=dx,dy,dz, scale=s, "
         "scale=sx,sy,sz or angles=da,de,dr."},
        {"offset=1,,3",
         "argument 1 \"offset=1,,3\" is not of the form name=number,... "
         "(offset=dx,dy,dz, scale=s, scale=sx,sy,sz or angles=da,de,dr)."},
        {"scale=2x",
         "argument 1 \"scale=2x\" is not of the form name=number,... "
         "(offset=dx,dy,dz, scale=s, scale=sx,sy,sz or angles=da,de,dr)."},
        {"scale=inf",
         "argument 1 \"scale=inf\" is not of the form name=number,... "
         "(offset=dx,dy,dz, scale=s, scale=sx,sy,sz or angles=da,de,dr)."},
        {"offset",
         "argument 1 \"offset\" is not of the form name=number,... "
         "(offset=dx,dy,dz, scale=s, scale=sx,sy,sz or angles=da,de,dr)."},
    };
    for (const auto& [arg, problem] : cases) {
        SCOPED_TRACE(arg);
        std::string printed;
        void* handle = start({arg}, &printed);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(printed,
                  "calib_example: ERROR: " + std::string(problem) + " No correction is applied.\n");
        float pose[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(evaluate(handle, pose), 0);
        EXPECT_FLOAT_EQ(pose[0], 1.0f);
        EXPECT_FLOAT_EQ(pose[5], 6.0f);
        EXPECT_EQ(exit(handle), 1);
    }
}

TEST_F(CalibExample, LaterArgumentIsNamedInTheReport) {
    std::string printed;
    EXPECT_EQ(start({"scale=2", "angles=1,2"}, &printed), nullptr);
    // rfind with position 0 matches only at the start of the text. Arguments are counted from 1,
    // and the valid scale=2 before the bad one does not save the call.
    EXPECT_EQ(printed.rfind("calib_example: ERROR: argument 2 \"angles=1,2\"", 0), 0u) << printed;
}

}  // namespace
