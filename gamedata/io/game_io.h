#pragma once

// The game-data interface of the menus: every question the item, status,
// skill and equipment menus ask and every change they make goes through
// camp::io_t and its extension data::io_t. The camp answers from the saved
// game data alone (camp::camp_io_t, gamedata/io/camp_io.h); the battle answers
// from the saved data plus the live battle and hands acts to its screen.
//
// Operations are declared in their slot order (slot 0 is the destructor);
// the menus and the battle rely on that order. Refusals are answers, never
// errors: false, an empty record or the code -1.
//
// Item lists cross the interface as the saved sections of the bag, the
// storage and the delivery box (gamedata/state/item_list.h); an entry is named by
// its index in the list. User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/string.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/unit_records.h"
#include "gamedata/unit_tables/condition_table.h"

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

class io_t {
public:
    // Slot 0.
    virtual ~io_t() = default;
    io_t() = default;
    io_t(const io_t&) = delete;
    io_t& operator=(const io_t&) = delete;

    // ---- slots 1 to 11: where the menus run
    virtual bool in_dungeon() = 0;
    virtual floor_objects_t objects_at_player() = 0;
    virtual bool menu_available() = 0;
    virtual bool player_has_passive37() { return false; }
    virtual bool inf_flag() { return false; }
    virtual bool menus_unlocked() { return true; }
    virtual std::int32_t floor_serial() { return 0; }
    // The battle's 3D scene part; null in the camp.
    virtual void* interface_value() { return nullptr; }
    virtual void* interface() { return nullptr; }
    virtual value_pair_t<std::int32_t> empty_pair() { return {0, 0}; }
    virtual double scale_one() { return 1.0; }

    // ---- slots 12 to 20: the player's gauges and parameters
    virtual value_pair_t<double> player_hp() = 0;
    virtual value_pair_t<std::int32_t> player_mp() = 0;
    virtual value_pair_t<std::int32_t> player_hunger() = 0;
    virtual level_info_t player_level_info() = 0;
    virtual info::stat_block_t player_base_stats() = 0;
    // `candidate` (may be null) is previewed as worn (`equip` true) or as
    // taken off; `colour` 0xRRGGBB marks the worn piece of the candidate's
    // id.
    virtual params_t unit_params(std::int32_t unit, const data::item_t* candidate, bool equip,
                                 std::int32_t colour) = 0;
    virtual params_t player_params(const data::item_t* candidate, bool equip,
                                   std::int32_t colour) = 0;
    virtual params_t player_params4(const data::item_t* candidate, bool equip,
                                    std::int32_t colour) {
        return player_params(candidate, equip, colour);
    }
    virtual params_t player_params_default() { return player_params(nullptr, true, 0); }

    // ---- slots 21 to 26: valets and captions
    virtual std::vector<std::int32_t> floor_valet_ids() = 0;
    virtual std::int32_t floor_valet_count() = 0;
    virtual std::vector<valet_presence_t> present_valet_records() = 0;
    virtual bool is_unit_present(std::int32_t unit) = 0;
    virtual bool push_caption(basic_string_t<char16_t> text, std::weak_ptr<void> owner,
                              bool replace) = 0;
    virtual void auto_identify() {}

    // ---- slots 27 to 42: skills, deviltries and texts
    virtual std::vector<info::skill_entry_t> skill_list() = 0;
    virtual std::vector<info::skill_entry_t> deviltry_list() = 0;
    virtual std::vector<info::skill_entry_t> party_bonus_list() = 0;
    virtual data::party_bonus_table_t party_bonus_table() = 0;
    // The mark over the player's cell; null without a player.
    virtual std::shared_ptr<void> player_cell_marker() = 0;
    // The floor markings of `skill` for the skill menu.
    virtual range_preview_t skill_range_preview(const info::skillinf_t* skill) = 0;
    // The floor markings of the release skill `skill` of a bag item whose
    // own skill record is `item_skill` (may be null), with the line arrow of
    // a line skill.
    virtual range_preview_t item_range_preview(const info::skillinf_t* skill,
                                               const info::skillinf_t* item_skill) = 0;
    // The second string of the id's group-1 battle text; null without one.
    virtual basic_string_t<char16_t> description_text(std::int32_t id,
                                                      const info::skillinf_t* skill) = 0;
    virtual bool can_use_deviltry(const info::deviltryinf_t* record) = 0;
    virtual std::int32_t use_deviltry(const info::deviltryinf_t* record, node_t* ctx) = 0;
    virtual basic_string_t<char16_t> dungeon_description_text(std::int32_t id) = 0;
    virtual bool can_use_skill(const info::skillinf_t* skill) = 0;
    virtual std::int32_t use_skill_ex(const info::skillinf_t* skill, std::int32_t unit,
                                      node_t* ctx) = 0;
    virtual std::int32_t use_bag_item(const info::skillinf_t* skill, std::int32_t index,
                                      node_t* ctx) = 0;
    virtual std::int32_t use_skill(const info::skillinf_t* skill, node_t* ctx) = 0;
    virtual void identify_item(data::item_t* entry) = 0;

    // ---- slots 43 to 50: item lists (shared bodies)
    virtual bool can_add_item(const data::item_t& entry) = 0;
    virtual std::int32_t add_item(const data::item_t& entry) = 0;
    virtual bool is_free_entry(data::item_list_section_t* list, std::int32_t index) = 0;
    virtual result_pair_t take_from_stack(data::item_list_section_t* list, std::int32_t index,
                                          std::int32_t count) = 0;
    virtual bool can_change_level(data::item_list_section_t* list, std::int32_t index,
                                  std::int32_t delta) = 0;
    virtual result_pair_t change_level(data::item_list_section_t* list, std::int32_t index,
                                       std::int32_t delta) = 0;
    virtual bool can_transfer(data::item_list_section_t* destination,
                              data::item_list_section_t* source, std::int32_t index) = 0;
    virtual std::int32_t transfer(data::item_list_section_t* destination,
                                  data::item_list_section_t* source, std::int32_t index,
                                  bool whole_stack) = 0;

    // ---- slots 51 to 59: the player and the bag
    virtual bool has_player() = 0;
    virtual bool unit_joinable(std::int32_t unit) = 0;
    virtual std::shared_ptr<void> route_query() = 0;
    // `mode` is the release mode of the throw (-1, 0, 1 or 2; any other has
    // no release skill and is refused).
    virtual bool preview_throw(std::int32_t index, std::int32_t mode) = 0;
    virtual bool preview_throw2(std::int32_t index, std::int32_t mode) = 0;
    virtual bool is_usable(std::int32_t index) = 0;
    virtual std::int32_t usable_count(std::int32_t index) { return is_usable(index) ? 1 : 0; }
    virtual bool can_use_item(std::int32_t index, bool strict) = 0;
    virtual bool can_put_item(std::int32_t index) = 0;

    // ---- slots 60 to 62: equipment tests (shared bodies)
    // {player 10 may equip, player 20 may equip}.
    virtual std::pair<bool, bool> can_players_equip(std::int32_t index, bool cursed) = 0;
    virtual bool can_equip(const equip_request_t* request, bool cursed) = 0;
    virtual bool can_unequip(const equip_request_t* request, bool cursed) = 0;

    // ---- slots 63 to 85: acts
    virtual std::int32_t use_item(std::int32_t index, node_t* ctx, const data::item_t* target,
                                  const data::item_t* target_entry) = 0;
    virtual std::int32_t use_reserved_item(std::int32_t index, node_t* ctx, std::int32_t mode) = 0;
    virtual std::int32_t use_item_on_unit(std::int32_t index, std::int32_t target, node_t* ctx) = 0;
    virtual std::int32_t drop_item(std::int32_t index, bool* keep_menu) = 0;
    virtual std::int32_t equip_item(const equip_request_t* request, node_t* ctx) = 0;
    virtual std::int32_t unequip_item(const equip_request_t* request) = 0;
    virtual bool can_afford_item(const data::item_t* entry) = 0;
    virtual bool item_usable_by_player(const data::item_t* entry) = 0;
    virtual bool can_take_floor_item(std::int32_t unit, const data::item_t* floor_item) = 0;
    virtual bool can_store_floor_item(const data::item_t* floor_item) = 0;
    virtual bool is_droppable(std::int32_t index) = 0;
    virtual bool can_throw(const data::item_t* entry) = 0;
    virtual bool item_target(const info::unitinf_t* record) = 0;
    virtual std::int32_t use_skill_item(const data::item_t* floor_item, node_t* ctx,
                                        const data::item_t* target,
                                        const data::item_t* target_entry) = 0;
    virtual std::int32_t area_query(const data::item_t* floor_item, bool* keep_menu, node_t* ctx,
                                    std::int32_t mode) = 0;
    virtual std::int32_t use_skill_item_ex(const data::item_t* floor_item, std::int32_t target,
                                           node_t* ctx) = 0;
    virtual std::int32_t log_item_event(std::int32_t unit, const data::item_t* floor_item,
                                        node_t* ctx) = 0;
    virtual std::int32_t item_action_test(const data::item_t* floor_item, bool* keep_menu) = 0;
    virtual std::int32_t discard_item(const data::item_t* floor_item, bool* keep_menu,
                                      std::int32_t index) = 0;
    virtual std::int32_t support_effect(const info::unitinf_t* record) = 0;
    virtual void show_notice(std::u16string_view text, const notice_t* notice) = 0;
    virtual void post_log(std::u16string_view text) = 0;
    virtual std::int32_t enqueue_action(node_t* ctx, std::int32_t value) = 0;
};

// The menus' implementation source in a running battle: the battle's
// implementation while a dungeon battle with a screen runs, else null.
class battle_io_source_i {
public:
    virtual ~battle_io_source_i() = default;
    virtual std::shared_ptr<io_t> battle_io() = 0;
};

}  // namespace tavrin::camp

namespace tavrin::data {

// The bodies both implementations share, and slots 86 to 90.
class io_t : public camp::io_t {
public:
    // ---- shared bodies
    camp::level_info_t player_level_info() override;
    camp::params_t unit_params(std::int32_t unit, const item_t* candidate, bool equip,
                               std::int32_t colour) override;
    camp::params_t player_params(const item_t* candidate, bool equip, std::int32_t colour) override;
    bool can_add_item(const item_t& entry) override;
    std::int32_t add_item(const item_t& entry) override;
    bool is_free_entry(item_list_section_t* list, std::int32_t index) override;
    camp::result_pair_t take_from_stack(item_list_section_t* list, std::int32_t index,
                                        std::int32_t count) override;
    bool can_change_level(item_list_section_t* list, std::int32_t index,
                          std::int32_t delta) override;
    camp::result_pair_t change_level(item_list_section_t* list, std::int32_t index,
                                     std::int32_t delta) override;
    bool can_transfer(item_list_section_t* destination, item_list_section_t* source,
                      std::int32_t index) override;
    std::int32_t transfer(item_list_section_t* destination, item_list_section_t* source,
                          std::int32_t index, bool whole_stack) override;
    std::pair<bool, bool> can_players_equip(std::int32_t index, bool cursed) override;
    bool can_equip(const camp::equip_request_t* request, bool cursed) override;
    bool can_unequip(const camp::equip_request_t* request, bool cursed) override;

    // ---- slots 86 to 90
    virtual info::stat_block_t unit_stats(std::int32_t unit) = 0;
    // The passive stat bonus of `unit` on `base` (not base plus bonus).
    virtual info::stat_block_t apply_passive_bonus(std::int32_t unit,
                                                   const info::stat_block_t& base) = 0;
    virtual info::stat_block_t player_passive_bonus(const info::stat_block_t& base) = 0;
    virtual bool player_has_passive107() = 0;
    virtual bool unit_has_passive107(std::int32_t unit) = 0;
};

// The entry at `index` of `list`, or null for a negative index or one past
// the end.
item_t* entry_at(item_list_t& list, std::int32_t index);
const item_t* entry_at(const item_list_t& list, std::int32_t index);

}  // namespace tavrin::data
