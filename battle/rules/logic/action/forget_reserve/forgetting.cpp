#include "battle/rules/logic/action/forget_reserve/forgetting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "field/floor/rogue_map.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Result codes.
constexpr std::int32_t forget_object_code = 13;
constexpr std::int32_t forget_refused_code = 14;
// Group-2 keys of the lines.
constexpr std::int32_t forget_map_key = 117;
constexpr std::int32_t forget_full_detection_key = 118;
constexpr std::int32_t forget_item_key = 108;
// The marker flags the map forgetting clears, and the lasting detection
// bits of base word 2 it clears.
constexpr std::uint32_t forget_marker_bits = 0x0Fu;
constexpr std::uint32_t forget_detection_bits = 0x3Fu;
// Identification state bits of an item entry's flags.
constexpr std::uint32_t forget_state_bits = data::item_unidentified | data::item_identified;
// The widest count span one 31-bit draw covers.
constexpr std::int64_t forget_widest_span = std::int64_t{1} << 31;

bool by_player(const target_t& user) {
    return user.unit != nullptr && (user.unit->side.ally & 0x01u) != 0;
}

// Whether the trap is where the use comes from: its serial is the use's
// source serial, or without one its record is the source record and it
// lies in the user's footprint.
bool is_use_source(const unit::ltrap_t& trap, const use_context_t& use, const target_t& user) {
    if (use.source_serial != 0) {
        return trap.serial == static_cast<std::uint32_t>(use.source_serial);
    }
    if (use.source_record == nullptr || trap.record != use.source_record || user.unit == nullptr) {
        return false;
    }
    const auto& f = user.unit->footprint;
    return trap.x >= f.x0 && trap.x < f.x1 && trap.y >= f.y0 && trap.y < f.y1;
}

// Swaps by copy: an entry's copy keeps the part its bit 0 names, which is
// the whole of what the entry holds.
void swap_entries(data::item_t& a, data::item_t& b) {
    data::item_t held = a;
    a = b;
    b = held;
}

// The shuffle of the forgetting: for i = 1 .. n - 1, j uniform in [0, i]
// from `generator`, entries i and j swapped when they differ.
template <class Swap>
void forget_shuffle(Xorshift::xorshift_t<32>& generator, std::size_t n, Swap swap) {
    for (std::size_t i = 1; i < n; ++i) {
        const auto j = static_cast<std::size_t>(
            uniform_int(generator, 0,
                        static_cast<std::int32_t>(
                            std::min<std::size_t>(i, std::numeric_limits<std::int32_t>::max()))));
        if (j != i) {
            swap(i, j);
        }
    }
}

// A count uniform in [least, most] (least < most) from the stream. The span
// is taken in 64 bits.
// Mended: the span was most - least + 1 in 32 bits, which wraps to 0 for the
// whole range (a division by zero) and, above 2^31, never passes the 31-bit
// rejection test; such a span is cut to 2^31 with one error line.
std::int32_t draw_count(data::dungeon_stream_t& stream, std::int32_t least, std::int32_t most) {
    std::int64_t span = std::int64_t{most} - std::int64_t{least} + 1;
    if (span > forget_widest_span) {
        LogPrintfW(
            u"error: battle: forget item count range %d..%d is wider than 2^31; cut to "
            u"2^31 values",
            least, most);
        span = forget_widest_span;
    }
    const std::uint32_t drawn = stream.uniform_below(static_cast<std::uint32_t>(span));
    return static_cast<std::int32_t>(std::int64_t{least} + std::int64_t{drawn});
}

}  // namespace

// ---------------------------------------------------------------- rev_log_t

rev_log_t::~rev_log_t() = default;

bool rev_log_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* unit = target.unit;
    if (unit == nullptr || subject.hit() < 2 || unit->raw_hp() < 1.0 || unit->is_record_flagged()) {
        return false;
    }
    if (dynamic_cast<unit::npc_unit_t*>(unit) != nullptr && system != nullptr &&
        system->floor != nullptr && system->floor->implementation() != nullptr) {
        const stratum::implement_t& floor = *system->floor->implementation();
        const std::int32_t x = unit->footprint.x0;
        const std::int32_t y = unit->footprint.y0;
        const bool inside = x >= 0 && y >= 0 && x < floor.width() && y < floor.height();
        if (ai_t* ai = ai_of(*unit)) {
            ai_t::learn_floor(*ai, floor, inside ? y * floor.width() + x : -1);
        }
    }
    return true;
}

// ---------------------------------------------------------------- forget_map_t

forget_map_t::~forget_map_t() = default;

bool forget_map_t::global_before_compute(target_list_t&) {
    if (system == nullptr) {
        return false;
    }
    const bool object_use = use->source_record != nullptr;
    // 1. An object use whose hit test is off does nothing.
    if (object_use && !use->hit_roll) {
        return false;
    }
    // 2. Nothing is forgotten on a difficulty with rule flag bit 0.
    if (system->difficulty != nullptr && (system->difficulty->rule_flags() & 0x01u) != 0) {
        if (object_use && by_player(*user)) {
            act->user.result_codes.push_back(forget_refused_code);
        }
        return false;
    }
    game_link_t* game = system->game();
    // 3.
    if (game != nullptr) {
        game->dungeon_for_change().floor_start_flags &= ~forget_marker_bits;
    }
    // 4. The lasting and timed detections go; full detection held by
    // another base word stays.
    floor_settings_t& settings = system->floor_settings;
    bool before = false;
    bool after = false;
    if (settings.words != nullptr) {
        before = (settings.combined() & 0x01u) != 0;
        settings.base(2) &= ~forget_detection_bits;
        settings.modifiers.clear();
        settings.recompute_flags();
        after = (settings.combined() & 0x01u) != 0;
    }
    if (settings.sight != 0) {
        settings.sight = 0;
        if (game != nullptr) {
            game->status().cached_sight_radius = 0;
            game->status_changed();
        }
    }
    // 5. The explored map goes; the radar is repainted empty, and shows the
    // whole floor again at once under full detection.
    if (system->floor != nullptr) {
        system->floor->reset_radar();
        if (stratum::implement_t* floor = system->floor->implementation()) {
            floor->layout_map().Repaint();
        }
        if (after) {
            system->floor->reveal_floor_map();
        }
    }
    // 6. Hidden traps hide again, but for the one the use comes from.
    std::set<std::int32_t> marked;
    std::vector<std::uint32_t> rehidden;
    if (system->lowers != nullptr) {
        // A copy: the walk must not depend on the list staying as it is.
        std::vector<lower_ptr> objects;
        for (const lower_list_t::entry_t& entry : system->lowers->entries()) {
            if (entry.object != nullptr) {
                objects.push_back(entry.object);
            }
        }
        for (const lower_ptr& object : objects) {
            marked.insert(static_cast<std::int32_t>(object->serial));
            auto* trap = dynamic_cast<unit::ltrap_t*>(object.get());
            if (trap == nullptr || trap->record == nullptr ||
                (trap->record->u8_at(71) & 0x01u) == 0) {
                continue;
            }
            if (is_use_source(*trap, *use, *user)) {
                continue;
            }
            trap->hidden = true;
            rehidden.push_back(trap->serial);
        }
    }
    // 7. The fixed units, in serial order.
    for (const auto& [serial, unit] : system->units) {
        if (unit != nullptr && unit->is_record_flagged()) {
            marked.insert(static_cast<std::int32_t>(serial));
        }
    }
    // 8.
    const std::uint32_t combined = settings.words != nullptr ? settings.combined() : 0u;
    if (!marked.empty()) {
        auto reset = std::make_unique<act::reset_marker_t>();
        reset->set_mode = true;
        reset->marker_mode = static_cast<std::int32_t>(combined);
        reset->request = std::move(marked);
        act->push_suborder(std::move(reset));
    } else {
        auto detect = std::make_unique<act::update_detect_so>();
        detect->cells.push_back(static_cast<std::int32_t>(combined));
        act->push_suborder(std::move(detect));
    }
    for (const std::uint32_t serial : rehidden) {
        auto ignite = std::make_unique<act::ignite_actor_t>();
        ignite->unit = static_cast<gameid::UNIT_ID>(serial);
        act->push_suborder(std::move(ignite));
    }
    // 9.
    if (std::u16string text = bttext::plain_text(forget_map_key, 0); !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(std::u16string_view(text)));
    }
    if (before && !after) {
        if (std::u16string text = bttext::plain_text(forget_full_detection_key, 0); !text.empty()) {
            act->add_show_log4_moved(act::log_text_t(std::u16string_view(text)));
        }
    }
    // 10.
    if (user->unit != nullptr && system->globals != nullptr) {
        system->globals->per_battle.moved_units.push_back(user->unit->shared_unit());
    }
    // 11.
    if (object_use && by_player(*user)) {
        act->user.result_codes.push_back(forget_object_code);
    }
    return true;
}

// ---------------------------------------------------------------- forget_item_t

bool is_forgettable(const data::item_t& entry) {
    return entry.info != nullptr && (entry.info->u8_at(68) & 0x01u) == 0 && !entry.is_worn() &&
           entry.id != 0;
}

bool is_identified_forgettable(const data::item_t& entry) {
    return is_forgettable(entry) && (entry.flags & data::item_identified) != 0;
}

std::int32_t identified_forgettable_count(const data::item_list_t& bag) {
    std::int32_t count = 0;
    for (const data::item_t& entry : bag.entries) {
        if (is_identified_forgettable(entry)) {
            ++count;
        }
    }
    return count;
}

void make_unidentified(data::item_t& entry) {
    entry.flags = (entry.flags & ~forget_state_bits) | data::item_unidentified;
}

forget_item_t::~forget_item_t() = default;

bool forget_item_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* unit = target.unit;
    // 1.
    if (unit == nullptr || subject.hit() < 2 || unit->raw_hp() < 1.0 || unit->is_record_flagged() ||
        (unit->side.ally & 0x01u) == 0) {
        return false;
    }
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    if (game == nullptr) {
        return false;
    }
    const bool object_use = use->source_record != nullptr;
    const std::int32_t least = row->i32_at(32);
    const std::int32_t most = row->i32_at(36);
    const std::int32_t shuffle = row->i32_at(40);
    const float chance = row->f32_at(52);
    // 2. S moves the saved stream; L starts from a copy and is dropped.
    data::item_list_t& bag = game->bag_for_change();
    data::dungeon_stream_t stream = data::forget_stream(game->dungeon_for_change());
    Xorshift::xorshift_t<32> local = stream.copy();
    std::vector<data::item_t>& entries = bag.entries;
    // 3.
    if (shuffle != 0) {
        forget_shuffle(local, entries.size(), [&entries](std::size_t i, std::size_t j) {
            swap_entries(entries[i], entries[j]);
        });
    }
    // 4.
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (is_identified_forgettable(entries[i])) {
            candidates.push_back(i);
        }
    }
    const auto m = static_cast<std::int32_t>(candidates.size());
    // 5.
    std::int32_t c = least < most ? draw_count(stream, least, most) : least;
    if (c < 0) {
        c = (m + 1) / 2;
    }
    c = std::max(std::min(c, m), 0);
    // 6. A certain chance makes no draws; a fixed count still moves the
    // stream as far as its tests would have.
    if (chance >= 1.0f || std::isnan(chance)) {
        if (least >= most) {
            for (std::int32_t i = 0; i < c; ++i) {
                stream.advance();
            }
        }
    } else {
        std::int32_t successes = 0;
        for (std::int32_t i = 0; i < c; ++i) {
            if (stream.chance(chance)) {
                ++successes;
            }
        }
        c = successes;
        if (c == 0 && object_use) {
            c = 1;
        }
    }
    // 7.
    const std::int32_t before = m;
    // 8.
    if (c < m) {
        const std::int32_t keep = m - c;
        forget_shuffle(local, candidates.size(), [&candidates](std::size_t i, std::size_t j) {
            std::swap(candidates[i], candidates[j]);
        });
        for (const std::size_t index : candidates) {
            if (identified_forgettable_count(bag) <= keep) {
                break;
            }
            make_unidentified(entries[index]);
        }
    } else {
        for (data::item_t& entry : entries) {
            if (is_forgettable(entry)) {
                make_unidentified(entry);
            }
        }
    }
    // 9.
    const std::int32_t after = identified_forgettable_count(bag);
    const bool took_effect = after < before || object_use;
    // 10.
    if (took_effect && shuffle == 0 && unit->record != nullptr &&
        (unit->record->u8_at(70) & 0x20u) != 0 && (act->options & 0x01u) != 0) {
        subject.result_codes.push_back(forget_object_code);
    }
    // 11.
    unit->clear_caches();
    // 12.
    if (took_effect) {
        std::u16string text = bttext::plain_text(forget_item_key, 0);
        act->add_show_log4_moved(act::log_text_t(std::u16string_view(text)));
        if (object_use) {
            subject.result_codes.push_back(forget_object_code);
        }
    }
    return true;
}

// ---------------------------------------------------------------- decision test

std::int32_t forget_item_worth(unit::unit_t& unit) {
    if (unit.is_record_flagged() || (unit.side.ally & 0x01u) == 0) {
        return 2;
    }
    game_link_t* game = unit.system != nullptr ? unit.system->game() : nullptr;
    if (game == nullptr) {
        return 2;
    }
    return identified_forgettable_count(game->bag()) > 0 ? 0 : 2;
}

std::int32_t forget_item_rating(unit::unit_t&, unit::unit_t& target, const info::skillinf_t&,
                                std::int32_t) {
    return forget_item_worth(target);
}

}  // namespace tavrin::battle::logic
