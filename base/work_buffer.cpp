#include "base/work_buffer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "base/lock.h"
#include "base/log.h"
#include "base/work_buffer_testing.h"

std::atomic<std::uint32_t> WorkStringBufferPhase{1};

namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using BufferPtr = std::unique_ptr<unsigned char, FreeDeleter>;
// Buffers by size in bytes; equal sizes may repeat.
using BufferMap = std::multimap<std::uint32_t, BufferPtr>;

// Buffers an aged generation may hand back to the free store, and the size of
// the free store above which each refresh sheds one buffer.
constexpr std::size_t kFreeBufferLimit = 64;
// The largest buffer the store makes; a request this large or larger fails.
constexpr std::size_t kLargestWorkBuffer = 4294967232u;
constexpr std::uint32_t kAgingsPerHandout = 3;

struct WorkBufferPool {
    std::array<BufferMap, 3> generations;  // 0 the oldest, 2 the newest
    // Agings still due (0 = idle); written under the lock, read without it.
    std::atomic<std::uint32_t> countdown{0};
};

// Set when the store has been destroyed at exit, so that late callers take
// ring buffers instead of touching a dead store.
std::atomic<bool> g_store_destroyed{false};

class WorkBufferStore {
public:
    ~WorkBufferStore() { g_store_destroyed.store(true, std::memory_order_release); }

    std::optional<WorkBuffer> TakeWorkBuffer(WorkBufferPool& pool, std::size_t request);
    void AgeWorkBufferPool(WorkBufferPool& pool);
    void TrimFreeWorkBuffers();
    void Reset();
    void SyncFreeCount() { free_count.store(free_store.size(), std::memory_order_relaxed); }

    CCriticalSection lock{"work-buffer store"};
    BufferMap free_store;
    // free_store.size(), for the refresh's check made without the lock.
    std::atomic<std::size_t> free_count{0};
    std::array<WorkBufferPool, 2> pools;
    std::uint32_t trim_counter = 0;
    std::function<bool(std::size_t)> allocation_hook;
};

WorkBufferStore& Store() {
    static WorkBufferStore store;
    return store;
}

// Built before the program's entry function, as the other start-up globals are,
// so that it outlives every static object made later.
[[maybe_unused]] const bool g_store_built = (Store(), true);

std::optional<WorkBuffer> WorkBufferStore::TakeWorkBuffer(WorkBufferPool& pool,
                                                          std::size_t request) {
    if (request >= kLargestWorkBuffer)
        return std::nullopt;  // no buffer is larger
    CCriticalSectionScope scope(lock);
    BufferMap& newest = pool.generations[2];
    BufferMap::iterator placed;
    auto it = free_store.upper_bound(static_cast<std::uint32_t>(request));
    if (it != free_store.end()) {
        placed = newest.insert(free_store.extract(it));  // moves the node; cannot fail
        SyncFreeCount();
    } else {
        const std::size_t size = (request + 64) & ~std::size_t{63};
        if (allocation_hook && !allocation_hook(size))
            return std::nullopt;
        BufferPtr buffer(static_cast<unsigned char*>(std::malloc(size)));
        if (!buffer)
            return std::nullopt;
        try {
            placed = newest.emplace(static_cast<std::uint32_t>(size), std::move(buffer));
        } catch (const std::bad_alloc&) {
            return std::nullopt;  // the buffer is freed with `buffer`
        }
    }
    pool.countdown.store(kAgingsPerHandout, std::memory_order_relaxed);
    return WorkBuffer{placed->second.get(), placed->first};
}

void WorkBufferStore::AgeWorkBufferPool(WorkBufferPool& pool) {
    const std::uint32_t due = pool.countdown.load(std::memory_order_relaxed);
    if (due == 0)
        return;
    pool.countdown.store(due - 1, std::memory_order_relaxed);
    // The oldest generation's largest buffers go back to the free store, at
    // most kFreeBufferLimit of them; the rest are freed.
    BufferMap& oldest = pool.generations[0];
    for (std::size_t kept = 0; kept < kFreeBufferLimit && !oldest.empty(); ++kept) {
        free_store.insert(oldest.extract(std::prev(oldest.end())));
    }
    oldest.clear();
    SyncFreeCount();
    std::rotate(pool.generations.begin(), pool.generations.begin() + 1, pool.generations.end());
}

void WorkBufferStore::TrimFreeWorkBuffers() {
    if (free_store.size() <= kFreeBufferLimit)
        return;
    // Four smallest, then one largest, then three smallest and one largest in turn.
    if (trim_counter < 4) {
        free_store.erase(free_store.begin());
        ++trim_counter;
    } else {
        free_store.erase(std::prev(free_store.end()));
        trim_counter = 1;
    }
    SyncFreeCount();
}

void WorkBufferStore::Reset() {
    CCriticalSectionScope scope(lock);
    free_store.clear();
    SyncFreeCount();
    for (WorkBufferPool& pool : pools) {
        for (BufferMap& generation : pool.generations)
            generation.clear();
        pool.countdown.store(0, std::memory_order_relaxed);
    }
    trim_counter = 0;
    allocation_hook = nullptr;
    WorkStringBufferPhase.store(1, std::memory_order_relaxed);
}

// The calling thread's fallback ring, allocated on its first fallback.
thread_local std::unique_ptr<unsigned char, FreeDeleter> t_ring;
thread_local std::uint32_t t_ring_index = 0;

WorkBuffer TakeRingBuffer() {
    if (!t_ring) {
        t_ring.reset(
            static_cast<unsigned char*>(std::calloc(kWorkBufferRingCount, kWorkBufferRingBytes)));
        if (!t_ring)
            throw std::bad_alloc();
    }
    if (++t_ring_index >= kWorkBufferRingCount)
        t_ring_index = 0;
    return WorkBuffer{t_ring.get() + t_ring_index * kWorkBufferRingBytes, kWorkBufferRingBytes};
}

constexpr std::size_t kLargestCount = 2147483647;

}  // namespace

WorkBuffer AllocateWorkBuffer(std::size_t request) {
    if (!g_store_destroyed.load(std::memory_order_acquire)) {
        WorkBufferStore& store = Store();
        const std::uint32_t phase = WorkStringBufferPhase.load(std::memory_order_relaxed);
        WorkBufferPool& pool = store.pools[phase != 0 ? 1 : 0];
        if (std::optional<WorkBuffer> taken = store.TakeWorkBuffer(pool, request))
            return *taken;
    }
    return TakeRingBuffer();
}

WorkStringBuffer GetWorkStringBuffer(std::size_t n) {
    const WorkBuffer b = AllocateWorkBuffer(std::min(n, kLargestCount) * 2);
    WorkStringBuffer result{static_cast<char16_t*>(b.buffer), b.size / 2};
    if (result.capacity != 0)
        result.buffer[0] = u'\0';
    return result;
}

WorkByteBuffer GetWorkStringBufferA(std::size_t n) {
    const WorkBuffer b = AllocateWorkBuffer(std::min(n, kLargestCount));
    WorkByteBuffer result{static_cast<char*>(b.buffer), b.size};
    if (result.size != 0)
        result.buffer[0] = '\0';
    return result;
}

WorkByteBuffer GetWorkByteBuffer(std::size_t n) {
    return GetWorkStringBufferA(n);
}

void RefreshWorkStringBuffer() {
    if (g_store_destroyed.load(std::memory_order_acquire))
        return;
    try {
        WorkBufferStore& store = Store();
        WorkBufferPool& frame_pool = store.pools[1];
        WorkBufferPool& message_pool = store.pools[0];
        if (frame_pool.countdown.load(std::memory_order_relaxed) != 0 &&
            WorkStringBufferPhase.load(std::memory_order_relaxed) != 0) {
            CCriticalSectionScope scope(store.lock);
            store.AgeWorkBufferPool(frame_pool);
            store.AgeWorkBufferPool(message_pool);
            store.TrimFreeWorkBuffers();
        } else if (message_pool.countdown.load(std::memory_order_relaxed) != 0) {
            CCriticalSectionScope scope(store.lock);
            store.AgeWorkBufferPool(message_pool);
            store.TrimFreeWorkBuffers();
        } else if (store.free_count.load(std::memory_order_relaxed) > kFreeBufferLimit) {
            CCriticalSectionScope scope(store.lock);
            store.TrimFreeWorkBuffers();
        }
    } catch (const std::exception& e) {
        LogPrintfW(u"RefreshWorkStringBuffer: %S", e.what());
    } catch (...) {
        LogPrintfW(u"RefreshWorkStringBuffer: exception.");
    }
}

void ResetWorkBufferStoreForTesting() {
    Store().Reset();
    t_ring_index = 0;
}

WorkBufferStoreState GetWorkBufferStoreStateForTesting() {
    WorkBufferStore& store = Store();
    CCriticalSectionScope scope(store.lock);
    WorkBufferStoreState state;
    for (const auto& [size, buffer] : store.free_store)
        state.free_sizes.push_back(size);
    for (std::size_t p = 0; p < store.pools.size(); ++p) {
        for (std::size_t g = 0; g < 3; ++g) {
            state.generation_counts[p][g] = store.pools[p].generations[g].size();
        }
        state.countdowns[p] = store.pools[p].countdown.load(std::memory_order_relaxed);
    }
    state.trim_counter = store.trim_counter;
    return state;
}

void AddFreeWorkBufferForTesting(std::uint32_t bytes) {
    WorkBufferStore& store = Store();
    CCriticalSectionScope scope(store.lock);
    BufferPtr buffer(static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1)));
    if (!buffer)
        throw std::bad_alloc();
    store.free_store.emplace(bytes, std::move(buffer));
    store.SyncFreeCount();
}

void SetWorkBufferAllocationHookForTesting(std::function<bool(std::size_t bytes)> hook) {
    WorkBufferStore& store = Store();
    CCriticalSectionScope scope(store.lock);
    store.allocation_hook = std::move(hook);
}
