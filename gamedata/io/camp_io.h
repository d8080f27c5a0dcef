#pragma once

// The camp's implementation of the menus' ports (gamedata/io/game_io.h):
// it answers from the saved game data alone, reading and changing it in
// place. There is no floor, no live unit and no presentation, so every
// operation that needs the dungeon answers empty, false, null or -1 and
// touches no data. Captions go to the camp's caption viewer when it has one.

#include <memory>

#include "gamedata/io/game_io.h"

namespace tavrin::camp {

class camp_io_t : public data::io_t {
public:
    // `captions` is the running camp's viewer; an expired or empty one makes
    // push_caption answer false.
    explicit camp_io_t(std::weak_ptr<captions_i> captions = {}) : captions_(std::move(captions)) {}

    bool in_dungeon() override { return false; }
    floor_objects_t objects_at_player() override { return {}; }
    bool menu_available() override { return true; }
    bool player_has_passive37() override { return false; }
    bool inf_flag() override { return false; }
    bool menus_unlocked() override { return true; }
    std::int32_t floor_serial() override { return 0; }
    void* interface_value() override { return nullptr; }
    void* interface() override { return nullptr; }

    // The status record's HP (0 when negative) as current and maximum.
    value_pair_t<double> player_hp() override;
    // The status record's MP clamped into [0, max(integer variable 14, 0)].
    value_pair_t<std::int32_t> player_mp() override;
    // The status record's hunger.
    value_pair_t<std::int32_t> player_hunger() override;
    info::stat_block_t player_base_stats() override;

    std::vector<std::int32_t> floor_valet_ids() override { return {}; }
    std::int32_t floor_valet_count() override { return 0; }
    std::vector<valet_presence_t> present_valet_records() override { return {}; }
    bool is_unit_present(std::int32_t) override { return false; }
    bool push_caption(basic_string_t<char16_t> text, std::weak_ptr<void> owner,
                      bool replace) override;
    void auto_identify() override {}

    // The player's learned skills at the best level and rank 0, then the
    // kind-146 party bonuses with the flag set.
    std::vector<info::skill_entry_t> skill_list() override;
    std::vector<info::skill_entry_t> deviltry_list() override { return {}; }
    // The kind-145 party bonuses of the best level, flag clear.
    std::vector<info::skill_entry_t> party_bonus_list() override;
    data::party_bonus_table_t party_bonus_table() override;
    // No floor: no marking.
    std::shared_ptr<void> player_cell_marker() override { return nullptr; }
    range_preview_t skill_range_preview(const info::skillinf_t*) override { return {}; }
    range_preview_t item_range_preview(const info::skillinf_t*, const info::skillinf_t*) override {
        return {};
    }
    basic_string_t<char16_t> description_text(std::int32_t id,
                                              const info::skillinf_t* skill) override;
    bool can_use_deviltry(const info::deviltryinf_t*) override { return false; }
    std::int32_t use_deviltry(const info::deviltryinf_t*, node_t*) override {
        return result::refused;
    }
    basic_string_t<char16_t> dungeon_description_text(std::int32_t) override { return {}; }
    bool can_use_skill(const info::skillinf_t*) override { return false; }
    std::int32_t use_skill_ex(const info::skillinf_t*, std::int32_t, node_t*) override {
        return result::refused;
    }
    std::int32_t use_bag_item(const info::skillinf_t*, std::int32_t, node_t*) override {
        return result::refused;
    }
    std::int32_t use_skill(const info::skillinf_t*, node_t*) override { return result::refused; }
    void identify_item(data::item_t*) override {}

    bool has_player() override { return false; }
    bool unit_joinable(std::int32_t) override { return false; }
    std::shared_ptr<void> route_query() override { return nullptr; }
    bool preview_throw(std::int32_t, std::int32_t) override { return false; }
    bool preview_throw2(std::int32_t, std::int32_t) override { return false; }
    // Stackable bag entries of use kind 2, of use kind 3 whose skill row is
    // of kind 15 and of use kind 4 whose row is of kind 14 or 15.
    bool is_usable(std::int32_t index) override;
    std::int32_t usable_count(std::int32_t index) override { return is_usable(index) ? 1 : 0; }
    bool can_use_item(std::int32_t, bool) override { return false; }
    bool can_put_item(std::int32_t) override { return false; }

    // A use with both targets named, of use kind 3 (row kind 15) or 4 (row
    // kind 14 or 15): one piece is consumed (1 a piece is left, 4 the entry
    // went); the effect on the target is the caller's. Else -1.
    std::int32_t use_item(std::int32_t index, node_t* ctx, const data::item_t* target,
                          const data::item_t* target_entry) override;
    std::int32_t use_reserved_item(std::int32_t, node_t*, std::int32_t) override {
        return result::refused;
    }
    std::int32_t use_item_on_unit(std::int32_t, std::int32_t, node_t*) override {
        return result::refused;
    }
    std::int32_t drop_item(std::int32_t, bool*) override { return result::refused; }
    // Equips without identifying (a curse comes off), the curse hook asking
    // unit_has_passive107; 2 whatever the bag answered.
    std::int32_t equip_item(const equip_request_t* request, node_t* ctx) override;
    // Takes the piece off; 2, or -1 for a missing request or a bad index.
    std::int32_t unequip_item(const equip_request_t* request) override;
    bool can_afford_item(const data::item_t*) override { return false; }
    bool item_usable_by_player(const data::item_t*) override { return false; }
    bool can_take_floor_item(std::int32_t, const data::item_t*) override { return false; }
    bool can_store_floor_item(const data::item_t*) override { return false; }
    bool is_droppable(std::int32_t) override { return false; }
    bool can_throw(const data::item_t*) override { return false; }
    bool item_target(const info::unitinf_t*) override { return false; }
    std::int32_t use_skill_item(const data::item_t*, node_t*, const data::item_t*,
                                const data::item_t*) override {
        return result::refused;
    }
    std::int32_t area_query(const data::item_t*, bool*, node_t*, std::int32_t) override {
        return result::refused;
    }
    std::int32_t use_skill_item_ex(const data::item_t*, std::int32_t, node_t*) override {
        return result::refused;
    }
    std::int32_t log_item_event(std::int32_t, const data::item_t*, node_t*) override {
        return result::refused;
    }
    std::int32_t item_action_test(const data::item_t*, bool*) override { return result::refused; }
    std::int32_t discard_item(const data::item_t*, bool*, std::int32_t) override {
        return result::refused;
    }
    std::int32_t support_effect(const info::unitinf_t*) override { return result::refused; }
    void show_notice(std::u16string_view, const notice_t*) override {}
    void post_log(std::u16string_view) override {}
    std::int32_t enqueue_action(node_t*, std::int32_t) override { return result::refused; }

    // The unit record's stats at the player's level; zeros without a record.
    info::stat_block_t unit_stats(std::int32_t unit) override;
    info::stat_block_t apply_passive_bonus(std::int32_t unit,
                                           const info::stat_block_t& base) override;
    info::stat_block_t player_passive_bonus(const info::stat_block_t& base) override;
    bool player_has_passive107() override { return true; }
    bool unit_has_passive107(std::int32_t) override { return true; }

private:
    std::weak_ptr<captions_i> captions_;
};

// The implementation an opening menu installs: the battle's when `battle`
// answers one (a dungeon battle with a screen runs), else a new camp
// implementation with the camp's caption viewer.
std::shared_ptr<io_t> make_io(battle_io_source_i* battle, std::weak_ptr<captions_i> captions = {});

}  // namespace tavrin::camp
