// The recorder's configuration: its lines, relative paths from the file's folder, the
// environment over the file, and one clear problem naming the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Platform.h"
#include "recorder/RecorderConfig.h"

namespace {

using recorder::RecorderSettings;

// One text for the parser and what must come of it. A null library marks a refusal, and then only
// error is compared; otherwise library, output and limit are compared and error is not looked at.
struct ConfigCase {
    // GoogleTest uses this as the end of the test's name, so it must be unique in the table and
    // hold no blanks or punctuation.
    const char* name;
    const char* text;
    const char* library;  // expected, or null when the text is refused
    const char* output;
    // Expected bytes, not the number in the text: a megabyte counts as 1,000,000, so "limit 20"
    // gives 20000000. Without a limit line it is 0.
    uint64_t limit;
    const char* error;  // expected refusal
};

// The rows are read with "/cfg/" as the folder, so "rec.isdrec" becomes "/cfg/rec.isdrec", while a
// path with a leading slash or a drive stays as written, whatever platform runs the test. A #
// after a blank starts a comment; the one inside "/v/lib#2.so" belongs to the name.
const ConfigCase kCases[] = {
    {"AbsolutePaths", "library /opt/vendor/libisense.so\noutput /data/s-%Y.isdrec\n",
     "/opt/vendor/libisense.so", "/data/s-%Y.isdrec", 0, nullptr},
    {"RelativePathsFromTheFilesFolder",
     "# comment\n\n  library   vendor/isense-vendor.dll  \r\noutput rec.isdrec\nlimit 20\n",
     "/cfg/vendor/isense-vendor.dll", "/cfg/rec.isdrec", 20000000, nullptr},
    {"DrivePathWithBlanks", "library C:\\Program Files\\Vendor\\isense.dll\noutput D:\\r.isdrec\n",
     "C:\\Program Files\\Vendor\\isense.dll", "D:\\r.isdrec", 0, nullptr},
    {"ByteOrderMarkQuotesTrailingCommentsAndAnyCase",
     "\xEF\xBB\xBFLIBRARY \"C:\\Program Files\\V\\isense.dll\"  # the vendor's\r\n"
     "Output rec.isdrec # beside\r\nLimit 5\t# MB\r\n",
     "C:\\Program Files\\V\\isense.dll", "/cfg/rec.isdrec", 5000000, nullptr},
    {"AHashWithinAName", "library /v/lib#2.so\noutput o\n", "/v/lib#2.so", "/cfg/o", 0, nullptr},
    {"OnFailureOfAnotherWord", "onfailure stop\n", nullptr, nullptr, 0,
     "line 1: \"onfailure\" takes \"forward\" (the default) or \"refuse\", not \"stop\""},
    {"UnknownKeyword", "library a\nlibary b\n", nullptr, nullptr, 0,
     "line 2: unknown keyword \"libary\" (library, output, limit, log or onfailure)"},
    {"KeywordWithoutValue", "output\n", nullptr, nullptr, 0, "line 1: \"output\" needs a value"},
    {"LimitNotANumber", "limit 5MB\n", nullptr, nullptr, 0,
     "line 1: the limit \"5MB\" is not a number of megabytes"},
    {"LimitZero", "limit 0\n", nullptr, nullptr, 0,
     "line 1: the limit \"0\" is not a number of megabytes"},
};

class RecorderConfigLines : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(RecorderConfigLines, AreReadOrRefusedWithTheLine) {
    const ConfigCase& c = GetParam();
    RecorderSettings settings;
    std::string error;
    const bool accepted = recorder::parseRecorderConfig(c.text, "/cfg/", settings, error);
    // This must come before the comparisons below: comparing a std::string with a null char
    // pointer is undefined.
    if (c.library == nullptr) {
        EXPECT_FALSE(accepted);
        EXPECT_EQ(error, c.error);
        return;
    }
    ASSERT_TRUE(accepted) << error;
    EXPECT_EQ(settings.libraryPath, c.library);
    EXPECT_EQ(settings.outputPattern, c.output);
    EXPECT_EQ(settings.limitBytes, c.limit);
}

INSTANTIATE_TEST_SUITE_P(Recorder, RecorderConfigLines, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecorderConfig, TheStrictBehaviourAndTheLogAreChosenByLines) {
    RecorderSettings settings;
    std::string error;
    ASSERT_TRUE(recorder::parseRecorderConfig("library l\noutput o\n", "/cfg/", settings, error));
    EXPECT_FALSE(settings.refuseOnFailure);
    // This text has neither a library nor an output line and is still accepted: the parser judges
    // single lines, and loadRecorderSettings is what reports a missing output.
    ASSERT_TRUE(recorder::parseRecorderConfig("OnFailure Refuse\nlog logs/rec.log\n", "/cfg/",
                                              settings, error))
        << error;
    EXPECT_TRUE(settings.refuseOnFailure);
    EXPECT_EQ(settings.logPath, "/cfg/logs/rec.log");
    // A line that cannot be read does not lose the lines that can.
    RecorderSettings partly;
    EXPECT_FALSE(recorder::parseRecorderConfig("library /v/l.so\nlimit lots\noutput o\n", "/cfg/",
                                               partly, error));
    EXPECT_EQ(error, "line 2: the limit \"lots\" is not a number of megabytes");
    EXPECT_EQ(partly.libraryPath, "/v/l.so");
    EXPECT_EQ(partly.outputPattern, "/cfg/o");
}

// Each test sets the variables it needs; the others are emptied, which counts as unset.
void setVariables(const char* config, const char* library, const char* output, const char* limit) {
    // The environment belongs to the whole process and keeps its values between calls. Writing all
    // four each time keeps a value from an earlier step out of the next one.
    platform::setEnvironmentVariable(recorder::kConfigVariable, config);
    platform::setEnvironmentVariable(recorder::kLibraryVariable, library);
    platform::setEnvironmentVariable(recorder::kOutputVariable, output);
    platform::setEnvironmentVariable(recorder::kLimitVariable, limit);
}

class RecorderSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of the test's own: ctest runs the cases as parallel processes, and two
        // of them writing one configuration file beside one module would read each other's.
        const std::filesystem::path own =
            std::filesystem::temp_directory_path() /
            (std::string("recorder-config-") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
             std::to_string(platform::monotonicMicroseconds()));
        std::filesystem::create_directories(own);
        // The generic form has forward slashes on Windows too. The tests compare paths as plain
        // text, so folder must end in the same "/" that they build their expected paths with.
        folder = own.generic_string() + "/";
        // Only a path: no file is made here. loadRecorderSettings uses it to find the
        // configuration in the same folder.
        module = folder + "libisense.so";
        configPath = folder + recorder::kConfigFileName;
    }
    void TearDown() override {
        // With an error code remove_all reports a failure instead of throwing, so the variables
        // below are still emptied.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        setVariables("", "", "", "");
    }
    void writeConfig(const std::string& text) {
        // Opening replaces the whole earlier text, and binary mode keeps each line end as given.
        // The stream closes on return, so a load that follows sees the complete file.
        std::ofstream file(configPath, std::ios::binary);
        file << text;
    }
    std::string folder;
    std::string module;
    std::string configPath;
};

TEST_F(RecorderSettingsFile, IsFoundBesideTheRecorderAndTheEnvironmentOverridesIt) {
    writeConfig("library vendor.so\noutput out.isdrec\nlimit 7\n");
    setVariables("", "", "", "");
    RecorderSettings settings;
    std::string error;
    ASSERT_TRUE(recorder::loadRecorderSettings(module, settings, error)) << error;
    EXPECT_EQ(settings.libraryPath, folder + "vendor.so");
    EXPECT_EQ(settings.outputPattern, folder + "out.isdrec");
    EXPECT_EQ(settings.limitBytes, 7000000u);

    // The file still says 7 and settings still holds its values, so each expectation below passes
    // only if the environment's value took its place.
    setVariables("", "/real/lib.so", "/elsewhere/x.isdrec", "9");
    ASSERT_TRUE(recorder::loadRecorderSettings(module, settings, error)) << error;
    EXPECT_EQ(settings.libraryPath, "/real/lib.so");
    EXPECT_EQ(settings.outputPattern, "/elsewhere/x.isdrec");
    EXPECT_EQ(settings.limitBytes, 9000000u);

    // Relative paths of the environment are taken from the configuration's folder too, and
    // the log lies beside the configuration.
    setVariables("", "vendor-2.so", "sub/x.isdrec", "");
    ASSERT_TRUE(recorder::loadRecorderSettings(module, settings, error)) << error;
    EXPECT_EQ(settings.libraryPath, folder + "vendor-2.so");
    EXPECT_EQ(settings.outputPattern, folder + "sub/x.isdrec");
    // Neither the file nor these variables name a log, so this is the default name.
    EXPECT_EQ(settings.logPath, folder + recorder::kLogFileName);
}

TEST_F(RecorderSettingsFile, AMissingOrWrongConfigurationIsOneLineNamingTheFile) {
    setVariables("", "", "", "");
    RecorderSettings settings;
    std::string error;
    EXPECT_FALSE(recorder::loadRecorderSettings(module, settings, error));
    EXPECT_EQ(error, configPath +
                         ": cannot read the recorder's configuration (nor do "
                         "ISENSE_RECORDER_LIBRARY and ISENSE_RECORDER_OUTPUT give it)");
    EXPECT_EQ(error.find('\n'), std::string::npos);

    writeConfig("library vendor.so\n");
    EXPECT_FALSE(recorder::loadRecorderSettings(module, settings, error));
    EXPECT_EQ(error, configPath + ": no \"output\" line names the recording file");

    // Library and output are both given here, which leaves the unknown keyword as the only reason
    // to refuse.
    writeConfig("library vendor.so\noutput o\nsize 3\n");
    EXPECT_FALSE(recorder::loadRecorderSettings(module, settings, error));
    EXPECT_EQ(error,
              configPath +
                  ": line 3: unknown keyword \"size\" (library, output, limit, log or onfailure)");

    // Without a file the environment alone will do, as trackhost --record gives it.
    std::remove(configPath.c_str());
    // The limit stays empty: library and output are enough without a file.
    setVariables("", "/real/lib.so", "/r.isdrec", "");
    EXPECT_TRUE(recorder::loadRecorderSettings(module, settings, error)) << error;
    // Another configuration named by the environment is read instead of the one beside.
    setVariables((folder + "none.cfg").c_str(), "", "", "");
    // Library and output had to be emptied again, since with them the environment alone would do,
    // as just above.
    EXPECT_FALSE(recorder::loadRecorderSettings(module, settings, error));
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // message begins; the rest of it is left open.
    EXPECT_EQ(error.rfind(folder + "none.cfg: cannot read", 0), 0u) << error;
}

TEST(RecorderOutputPattern, TakesTheLocalDateAndTime) {
    // 2026-07-01 12:00:00 UTC: the same day in every zone from UTC-11 to UTC+11.
    const int64_t noon = 1782907200;
    // Local time is 01:00 at UTC-11 and 23:00 at UTC+11, both on 1 July. An hour field in the
    // pattern would make the result depend on the machine's zone.
    EXPECT_EQ(recorder::expandOutputPattern("/r/s-%Y%m%d.isdrec", noon), "/r/s-20260701.isdrec");
    EXPECT_EQ(recorder::expandOutputPattern("plain.isdrec", noon), "plain.isdrec");
}

}  // namespace
