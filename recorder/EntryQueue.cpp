#include "recorder/EntryQueue.h"

#include <algorithm>
#include <cstring>

namespace recorder {

EntryQueue::EntryQueue(std::size_t capacityBytes) : ring(capacityBytes) {}

// The caller has already checked the room. In a ring of 10 bytes, 5 bytes at position 18 start at
// 8: two fill the end, three go to the front.
void EntryQueue::copyIn(uint64_t at, const unsigned char* bytes, std::size_t size) {
    const std::size_t start = static_cast<std::size_t>(at % ring.size());
    const std::size_t first = std::min(size, ring.size() - start);
    std::memcpy(ring.data() + start, bytes, first);
    std::memcpy(ring.data(), bytes + first, size - first);
}

bool EntryQueue::push(const unsigned char* head, std::size_t headSize, const void* body,
                      std::size_t bodySize) {
    std::lock_guard<std::mutex> guard(producers);
    const uint64_t end = writePosition.load(std::memory_order_relaxed);
    const uint64_t used = end - readPosition.load(std::memory_order_acquire);
    if (headSize + bodySize > ring.size() - used) {
        droppedCount.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    copyIn(end, head, headSize);
    if (bodySize > 0) copyIn(end + headSize, static_cast<const unsigned char*>(body), bodySize);
    writePosition.store(end + headSize + bodySize, std::memory_order_release);
    pushedCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void EntryQueue::drain(std::vector<unsigned char>& out) {
    const uint64_t begin = readPosition.load(std::memory_order_relaxed);
    const uint64_t end = writePosition.load(std::memory_order_acquire);
    const std::size_t size = static_cast<std::size_t>(end - begin);
    if (size == 0) return;
    const std::size_t start = static_cast<std::size_t>(begin % ring.size());
    const std::size_t first = std::min(size, ring.size() - start);
    out.insert(out.end(), ring.begin() + static_cast<std::ptrdiff_t>(start),
               ring.begin() + static_cast<std::ptrdiff_t>(start + first));
    out.insert(out.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(size - first));
    readPosition.store(end, std::memory_order_release);
}

}  // namespace recorder
