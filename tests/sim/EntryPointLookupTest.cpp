// The look-up of a vendor entry point under its plain name and the two stdcall decorations,
// against a library that exports a given set of names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/unitclient/EntryPointLookup.h"
#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/VendorLibrary.h"

namespace {

// The names the fake library exports; each has an address of its own.
std::vector<std::string> exported;
char addresses[8];

void* findExported(platform::LibraryHandle, const char* name) {
    for (std::size_t i = 0; i < exported.size(); ++i) {
        if (exported[i] == name) return &addresses[i];
    }
    return nullptr;
}

struct LookupCase {
    const char* label;
    isd::Entry entry;
    std::vector<std::string> exports;
    isd::NameForm form;     // expected
    std::string foundName;  // expected; empty when missing
    int exportIndex;        // of the expected address; -1 when missing
};

const LookupCase kLookupCases[] = {
    {"plain", isd::Entry::GetData, {"ISD_GetData"}, isd::NameForm::plain, "ISD_GetData", 0},
    {"microsoft",
     isd::Entry::OpenTracker,
     {"_ISD_OpenTracker@16"},
     isd::NameForm::microsoftStdcall,
     "_ISD_OpenTracker@16",
     0},
    {"mingw",
     isd::Entry::BoresightReferenced,
     {"ISD_BoresightReferenced@20"},
     isd::NameForm::mingwStdcall,
     "ISD_BoresightReferenced@20",
     0},
    {"one_argument",
     isd::Entry::CloseTracker,
     {"_ISD_CloseTracker@4"},
     isd::NameForm::microsoftStdcall,
     "_ISD_CloseTracker@4",
     0},
    {"plain_before_both_decorations",
     isd::Entry::GetData,
     {"ISD_GetData@8", "_ISD_GetData@8", "ISD_GetData"},
     isd::NameForm::plain,
     "ISD_GetData",
     2},
    {"microsoft_before_mingw",
     isd::Entry::GetData,
     {"ISD_GetData@8", "_ISD_GetData@8"},
     isd::NameForm::microsoftStdcall,
     "_ISD_GetData@8",
     1},
    {"none", isd::Entry::GetData, {}, isd::NameForm::missing, "", -1},
    // Another argument size is another function; a bare underscore is no stdcall name.
    {"wrong_argument_bytes",
     isd::Entry::GetData,
     {"_ISD_GetData@4", "ISD_GetData@12"},
     isd::NameForm::missing,
     "",
     -1},
    {"underscore_without_bytes",
     isd::Entry::GetData,
     {"_ISD_GetData"},
     isd::NameForm::missing,
     "",
     -1},
    {"other_function", isd::Entry::GetData, {"ISD_GetCameraData"}, isd::NameForm::missing, "", -1},
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.label; }

class EntryPointLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(EntryPointLookup, FindsThePlainNameFirstThenMicrosoftsThenMinGWsDecoration) {
    const LookupCase& c = GetParam();
    ASSERT_LE(c.exports.size(), sizeof addresses);
    exported = c.exports;
    const auto slot = static_cast<int32_t>(c.entry);
    const isd::FoundEntryPoint found = isd::findEntryPoint(
        &findExported, nullptr, isd::kEntryPointNames[slot], isd::kEntryPointArgumentBytes[slot]);
    EXPECT_EQ(found.form, c.form);
    EXPECT_EQ(found.name, c.foundName);
    EXPECT_EQ(found.address, c.exportIndex < 0 ? nullptr : &addresses[c.exportIndex]);
}

INSTANTIATE_TEST_SUITE_P(Exports, EntryPointLookup, ::testing::ValuesIn(kLookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
