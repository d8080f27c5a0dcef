#pragma once

// The menus' doors to the game data: one port per service the item,
// status, skill and equipment menus use. An open menu's implementation
// (camp::io_t, gamedata/io/game_io.h) fills every one of them for as long as
// the menu is open (menu_io_installation_t): the camp's answers from the
// saved game data alone (gamedata/io/camp_io.h), a running battle's from the
// saved data plus the live battle (battle/io/battle_io.h). The menus that
// open them are the camp's, still to come; until then the program logs the
// ports absent at start-up.
//
// A port not installed gives its plain answer: the first use of each logs
// the port's absence once, and every operation refuses (false, an empty
// record, null or the code -1) and touches no data.
//
// The comments give each operation's slot in the menus' interface, in its
// order (slot 0 is the destructor). User-interface thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ports.h"
#include "base/string.h"
#include "gamedata/io/menu_records.h"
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

// Slots 1 to 11: where the menus run.
class place_port_t {
public:
    static constexpr PortId kPortId = PortId::kMenuPlace;
    static place_port_t& Plain();
    virtual ~place_port_t() = default;

    virtual bool in_dungeon() = 0;
    virtual floor_objects_t objects_at_player() = 0;
    virtual bool menu_available() = 0;
    virtual bool player_has_passive37() = 0;
    virtual bool inf_flag() = 0;
    virtual bool menus_unlocked() = 0;
    virtual std::int32_t floor_serial() = 0;
    // The battle's 3D scene part; null in the camp.
    virtual void* interface_value() = 0;
    virtual void* interface() = 0;
    virtual value_pair_t<std::int32_t> empty_pair() = 0;
    virtual double scale_one() = 0;
};

// Slots 12 to 20 and 86 to 90: the player's gauges, level and parameters,
// and the units' stats and passive bonuses.
class gauges_port_t {
public:
    static constexpr PortId kPortId = PortId::kMenuGauges;
    static gauges_port_t& Plain();
    virtual ~gauges_port_t() = default;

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
    // player_params under its second slot.
    virtual params_t player_params4(const data::item_t* candidate, bool equip,
                                    std::int32_t colour) = 0;
    // player_params(nullptr, true, 0).
    virtual params_t player_params_default() = 0;

    virtual info::stat_block_t unit_stats(std::int32_t unit) = 0;
    // The passive stat bonus of `unit` on `base` (not base plus bonus).
    virtual info::stat_block_t apply_passive_bonus(std::int32_t unit,
                                                   const info::stat_block_t& base) = 0;
    virtual info::stat_block_t player_passive_bonus(const info::stat_block_t& base) = 0;
    virtual bool player_has_passive107() = 0;
    virtual bool unit_has_passive107(std::int32_t unit) = 0;
};

// Slots 21 to 24: the valets.
class valets_port_t {
public:
    static constexpr PortId kPortId = PortId::kMenuValets;
    static valets_port_t& Plain();
    virtual ~valets_port_t() = default;

    virtual std::vector<std::int32_t> floor_valet_ids() = 0;
    virtual std::int32_t floor_valet_count() = 0;
    virtual std::vector<valet_presence_t> present_valet_records() = 0;
    virtual bool is_unit_present(std::int32_t unit) = 0;
};

// Slots 27 to 41: skills, deviltries and their texts.
class skills_port_t {
public:
    static constexpr PortId kPortId = PortId::kMenuSkills;
    static skills_port_t& Plain();
    virtual ~skills_port_t() = default;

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
};

// Slots 43 to 50: the saved item lists.
class item_lists_port_t {
public:
    static constexpr PortId kPortId = PortId::kItemLists;
    static item_lists_port_t& Plain();
    virtual ~item_lists_port_t() = default;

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
};

// Slots 26, 42, 51 to 59, 63 to 66, 69, 70, 73 and 74: the player and the
// bag, its identification, uses, throws and drops.
class bag_port_t {
public:
    static constexpr PortId kPortId = PortId::kMenuBag;
    static bag_port_t& Plain();
    virtual ~bag_port_t() = default;

    virtual void auto_identify() = 0;
    virtual void identify_item(data::item_t* entry) = 0;
    virtual bool has_player() = 0;
    virtual bool unit_joinable(std::int32_t unit) = 0;
    virtual std::shared_ptr<void> route_query() = 0;
    // `mode` is the release mode of the throw (-1, 0, 1 or 2; any other has
    // no release skill and is refused).
    virtual bool preview_throw(std::int32_t index, std::int32_t mode) = 0;
    virtual bool preview_throw2(std::int32_t index, std::int32_t mode) = 0;
    virtual bool is_usable(std::int32_t index) = 0;
    virtual std::int32_t usable_count(std::int32_t index) = 0;
    virtual bool can_use_item(std::int32_t index, bool strict) = 0;
    virtual bool can_put_item(std::int32_t index) = 0;
    virtual std::int32_t use_item(std::int32_t index, node_t* ctx, const data::item_t* target,
                                  const data::item_t* target_entry) = 0;
    virtual std::int32_t use_reserved_item(std::int32_t index, node_t* ctx, std::int32_t mode) = 0;
    virtual std::int32_t use_item_on_unit(std::int32_t index, std::int32_t target, node_t* ctx) = 0;
    virtual std::int32_t drop_item(std::int32_t index, bool* keep_menu) = 0;
    virtual bool can_afford_item(const data::item_t* entry) = 0;
    virtual bool item_usable_by_player(const data::item_t* entry) = 0;
    virtual bool is_droppable(std::int32_t index) = 0;
    virtual bool can_throw(const data::item_t* entry) = 0;
};

// Slots 60 to 62, 67 and 68: equipment.
class equipment_port_t {
public:
    static constexpr PortId kPortId = PortId::kMenuEquipment;
    static equipment_port_t& Plain();
    virtual ~equipment_port_t() = default;

    // {player 10 may equip, player 20 may equip}.
    virtual std::pair<bool, bool> can_players_equip(std::int32_t index, bool cursed) = 0;
    virtual bool can_equip(const equip_request_t* request, bool cursed) = 0;
    virtual bool can_unequip(const equip_request_t* request, bool cursed) = 0;
    virtual std::int32_t equip_item(const equip_request_t* request, node_t* ctx) = 0;
    virtual std::int32_t unequip_item(const equip_request_t* request) = 0;
};

// Slots 71, 72 and 75 to 82: the floor items and traps under the player.
class floor_items_port_t {
public:
    static constexpr PortId kPortId = PortId::kMenuFloor;
    static floor_items_port_t& Plain();
    virtual ~floor_items_port_t() = default;

    virtual bool can_take_floor_item(std::int32_t unit, const data::item_t* floor_item) = 0;
    virtual bool can_store_floor_item(const data::item_t* floor_item) = 0;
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
};

// Slots 25 and 83 to 85: captions, notices, log lines and queued actions.
class messages_port_t {
public:
    static constexpr PortId kPortId = PortId::kMenuMessages;
    static messages_port_t& Plain();
    virtual ~messages_port_t() = default;

    virtual bool push_caption(basic_string_t<char16_t> text, std::weak_ptr<void> owner,
                              bool replace) = 0;
    virtual void show_notice(std::u16string_view text, const notice_t* notice) = 0;
    virtual void post_log(std::u16string_view text) = 0;
    virtual std::int32_t enqueue_action(node_t* ctx, std::int32_t value) = 0;
};

}  // namespace tavrin::camp
