/*
 * Stands between the forwarders and the platform loader: loads, look-ups and releases are written
 * to one shared log, which can also make the library seem absent, short of entry points or
 * exported under stdcall names. Tests start from a fresh log and a reset simulator. Teardown
 * unloads the library before it takes the counting calls out.
 */
#include "tests/sim/ForwarderFixture.h"

namespace simtest {

namespace {

SimulatorHandle* simulator = nullptr;
LoaderLog loaderLog;

platform::LibraryHandle countedLoad(const char* name) {
    ++loaderLog.loads;
    loaderLog.lastLoadedName = name;
    return loaderLog.failLoad ? nullptr : platform::loadLibrary(name);
}

// The simulator's plain name behind a name of the library's export form; empty when the
// name is not of that form.
std::string plainName(const std::string& name, isd::NameForm form) {
    // For "_ISD_GetData@8" in the Microsoft form, at is 12 and substr(1, 11) gives "ISD_GetData".
    const std::size_t at = name.rfind('@');
    switch (form) {
    case isd::NameForm::plain:
        return at == std::string::npos ? name : std::string();
    case isd::NameForm::microsoftStdcall:
        return at != std::string::npos && name[0] == '_' ? name.substr(1, at - 1) : std::string();
    case isd::NameForm::mingwStdcall:
        return at != std::string::npos && name[0] != '_' ? name.substr(0, at) : std::string();
    case isd::NameForm::missing:
        break;
    }
    return std::string();
}

void* countedFind(platform::LibraryHandle library, const char* name) {
    // Counted under the name as asked for, decoration included, and before the name can be
    // refused.
    ++loaderLog.lookUps[name];
    const std::string plain = plainName(name, loaderLog.exportForm);
    if (plain.empty() || loaderLog.missing.count(plain) != 0) return nullptr;
    return platform::findSymbol(library, plain.c_str());
}

void countedRelease(platform::LibraryHandle library) {
    ++loaderLog.releases;
    platform::freeLibrary(library);
}

}  // namespace

void ForwarderTest::SetUpTestSuite() {
    // Derived suites run this again; the null check lets them share one handle.
    if (simulator == nullptr) simulator = new SimulatorHandle(loadSimulator());
}

void ForwarderTest::SetUp() {
    ASSERT_TRUE(sim().isLoaded()) << sim().error();
    ASSERT_FALSE(isd::vendorLibraryLoaded()) << "an earlier test left the library loaded";
    loaderLog = LoaderLog();
    sim().reset();
}

void ForwarderTest::TearDown() {
    isd::unloadVendorLibrary();
    isd::setLoaderCalls(nullptr);
    isd::reportLoadingTo(nullptr);
    if (sim().isLoaded()) sim().reset();
}

void ForwarderTest::countLoaderCalls() {
    // Static, because the forwarders are given its address and use it after this returns.
    static const isd::LoaderCalls counting{&countedLoad, &countedFind, &countedRelease};
    ASSERT_TRUE(isd::setLoaderCalls(&counting));
}

LoaderLog& ForwarderTest::log() { return loaderLog; }

const SimulatorHandle& ForwarderTest::sim() { return *simulator; }

}  // namespace simtest
