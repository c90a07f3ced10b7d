/*
 * Replaces the global operator new and delete of the process and counts requests on the way. Each
 * new form goes through allocate or allocateAligned, which call count before asking malloc for
 * memory. The total and its two switches are process-wide atomics, so allocations from any thread
 * count while counting is on and not paused. Start comes before the stretch to measure and stop
 * after it, with pause and resume in between where needed.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace testhost {

namespace {

std::atomic<bool> counting{false};
std::atomic<bool> paused{false};
std::atomic<uint64_t> allocations{0};

// Runs before malloc, so a request that then fails is counted too. It must not allocate through
// new itself, or it would call itself again.
void count() {
    if (counting.load(std::memory_order_relaxed) && !paused.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t size) {
    count();
    // malloc(0) may give null; operator new must not.
    return std::malloc(size != 0 ? size : 1);
}

// Over-aligned blocks are carved out of a larger malloc block with the malloc pointer just
// before them (the C library of the Win32 build has no aligned_alloc that free releases).
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    count();
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* raw = std::malloc(size + align + sizeof(void*));
    if (raw == nullptr) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    // Rounds up to a multiple of align. With 8-byte pointers, raw 4112 and align 64, start is 4120
    // and aligned is 4160. Because start already lies one pointer past raw, the slot at 4152 is
    // inside the block.
    const std::uintptr_t aligned = (start + align - 1) / align * align;
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}

// Takes only pointers from allocateAligned, as it reads the malloc pointer from the slot just
// before p.
void releaseAligned(void* p) {
    if (p != nullptr) std::free(static_cast<void**>(p)[-1]);
}

}  // namespace

void startCountingAllocations() {
    allocations.store(0);
    paused.store(false);
    // Switched on last, so that the count begins from zero with any leftover pause cleared.
    counting.store(true);
}

uint64_t stopCountingAllocations() {
    counting.store(false);
    return allocations.load();
}

// A flag, not a depth: one resume ends any number of pauses.
void pauseAllocationCount() { paused.store(true); }

void resumeAllocationCount() { paused.store(false); }

}  // namespace testhost

// --- The replacements ----------------------------------------------------------------------

void* operator new(std::size_t size) {
    if (void* p = testhost::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = testhost::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return testhost::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return testhost::allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = testhost::allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = testhost::allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return testhost::allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return testhost::allocateAligned(size, alignment);
}

// The unaligned forms free p directly because allocate returns malloc's pointer unchanged.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { testhost::releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { testhost::releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    testhost::releaseAligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    testhost::releaseAligned(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    testhost::releaseAligned(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    testhost::releaseAligned(p);
}
