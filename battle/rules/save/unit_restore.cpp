// Units and floor objects from their saved records.

#include "battle/rules/save/unit_restore.h"

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/state/saved_logic.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/section_values.h"
#include "gamedata/state/item_list.h"
#include "tlib/tdl_node.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::save {

namespace {

// Hands out a shared empty node for a missing key, so reads can be chained without null checks and
// a missing key ends in the reader's default. The node is static, so that reference stays valid
// after the call; a found member's reference points into `saved` and must not outlive it.
const tdl::node_t& saved_member(const tdl::node_t& saved, const char* key) {
    static const tdl::node_t absent;
    const tdl::node_t* found = data::member(saved, key);
    return found != nullptr ? *found : absent;
}

// A missing value and one that cannot be read as an integer are treated alike: both give `def`,
// and no error reaches the caller.
std::int32_t saved_int(const tdl::node_t& node, std::int32_t def) {
    const data::read_t<std::int32_t> read = data::read_int(node);
    return read.ok ? read.value : def;
}

// Null means the unit has no hug. For a saved array [7, 3], held_serial is 7, holder_serial is 3,
// and the seven later fields take the defaults given beside them.
std::shared_ptr<unit::hug_t> read_hug(const tdl::node_t& node) {
    if (!node.is_array()) {
        return nullptr;
    }
    auto hug = std::make_shared<unit::hug_t>();
    // Both serials are copied as saved. Restored units take new serials, so these two still name
    // units by their old numbers when this returns.
    hug->held_serial = static_cast<std::uint32_t>(saved_int(data::element(node, 0), 0));
    hug->holder_serial = static_cast<std::uint32_t>(saved_int(data::element(node, 1), 0));
    hug->dir = saved_int(data::element(node, 2), -1);
    hug->pos_x = saved_int(data::element(node, 3), -1);
    hug->pos_y = saved_int(data::element(node, 4), -1);
    hug->start_x = saved_int(data::element(node, 5), -2);
    hug->start_y = saved_int(data::element(node, 6), -2);
    hug->held_x = saved_int(data::element(node, 7), -1);
    hug->held_y = saved_int(data::element(node, 8), -1);
    // Stored files hold hug facings beyond the direction table; -1 is the
    // hug's own "no direction".
    if (hug->dir < -1 || hug->dir > 7) {
        hug->dir = -1;
    }
    return hug;
}

// The counter goes along in both cases; the battle state issues the serial when the reference has
// one, otherwise the unit module's own function does.
std::uint32_t new_serial(unit::battle_ref_t system, std::uint32_t& counter) {
    return system.state != nullptr ? system.state->take_serial(counter)
                                   : unit::take_serial(counter);
}

}  // namespace

horizontal_t<std::int32_t> read_position(const tdl::node_t& saved) {
    horizontal_t<std::int32_t> out;
    // The saved records call the floor's second axis "z", while the grid calls it y.
    out.y = saved_int(saved_member(saved, "z"), 0);
    out.x = saved_int(saved_member(saved, "x"), 0);
    return out;
}

void read_init_record(unit::init_record_t& out, unit::battle_ref_t system, std::uint32_t& counter,
                      const info::unitinf_t* record, const tdl::node_t& saved, unit::side_t side,
                      double clock_seconds) {
    out.system = system;
    // Each call uses up a serial, so the order in which records are restored decides which serial
    // each unit gets.
    out.serial = new_serial(system, counter);
    out.record = record;
    out.actor_attachment.reset();
    const horizontal_t<std::int32_t> position = read_position(saved);
    out.x = position.x;
    out.y = position.y;
    out.dir = saved_int(saved_member(saved, "dir"), 4);
    // Stored files hold facings beyond 0..7; such a unit faces the default.
    if (out.dir < 0 || out.dir > 7) {
        out.dir = 4;
    }
    const data::read_t<std::uint64_t> seed = data::read_uint64(saved_member(saved, "seeds"));
    out.seed = seed.ok ? seed.value : missing_unit_seed;
    out.side = side;
    // The controllers are restored together into a temporary, and its three parts are then moved
    // into the record, so `states` must not be read after the moves.
    logic::controllers_t states = logic::restore_controllers(saved, clock_seconds);
    out.log = std::move(states.log);
    out.ai = std::move(states.ai);
    out.pc = std::move(states.pc);
    const tdl::node_t& general = saved_member(saved, "general");
    out.general = general.is_array() ? saved_int(data::element(general, 0), 0) : 0;
    out.hug = read_hug(saved_member(saved, "hug2"));
}

std::shared_ptr<unit::unit_t> restore_unit(const tdl::node_t& saved, unit::battle_ref_t system,
                                           std::uint32_t& counter, const info::unitinf_t* record,
                                           double clock_seconds) {
    const data::read_t<std::uint32_t> type = data::read_uint(saved_member(saved, "type"));
    // An unreadable "type" becomes 0, which has no ally bits, so such a record falls through to
    // the enemy branch.
    const std::uint32_t kind = type.ok ? type.value : 0u;
    const unit::side_t side = unit::side_t::from_word(kind);
    // The player bit is tested before the rest of the low byte, so its other bits cannot turn a
    // player into a companion. For example, 0x01 and 0x11 both give a player, 0x10 gives null, and
    // 0x100 gives an enemy.
    if ((kind & unit::side_t::ally_player) != 0) {
        unit::init_record_t init;
        read_init_record(init, system, counter, record, saved, side, clock_seconds);
        return make_player_unit(init);
    }
    if ((kind & 0xFFu) != 0) {
        // The bogey unit is no companion: the restore spawns the player's
        // bogey anew, so its saved record would make a second one.
        if ((kind & unit::side_t::ally_bogey) != 0) {
            // Leaving before read_init_record means the skipped record takes no serial from the
            // counter. Callers must expect null here.
            return nullptr;
        }
        unit::valet_init_record_t init;
        read_init_record(init, system, counter, record, saved, side, clock_seconds);
        const tdl::node_t& tail = saved_member(saved, "valet");
        // These defaults are set before the tail is read, so a missing "valet" or an unreadable
        // element leaves them standing.
        init.party_order = -2;
        init.spawn_flag = false;
        init.spawn_value = 0;
        if (tail.is_array()) {
            const data::read_t<std::uint32_t> order = data::read_uint(data::element(tail, 0));
            if (order.ok) {
                // The order is read as an unsigned word and cast back to signed, so 0xFFFFFFFE
                // becomes -2, the same value as the default.
                init.party_order = static_cast<std::int32_t>(order.value);
            }
            data::assign_if(init.spawn_flag, data::read_bool(data::element(tail, 1)));
            data::assign_if(init.spawn_value, data::read_int(data::element(tail, 2)));
        }
        auto valet = make_valet_unit(init);
        valet->enlist();
        return valet;
    }
    unit::enemy_init_record_t init;
    read_init_record(init, system, counter, record, saved, side, clock_seconds);
    init.fresh = false;
    const tdl::byte_range_t image = saved_member(saved, "npc").get_binary();
    // Both ends of the range must be set before the bytes are copied; otherwise saved_state stays
    // as the record was made. The copy also frees the enemy's record from the lifetime of `saved`.
    if (image.first != nullptr && image.second != nullptr) {
        init.saved_state.assign(image.first, image.second);
    }
    auto enemy = make_enemy_unit(init);
    enemy->enlist();
    return enemy;
}

std::shared_ptr<unit::lower_t> restore_floor_object(const tdl::node_t& saved,
                                                    unit::battle_ref_t system,
                                                    std::uint32_t& counter,
                                                    const info::unitinf_t* record) {
    // A null record counts as kind 0, which matches neither range below and so gives a plain floor
    // object.
    const std::int32_t kind = record != nullptr ? record->kind() : 0;
    if (kind >= 6 && kind <= 11) {
        unit::item_init_record_t init;
        // Assigning through the base reference fills the shared floor object part and leaves
        // `item` untouched, so a record without an "item" array keeps the item's initial value.
        static_cast<unit::lower_init_record_t&>(init) =
            unit::make_lower_restore_record(system, counter, record, saved);
        const tdl::node_t& item = saved_member(saved, "item");
        if (item.is_array()) {
            init.item = data::read_item_entry(data::element(item, 0));
        }
        return make_litem(init);
    }
    // Kind 12 lies just past the item range but belongs with the traps, so widening the item test
    // above would take it away from them.
    if ((kind >= 3 && kind <= 5) || kind == 12) {
        return make_ltrap(unit::make_trap_restore_record(system, counter, record, saved));
    }
    return make_lower(unit::make_lower_restore_record(system, counter, record, saved));
}

}  // namespace tavrin::battle::save
