#pragma once

// The battle's side of the game-data interface: what the camp menus (bag,
// floor items, skills, valets, descriptions, options) see and do while they
// are opened over a running dungeon battle. It answers from the saved game
// data (through the battle's game link) and from the live battle: the
// player unit, the valets on the floor, the floor objects under the player
// and the battle's caches. Acts never run inside a call: a use is handed to
// the battle screen (battle/state/screen_port.h), which runs it as the player's
// step; only the bag and floor changes of a drop, a swap, a pick-up, an
// unequip and the preparation of a throw happen at once.
//
// The implementation is made for one open menu, which installs it as the
// menus' ports (gamedata/io/menu_ports.h), and never outlives the battle and
// screen it was made with (it holds them by reference). Its only state of
// its own is the caption stack. The slot numbers are those of the ports'
// operations. User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/string.h"
#include "battle/io/range_preview.h"
#include "gamedata/io/game_io.h"

namespace tavrin::info {
struct skillinf_t;
struct unitinf_t;
}  // namespace tavrin::info

namespace tavrin::battle::unit {
class litem_t;
class ltrap_t;
class player_unit_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {
struct use_context_t;
}

namespace tavrin::battle {

class system_t;
class screen_t;
class game_link_t;

// What the interface reads outside the battle: the game data's special
// mode flag (saved with the mode and difficulty). Empty: false. The range
// previews' outcomes; empty: the battle's own computation.
struct io_options_t {
    std::function<bool()> inf_flag;
    preview_outcome_fn preview_outcome;
};

// Release modes of a throw and their system action skills.
std::optional<std::int32_t> release_skill_id(std::int32_t mode);
// An entry the player may let go of: it has an info record and is not a
// cursed unique piece that is worn.
bool is_releasable(const data::item_t& entry);
// The thrown-effect skill of an item id: the skill id chosen from its unit
// record, replaced by id + 0x30 when `passive128` and that row exists, and
// by 0x10000030 when the chosen id has no row. Null only when even that row
// is missing.
const info::skillinf_t* thrown_effect_skill(std::int32_t item_id, bool passive128);

class io_t final : public data::io_t {
public:
    // One entry of the caption stack: the caption (may be null) and the
    // object it is shown for.
    struct caption_entry_t {
        basic_string_t<char16_t> text;
        std::weak_ptr<void> owner;
    };

    io_t(system_t& system, screen_t& screen, io_options_t options = {});
    ~io_t() override;

    // ---- slots 1 to 11
    bool in_dungeon() override { return true; }
    // Items under the player (copies) and the records of the unhidden traps
    // and of other objects of kind 3 or 5 there; objects whose record has
    // bit 3 of byte 71 are passed over.
    camp::floor_objects_t objects_at_player() override;
    // No loss record in the floor settings.
    bool menu_available() override;
    bool player_has_passive37() override;
    bool inf_flag() override;
    // The debug save override, or saving not disabled.
    bool menus_unlocked() override;
    // The floor state's floor id.
    std::int32_t floor_serial() override;
    void* interface_value() override;
    void* interface() override;

    // ---- slots 12 to 20
    camp::value_pair_t<double> player_hp() override;
    camp::value_pair_t<std::int32_t> player_mp() override;
    camp::value_pair_t<std::int32_t> player_hunger() override;
    info::stat_block_t player_base_stats() override;

    // ---- slots 21 to 26
    std::vector<std::int32_t> floor_valet_ids() override;
    std::int32_t floor_valet_count() override;
    std::vector<camp::valet_presence_t> present_valet_records() override;
    bool is_unit_present(std::int32_t unit) override;
    // With `replace` the stack empties; a null owner then stops. Entries
    // whose owner expired leave from the back; the caption (with `replace`
    // or a text) is pushed and the floor's name is shown with the top
    // entry's text. True.
    bool push_caption(basic_string_t<char16_t> text, std::weak_ptr<void> owner,
                      bool replace) override;
    // With passive kind 143 every unidentified bag entry with an id becomes
    // identified (its kind, and the id claimed).
    void auto_identify() override;

    // ---- slots 27 to 42
    std::vector<info::skill_entry_t> skill_list() override;
    std::vector<info::skill_entry_t> deviltry_list() override;
    // Cached in the battle by the player record's best level.
    std::vector<info::skill_entry_t> party_bonus_list() override;
    data::party_bonus_table_t party_bonus_table() override;
    // Range previews (battle/io/range_preview.h, io_preview.cpp). The
    // yellow outline over the player's top-left cell; null without a
    // player or without the overlay port.
    std::shared_ptr<void> player_cell_marker() override;
    // The skill's preview with the unseen units hidden; {null, false} for a
    // null record or without a player.
    camp::range_preview_t skill_range_preview(const info::skillinf_t* skill) override;
    // line_marker with the unseen units hidden.
    camp::range_preview_t item_range_preview(const info::skillinf_t* skill,
                                             const info::skillinf_t* item_skill) override;
    // The marks of range_preview_cells through the battle's overlay port.
    camp::range_preview_t range_preview(const info::skillinf_t& skill,
                                        const info::skillinf_t* item_skill, bool item_flag,
                                        const preview_view_t* view);
    // range_preview with the item flag set, then the line step.
    camp::range_preview_t line_marker(const info::skillinf_t& skill,
                                      const info::skillinf_t* item_skill,
                                      const preview_view_t* view);
    static void restore_hidden_units(const std::vector<hidden_unit_t>& hidden);
    basic_string_t<char16_t> description_text(std::int32_t id,
                                              const info::skillinf_t* skill) override;
    bool can_use_deviltry(const info::deviltryinf_t* record) override;
    std::int32_t use_deviltry(const info::deviltryinf_t* record, camp::node_t* ctx) override;
    // The deviltry row's DP text ("<text>  ") for the deviltry id; null
    // without a row or with a value of 0.
    basic_string_t<char16_t> dungeon_description_text(std::int32_t id) override;
    bool can_use_skill(const info::skillinf_t* skill) override;
    // Summons the valet `unit` with the summon skill: a targeted use.
    std::int32_t use_skill_ex(const info::skillinf_t* skill, std::int32_t unit,
                              camp::node_t* ctx) override;
    // The action skill on the bag entry at `index`.
    std::int32_t use_bag_item(const info::skillinf_t* skill, std::int32_t index,
                              camp::node_t* ctx) override;
    std::int32_t use_skill(const info::skillinf_t* skill, camp::node_t* ctx) override;
    void identify_item(data::item_t* entry) override;

    // ---- slots 51 to 59
    bool has_player() override;
    bool unit_joinable(std::int32_t unit) override;
    // The cells of the party units free for command (cell indices, -1
    // outside the floor), shared as a std::deque<std::int32_t>.
    std::shared_ptr<void> route_query() override;
    bool preview_throw(std::int32_t index, std::int32_t mode) override;
    bool preview_throw2(std::int32_t index, std::int32_t mode) override;
    bool is_usable(std::int32_t index) override { return usable_count(index) > 0; }
    std::int32_t usable_count(std::int32_t index) override;
    // The throw check of a bag entry (strict: not throw-restricted).
    bool can_use_item(std::int32_t index, bool strict) override;
    bool can_put_item(std::int32_t index) override;

    // ---- slots 63 to 85
    std::int32_t use_item(std::int32_t index, camp::node_t* ctx, const data::item_t* target,
                          const data::item_t* target_entry) override;
    // Throws one piece of the bag entry with release mode `mode`.
    std::int32_t use_reserved_item(std::int32_t index, camp::node_t* ctx,
                                   std::int32_t mode) override;
    std::int32_t use_item_on_unit(std::int32_t index, std::int32_t target,
                                  camp::node_t* ctx) override;
    std::int32_t drop_item(std::int32_t index, bool* keep_menu) override;
    std::int32_t equip_item(const camp::equip_request_t* request, camp::node_t* ctx) override;
    std::int32_t unequip_item(const camp::equip_request_t* request) override;
    bool can_afford_item(const data::item_t* entry) override;
    // The throw check of an item entry.
    bool item_usable_by_player(const data::item_t* entry) override;
    // Whether the floor item under the player can be picked up and worn by
    // `unit`.
    bool can_take_floor_item(std::int32_t unit, const data::item_t* floor_item) override;
    // Whether the floor item under the player can be picked up.
    bool can_store_floor_item(const data::item_t* floor_item) override;
    bool is_droppable(std::int32_t index) override;
    // Whether the entry may be swapped for a floor item.
    bool can_throw(const data::item_t* entry) override;
    // Whether the trap of `record` lies under the player.
    bool item_target(const info::unitinf_t* record) override;
    // Uses the floor item under the player.
    std::int32_t use_skill_item(const data::item_t* floor_item, camp::node_t* ctx,
                                const data::item_t* target,
                                const data::item_t* target_entry) override;
    // Throws the floor item under the player with release mode `mode`.
    std::int32_t area_query(const data::item_t* floor_item, bool* keep_menu, camp::node_t* ctx,
                            std::int32_t mode) override;
    std::int32_t use_skill_item_ex(const data::item_t* floor_item, std::int32_t target,
                                   camp::node_t* ctx) override;
    // Picks up the floor item under the player and wears it on `unit`.
    std::int32_t log_item_event(std::int32_t unit, const data::item_t* floor_item,
                                camp::node_t* ctx) override;
    // Picks up the floor item under the player.
    std::int32_t item_action_test(const data::item_t* floor_item, bool* keep_menu) override;
    // Swaps the bag entry at `index` for the floor item under the player.
    std::int32_t discard_item(const data::item_t* floor_item, bool* keep_menu,
                              std::int32_t index) override;
    // Works the trap of `record` under the player.
    std::int32_t support_effect(const info::unitinf_t* record) override;
    void show_notice(std::u16string_view text, const camp::notice_t* notice) override;
    void post_log(std::u16string_view text) override;
    // Opens the manual window: 6.
    std::int32_t enqueue_action(camp::node_t* ctx, std::int32_t value) override;

    // ---- slots 86 to 90
    info::stat_block_t unit_stats(std::int32_t unit) override;
    info::stat_block_t apply_passive_bonus(std::int32_t unit,
                                           const info::stat_block_t& base) override;
    info::stat_block_t player_passive_bonus(const info::stat_block_t& base) override;
    bool player_has_passive107() override;
    bool unit_has_passive107(std::int32_t unit) override;

    const std::vector<caption_entry_t>& captions() const { return captions_; }
    system_t& system() const { return system_; }

private:
    // The item-use runner of slots 63 and 76.
    std::int32_t run_item_use(logic::use_context_t& use, const data::item_t& used,
                              camp::node_t* ctx, const data::item_t* first,
                              const data::item_t* second);
    // The throw of a prepared floor item (hidden until thrown).
    bool start_throw(unit::player_unit_t& player, const std::shared_ptr<unit::litem_t>& item,
                     const info::skillinf_t& release, const info::skillinf_t& effect,
                     camp::node_t* ctx);
    // The floor item under the player matching `entry` (an equal one first,
    // then an interchangeable one); null without a player.
    std::shared_ptr<unit::litem_t> floor_item_under_player(const data::item_t& entry);
    std::shared_ptr<unit::ltrap_t> trap_under_player(const info::unitinf_t* record);
    // The pick-up of slots 79, 80 and 81: 2 or -1. `cell` receives the
    // item's cell; with `equip_unit` the new entry is worn by that unit and
    // `equip_result` takes the wear's answer.
    std::int32_t pick_up(const data::item_t& entry, bool silent, std::int32_t* cell,
                         const std::int32_t* equip_unit, std::int32_t* equip_result);
    // The log line, aftermath and answer of an equip.
    std::int32_t finish_equip(std::int32_t unit, std::int32_t result, const data::item_t& item,
                              std::int32_t remembered_key, camp::node_t* ctx);
    // The player's equip message key (passive kinds 58, then 59); 0 without.
    std::int32_t equip_message_key();
    // Refreshes the player after an equipment change (and its HP gauge).
    void refresh_after_equipment(bool animate);
    // Identifies every bag entry of `id` and claims the id.
    void identify_kind(std::int32_t id);
    // A log line of battle-text group 2 with the act counter.
    void log_line(std::u16string text, std::int32_t kind);
    game_link_t* game() const;
    std::shared_ptr<unit::player_unit_t> player() const;

    system_t& system_;
    screen_t& screen_;
    io_options_t options_;
    std::vector<caption_entry_t> captions_;
};

// The identification completion step: the presentation of an
// identification by the menus (the log lines of the identified entries, the
// line of a successful roll and the footers of the floor items of those
// ids), recorded after the use's act.
struct identified_set_t {
    std::vector<data::item_t> entries;
    bool success = false;
};

// The lines the step records, in order.
std::vector<std::u16string> identification_lines(const identified_set_t& set);

// The menus' source of the battle's interface: while the battle answered by
// `current` runs with a live screen, a new battle interface; else null
// (the camp's implementation is used).
class battle_io_source_t final : public camp::battle_io_source_i {
public:
    explicit battle_io_source_t(std::function<system_t*()> current, io_options_t options = {})
        : current_(std::move(current)), options_(std::move(options)) {}
    std::shared_ptr<camp::io_t> battle_io() override;

private:
    std::function<system_t*()> current_;
    io_options_t options_;
};

}  // namespace tavrin::battle
