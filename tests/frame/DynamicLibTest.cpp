// The run-time library loader: loading, reports, and the entry-point cache by slot,
// against a test library built beside the tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "frame/CDynamicLibH.h"
#include "frame/CMessageH.h"
#include "platform/Export.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/frame/TestPaths.h"

using frametest::captureOutput;

namespace {

using AnswerFunction = int(TRACK_CDECL*)();
using TwiceFunction = int(TRACK_CDECL*)(int);

// The loader repeats the name it was given in its messages, so the tests load and compare this
// same string.
const std::string kLibrary = frametest::nativePath(FRAME_TEST_LIB);
const char* const kMissingLibrary = "no-such-library-for-frame-tests";

// Gives the tests the loader's own printer.
class Loader : public CDynamicLibH {
public:
    using CDynamicLibH::CDynamicLibH;
    // The printer is never null in these tests, with or without one handed in, so a reference will
    // do.
    const CMessageH& messages() const { return *printer; }
};

// Fits only loaders whose printer is named "Lib" and has debug on.
std::string debugLine(const char* operation) {
    return std::string("Lib: DEBUG: CDynamicLibH: \"") + operation + "\" called.\n";
}

// The tests watch the loader from outside through its printed lines. With the verbose printer each
// operation leaves a line, which tells a real system look-up from an answer out of the cache; with
// the quiet one only errors show, so an empty output means that nothing was reported.
class DynamicLib : public testing::Test {
protected:
    // The loader prints DEBUG lines at componentLevel 3, so each system look-up shows as
    // its own "getProcAddr" line.
    static CMessageH printerWithDebug(bool on) {
        CMessageH printer = frametest::quietPrinter("Lib");
        printer.debugLevel = on ? 3 : 0;
        printer.debugThreshold = 5;
        return printer;
    }

    std::unique_ptr<Loader> loaded() {
        auto loader = std::make_unique<Loader>(kLibrary.c_str(), &quiet);
        // Not fatal, since ASSERT macros can't be used in a function that returns a value. The
        // loader is handed back even if the load failed.
        EXPECT_TRUE(loader->isLoaded()) << kLibrary;
        return loader;
    }

    CMessageH quiet = printerWithDebug(false);
    CMessageH verbose = printerWithDebug(true);
};

TEST_F(DynamicLib, ConstructionCopiesThePrinterAtComponentLevel3) {
    std::unique_ptr<Loader> loader;
    // A null name at construction means "load nothing yet": init runs, but there is no error and
    // no "load" line. The same null passed to load is an error.
    const std::string out =
        captureOutput([&] { loader = std::make_unique<Loader>(nullptr, &verbose); });
    EXPECT_EQ(out, debugLine("constructor") + debugLine("init"));
    EXPECT_FALSE(loader->isLoaded());
    EXPECT_TRUE(loader->cache().empty());
    EXPECT_EQ(loader->messages().componentLevel, 3);
    EXPECT_STREQ(loader->messages().name, "Lib");
    EXPECT_EQ(verbose.componentLevel, 0);  // the handed printer itself is not changed
    EXPECT_NE(&loader->messages(), &verbose);
}

TEST_F(DynamicLib, WithoutAPrinterTheLoaderMakesItsOwn) {
    Loader loader(nullptr, nullptr);
    EXPECT_STREQ(loader.messages().name, "CDynamicLibH");
    EXPECT_EQ(loader.messages().componentLevel, 3);
    EXPECT_EQ(loader.messages().debugLevel, 0);
}

// The constructor does not throw on a failed load, so the caller has to ask isLoaded.
TEST_F(DynamicLib, ConstructionWithALibraryThatCannotLoadNamesIt) {
    std::unique_ptr<Loader> loader;
    const std::string out =
        captureOutput([&] { loader = std::make_unique<Loader>(kMissingLibrary, &quiet); });
    EXPECT_EQ(out, std::string("Lib: ERROR: CDynamicLibH: Can not load the library ") +
                       kMissingLibrary + "\n");
    EXPECT_FALSE(loader->isLoaded());
}

TEST_F(DynamicLib, LoadRefusesAnEmptyName) {
    Loader loader(nullptr, &quiet);
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        bool ok = true;
        EXPECT_EQ(captureOutput([&] { ok = loader.load(name); }),
                  "Lib: ERROR: CDynamicLibH: Library name is empty.\n");
        EXPECT_FALSE(ok);
        EXPECT_FALSE(loader.isLoaded());
    }
}

TEST_F(DynamicLib, LoadAnnouncesTheLibraryOnlyWithDebugOn) {
    Loader silent(nullptr, &quiet);
    EXPECT_EQ(captureOutput([&] { EXPECT_TRUE(silent.load(kLibrary.c_str())); }), "");

    Loader talking(nullptr, &verbose);
    EXPECT_EQ(captureOutput([&] { EXPECT_TRUE(talking.load(kLibrary.c_str())); }),
              debugLine("load") + "Lib: DEBUG: CDynamicLibH: " + kLibrary + " library loaded.\n");
    EXPECT_TRUE(talking.isLoaded());
}

TEST_F(DynamicLib, SecondLoadFailsAndKeepsTheFirstLibrary) {
    Loader loader(kLibrary.c_str(), &verbose);
    ASSERT_TRUE(loader.isLoaded());
    bool ok = true;
    // Only the "load" line appears and no "Can not load" error, so the call is refused because a
    // library is already held, before the missing one is tried.
    EXPECT_EQ(captureOutput([&] { ok = loader.load(kMissingLibrary); }), debugLine("load"));
    EXPECT_FALSE(ok);
    auto answer = reinterpret_cast<AnswerFunction>(loader.getProcAddr("frameTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
}

TEST_F(DynamicLib, GetProcAddrFindsExportsAndGivesNullForOthersWithoutReport) {
    auto loader = loaded();
    auto twice = reinterpret_cast<TwiceFunction>(loader->getProcAddr("frameTestTwice"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    // Pointing the variable at itself gives a non-null start value, so a null afterwards must have
    // come from the call.
    void* missing = &missing;
    EXPECT_EQ(captureOutput([&] { missing = loader->getProcAddr("calib_evaluate"); }), "");
    EXPECT_EQ(missing, nullptr);
}

TEST_F(DynamicLib, OperationsThatNeedALibraryReportItsAbsence) {
    // Built outside the capture, so the error from the failed load is not part of the texts
    // compared below.
    Loader loader(kMissingLibrary, &quiet);
    void* address = &address;
    EXPECT_EQ(captureOutput([&] { address = loader.getProcAddr("frameTestAnswer"); }),
              "Lib: ERROR: CDynamicLibH: Library has not been loaded.\n");
    EXPECT_EQ(address, nullptr);
    address = &address;
    EXPECT_EQ(captureOutput([&] { address = loader.getProcAddrCached("frameTestAnswer", 2); }),
              "Lib: ERROR: CDynamicLibH: Library has not been loaded.\n");
    EXPECT_EQ(address, nullptr);
    EXPECT_TRUE(loader.cache().empty());  // the cache is not touched
}

TEST_F(DynamicLib, CachedLookUpGrowsTheCacheAndLooksUpOncePerSlot) {
    Loader loader(kLibrary.c_str(), &verbose);
    ASSERT_TRUE(loader.isLoaded());
    void* const answer = loader.getProcAddr("frameTestAnswer");
    ASSERT_NE(answer, nullptr);

    void* found = nullptr;
    // Two lines mean that the cached call went on to the system look-up; a call answered from the
    // slot prints only the first. Slot 1 on an empty cache grows it to 2 entries.
    EXPECT_EQ(captureOutput([&] { found = loader.getProcAddrCached("frameTestAnswer", 1); }),
              debugLine("getProcAddrCached") + debugLine("getProcAddr"));
    EXPECT_EQ(found, answer);
    ASSERT_EQ(loader.cache().size(), 2u);
    EXPECT_EQ(loader.cache()[0].address, nullptr);  // the skipped slot stays empty
    EXPECT_EQ(loader.cache()[0].lookedUp, 0);
    EXPECT_EQ(loader.cache()[1].address, answer);
    EXPECT_EQ(loader.cache()[1].lookedUp, 1);

    // Later calls are answered from the slot, whatever name they give.
    for (const char* name : {"frameTestAnswer", "frameTestTwice"}) {
        // The slot alone is the key, so "frameTestTwice" at slot 1 still gives the address of
        // frameTestAnswer. Callers must keep one name to one slot.
        SCOPED_TRACE(name);
        EXPECT_EQ(captureOutput([&] { found = loader.getProcAddrCached(name, 1); }),
                  debugLine("getProcAddrCached"));
        EXPECT_EQ(found, answer);
    }
    EXPECT_EQ(loader.cache().size(), 2u);

    // Slot 3 on a cache of 2 grows it to 4; slot 2 stays empty.
    void* const twice = loader.getProcAddr("frameTestTwice");
    EXPECT_EQ(loader.getProcAddrCached("frameTestTwice", 3), twice);
    ASSERT_EQ(loader.cache().size(), 4u);
    EXPECT_EQ(loader.cache()[2].address, nullptr);
    EXPECT_EQ(loader.cache()[2].lookedUp, 0);
}

TEST_F(DynamicLib, AMissIsCachedToo) {
    Loader loader(kLibrary.c_str(), &verbose);
    ASSERT_TRUE(loader.isLoaded());
    void* found = &found;
    EXPECT_EQ(captureOutput([&] { found = loader.getProcAddrCached("calib_evaluate", 0); }),
              debugLine("getProcAddrCached") + debugLine("getProcAddr"));
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(loader.cache().size(), 1u);
    // The flag is kept apart from the address because a null address alone could mean either "not
    // found" or "not looked up yet".
    EXPECT_EQ(loader.cache()[0].lookedUp, 1);
    // No new look-up, even for a name the library exports.
    found = &found;
    EXPECT_EQ(captureOutput([&] { found = loader.getProcAddrCached("frameTestAnswer", 0); }),
              debugLine("getProcAddrCached"));
    EXPECT_EQ(found, nullptr);
}

TEST_F(DynamicLib, UnloadEmptiesTheCacheSoANewLibraryIsLookedUpAfresh) {
    Loader loader(kLibrary.c_str(), &verbose);
    // The call matters for its effect: it leaves slot 0 marked as looked up with a null address,
    // which the reload below must not see.
    ASSERT_NE(loader.getProcAddrCached("calib_evaluate", 0), &loader);  // a cached miss
    bool ok = false;
    EXPECT_EQ(captureOutput([&] { ok = loader.unload(); }), debugLine("unload"));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_TRUE(loader.cache().empty());
    // Clearing a vector brings the size to 0 but keeps its capacity, so this holds only if the
    // memory itself is given up.
    EXPECT_EQ(loader.cache().capacity(), 0u);  // its storage is released

    ASSERT_TRUE(loader.load(kLibrary.c_str()));
    void* found = nullptr;
    // Both lines appear, so the old miss in slot 0 is gone. Had it survived the unload, the call
    // would print one line and give null for a name the library exports.
    EXPECT_EQ(captureOutput([&] { found = loader.getProcAddrCached("frameTestAnswer", 0); }),
              debugLine("getProcAddrCached") + debugLine("getProcAddr"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(reinterpret_cast<AnswerFunction>(found)(), 42);
}

TEST_F(DynamicLib, UnloadWithoutALibrarySucceeds) {
    Loader loader(nullptr, &quiet);
    // Having nothing to unload counts as success, so unload may be called without asking isLoaded
    // first.
    EXPECT_EQ(captureOutput([&] { EXPECT_TRUE(loader.unload()); }), "");
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_TRUE(loader.cache().empty());
}

TEST_F(DynamicLib, WildSlotNumbersAreRefused) {
    auto loader = loaded();
    // The highest slot accepted; it grows the cache to 1024 entries in one call.
    ASSERT_NE(loader->getProcAddrCached("frameTestAnswer", 1023), nullptr);
    ASSERT_EQ(loader->cache().size(), 1024u);
    // 1024 is the first slot refused. For 0xFFFFFFFF a size computed as slot + 1 in 32 bits would
    // wrap to 0, so the slot number has to be checked before the cache is grown.
    for (uint32_t slot : {1024u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(slot);
        void* found = &found;
        EXPECT_EQ(
            captureOutput([&] { found = loader->getProcAddrCached("frameTestAnswer", slot); }),
            "Lib: ERROR: CDynamicLibH: Slot number is too big.\n");
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(loader->cache().size(), 1024u);
    }
}

TEST_F(DynamicLib, DestructionAnnouncesItselfAndUnloads) {
    auto loader = std::make_unique<Loader>(kLibrary.c_str(), &verbose);
    // The "unload" line comes after "destructor", so the loader's printer must outlive the unload
    // made during destruction.
    EXPECT_EQ(captureOutput([&] { loader.reset(); }),
              debugLine("destructor") + debugLine("unload"));
}

}  // namespace
