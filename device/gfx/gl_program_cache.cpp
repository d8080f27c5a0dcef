/*
 * Keeps built programs in a list ordered by use, with a hash index of iterators into it. Find and
 * Prepare both go through Take, which returns a held entry or evicts from the back and builds a
 * new one at the front; only Find counts. The list and the index must change together.
 */
#include "device/gfx/gl_program_cache.h"

#include <utility>

namespace gfx {

GlProgramCache::GlProgramCache(std::size_t capacity, Build build, Destroy destroy)
    : capacity_(capacity < 1 ? 1 : capacity),
      build_(std::move(build)),
      destroy_(std::move(destroy)) {}

GlProgramCache::Entry& GlProgramCache::Take(const FixedFunctionKey& key, bool* found,
                                            std::string* error) {
    // Draws in a row mostly share their key.
    if (!entries_.empty() && entries_.front().key == key) {
        *found = true;
        return entries_.front();
    }
    if (auto it = index_.find(key); it != index_.end()) {
        // splice relinks the node without copying it, so the iterator in the index stays valid.
        entries_.splice(entries_.begin(), entries_, it->second);
        *found = true;
        return entries_.front();
    }
    *found = false;
    // Room is made before the insertion, so the list never passes the cap, which is at least 1.
    while (entries_.size() >= capacity_) {
        Entry& last = entries_.back();
        if (last.built)
            destroy_(&last.program);
        // The key lives in the entry, so the index is cleared before the entry goes.
        index_.erase(last.key);
        entries_.pop_back();
    }
    entries_.push_front(Entry{key, GlProgram{}, false});
    Entry& entry = entries_.front();
    index_.emplace(key, entries_.begin());
    std::string why;
    entry.built = build_(key, &entry.program, &why);
    if (!entry.built && error)
        *error = why.empty() ? std::string("the program does not build") : why;
    return entry;
}

// The pointer holds only until its entry is evicted or cleared.
const GlProgram* GlProgramCache::Find(const FixedFunctionKey& key, std::string* error) {
    ++lookups_;
    bool found = false;
    Entry& entry = Take(key, &found, error);
    if (found)
        ++hits_;
    return entry.built ? &entry.program : nullptr;
}

bool GlProgramCache::Prepare(const FixedFunctionKey& key, std::string* error) {
    bool found = false;
    return Take(key, &found, error).built;
}

void GlProgramCache::Clear() {
    for (Entry& entry : entries_) {
        if (entry.built)
            destroy_(&entry.program);
    }
    entries_.clear();
    index_.clear();
}

ProgramCacheStats GlProgramCache::Stats() const {
    ProgramCacheStats stats;
    stats.programs = static_cast<std::uint32_t>(entries_.size());
    stats.capacity = static_cast<std::uint32_t>(capacity_);
    stats.lookups = lookups_;
    stats.hits = hits_;
    return stats;
}

void GlProgramCache::ResetCounts() {
    lookups_ = 0;
    hits_ = 0;
}

}  // namespace gfx
