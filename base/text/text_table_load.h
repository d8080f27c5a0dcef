#pragma once

// The once-only load that the text tables of the language resource file
// share (base/text/localized_text.h, base/text/named_text.h): a table's
// state goes from 0 (not loaded) to 1 (loaded) or -1 (failed, final for the
// run) exactly once. Two threads may build at once; the first to publish
// wins and the other's work is dropped.

#include <atomic>
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "base/lock.h"

// The member `section` of `document` when the document is an object and the
// member's value an object (or, with `arrays`, an array); null otherwise.
const nlohmann::json* FindTextSection(const nlohmann::json* document, const char* section,
                                      bool arrays);

// Runs `build(publish)`, which makes the table's contents and hands a
// function that installs them to `publish`; that function runs under `lock`
// and only while `state` is 0, which then becomes 1. When nothing was
// published (no section, or memory ran out while building), `state`
// becomes -1.
template <class Build>
void LoadTextTableOnce(std::atomic<std::int32_t>& state, CCriticalSection& lock, Build build) {
    const auto publish = [&](auto install) {
        CCriticalSectionScope scope(lock);
        if (state.load(std::memory_order_relaxed) != 0)
            return;
        install();
        state.store(1, std::memory_order_release);
    };
    try {
        build(publish);
    } catch (...) {
        // Out of memory while building: the table serves its built-in texts.
    }
    if (state.load(std::memory_order_acquire) == 0) {
        CCriticalSectionScope scope(lock);
        if (state.load(std::memory_order_relaxed) == 0)
            state.store(-1, std::memory_order_release);
    }
}
