// The plain answers of the menus' ports: what the menus see while no menu
// implementation is installed.

#include "gamedata/io/menu_ports.h"

#include <string>
#include <string_view>

#include "base/log.h"
#include "gamedata/io/game_io.h"

namespace tavrin::camp {

namespace {

// Every operation logs its port's absence (once per port) and refuses.
class absent_io_t final : public io_t {
public:
    // Each answer names the port that declares the operation, because that name decides which
    // absence is logged. The class derives from camp::io_t and not from data::io_t, so it inherits
    // no body that would reach the saved data. A new pure operation in a port stops this class
    // from being instantiated until an answer is added here.
    bool in_dungeon() override { return absent<place_port_t>(false); }
    floor_objects_t objects_at_player() override { return absent<place_port_t>(floor_objects_t{}); }
    bool menu_available() override { return absent<place_port_t>(false); }
    bool player_has_passive37() override { return absent<place_port_t>(false); }
    bool inf_flag() override { return absent<place_port_t>(false); }
    bool menus_unlocked() override { return absent<place_port_t>(false); }
    std::int32_t floor_serial() override { return absent<place_port_t>(0); }
    // The pointer type is spelled out because a bare nullptr would make T std::nullptr_t.
    void* interface_value() override { return absent<place_port_t, void*>(nullptr); }
    void* interface() override { return absent<place_port_t, void*>(nullptr); }
    // The pair type is written out since T cannot be deduced from bare braces. The value equals
    // the one data::io_t gives.
    value_pair_t<std::int32_t> empty_pair() override {
        return absent<place_port_t>(value_pair_t<std::int32_t>{0, 0});
    }
    // This is 1.0 rather than zero, the same as data::io_t gives, so a value multiplied by it
    // stays as it was.
    double scale_one() override { return absent<place_port_t>(1.0); }

    value_pair_t<double> player_hp() override {
        return absent<gauges_port_t>(value_pair_t<double>{});
    }
    value_pair_t<std::int32_t> player_mp() override {
        return absent<gauges_port_t>(value_pair_t<std::int32_t>{});
    }
    value_pair_t<std::int32_t> player_hunger() override {
        return absent<gauges_port_t>(value_pair_t<std::int32_t>{});
    }
    // A default record, the same starting point data::io_t::player_level_info fills in.
    level_info_t player_level_info() override { return absent<gauges_port_t>(level_info_t{}); }
    info::stat_block_t player_base_stats() override {
        return absent<gauges_port_t>(info::stat_block_t{});
    }
    // The candidate is not looked at, so a null pointer gives the same answer as a real entry.
    params_t unit_params(std::int32_t, const data::item_t*, bool, std::int32_t) override {
        return absent<gauges_port_t>(params_t{});
    }
    params_t player_params(const data::item_t*, bool, std::int32_t) override {
        return absent<gauges_port_t>(params_t{});
    }
    // Unlike in data::io_t, the parameter operations do not forward to one another; each returns
    // its own default record.
    params_t player_params4(const data::item_t*, bool, std::int32_t) override {
        return absent<gauges_port_t>(params_t{});
    }
    params_t player_params_default() override { return absent<gauges_port_t>(params_t{}); }
    info::stat_block_t unit_stats(std::int32_t) override {
        return absent<gauges_port_t>(info::stat_block_t{});
    }
    // The answer is a default block and not `base` handed back. The operation yields the bonus
    // alone, and a caller that adds it to the base, as data::io_t::unit_params does, would
    // otherwise count the base twice.
    info::stat_block_t apply_passive_bonus(std::int32_t, const info::stat_block_t&) override {
        return absent<gauges_port_t>(info::stat_block_t{});
    }
    info::stat_block_t player_passive_bonus(const info::stat_block_t&) override {
        return absent<gauges_port_t>(info::stat_block_t{});
    }
    bool player_has_passive107() override { return absent<gauges_port_t>(false); }
    bool unit_has_passive107(std::int32_t) override { return absent<gauges_port_t>(false); }

    // The empty list, the count of 0 below and the empty record list agree with each other, so a
    // menu sees no valets whichever it asks.
    std::vector<std::int32_t> floor_valet_ids() override {
        return absent<valets_port_t>(std::vector<std::int32_t>{});
    }
    std::int32_t floor_valet_count() override { return absent<valets_port_t>(0); }
    std::vector<valet_presence_t> present_valet_records() override {
        return absent<valets_port_t>(std::vector<valet_presence_t>{});
    }
    bool is_unit_present(std::int32_t) override { return absent<valets_port_t>(false); }

    std::vector<info::skill_entry_t> skill_list() override {
        return absent<skills_port_t>(std::vector<info::skill_entry_t>{});
    }
    std::vector<info::skill_entry_t> deviltry_list() override {
        return absent<skills_port_t>(std::vector<info::skill_entry_t>{});
    }
    std::vector<info::skill_entry_t> party_bonus_list() override {
        return absent<skills_port_t>(std::vector<info::skill_entry_t>{});
    }
    data::party_bonus_table_t party_bonus_table() override {
        return absent<skills_port_t>(data::party_bonus_table_t{});
    }
    // Null is also what the port promises when there is no player, so callers already have to
    // handle it.
    std::shared_ptr<void> player_cell_marker() override {
        return absent<skills_port_t>(std::shared_ptr<void>{});
    }
    // The skill pointers are ignored here and in the operations below, so none of them needs to be
    // valid for a refusal.
    range_preview_t skill_range_preview(const info::skillinf_t*) override {
        return absent<skills_port_t>(range_preview_t{});
    }
    range_preview_t item_range_preview(const info::skillinf_t*, const info::skillinf_t*) override {
        return absent<skills_port_t>(range_preview_t{});
    }
    basic_string_t<char16_t> description_text(std::int32_t, const info::skillinf_t*) override {
        return absent<skills_port_t>(basic_string_t<char16_t>{});
    }
    bool can_use_deviltry(const info::deviltryinf_t*) override {
        return absent<skills_port_t>(false);
    }
    // The node is neither used nor released, and the code tells the caller that the act did not
    // take place. The other acts that take a node treat it the same way.
    std::int32_t use_deviltry(const info::deviltryinf_t*, node_t*) override {
        return absent<skills_port_t>(result::refused);
    }
    basic_string_t<char16_t> dungeon_description_text(std::int32_t) override {
        return absent<skills_port_t>(basic_string_t<char16_t>{});
    }
    bool can_use_skill(const info::skillinf_t*) override { return absent<skills_port_t>(false); }
    std::int32_t use_skill_ex(const info::skillinf_t*, std::int32_t, node_t*) override {
        return absent<skills_port_t>(result::refused);
    }
    std::int32_t use_bag_item(const info::skillinf_t*, std::int32_t, node_t*) override {
        return absent<skills_port_t>(result::refused);
    }
    std::int32_t use_skill(const info::skillinf_t*, node_t*) override {
        return absent<skills_port_t>(result::refused);
    }

    // The question and the act beneath it agree: a menu that asks first is told no, and one that
    // adds without asking is refused.
    bool can_add_item(const data::item_t&) override { return absent<item_lists_port_t>(false); }
    std::int32_t add_item(const data::item_t&) override {
        return absent<item_lists_port_t>(result::refused);
    }
    bool is_free_entry(data::item_list_section_t*, std::int32_t) override {
        return absent<item_lists_port_t>(false);
    }
    // Both halves matter: the code says refused and the count says 0 pieces taken, so a caller
    // that goes by the count alone removes nothing either. In data::io_t a count of 0 can also
    // come with `done`, when nothing was asked for.
    result_pair_t take_from_stack(data::item_list_section_t*, std::int32_t, std::int32_t) override {
        return absent<item_lists_port_t>(result_pair_t{result::refused, 0});
    }
    bool can_change_level(data::item_list_section_t*, std::int32_t, std::int32_t) override {
        return absent<item_lists_port_t>(false);
    }
    // The second value is the number of levels gained, hence 0.
    result_pair_t change_level(data::item_list_section_t*, std::int32_t, std::int32_t) override {
        return absent<item_lists_port_t>(result_pair_t{result::refused, 0});
    }
    bool can_transfer(data::item_list_section_t*, data::item_list_section_t*,
                      std::int32_t) override {
        return absent<item_lists_port_t>(false);
    }
    // Neither list is touched, so both ends stay as they were and no pieces are lost between them.
    std::int32_t transfer(data::item_list_section_t*, data::item_list_section_t*, std::int32_t,
                          bool) override {
        return absent<item_lists_port_t>(result::refused);
    }

    // An operation without a result still goes through absent() for the log line. The 0 only gives
    // T a type and is thrown away.
    void auto_identify() override { absent<bag_port_t>(0); }
    // The entry is not written to, so it stays as the caller passed it.
    void identify_item(data::item_t*) override { absent<bag_port_t>(0); }
    bool has_player() override { return absent<bag_port_t>(false); }
    bool unit_joinable(std::int32_t) override { return absent<bag_port_t>(false); }
    std::shared_ptr<void> route_query() override {
        return absent<bag_port_t>(std::shared_ptr<void>{});
    }
    // The mode is not examined, so even a release mode the port accepts is refused.
    bool preview_throw(std::int32_t, std::int32_t) override { return absent<bag_port_t>(false); }
    bool preview_throw2(std::int32_t, std::int32_t) override { return absent<bag_port_t>(false); }
    bool is_usable(std::int32_t) override { return absent<bag_port_t>(false); }
    std::int32_t usable_count(std::int32_t) override { return absent<bag_port_t>(0); }
    bool can_use_item(std::int32_t, bool) override { return absent<bag_port_t>(false); }
    bool can_put_item(std::int32_t) override { return absent<bag_port_t>(false); }
    // Neither the index nor the target entries are checked, since nothing is looked up.
    std::int32_t use_item(std::int32_t, node_t*, const data::item_t*,
                          const data::item_t*) override {
        return absent<bag_port_t>(result::refused);
    }
    std::int32_t use_reserved_item(std::int32_t, node_t*, std::int32_t) override {
        return absent<bag_port_t>(result::refused);
    }
    std::int32_t use_item_on_unit(std::int32_t, std::int32_t, node_t*) override {
        return absent<bag_port_t>(result::refused);
    }
    // The flag behind the pointer is not written. A caller that reads it after the call must have
    // set it beforehand. The same holds for the other operations here that take a bool pointer.
    std::int32_t drop_item(std::int32_t, bool*) override {
        return absent<bag_port_t>(result::refused);
    }
    bool can_afford_item(const data::item_t*) override { return absent<bag_port_t>(false); }
    bool item_usable_by_player(const data::item_t*) override { return absent<bag_port_t>(false); }
    bool is_droppable(std::int32_t) override { return absent<bag_port_t>(false); }
    bool can_throw(const data::item_t*) override { return absent<bag_port_t>(false); }

    // Both players get false, the answer data::io_t gives for an index outside the bag.
    std::pair<bool, bool> can_players_equip(std::int32_t, bool) override {
        return absent<equipment_port_t>(std::pair<bool, bool>{false, false});
    }
    bool can_equip(const equip_request_t*, bool) override {
        return absent<equipment_port_t>(false);
    }
    bool can_unequip(const equip_request_t*, bool) override {
        return absent<equipment_port_t>(false);
    }
    // The request is not read, so a null one is refused like any other.
    std::int32_t equip_item(const equip_request_t*, node_t*) override {
        return absent<equipment_port_t>(result::refused);
    }
    std::int32_t unequip_item(const equip_request_t*) override {
        return absent<equipment_port_t>(result::refused);
    }

    // The floor item is not inspected, so the refusal does not depend on whether one is there.
    bool can_take_floor_item(std::int32_t, const data::item_t*) override {
        return absent<floor_items_port_t>(false);
    }
    bool can_store_floor_item(const data::item_t*) override {
        return absent<floor_items_port_t>(false);
    }
    bool item_target(const info::unitinf_t*) override { return absent<floor_items_port_t>(false); }
    std::int32_t use_skill_item(const data::item_t*, node_t*, const data::item_t*,
                                const data::item_t*) override {
        return absent<floor_items_port_t>(result::refused);
    }
    // As with drop_item, the flag keeps the caller's value, and the node is left alone.
    std::int32_t area_query(const data::item_t*, bool*, node_t*, std::int32_t) override {
        return absent<floor_items_port_t>(result::refused);
    }
    std::int32_t use_skill_item_ex(const data::item_t*, std::int32_t, node_t*) override {
        return absent<floor_items_port_t>(result::refused);
    }
    std::int32_t log_item_event(std::int32_t, const data::item_t*, node_t*) override {
        return absent<floor_items_port_t>(result::refused);
    }
    std::int32_t item_action_test(const data::item_t*, bool*) override {
        return absent<floor_items_port_t>(result::refused);
    }
    std::int32_t discard_item(const data::item_t*, bool*, std::int32_t) override {
        return absent<floor_items_port_t>(result::refused);
    }
    std::int32_t support_effect(const info::unitinf_t*) override {
        return absent<floor_items_port_t>(result::refused);
    }

    // The text and the owner come by value and end with the call; nothing is queued, and no
    // reference to the owner is kept.
    bool push_caption(basic_string_t<char16_t>, std::weak_ptr<void>, bool) override {
        return absent<messages_port_t>(false);
    }
    // The text is dropped and not passed to the log; only the absence of the port is recorded.
    void show_notice(std::u16string_view, const notice_t*) override { absent<messages_port_t>(0); }
    void post_log(std::u16string_view) override { absent<messages_port_t>(0); }
    std::int32_t enqueue_action(node_t*, std::int32_t) override {
        return absent<messages_port_t>(result::refused);
    }

private:
    // Logs the absence of `Port` on its first plain use; answers `answer`.
    template <class Port, class T>
    static T absent(T answer) {
        // The test is per port and not per operation. If in_dungeon and then floor_serial are
        // called, only the first logs, as both belong to the place port; a later player_hp logs
        // once more for the gauges port. Calls after that answer silently, so a menu asking on
        // each frame does not flood the log.
        if (FirstAbsentUse(Port::kPortId)) {
            const std::string_view name = PortName(Port::kPortId);
            // The view's characters need not end in a terminator, so they are copied into a string
            // for the %s.
            LogPrintfW(u"menus: the \"%s\" port is not installed: no menu is open; refused",
                       std::string(name));
        }
        // The answer is the same whether or not this call logged, so callers cannot tell a first
        // use from a later one.
        return answer;
    }
};

absent_io_t& absent_io() {
    // Built on the first call, so it is ready even if a port is used while other globals are still
    // being set up. The object has no data members of its own, which lets all nine Plain functions
    // share it.
    static absent_io_t io;
    return io;
}

}  // namespace

// The result is the place part of the one shared object. The reference stays valid until static
// objects are destroyed at exit, and the caller must not delete through it.
place_port_t& place_port_t::Plain() {
    return absent_io();
}
gauges_port_t& gauges_port_t::Plain() {
    return absent_io();
}
valets_port_t& valets_port_t::Plain() {
    return absent_io();
}
skills_port_t& skills_port_t::Plain() {
    return absent_io();
}
item_lists_port_t& item_lists_port_t::Plain() {
    return absent_io();
}
bag_port_t& bag_port_t::Plain() {
    return absent_io();
}
equipment_port_t& equipment_port_t::Plain() {
    return absent_io();
}
floor_items_port_t& floor_items_port_t::Plain() {
    return absent_io();
}
// Each port class needs its own definition like this one; a port added to camp::io_t also needs
// its answers in absent_io_t before this conversion can compile.
messages_port_t& messages_port_t::Plain() {
    return absent_io();
}

}  // namespace tavrin::camp
