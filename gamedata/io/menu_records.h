#pragma once

// The records the menus' game-data ports (gamedata/io/menu_ports.h) hand
// across: result codes, gauges, parameters, floor objects, valets, range
// previews, and the camp's caption viewer. Refusals are answers, never
// errors: false, an empty record or the code -1.
//
// Item lists cross the ports as the saved sections of the bag, the storage
// and the delivery box (gamedata/state/item_list.h); an entry is named by its
// index in the list. User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/string.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/unit_records.h"

namespace tavrin::info {
struct skillinf_t;
struct deviltryinf_t;
}  // namespace tavrin::info

namespace tavrin::camp {

// The calling menu node: handed on to the battle's act, never used here.
class node_t;
// A notice record the battle shows in a message box.
struct notice_t;

// Result codes of the operations that do something.
namespace result {
inline constexpr std::int32_t refused = -1;
// Done; the entry still exists (a camp use of one piece of a stack, a
// transfer).
inline constexpr std::int32_t kept = 1;
// Done: an item operation on the saved lists.
inline constexpr std::int32_t done = 2;
// Done: a bag entry was swapped for a floor item.
inline constexpr std::int32_t swapped = 5;
// Done; the used entry was consumed and removed from its list.
inline constexpr std::int32_t consumed = 4;
// Accepted by the battle, which performs the act on screen.
inline constexpr std::int32_t accepted = 6;
}  // namespace result

// A piece to equip or take off: the wearer and the entry's bag index.
struct equip_request_t {
    std::int32_t unit = 0;
    std::int32_t index = 0;
};

// {current, maximum}.
template <class T>
struct value_pair_t {
    T current{};
    T maximum{};
    friend bool operator==(const value_pair_t&, const value_pair_t&) = default;
};

struct level_info_t {
    std::int32_t player = 0;
    std::int32_t level = 0;
    std::int32_t best_level = 0;
    std::int32_t experience = 0;
    // Experience still needed for the next level: at least 1 below the
    // level cap; experience and needed stay 0 at the cap.
    std::int32_t needed = 0;
    std::int32_t unused = 0;  // always 0
    bool valid = true;        // always true
    friend bool operator==(const level_info_t&, const level_info_t&) = default;
};

struct params_t {
    // The unit's stats with equipment and passive bonuses, truncated toward
    // zero.
    std::array<std::int32_t, 4> stats{};
    // With a candidate entry: what the previewed equip or removal changes.
    std::array<std::int32_t, 4> change{};
    // The display names of the pieces worn in kinds 7, 8 and 9; empty when
    // none.
    std::array<std::u16string, 3> names{};
    friend bool operator==(const params_t&, const params_t&) = default;
};

// {code, count}.
struct result_pair_t {
    std::int32_t code = 0;
    std::int32_t count = 0;
    friend bool operator==(const result_pair_t&, const result_pair_t&) = default;
};

// What lies at the player's place: floor items, and the records of the
// traps and objects of kinds 3 and 5 there.
struct floor_objects_t {
    std::vector<data::item_t> items;
    std::vector<const info::unitinf_t*> records;
};

// One active valet and whether it stands on the floor.
struct valet_presence_t {
    std::int32_t id = 0;
    std::int32_t valet_word = 0;
    bool present = false;
};

// What a range preview of the skill and bag menus shows: the holder keeps
// the floor markings alive while the menu holds it (null when nothing is
// shown); `extends_below` tells that the markings reach more than one row
// below the player.
struct range_preview_t {
    std::shared_ptr<void> holder;
    bool extends_below = false;
};

// The camp's caption viewer. The camp framework implements it; the camp
// side of the interface hands captions to it.
class captions_i {
public:
    virtual ~captions_i() = default;
    // Shows `text` (may be null) for as long as `owner` lives; `replace`
    // drops the captions shown before.
    virtual void add(basic_string_t<char16_t> text, std::weak_ptr<void> owner, bool replace) = 0;
};

}  // namespace tavrin::camp
