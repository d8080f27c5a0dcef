// Rebuilding a battle from its document (battle/rules/save/battle_document.h).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/log.h"
#include "battle/rules/save/battle_document.h"
#include "battle/rules/save/saved_battle_port.h"
#include "battle/rules/save/unit_restore.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "battle/state/data/stratum_desc.h"
#include "field/floor/floor.h"
#include "gamedata/sections/lazy_ids.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/sections/section_values.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_node.h"

namespace tavrin::battle {

namespace {

// Rebuilds a live battle from its parsed document. The small readers here turn a missing or
// ill-typed member into a default or an absent state, and state_t::restore runs the step functions
// in a fixed order: counters and settings, generators, floor, units, floor objects, then
// presentation. Units and floor objects get new serials as they are made, so restore collects
// old-to-new maps and rewrites saved references only once everything exists. Actors and effects
// come last, because they show state that the earlier steps have settled.
const tdl::node_t& doc_member(const tdl::node_t& root, const char* key) {
    static const tdl::node_t absent;
    const tdl::node_t* found = data::member(root, key);
    return found != nullptr ? *found : absent;
}

// Element `i` of an array member, or an empty node.
const tdl::node_t& at(const tdl::node_t& array, std::size_t i) {
    return data::element(array, i);
}

// Anything that is not an array counts as length 0, so a missing member, a member of the wrong
// type and an empty array all look the same to the loops and presence tests below.
std::size_t length(const tdl::node_t& node) {
    const tdl::array_t* array = node.array();
    return array != nullptr ? array->size() : 0;
}

// The default covers both an absent element and one that does not read as an int. A "turn" array
// with only three elements therefore still gives usable values for the other five.
std::int32_t int_or(const tdl::node_t& node, std::int32_t def) {
    const data::read_t<std::int32_t> read = data::read_int(node);
    return read.ok ? read.value : def;
}

std::uint32_t uint_or(const tdl::node_t& node, std::uint32_t def) {
    const data::read_t<std::uint32_t> read = data::read_uint(node);
    return read.ok ? read.value : def;
}

bool bool_or(const tdl::node_t& node, bool def) {
    const data::read_t<bool> read = data::read_bool(node);
    return read.ok ? read.value : def;
}

// The value is read as a double and narrowed. There is no NaN check here, so a caller that
// compares the result has to filter it, as read_darkness does.
float float_or(const tdl::node_t& node, float def) {
    const data::read_t<double> read = data::read_double(node);
    return read.ok ? static_cast<float>(read.value) : def;
}

// A failed read leaves the generator's state alone, so a missing key keeps the stream it already
// has. The two reads of "renemy" into one generator depend on this: without a second word, the
// first one stands.
void read_generator(const tdl::node_t& node, Xorshift::xorshift_t<64>& generator) {
    const data::read_t<std::uint64_t> read = data::read_uint64(node);
    if (read.ok) {
        generator.set_state(read.value);
    }
}

// [level, factor, extra] with the defaults 1, 1.0 and 0; an empty or
// missing array leaves the state absent.
std::unique_ptr<alert_state_t> read_alert(const tdl::node_t& node) {
    if (length(node) == 0) {
        return nullptr;
    }
    auto alert = std::make_unique<alert_state_t>();
    alert->level = int_or(at(node, 0), 1);
    alert->factor = float_or(at(node, 1), 1.0f);
    alert->extra = int_or(at(node, 2), 0);
    return alert;
}

// Adds to the set without clearing it. Zero is never an id here, so it doubles as the mark of an
// unreadable element, and both are skipped; duplicates collapse in the set.
void read_id_set_member(const tdl::node_t& node, std::set<std::int32_t>& ids) {
    for (std::size_t i = 0; i < length(node); ++i) {
        const std::int32_t id = int_or(at(node, i), 0);
        if (id != 0) {
            ids.insert(id);
        }
    }
}

// The span borrows the node's bytes and must not outlive them. A null or reversed range becomes an
// empty span, which keeps the subtraction below from wrapping into a huge size.
std::span<const std::uint8_t> binary_of(const tdl::node_t& node) {
    const tdl::byte_range_t range = node.get_binary();
    if (range.first == nullptr || range.second == nullptr || range.second < range.first) {
        return {};
    }
    return {range.first, static_cast<std::size_t>(range.second - range.first)};
}

// Step 2: "turn" and "general".
void read_counters(state_t& system, const tdl::node_t& root) {
    const tdl::node_t& turn = doc_member(root, "turn");
    system.state().turn_pc = uint_or(at(turn, 0), 1);
    system.state().turn_en = uint_or(at(turn, 1), 1);
    system.state().valets_round_pending = bool_or(at(turn, 2), true);
    system.state().enemies_round_pending = bool_or(at(turn, 3), true);
    system.state().turn_ex = uint_or(at(turn, 4), 0);
    system.state().seen_turn_pc = uint_or(at(turn, 5), 0);
    system.state().seen_turn_en = uint_or(at(turn, 6), 0);
    system.state().turn_tw = uint_or(at(turn, 7), 0);
    // Not stored in the document but derived, so it has to follow the read of turn_en. A missing
    // "turn" gives turn_en 1 and therefore true.
    system.state().first_enemy_turn = system.state().turn_en == 1;

    const tdl::node_t& general = doc_member(root, "general");
    floor_settings_t& settings = system.floor_settings;
    // The cell is stored unsigned. The default 0xFFFFFFFF becomes -1 after the cast, so a missing
    // cell ends up as -1 and not as cell 0.
    system.player_cell = static_cast<std::int32_t>(uint_or(at(general, 0), 0xFFFFFFFFu));
    system.general_a = int_or(at(general, 1), 0);
    system.general_b = int_or(at(general, 2), 0);
    system.general_d = bool_or(at(general, 3), false) ? 1 : 0;
    settings.base(2) = uint_or(at(general, 4), 0);
    system.general_c = bool_or(at(general, 5), false) ? 1 : 0;
    system.general_e = bool_or(at(general, 6), false) ? 1 : 0;
    // The counter has no fallback of its own in this line: the read result goes to assign_if as it
    // is, while the neighbouring settings fall back to 0 or false.
    data::assign_if(settings.counter, data::read_int(at(general, 7)));
    settings.switch_byte = bool_or(at(general, 8), false) ? 1 : 0;
    settings.base(3) = uint_or(at(general, 9), 0);
    settings.value = int_or(at(general, 10), 0);
    if (system.terrain_flags != nullptr) {
        *system.terrain_flags = uint_or(at(general, 11), 0);
    }
    // Integer variable 25 mirrors whether the counter is non-zero, so it is set after the counter
    // has been read: a counter of 3 gives 1, a counter of 0 gives 0.
    if (game_link_t* game = system.game()) {
        game->set_int_value(25, settings.counter != 0 ? 1 : 0);
    }
}

// Step 2: the floor settings' states.
void read_floor_states(floor_settings_t& settings, const tdl::node_t& root) {
    const tdl::node_t& modifiers = doc_member(root, "gacnd");
    const tdl::node_t& ids = at(modifiers, 0);
    const tdl::node_t& flags = at(modifiers, 1);
    // Ids and flag words are parallel arrays, and only complete pairs are taken: three ids with
    // two flag words give two modifiers, and the third id is dropped.
    const std::size_t pairs = std::min(length(ids), length(flags));
    for (std::size_t i = 0; i < pairs; ++i) {
        settings.modifiers.push_back({int_or(at(ids, i), 0), uint_or(at(flags, i), 0)});
    }
    // Assigning the result also clears an older state, since read_alert returns null for a missing
    // array. The loss and the world stop below are only ever set, never cleared.
    settings.alert = read_alert(doc_member(root, "alert"));
    settings.anacoustic = read_alert(doc_member(root, "anacoustic"));
    // The array's presence creates the state, not its value: [0] gives a loss with 0 turns, and an
    // element that is no int gives 1 turn.
    if (const tdl::node_t& loss = doc_member(root, "loss"); length(loss) != 0) {
        settings.loss = std::make_unique<loss_state_t>();
        settings.loss->turns = int_or(at(loss, 0), 1);
    }
    if (const tdl::node_t& stop = doc_member(root, "stw"); length(stop) != 0) {
        settings.world_stop = std::make_unique<world_stop_state_t>();
        settings.world_stop->turns = int_or(at(stop, 0), 1);
    }
}

// Step 6: "dkfh". A darkness that does not read as a number is none.
void read_darkness(floor_settings_t& settings, const tdl::node_t& root) {
    const tdl::node_t& dark = doc_member(root, "dkfh");
    if (length(dark) == 0) {
        return;
    }
    settings.darkness = std::make_unique<darkness_state_t>();
    const auto value = [](const tdl::node_t& node) {
        const float read = float_or(node, 0.0f);
        // restore later takes std::max of both sides, and a NaN would make that depend on argument
        // order: std::max(NaN, 0.5f) is NaN, but std::max(0.5f, NaN) is 0.5.
        return std::isnan(read) ? 0.0f : read;
    };
    settings.darkness->friendly_side = value(at(dark, 0));
    settings.darkness->hostile_side = value(at(dark, 1));
}

// Step 5: the latest result from its document.
void read_result(state_t& system, const tdl::node_t& root) {
    game_link_t* game = system.game();
    const tdl::node_t* result = data::member(root, "result");
    if (game == nullptr || result == nullptr) {
        return;
    }
    // The document is read into a local record that is reset first, and it is copied to the game
    // only when the read succeeds. A damaged "result" thus leaves the game's latest result
    // untouched.
    data::latest_result_t record;
    data::latest_result_codec.reset(record);
    const bool read =
        data::read_document(u"result", binary_of(*result), data::latest_result_codec.kind,
                            [&record](const tdl::node_t& document) {
                                data::latest_result_codec.read(record, document);
                            });
    if (read) {
        game->latest_result_for_change() = record;
    }
}

// Step 10: the floor state from integer variables 6, 7 and 18.
void read_floor_state(state_t& system) {
    if (system.floor_state == nullptr) {
        return;
    }
    game_link_t* game = system.game();
    // Yields 0 when there is no game or the game holds too few variables. With 18 values the last
    // index is 17, so variable 18 reads as 0.
    const auto variable = [game](std::size_t n) {
        return game != nullptr && n < game->int_value_count() ? game->int_value(n) : 0;
    };
    floor_state_t& state = *system.floor_state;
    state.entry_word = variable(6);
    state.floor_id = variable(7);
    state.value_18 = variable(18);
    state.record = info::find_floorinf(state.floor_id);
    // A clear bit 29 in the entry word marks the races as pending, which makes restore call
    // ensure_race_distributer in step 21. An entry word of 0 has the bit clear too. A set bit
    // leaves the flag as it was.
    if ((static_cast<std::uint32_t>(state.entry_word) & (1u << 29)) == 0) {
        system.race_pending = true;
    }
}

// Step 12: the floor layout as it was obtained.
void read_stratum(state_t& system, const tdl::node_t& root) {
    const tdl::node_t* saved = data::member(root, "stratum");
    if (saved == nullptr) {
        return;
    }
    stratum_desc_t desc;
    desc.read(*saved);
    // The kind is bits 16 to 23 of the entry word, so read_floor_state must have run before this.
    // The mask removes the higher bits, including bit 29 and any sign extension.
    const std::int32_t kind =
        system.floor_state != nullptr ? (system.floor_state->entry_word >> 16) & 0xFF : 0;
    const saved_battle_port_t* port = saved_battle_port();
    if (port == nullptr) {
        return;
    }
    if (desc.type == stratum_desc_t::by_rank) {
        // An entry word of 0x00040005 gives kind 4 and so mode 2; 0x00030000 gives kind 3 and mode
        // 1. Kinds other than 1, 3 and 4 give mode 0.
        const std::int32_t mode = kind == 1 || kind == 4 ? 2 : kind == 3 ? 1 : 0;
        port->load_raw_stratum(system, mode, desc.rank, desc.name, desc.version);
    } else if (desc.type == stratum_desc_t::by_size) {
        port->load_arena(system, desc.x, desc.z, desc.name, desc.version);
    }
}

// Step 13: the saved marker serials, taken out of the presentation's set,
// which is left empty.
std::set<std::int32_t> take_markers(state_t& system, const tdl::node_t& root) {
    const std::span<const std::uint8_t> bytes = binary_of(doc_member(root, "marker"));
    if (const saved_battle_port_t* port = saved_battle_port(); port != nullptr) {
        // A set returned by the port wins, even an empty one. Only when there is no port, or it
        // returns no value, are the bytes parsed here. Either way restore treats the serials as
        // saved ones and maps them in step 19.
        if (std::optional<std::set<std::int32_t>> taken = port->take_markers(system, bytes)) {
            return std::move(*taken);
        }
    }
    data::id_set_t out;
    data::read_document(u"marker", bytes, data::root_kind_t::array,
                        [&out](const tdl::node_t& ids) { data::read_id_set(out, ids); });
    return out;
}

// Step 16: the companions back into the party chain in their saved order.
void enter_valets(state_t& system, std::vector<state_t::valet_ptr>& valets) {
    // Null entries must go before the sort, because its comparator and the loop below dereference
    // every pointer.
    std::erase(valets, nullptr);
    // The sort is stable, so companions with equal keys keep the order in which "units" listed
    // them.
    std::stable_sort(valets.begin(), valets.end(),
                     [](const state_t::valet_ptr& a, const state_t::valet_ptr& b) {
                         return a->chain_key < b->chain_key;
                     });
    // The depth is raised around the registrations and lowered again before normalize_party_chain.
    // An early exit added between the two lines would leave it raised.
    ++system.walk_depth;
    chain_key_t previous =
        system.chain_map.empty() ? chain_key_t{} : system.chain_map.rbegin()->first;
    for (const state_t::valet_ptr& valet : valets) {
        // Keys must rise strictly from the last one already in the chain, so a key that does not
        // is replaced by the next order with the previous tail. With equal tails, a last order of
        // 2 and saved orders 2, 2 and 3, the companions get 3, 4 and 5.
        if (!(previous < valet->chain_key)) {
            valet->chain_key = {previous.order + 1, previous.tail};
        }
        system.register_in_party_chain(valet);
        previous = valet->chain_key;
    }
    --system.walk_depth;
    system.normalize_party_chain();
}

// Step 18: the reservations of the second dungeon record. A reservation of a
// unit that did not come back would keep its saved serial, which a new
// unit may hold by now: it is cleared like a dropped "hi" entry.
void relink_reservations(game_link_t* game, const unit::serial_map_t& old_to_new) {
    if (game == nullptr) {
        return;
    }
    data::dungeon2_state_t& dungeon2 = game->dungeon2_for_change();
    for (auto& [kind, reservation] : dungeon2.reservations) {
        if (reservation == nullptr) {
            continue;
        }
        // This test needs the saved serial, so it has to come before remap: afterwards the field
        // may hold a new serial, which says nothing about the keys of old_to_new. Zero already
        // means no unit.
        if (reservation->a != 0 && !old_to_new.contains(reservation->a)) {
            reservation->a = 0;
        }
        reservation->remap(old_to_new);
    }
}

}  // namespace

// Returns false only from the two checks at the top, before anything has changed. Past them the
// result is true even when single units or objects were skipped, so true does not mean that every
// record came back.
bool state_t::restore(const tdl::node_t& root, double clock_seconds) {
    if (restored || !units.empty() || (lowers != nullptr && !lowers->entries().empty())) {
        LogPrintf("battle: the saved battle was not restored: this battle already holds units");
        return false;
    }
    if (!root.is_object()) {
        LogPrintf("battle: the saved battle was not restored: its document is no object");
        return false;
    }
    // Set only after both checks, so a refused document does not use up the one restore this state
    // allows, while a second call after an accepted one is turned away.
    restored = true;
    // 1-3.
    stratum_desc.reset();
    read_counters(*this, root);
    read_floor_states(floor_settings, root);
    floor_settings.recompute_flags();
    // 4.
    pending_serials.reset();
    // The queue is created only when a non-zero serial remains: [0, 0] leaves pending_serials
    // null. The entries are still saved serials until step 20 maps them.
    if (const tdl::node_t& queue = doc_member(root, "hi"); length(queue) != 0) {
        auto serials = std::make_unique<std::deque<std::int32_t>>();
        for (std::size_t i = 0; i < length(queue); ++i) {
            if (const std::int32_t serial = int_or(at(queue, i), 0); serial != 0) {
                serials->push_back(serial);
            }
        }
        if (!serials->empty()) {
            pending_serials = std::move(serials);
        }
    }
    // 5, 6.
    read_result(*this, root);
    read_id_set_member(doc_member(root, "lyki"), lyki);
    read_id_set_member(doc_member(root, "lyriki"), lyriki);
    read_darkness(floor_settings, root);
    // 7-9.
    save::read_seed_bytes(binary_of(doc_member(root, "seeds")), state().seeds);
    read_generator(doc_member(root, "reloc"), state().relocation_generator);
    read_generator(doc_member(root, "rlocate"), state().placement_generator);
    read_generator(doc_member(root, "ritem"), state().item_generator);
    read_generator(doc_member(root, "rtrap"), state().trap_generator);
    read_generator(doc_member(root, "rbomb"), state().bomb_generator);
    if (const tdl::node_t& races = doc_member(root, "renemy"); races.is_array()) {
        // An existing distributer keeps its range and margin. A new one gets them here, since
        // "renemy" carries generator states only.
        if (race_distributer == nullptr) {
            race_distributer = std::make_unique<race_distributer_t>(
                Xorshift::make_from_seeds(state().seeds, 1, 0));
            race_distributer->range = {0.0, 1.0};
            race_distributer->hit_margin = 0.5;
        }
        // The distributer keeps one stream: the second state, when given,
        // is the later word of the same stream.
        read_generator(at(races, 0), race_distributer->generator);
        read_generator(at(races, 1), race_distributer->generator);
    }
    const tdl::node_t& acquisitions = doc_member(root, "racqs");
    for (std::size_t i = 0; i < generator_set_t::member_count; ++i) {
        // A short or missing "racqs" reads as empty elements, and the generators without a saved
        // state keep the one they have.
        read_generator(at(acquisitions, i), state().acquisition_generators[i]);
    }
    // 10-12.
    read_floor_state(*this);
    clear_floor_options();
    read_stratum(*this, root);
    // 13, 14.
    const std::set<std::int32_t> saved_markers = take_markers(*this, root);
    if (floor != nullptr) {
        // Without a "radar" blob the floor keeps the layout it has at this point, after
        // read_stratum.
        if (const std::span<const std::uint8_t> radar = binary_of(doc_member(root, "radar"));
            !radar.empty()) {
            floor->restore_layout(radar);
        }
    }
    // 15.
    unit::serial_map_t old_to_new;
    unit::serial_map_t new_to_old;
    std::vector<valet_ptr> restored_valets;
    const tdl::node_t& saved_units = doc_member(root, "units");
    for (std::size_t i = 0; i < length(saved_units); ++i) {
        const tdl::node_t& saved = at(saved_units, i);
        const info::unitinf_t* record = info::find_unitinf(int_or(doc_member(saved, "race"), 0));
        // A skipped unit never enters the maps, which is how the later steps recognise a reference
        // to something that did not come back.
        if (record == nullptr) {
            continue;
        }
        unit_ptr made = save::restore_unit(saved, this, *serial_counter, record, clock_seconds);
        if (made == nullptr) {
            continue;
        }
        const std::int32_t old_serial = int_or(doc_member(saved, "unit"), 0);
        const auto new_serial = static_cast<std::int32_t>(made->serial);
        old_to_new[old_serial] = new_serial;
        new_to_old[new_serial] = old_serial;
        if (auto player = std::dynamic_pointer_cast<unit::player_unit_t>(made)) {
            player_cache = player;
        }
        if (auto valet = std::dynamic_pointer_cast<unit::valet_unit_t>(made)) {
            // Only the cast pointer is moved away, so made is still valid for add_unit below.
            // Companions wait in this list because the chain needs all of them, sorted, before the
            // first one is registered.
            restored_valets.push_back(std::move(valet));
        }
        add_unit(made);
    }
    // 16.
    enter_valets(*this, restored_valets);
    // 17.
    const tdl::node_t& saved_lowers = doc_member(root, "lowers");
    for (std::size_t i = 0; i < length(saved_lowers); ++i) {
        const tdl::node_t& saved = at(saved_lowers, i);
        const info::unitinf_t* record = info::find_unitinf(int_or(doc_member(saved, "race"), 0));
        if (record == nullptr || lowers == nullptr) {
            continue;
        }
        // Floor objects draw their serials from the same counter as the units, which lets one pair
        // of maps serve both.
        lower_ptr made = save::restore_floor_object(saved, this, *serial_counter, record);
        const std::int32_t old_serial = int_or(doc_member(saved, "unit"), 0);
        const auto new_serial = static_cast<std::int32_t>(made->serial);
        old_to_new[old_serial] = new_serial;
        new_to_old[new_serial] = old_serial;
        lowers->add(made);
    }
    // 18.
    relink_reservations(game(), old_to_new);
    // Relinking is a separate pass because a unit may refer to another unit or floor object that
    // stands later in the document and had no new serial when this one was made.
    for (const auto& [serial, unit] : units) {
        if (unit != nullptr) {
            unit->relink(old_to_new, new_to_old);
        }
    }
    if (lowers != nullptr) {
        for (const lower_list_t::entry_t& entry : lowers->entries()) {
            if (entry.object != nullptr) {
                entry.object->relink(old_to_new, new_to_old);
            }
        }
    }
    // 19, 20.
    marked_units = std::make_unique<std::set<std::int32_t>>();
    for (const std::int32_t saved : saved_markers) {
        // A marker whose unit did not come back is left out, since its old number could now belong
        // to a different unit.
        if (const auto found = old_to_new.find(saved); found != old_to_new.end()) {
            marked_units->insert(found->second);
        }
    }
    if (pending_serials != nullptr) {
        for (std::int32_t& serial : *pending_serials) {
            const auto found = old_to_new.find(serial);
            // A lost serial becomes 0 and keeps its place, so the queue's length and order do not
            // change: with 7 mapped to 3 and 9 lost, [7, 9] becomes [3, 0].
            serial = found != old_to_new.end() ? found->second : 0;
        }
    }
    // 21. The floor's races, whose weights are due again, preloaded.
    // (ensure_race_distributer clears the flag and preloads while it is set.)
    if (race_pending) {
        ensure_race_distributer();
    }
    // 22: every unit's actor; the units of the stack bit are stacked again.
    const actor_making_port_t* actors = actor_making();
    const saved_battle_port_t* shown = saved_battle_port();
    std::vector<unit_ptr> stacked;
    std::map<std::uint32_t, actor_node_t> actor_chains;
    for (const auto& [serial, unit] : units) {
        if (unit == nullptr) {
            continue;
        }
        // The chain is kept by new serial for the hugs in step 23. Without the actors port each
        // unit still gets an entry, with an empty chain.
        actor_chains[unit->serial] =
            actors != nullptr ? actors->attach_unit_actor(*this, *unit, false).chain : nullptr;
        // The camera stands on a unit of the player's side and looks at it.
        if ((unit->side.ally & unit::side_t::ally_player) != 0 && shown != nullptr) {
            shown->regard(*this, unit->serial, unit->x, unit->y);
        }
        if ((unit->side.foe & unit::side_t::foe_grade2) != 0) {
            // Only collected here and stacked after the loop, so that every unit has been through
            // its actor step before the first one goes on the stack.
            stacked.push_back(unit);
        }
    }
    for (const unit_ptr& unit : stacked) {
        note_appear_time(*unit);
        unit_stack.push_back(unit);
    }
    // 23: each restored hug shown again once both actors stand: behind the
    // chain of the actor that has one, behind both when both have one.
    if (shown != nullptr) {
        for (const auto& [serial, unit] : units) {
            const std::shared_ptr<unit::hug_t> hug = unit != nullptr ? unit->hug : nullptr;
            const unit_ptr held = hug != nullptr ? hug->held_unit() : nullptr;
            if (held == nullptr) {
                continue;
            }
            // Both actors must exist by now, and the held unit may come after its holder in the
            // map, so this cannot be done inside the actor loop. Indexing a serial without an
            // entry yields an empty chain.
            shown->begin_hug(*this, unit->serial, held->serial, actor_chains[unit->serial],
                             actor_chains[held->serial]);
        }
    }
    if (const std::shared_ptr<unit::player_unit_t> player = get_player();
        player != nullptr && player->has_passive(156)) {
        const std::int32_t player_id =
            player->origin_record != nullptr ? player->origin_record->id() : 0;
        // The two ids swap: a player with record id 10 gets 20, and one with 20 gets 10. Any other
        // id, or a player without an origin record, gives 0 and spawns nothing.
        const std::int32_t bogey_id = player_id == 10 ? 20 : player_id == 20 ? 10 : 0;
        if (bogey_id != 0) {
            spawn_bogey(bogey_id, hide_option_t{0, 0}, nullptr, 2);
        }
    }
    if (lowers != nullptr) {
        for (const lower_list_t::entry_t& entry : lowers->entries()) {
            // This depends on the actors port alone; without it the objects stay in the list and
            // only their actors are left out.
            if (entry.object != nullptr && actors != nullptr) {
                actors->attach_lower_actor(*this, *entry.object, false);
            }
        }
    }
    // 26. The stopped world's effect lives in the state's slot.
    if (shown != nullptr && floor_settings.world_stop != nullptr) {
        shown->the_world(*this, *floor_settings.world_stop);
    }
    // 27, 28.
    const std::shared_ptr<unit::player_unit_t> player = get_player();
    if (shown != nullptr && player != nullptr && game() != nullptr) {
        shown->tp_gauge(*this, unit::get_player_hunger(*this), unit::get_player_max_hunger(*this),
                        player->serial);
    }
    // The sight mode is not saved: the restore derives it from the player's
    // sight and shows that sight at once, so the first step finds it
    // unchanged and shows nothing again.
    if (player != nullptr) {
        if (logic::pc_t* pc = logic::pc_of(*player); pc != nullptr) {
            const bool unlimited = player->sight().unlimited;
            // Mode 1 stands for an unlimited sight and 2 for a limited one. The same boolean goes
            // to show_sight, so the stored mode and the shown sight must be changed together.
            pc->sight_mode = unlimited ? 1 : 2;
            if (shown != nullptr) {
                shown->show_sight(*this, unlimited);
            }
        }
    }
    // The request is cleared before the work and even when there is no player, so it is served
    // once. The loss and the darkness are shown only inside this block, not on a restore without a
    // pending setup.
    if (player_setup_pending) {
        player_setup_pending = false;
        mp_raised = false;
        if (player != nullptr) {
            present_player(player.get());
        }
        if (shown != nullptr && floor_settings.loss != nullptr) {
            shown->show_loss(*this);
        }
        // The darkness is passed as it stands: a darkness below 1 is a
        // darkness too.
        if (shown != nullptr && floor_settings.darkness != nullptr) {
            const darkness_state_t& dark = *floor_settings.darkness;
            // The presentation takes a single value, so the stronger side is shown: 0.25 and 0.75
            // give 0.75.
            shown->show_darkness(*this, std::max(dark.friendly_side, dark.hostile_side));
        }
    }
    // 29.
    rank_evaluated_turn = state().turn_ex;
    rank_best_threshold = 0;
    if (shown != nullptr) {
        shown->evaluate_stage_rank(*this);
    }
    return true;
}

}  // namespace tavrin::battle
