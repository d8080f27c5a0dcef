#include "base/files/pak_tree.h"

#include <unicode/uchar.h>

#include <limits>

#include "base/files/pak_file.h"
#include "base/trans_code.h"

namespace {

// Names convert into a buffer of this many units, terminator included.
constexpr int kNameCapacity = 32768;

// Where the entries of one open level of the index go.
struct Level {
    PakMap* map;  // null: a subtree that is left out
    std::int16_t priority;
};

bool IsLanguageFolder(std::u16string_view key) {
    return key.starts_with(u"LANG_");
}

}  // namespace

const PakNode* PakMap::Find(std::u16string_view key) const {
    const auto it = positions_.find(key);
    return it == positions_.end() ? nullptr : &nodes_[it->second];
}

PakNode* PakMap::Find(std::u16string_view key) {
    const auto it = positions_.find(key);
    return it == positions_.end() ? nullptr : &nodes_[it->second];
}

PakNode& PakMap::Insert(PakNode node) {
    positions_.emplace(node.name, static_cast<std::uint32_t>(nodes_.size()));
    return nodes_.emplace_back(std::move(node));
}

PakMap& PakMap::ChildrenOf(PakNode& node) {
    if (!node.children)
        node.children = std::make_unique<PakMap>();
    return *node.children;
}

void PakMap::Clear() {
    positions_.clear();
    nodes_.clear();
}

std::u16string PakUpperCase(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& c : upper) {
        // Surrogates and the rare unit whose upper case lies outside the BMP
        // stay as they are, so the length never changes.
        const UChar32 mapped = u_toupper(c);
        if (mapped <= 0xFFFF)
            c = static_cast<char16_t>(mapped);
    }
    return upper;
}

bool WildcardMatch(std::u16string_view pattern, std::u16string_view name) {
    std::u16string dotted;
    if (name.find(u'.') == std::u16string_view::npos) {
        dotted.assign(name);
        dotted += u'.';
        name = dotted;
    }
    // Greedy match that, on a mismatch, lets the last '*' take one more
    // character: linear in practice, quadratic at worst, never recursive.
    constexpr std::size_t none = std::u16string_view::npos;
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = none;
    std::size_t star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != none) {
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool ParsePakEntries(PakMap& root, std::span<const std::uint8_t> index, std::uint32_t root_count,
                     std::uint16_t archive, unsigned code_page, const PakLanguageKeys& languages) {
    std::vector<Level> levels{{&root, 0}};  // levels[d]: where entries of depth d go
    std::u16string wide(kNameCapacity, u'\0');
    const auto visit = [&](const PakIndexItem& item) {
        levels.resize(item.depth + 1);
        const Level level = levels[item.depth];
        Level below{nullptr, level.priority};
        const PakEntry& entry = item.entry;
        if (level.map) {
            TRANS_CODE::Source source{code_page, item.name.data(),
                                      static_cast<std::int32_t>(item.name.size())};
            const TRANS_CODE::Result converted = source.ToWide(wide.data(), kNameCapacity);
            if (converted.hr >= 0 && converted.count > 0) {
                std::u16string key =
                    PakUpperCase(std::u16string_view(wide.data(), converted.count));
                PakMap& map = *level.map;
                if (entry.IsFolder()) {
                    if (item.depth == 0 && IsLanguageFolder(key) && key == languages.current) {
                        below = {&root, -1};
                    } else if (item.depth == 0 && IsLanguageFolder(key) &&
                               key == languages.fallback) {
                        below = {&root, 1};
                    } else {
                        // An existing node of this name is kept as it is.
                        PakNode* node = map.Find(key);
                        if (!node)
                            node =
                                &map.Insert({std::move(key), entry, archive, level.priority, {}});
                        below.map = &PakMap::ChildrenOf(*node);
                    }
                } else if (PakNode* node = map.Find(key)) {
                    // A tie keeps the node already there: among archives with
                    // equal times the one parsed first wins.
                    if (node->priority > level.priority ||
                        (node->priority == level.priority &&
                         node->entry.last_write_time < entry.last_write_time)) {
                        node->entry = entry;
                        node->archive = archive;
                        node->priority = level.priority;
                        node->children.reset();
                    }
                } else {
                    map.Insert({std::move(key), entry, archive, level.priority, {}});
                }
            }
        }
        if (entry.IsFolder())
            levels.push_back(below);
    };
    return WalkPakIndex(index, root_count, visit);
}
