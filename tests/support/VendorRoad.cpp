/*
 * Puts a function of its own, the seam, in place of ISD_GetData when the driver looks up the
 * vendor's entry points. installVendorRoad() gives the loader a table of calls whose lookups pass
 * through throughSeam(), which remembers the unit's real function. Each fetch through the seam is
 * then counted, runs between the two hooks and takes its block from the replay if one is active,
 * else from the unit. Start and stop a replay only while no fetch is running, since its state is
 * not atomic.
 */
#include "tests/support/VendorRoad.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "driver/unitclient/VendorLibrary.h"
#include "platform/Platform.h"
#include "tests/support/SyntheticUnit.h"

namespace testhost {

namespace {

std::atomic<isd::GetDataFn> realGetData{nullptr};
std::atomic<FetchHook> beforeFetch{nullptr};
std::atomic<FetchHook> afterFetch{nullptr};
std::atomic<uint64_t> fetches{0};

// Written only between cycles (startReplay, stopReplay), read by the fetches.
std::vector<uint8_t> replayBlocks;
uint32_t replayCount = 0;
uint32_t replayNext = 0;

int32_t TRACK_CDECL seamGetData(int32_t handle, void* block) {
    // Relaxed order is enough for a bare count that no other data depends on.
    fetches.fetch_add(1, std::memory_order_relaxed);
    if (FetchHook hook = beforeFetch.load()) hook();
    // Stays 0, a failed fetch, when there is neither a replay nor a remembered function.
    int32_t result = 0;
    if (replayCount != 0) {
        std::memcpy(block, &replayBlocks[isd::kDataBlockSize * replayNext], isd::kDataBlockSize);
        // Wraps round at the end: with three blocks the indexes run 0, 1, 2, 0.
        replayNext = replayNext + 1 == replayCount ? 0 : replayNext + 1;
        result = 1;
    } else if (isd::GetDataFn live = realGetData.load()) {
        result = live(handle, block);
    }
    if (FetchHook hook = afterFetch.load()) hook();
    return result;
}

// The unit's ISD_GetData is remembered and the seam handed out in its place.
void* throughSeam(const char* name, void* address) {
    // A null address is passed on as it is, so an entry point the unit lacks still looks missing
    // to the driver.
    if (address == nullptr || std::strcmp(name, "ISD_GetData") != 0) return address;
    isd::GetDataFn live;
    static_assert(sizeof live == sizeof address, "entry points are plain addresses");
    std::memcpy(&live, &address, sizeof live);
    realGetData.store(live);
    isd::GetDataFn seam = &seamGetData;
    void* seamAddress;
    std::memcpy(&seamAddress, &seam, sizeof seamAddress);
    return seamAddress;
}

void* findSimulatorEntry(platform::LibraryHandle library, const char* name) {
    return throughSeam(name, platform::findSymbol(library, name));
}

// The synthetic unit is no module: its "library" is this marker, which nothing frees.
char syntheticLibrary;

platform::LibraryHandle loadSyntheticUnit(const char*) {
    resetSyntheticUnit();
    return &syntheticLibrary;
}

void* findSyntheticEntry(platform::LibraryHandle, const char* name) {
    return throughSeam(name, syntheticUnitEntry(name));
}

void releaseSyntheticUnit(platform::LibraryHandle) {}

constexpr isd::LoaderCalls kSimulatorCalls{&platform::loadLibrary, &findSimulatorEntry,
                                           &platform::freeLibrary};
constexpr isd::LoaderCalls kSyntheticCalls{&loadSyntheticUnit, &findSyntheticEntry,
                                           &releaseSyntheticUnit};

}  // namespace

bool installVendorRoad(StandInUnit unit) {
    fetches.store(0);
    return isd::setLoaderCalls(unit == StandInUnit::synthetic ? &kSyntheticCalls
                                                              : &kSimulatorCalls);
}

void removeVendorRoad() {
    stopReplay();
    setFetchHooks({});
    // Must come before the loader calls are reset: the library was loaded through this road's
    // table, and the synthetic unit's marker is no handle that the platform could free.
    isd::unloadVendorLibrary();
    isd::setLoaderCalls(nullptr);
    realGetData.store(nullptr);
}

void setFetchHooks(const FetchHooks& hooks) {
    beforeFetch.store(hooks.before);
    afterFetch.store(hooks.after);
}

bool startReplay(int32_t handle, uint32_t count) {
    stopReplay();
    isd::GetDataFn live = realGetData.load();
    // The real function is known only after the driver has looked up ISD_GetData, so a replay
    // cannot start before that.
    if (live == nullptr || count == 0) return false;
    std::vector<uint8_t> blocks(isd::kDataBlockSize * count);
    for (uint32_t i = 0; i < count; ++i) {
        // Calls the unit directly, so these recordings neither raise fetchCount() nor run the
        // hooks. A failure drops the local blocks and leaves the replay off.
        if (live(handle, &blocks[isd::kDataBlockSize * i]) == 0) return false;
    }
    replayBlocks.swap(blocks);
    replayNext = 0;
    // A count above 0 is what switches seamGetData() to the replay, so it is set after the blocks
    // and the index.
    replayCount = count;
    return true;
}

void stopReplay() {
    replayCount = 0;
    replayNext = 0;
    replayBlocks.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back as well.
    replayBlocks.shrink_to_fit();
}

isd::GetDataFn unitGetData() { return realGetData.load(); }

uint64_t fetchCount() { return fetches.load(); }

}  // namespace testhost
