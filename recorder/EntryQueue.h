// The bounded queue between the threads that call the vendor library and the recorder's
// writer: a ring of bytes holding encoded entries one after the other.
//
// A calling thread only copies its entry in; when the entry does not fit, it is dropped and
// counted, never waited for. Calling threads are serialised among themselves by a mutex that
// only they take (for the copy); the writer never takes it: it reads up to the published end
// and then hands the space back, both through atomics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace recorder {

class EntryQueue {
public:
    explicit EntryQueue(std::size_t capacityBytes);
    EntryQueue(const EntryQueue&) = delete;
    EntryQueue& operator=(const EntryQueue&) = delete;

    // Copies head and then body in as one entry; false (and counted) when it does not fit.
    bool push(const unsigned char* head, std::size_t headSize, const void* body,
              std::size_t bodySize);

    // Writer side: appends every entry queued so far to out and frees their space.
    void drain(std::vector<unsigned char>& out);

    uint64_t dropped() const { return droppedCount.load(std::memory_order_relaxed); }
    // Entries taken in so far.
    uint64_t pushed() const { return pushedCount.load(std::memory_order_relaxed); }

private:
    void copyIn(uint64_t at, const unsigned char* bytes, std::size_t size);

    std::vector<unsigned char> ring;
    std::mutex producers;
    std::atomic<uint64_t> readPosition{0};   // total bytes the writer has taken
    std::atomic<uint64_t> writePosition{0};  // total bytes published by the producers
    std::atomic<uint64_t> droppedCount{0};
    std::atomic<uint64_t> pushedCount{0};
};

}  // namespace recorder
