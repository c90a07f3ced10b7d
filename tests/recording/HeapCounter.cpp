// Counts the bytes this test program holds through operator new, and the most it held, so
// that a test can bound what a piece of work allocates, and refuses large blocks on demand. Linked
// only into the programs that measure: it replaces the global operator new and delete.
#include "tests/recording/HeapCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front, at an offset that keeps the caller's alignment.
constexpr std::size_t kPrefix = alignof(std::max_align_t);

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> largestGiven{SIZE_MAX};

}  // namespace

namespace heapcount {

std::size_t heldBytes() { return held.load(); }
std::size_t peakBytes() { return peak.load(); }
void resetPeak() { peak.store(held.load()); }
void refuseBlocksOver(std::size_t bytes) { largestGiven.store(bytes); }

}  // namespace heapcount

void* operator new(std::size_t size) {
    if (size > largestGiven.load()) throw std::bad_alloc();
    void* block = std::malloc(size + kPrefix);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = held.fetch_add(size) + size;
    std::size_t before = peak.load();
    while (now > before && !peak.compare_exchange_weak(before, now)) {
    }
    return static_cast<unsigned char*>(block) + kPrefix;
}

void operator delete(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<unsigned char*>(pointer) - kPrefix;
    held.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }
