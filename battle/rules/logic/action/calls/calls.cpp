// The reinforcement call (kind 13) and the summon around the party (kind
// 41).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "base/math/math_helpers.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/action/calls/call_shared.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/params.h"
#include "gamedata/tables/tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// A starting cell of the summon's free-cell search: {x, y, facing}.
struct summon_start_t {
    // Cell coordinates on the floor grid; `facing` is one of the eight directions, 0 to 7, and is
    // also the facing the spawned unit gets.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t facing = 0;

    // Compares all three fields, so one cell with two different facings counts as two starts.
    friend bool operator==(const summon_start_t&, const summon_start_t&) = default;
};

// Orders by row, then column, then facing. It covers the same fields as the equality, so equal
// starts end up side by side, which std::unique needs in order to drop them all.
bool summon_start_less(const summon_start_t& a, const summon_start_t& b) {
    return std::tie(a.y, a.x, a.facing) < std::tie(b.y, b.x, b.facing);
}

// 2. The records wanted, at most n.
std::vector<const info::unitinf_t*> summon_wanted(state_t& system, const info::skillinf_t& row,
                                                  ai_t& ai) {
    // The source picks the way records are found: above 0 it is a record id, -1 and -2 draw from
    // the skill's parameter lists, and 0 or anything below -2 asks for random enemies of the
    // floor.
    const std::int32_t source = row.i32_at(32);
    // Mended: a negative count is none; the tries are counted in 64 bits.
    const std::int64_t n = std::max<std::int32_t>(row.i32_at(40), 0);
    // Bounds the drawing when picks keep giving no record: for n = 3 there are at most 16 tries,
    // after which the list may stay short or empty.
    const std::int64_t tries = 2 * n + 10;
    std::vector<const info::unitinf_t*> wanted;
    const auto short_of_n = [&] { return static_cast<std::int64_t>(wanted.size()) < n; };
    if (source > 0) {
        // A fixed id fills all n places with the same record and draws nothing; an unknown id
        // leaves the list empty.
        if (const info::unitinf_t* record = info::find_unitinf(source)) {
            wanted.assign(static_cast<std::size_t>(n), record);
        }
    } else if (source == 0 || source < -2) {
        for (std::int64_t t = 0; t < tries && short_of_n(); ++t) {
            if (const info::unitinf_t* record = system.random_floor_enemy().record) {
                wanted.push_back(record);
            }
        }
    } else {
        const tdl::node_t& para = info::find_para(call_skill_id(row));
        // The copy draws, the stored stream moves one step.
        const auto draw_from = [&](info::weighted_ids_t& list, Xorshift::xorshift_t<64>& copy) {
            // Both the pick and the record lookup may give null. Such a try is spent without
            // adding anything.
            if (const std::int32_t* id = weighted_pick_ex(copy, list)) {
                if (const info::unitinf_t* record = info::find_unitinf(*id)) {
                    wanted.push_back(record);
                }
            }
        };
        if (source == -1) {
            // One list serves the whole use, chosen by how often this unit has summoned before.
            // The caller raises summon_count only after this function returns, so the present use
            // is not yet counted.
            info::weighted_ids_t list = info::para_deliverable(para, ai.summon_count, true);
            // The copy is taken only when there is something to draw, so an empty list leaves the
            // stored stream unmoved.
            if (!list.entries.empty()) {
                Xorshift::xorshift_t<64> copy = call_stream_copy(ai);
                for (std::int64_t t = 0; t < tries && short_of_n(); ++t) {
                    draw_from(list, copy);
                }
            }
        } else {
            const std::int32_t m = info::para_deliverable_count(para);
            if (m > 0) {
                Xorshift::xorshift_t<64> copy = call_stream_copy(ai);
                info::weighted_ids_t list;
                // Try i uses list i while there is one, and later tries stay on the last list.
                // With m = 2, try 0 draws from list 0 and all others from list 1. The loop stops
                // at n records, so with small n the later lists may not be reached.
                for (std::int64_t i = 0; i < tries && short_of_n(); ++i) {
                    if (i < m) {
                        list = info::para_deliverable(para, static_cast<std::int32_t>(i), true);
                    }
                    if (!list.entries.empty()) {
                        draw_from(list, copy);
                    }
                }
            }
        }
    }
    return wanted;
}

// 5. The player, then every live unit of the party chain.
std::vector<std::shared_ptr<unit::unit_t>> summon_anchors(state_t& system) {
    std::vector<std::shared_ptr<unit::unit_t>> anchors;
    // The player goes first because summon_starts, when it falls back, faces the first anchor
    // whose centre differs from the user's.
    if (std::shared_ptr<unit::player_unit_t> player = system.get_player()) {
        anchors.push_back(player);
    }
    system.for_each_live_chain_member([&anchors](unit::unit_t& member) {
        // A chain member without a shared owner is left out; the returned list holds shared
        // ownership of its units.
        if (std::shared_ptr<unit::unit_t> held = member.shared_unit()) {
            anchors.push_back(std::move(held));
        }
    });
    return anchors;
}

// 6, 7. The ring cells at k and k + 1 of every anchor, facing back, where
// the first record can stand; else the user's own cells.
std::vector<summon_start_t> summon_starts(state_t& system, const info::unitinf_t& first,
                                          const std::vector<std::shared_ptr<unit::unit_t>>& anchors,
                                          const unit::unit_t& user, std::int32_t k) {
    std::vector<summon_start_t> cells;
    for (const std::shared_ptr<unit::unit_t>& anchor : anchors) {
        for (std::int32_t d = 0; d < 8; ++d) {
            const stratum::cell_pos_t step = stratum::direction_offset(d);
            // The opposite of d in eight directions, so the unit looks at its anchor: d = 1 gives
            // 5, d = 6 gives 2.
            const std::int32_t back = (d + 4) % 8;
            // Each anchor gives 16 candidates, two per direction: with k = 2 they lie two and
            // three steps from the anchor's x0, y0 corner. The reach is 64 bits wide so that k + 1
            // cannot overflow.
            for (const std::int64_t reach :
                 {static_cast<std::int64_t>(k), static_cast<std::int64_t>(k) + 1}) {
                cells.push_back({static_cast<std::int32_t>(anchor->footprint.x0 + step.x * reach),
                                 static_cast<std::int32_t>(anchor->footprint.y0 + step.y * reach),
                                 back});
            }
        }
    }
    // Anchors standing close together can give the same start twice. Sorting first also makes the
    // order, and so the later shuffle, independent of the order of the anchors.
    std::sort(cells.begin(), cells.end(), summon_start_less);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    // Tests the first wanted record only. Records of another size are fitted later, when compute
    // searches a free cell for each one.
    std::erase_if(cells, [&](const summon_start_t& c) {
        return !can_occupy(system, {c.x, c.y}, first.id(), first.footprint(), first.kind(), false);
    });
    if (!cells.empty()) {
        return cells;
    }
    // Direction 4 remains when every anchor's centre coincides with the user's, as there is then
    // no direction to take.
    std::int32_t facing = 4;
    const stratum::point_t centre = stratum::rect_center(user.footprint);
    for (const std::shared_ptr<unit::unit_t>& anchor : anchors) {
        const stratum::point_t other = stratum::rect_center(anchor->footprint);
        if (other.x != centre.x || other.y != centre.y) {
            facing = dir8_of(horizontal_t<float>{other.x - centre.x, other.y - centre.y});
            break;
        }
    }
    // The footprint's ends are exclusive, so a 2 by 2 user gives four starts. They are not tested
    // for room here; they only seed the free-cell search in compute.
    for (std::int32_t y = user.footprint.y0; y < user.footprint.y1; ++y) {
        for (std::int32_t x = user.footprint.x0; x < user.footprint.x1; ++x) {
            cells.push_back({x, y, facing});
        }
    }
    return cells;
}

// 8. One shuffle with the placement generator itself (its saved blob
// dropped first).
void summon_shuffle(state_t& system, std::vector<summon_start_t>& cells) {
    // Needs a battle with its game; summoner_ai has made sure of that before compute gets here.
    data::dungeon_stream_t stream = data::placement_stream(system.game()->dungeon_for_change());
    Xorshift::xorshift_t<32> generator = stream.copy();
    shuffle_with_stream(generator, cells);
    // The advanced generator is written back, so the next shuffle continues the sequence instead
    // of repeating this one.
    stream.store(generator);
}

}  // namespace

call_t::~call_t() = default;

bool call_t::compute(act::subject_t& subject, target_t& target) {
    // 1.
    if (!opening_test(subject, target) || system == nullptr || act == nullptr) {
        return false;
    }
    // 2.
    std::u16string text = bttext::plain_text(call_text_key, 0);
    // 3.
    const unit::unit_t& called_at = *target.unit;
    // The search starts from the corner of the target's footprint, and the new units take over the
    // target's direction.
    const std::vector<std::shared_ptr<unit::unit_t>> spawned =
        system->spawn_units({called_at.footprint.x0, called_at.footprint.y0}, called_at.dir,
                            row->i32_at(32), true, row->f32_at(52));
    // 4.
    if (introduce_units(spawned, row->i32_at(36) != 0, 1, true, nullptr) && !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
    // 5.
    if (use != nullptr && use->source_record != nullptr) {
        // Added even when no unit came, since it depends on the use and not on the result.
        subject.result_codes.push_back(13);
    }
    return true;
}

ai_t* base_call_t::summoner_ai(act::subject_t& subject, target_t& target) {
    // A result other than null also tells the caller that system, act, the game and user->unit are
    // present; e_summon_t::compute reads them without testing again.
    if (!opening_test(subject, target) || system == nullptr || act == nullptr ||
        system->game() == nullptr) {
        return nullptr;
    }
    unit::unit_t* caller = user != nullptr ? user->unit : nullptr;
    if (caller == nullptr || dynamic_cast<unit::npc_unit_t*>(caller) == nullptr) {
        return nullptr;
    }
    // Reached only for a computer-controlled unit, the kind whose decision state the summons read
    // and change.
    return ai_of(*caller);
}

e_summon_t::~e_summon_t() = default;

bool e_summon_t::compute(act::subject_t& subject, target_t& target) {
    // 1. Mended: a user without a decision state (not computer-controlled)
    // summons nothing and counts nothing.
    ai_t* summoner = summoner_ai(subject, target);
    if (summoner == nullptr) {
        return false;
    }
    ai_t& ai = *summoner;
    unit::unit_t* caller = user->unit;
    // 2.
    const std::vector<const info::unitinf_t*> wanted = summon_wanted(*system, *row, ai);
    // 3.
    ai.summon_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(ai.summon_count) + 1u);
    // 4.
    if (wanted.empty()) {
        // The summon count has already gone up, so an attempt that finds no record still moves the
        // next use of source -1 on to another count.
        return false;
    }
    // 5.
    const std::vector<std::shared_ptr<unit::unit_t>> anchors = summon_anchors(*system);
    if (anchors.empty()) {
        return false;
    }
    // 6, 7.
    std::vector<summon_start_t> cells =
        summon_starts(*system, *wanted.front(), anchors, *caller, row->i32_at(48));
    // 8.
    summon_shuffle(*system, cells);
    // Extra rounds are needed when there are more records than starts. With 5 starts and 12
    // records the list grows to 10 and then 15; each round is shuffled anew, and every start is
    // used once before the next round begins.
    std::vector<summon_start_t> round = cells;
    while (cells.size() < wanted.size() && !round.empty()) {
        summon_shuffle(*system, round);
        cells.insert(cells.end(), round.begin(), round.end());
    }
    // 9.
    const std::int32_t level = summon_level(*system, row->i32_at(36), row->f32_at(52));
    // 10.
    const bool stacked =
        caller->side.foe != 0 && row->f32_at(56) > 0.5f && system->has_live_stacked_unit();
    // 11.
    std::vector<std::shared_ptr<unit::unit_t>> spawned;
    for (std::size_t i = 0; i < wanted.size() && i < cells.size(); ++i) {
        const info::unitinf_t& record = *wanted[i];
        const summon_start_t& start = cells[i];
        // Searched separately for each record with its own size and kind, and only after the
        // earlier units have spawned; the start is where the search begins, not necessarily where
        // the unit ends up.
        const free_cell_t free = call_free_cell(*system, record, {start.x, start.y}, start.facing);
        if (!free.found) {
            // A record without a free cell is dropped and not tried from another start, so fewer
            // units than wanted may come.
            continue;
        }
        spawned_unit_t made = system->spawn_unit(&record, free.cell, start.facing, 0, level,
                                                 stacked, false, false, nullptr, 0, 0);
        if (made.unit != nullptr) {
            spawned.push_back(std::move(made.unit));
        }
    }
    // 12.
    std::u16string text = bttext::plain_text(call_text_key, 0);
    // With keep_state false, new computer-controlled units are marked as having acted. If nothing
    // spawned, no line is logged, yet the use still returns true.
    if (introduce_units(spawned, false, 1, true, nullptr) && !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
    // 13.
    return true;
}

}  // namespace tavrin::battle::logic
