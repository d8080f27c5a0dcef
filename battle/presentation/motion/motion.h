#pragma once

// The battle motion definitions "btMotion": for each motion id and user
// variant, the puppet motion the user plays and the timed part lists that
// make up the act's presentation (steps, sounds, effects, shakes ...).
//
// The document (data kind 4, "data\btMotion.dat", the language folder
// first):
//   root object: motion id (decimal text) -> object
//     variant (decimal text, 0 the default) -> motion array
//       [options number?, name?, entry, entry, ...]
//   entry: [flags word, arguments...]
// Key texts are read as decimal integers: leading white space and a sign
// are accepted and reading stops at the first other character. Two keys
// that read as the same numbers fill one record (later names, options and
// own times overwrite, parts append).
//
// The table is read once, on the first lookup, and kept in the battle's
// kept values until the game data's reset drops it; every act that plays
// a motion shares its parts.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "base/noncopyable.h"
#include "base/string.h"

namespace tavrin::tdl {
class node_t;
}

namespace tavrin::battle::act {

class part_t;
using part_ptr = std::shared_ptr<const part_t>;

// Anchor word -> offset -> parts in document order.
using part_sequence_t = std::vector<part_ptr>;
using part_list_t = std::map<std::int32_t, std::map<double, part_sequence_t>>;

// Bits of an entry's flags word.
inline constexpr std::uint32_t kPartTypeMask = 0xFF;
inline constexpr std::uint32_t kMotionTimeEntry = 0x80;
inline constexpr std::uint32_t kPartAnchorMask = 0x1F00;
inline constexpr std::uint32_t kPartOptionMask = 0x0FFF0000;
inline constexpr std::uint32_t kListGraded = 0x10000;
inline constexpr std::uint32_t kListNothing = 0x20000;
inline constexpr std::uint32_t kListSupportedOnly = 0x4000000;
inline constexpr std::uint32_t kListMoved = 0x80000;
inline constexpr std::uint32_t kListStayed = 0x100000;

struct motion_t {
    // Upper-cased puppet motion name; empty when none.
    basic_string_t<char> name;
    // Bits 16-27 of the motion-time entry; 0 when none.
    std::uint32_t list_flags = 0;
    // The motion's own time: offset and anchor word (0 means finish).
    double offset = 0.0;
    std::int32_t anchor = 0;
    part_list_t always;
    // Result grade 2 or more.
    part_list_t graded;
    // Grade below 2, some subject supported.
    part_list_t supported;
    // Grade below 2, no subject supported.
    part_list_t nothing;
    // The user ended the act on another cell / stayed.
    part_list_t moved;
    part_list_t stayed;
    bool needs_prepare = false;
    bool has_damage = false;
    bool has_valets_flash = false;
    // The leading options number; bit 0 is read by the support part.
    std::int32_t options = 0;
};

struct motion_key_t {
    std::int32_t id = 0;
    std::int32_t variant = 0;
    friend auto operator<=>(const motion_key_t&, const motion_key_t&) = default;
};

struct motion_table_t {
    std::map<motion_key_t, motion_t> motions;
};

// The motion table in `slot`, made and loaded on first use: an unreadable
// or missing file leaves it empty for as long as the slot keeps it.
motion_table_t& motion_table(std::shared_ptr<motion_table_t>& slot);

// Fills `table` from the document in `bytes` (the whole file). What was read
// before a fault stays; a cut-off document and an exception of the value
// reader are logged once under `name`.
void load_motion_table(motion_table_t& table, std::span<const std::uint8_t> bytes,
                       std::u16string_view name = u"btMotion");
// Fills `table` from a parsed root (an object; anything else adds nothing).
void read_motion_table(motion_table_t& table, const tdl::node_t& root);

// (id, variant) first when the variant is not 0, then (id, 0); null when
// neither exists.
const motion_t* find_motion(const motion_table_t& table, std::int32_t id, std::int32_t variant);

// The number a key text stands for: leading white space and a sign, then
// decimal digits up to the first other character (saturating); `ok` is
// false when no digit follows.
std::int32_t motion_key_number(std::string_view text, bool* ok = nullptr);

}  // namespace tavrin::battle::act
