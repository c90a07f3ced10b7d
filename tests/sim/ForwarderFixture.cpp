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

void* countedFind(platform::LibraryHandle library, const char* name) {
    ++loaderLog.lookUps[name];
    return loaderLog.missing.count(name) != 0 ? nullptr : platform::findSymbol(library, name);
}

void countedRelease(platform::LibraryHandle library) {
    ++loaderLog.releases;
    platform::freeLibrary(library);
}

}  // namespace

void ForwarderTest::SetUpTestSuite() {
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
    if (sim().isLoaded()) sim().reset();
}

void ForwarderTest::countLoaderCalls() {
    static const isd::LoaderCalls counting{&countedLoad, &countedFind, &countedRelease};
    ASSERT_TRUE(isd::setLoaderCalls(&counting));
}

LoaderLog& ForwarderTest::log() { return loaderLog; }

const SimulatorHandle& ForwarderTest::sim() { return *simulator; }

}  // namespace simtest
