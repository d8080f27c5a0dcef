#pragma once

// The fixed-function programs of one OpenGL context by their state key: a
// small cache with a cap that drops the least recently used program when a
// new one would pass it. A key whose program does not build is kept too (as
// a failure), so it is neither built nor reported again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "device/gfx/gfx.h"
#include "device/gfx/gl_program.h"
#include "device/gfx/gl_program_key.h"

namespace gfx {

// Programs kept at most per context: the 2D drawing of a scene uses a
// handful, and each costs the driver its compiled code.
inline constexpr std::size_t kFixedFunctionProgramCap = 64;

class GlProgramCache {
public:
    // Builds the program of a key (false with the reason), or destroys one;
    // both run with the context current.
    using Build = std::function<bool(const FixedFunctionKey&, GlProgram*, std::string*)>;
    using Destroy = std::function<void(GlProgram*)>;

    GlProgramCache(std::size_t capacity, Build build, Destroy destroy);
    // Clear must have run (with the context current) if programs were built.
    ~GlProgramCache() = default;
    GlProgramCache(const GlProgramCache&) = delete;
    GlProgramCache& operator=(const GlProgramCache&) = delete;

    // The program of `key`, built now when it is not held; it becomes the
    // most recently used. Null when it does not build: `error` (may be null)
    // then says why, the first time only.
    const GlProgram* Find(const FixedFunctionKey& key, std::string* error);
    // Builds the program of `key` unless it is held, without counting a
    // lookup; false when it does not build.
    bool Prepare(const FixedFunctionKey& key, std::string* error);
    // Destroys every program.
    void Clear();

    // Programs (and failures) held, the cap, and the lookups and hits since
    // the last ResetCounts.
    ProgramCacheStats Stats() const;
    void ResetCounts();

private:
    struct Entry {
        FixedFunctionKey key;
        GlProgram program;
        bool built = false;
    };
    using List = std::list<Entry>;

    // The entry of `key`, moved to the front, or a new entry built there.
    Entry& Take(const FixedFunctionKey& key, bool* found, std::string* error);

    std::size_t capacity_;
    Build build_;
    Destroy destroy_;
    List entries_;  // most recently used first
    std::unordered_map<FixedFunctionKey, List::iterator, FixedFunctionKeyHash> index_;
    std::uint64_t lookups_ = 0;
    std::uint64_t hits_ = 0;
};

}  // namespace gfx
