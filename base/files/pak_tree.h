#pragma once

// The merged tree of archive names: one map per folder from the upper-cased
// wide name to its node, filled from the indexes of every mounted archive.
// Not locked here: the archive layer (base/pak_archive.h) guards it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/files/pak_format.h"

class PakMap;

struct PakNode {
    std::u16string name;  // upper-cased, as keyed
    PakEntry entry;
    std::uint16_t archive = 0;  // position in the archive list
    // -1 the current language's folder, 0 neutral, 1 the English fallback;
    // the smaller wins.
    std::int16_t priority = 0;
    std::unique_ptr<PakMap> children;  // null: no children
};

// One folder level. Iterates in the order names were first entered, so a
// wildcard lookup's "first match" depends only on the indexes and the order
// in which they were parsed, never on the hashing. Nodes are never removed; a
// replaced node keeps its place. Maps are held by pointer, so their addresses
// stay put while the tree grows.
class PakMap {
public:
    const PakNode* Find(std::u16string_view key) const;
    PakNode* Find(std::u16string_view key);
    // The node at `position` (0 <= position < Size()).
    const PakNode& At(std::uint32_t position) const { return nodes_[position]; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(nodes_.size()); }
    // Position of a node of this map.
    std::uint32_t PositionOf(const PakNode& node) const {
        return static_cast<std::uint32_t>(&node - nodes_.data());
    }
    // Adds `node` under its name, which must not be in the map yet.
    PakNode& Insert(PakNode node);
    // The child map of `node`, created when it has none.
    static PakMap& ChildrenOf(PakNode& node);
    void Clear();

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view key) const noexcept {
            return std::hash<std::u16string_view>{}(key);
        }
    };
    std::vector<PakNode> nodes_;
    std::unordered_map<std::u16string, std::uint32_t, KeyHash, std::equal_to<>> positions_;
};

// The language folders as archive keys (upper-cased): the current language's,
// and the English fallback (empty when the current language is English).
struct PakLanguageKeys {
    std::u16string current;
    std::u16string fallback;
};

// Merges one archive's unpacked index (already checked with CheckPakIndex)
// into `root`. Names are converted from `code_page` and upper-cased; an entry
// whose name is empty or does not convert is left out with everything under
// it. At the top level, the children of the current language's folder are
// merged into the root with priority -1 and those of the fallback folder with
// priority 1; other entries have priority 0. A file replaces a node of the
// same name whose priority is greater, or equal with an earlier last write
// time; a folder joins an existing node of its name. Returns false when the
// index turned out malformed after all (the entries before that stay).
bool ParsePakEntries(PakMap& root, std::span<const std::uint8_t> index, std::uint32_t root_count,
                     std::uint16_t archive, unsigned code_page, const PakLanguageKeys& languages);

// Upper-cases each UTF-16 unit on its own (simple case mapping), keeping the
// length: the case-insensitive form of archive names and paths.
std::u16string PakUpperCase(std::u16string_view text);

// Matches `name` against `pattern`, both upper-cased: '*' matches any run of
// characters (none included), '?' exactly one character, others themselves.
// A name without '.' is matched as the name followed by ".", so that "*.*"
// also finds names without extension.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view name);
