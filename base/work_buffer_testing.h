#pragma once

// Test access to the process-wide work-buffer store: a reset to the start-up
// state, a view of its contents, a way to fill the free store, and a seam that
// makes allocations fail. Not for use by the program itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct WorkBufferStoreState {
    std::vector<std::uint32_t> free_sizes;  // ascending
    // [pool][generation]: buffers in each generation, generation 0 the oldest.
    std::array<std::array<std::size_t, 3>, 2> generation_counts{};
    std::array<std::uint32_t, 2> countdowns{};
    std::uint32_t trim_counter = 0;
};

// Frees every buffer and returns the store to its start-up state (phase 1,
// trim counter 0, pools idle); removes the allocation hook.
void ResetWorkBufferStoreForTesting();

WorkBufferStoreState GetWorkBufferStoreStateForTesting();

// Puts a new buffer of `bytes` bytes straight into the free store.
void AddFreeWorkBufferForTesting(std::uint32_t bytes);

// Called with the size of every new buffer the store is about to allocate;
// returning false makes that allocation fail. An empty function removes it.
void SetWorkBufferAllocationHookForTesting(std::function<bool(std::size_t bytes)> hook);
