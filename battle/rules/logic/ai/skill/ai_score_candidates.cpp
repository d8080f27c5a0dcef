/*
 * Builds what the skill loop works on: the skill candidates, the facings and private copies of the
 * random streams. prepare_score copies the unit's usable-skill table, alters and filters the copy,
 * puts it through the reach and sight gates, opens a box skill, draws an order and ends with the
 * facings. The steps share one score_setup_t and depend on their order, since later ones read the
 * list length and stream state that earlier ones left. A refused relocation or a failed gate
 * returns the setup with `proceed` still false.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/ai/rules/ai_candidate_filters.h"
#include "battle/rules/logic/ai/rules/ai_skill_rules.h"
#include "battle/rules/logic/ai/rules/ai_unit_filters.h"
#include "battle/rules/logic/ai/skill/ai_listener_search.h"
#include "battle/rules/logic/ai/skill/ai_score_setup.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/shared/skill_bars.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t setup_unlimited_reach = 0x7FFFFFFF;
constexpr std::int32_t setup_opening_kind = 98;
constexpr std::int32_t setup_limited_kind = 141;
constexpr std::int32_t setup_cooldown_kind = 93;
constexpr std::int32_t setup_substitution_kind = 123;
constexpr std::int32_t setup_box_type = 40;
constexpr std::int32_t setup_slot_unset = static_cast<std::int32_t>(0x80000000u);

bool setup_is_grade2(const unit::unit_t& unit) {
    return (unit.side.foe & unit::side_t::foe_grade2) != 0;
}

bool setup_is_companion(const unit::unit_t& unit) {
    return (unit.side.ally & unit::side_t::ally_valet) != 0;
}

// A unit without a record reads as 0, so bit tests on the result come out clear: prepare_score
// then opens no box, and this byte does not exempt the unit from the gates.
std::uint8_t setup_record_byte(const unit::unit_t& unit, std::size_t offset) {
    return unit.record != nullptr ? unit.record->u8_at(offset) : 0;
}

std::int32_t setup_skill_id(const skill_candidate_t& candidate) {
    return candidate.entry ? candidate.entry.skill_id() : 0;
}

// Whether the unit sees `target`: unlimited sight sees everything; else
// in_view from the room of the unit's cell with the sight's radius.
bool setup_sees(unit::unit_t& unit, const unit::unit_t& target) {
    const unit::sight_t sight = unit.sight();
    if (sight.unlimited) {
        return true;
    }
    // Without a system there is no floor grid to ask, and -1 stands in for the room.
    const std::int32_t room =
        unit.system != nullptr ? room_of_cell(floor_grid(*unit.system), unit.x, unit.y) : -1;
    return in_view(unit, target, room, view_record_t{sight.radius, false});
}

bool setup_listener_seen(unit::unit_t& unit) {
    // The system is needed even for unlimited sight here, because the listeners are found through
    // it; setup_sees has its target in hand and can answer without one.
    if (unit.system == nullptr) {
        return false;
    }
    const unit::sight_t sight = unit.sight();
    if (sight.unlimited) {
        return any_listener(*unit.system);
    }
    const std::int32_t room = room_of_cell(floor_grid(*unit.system), unit.x, unit.y);
    return listener_in_view(*unit.system, unit, room, view_record_t{sight.radius, false});
}

// Step 6: the opening skill of a kind-98 row, drawn on the first S3 copy.
std::int32_t setup_opening_skill(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates,
                                 stream_t& s3_first) {
    std::int32_t forced = 0;
    unit.any_passive(setup_opening_kind, [&](const info::passiveinf_t& row) {
        const std::int32_t id = row.parameter(0);
        // A row that names no skill, or one absent from the list, is turned down before the chance
        // call and so takes no draw from the stream.
        if (id == 0 ||
            find_candidate_of_skill(candidates.begin(), candidates.end(), id) == candidates.end()) {
            return false;
        }
        if (chance(s3_first, static_cast<double>(row.value_1()))) {
            forced = id;
            return true;
        }
        return false;
    });
    return forced;
}

// Steps 12 to 14; false: the call returns 0.
bool setup_gates(score_call_t& call, score_setup_t& setup) {
    unit::unit_t& unit = call.unit;
    state_t* system = unit.system;
    const std::int32_t reach = setup.reach;
    if (unit.side.foe != 0) {
        // The decision's second unit is tested first; the chain is searched only when that unit is
        // missing, free for command or too far away.
        bool pass = call.other != nullptr && !call.other->is_free_for_command() &&
                    footprints_within(call.other->footprint, unit.footprint, reach);
        if (!pass && system != nullptr) {
            pass = listener_within_reach(*system, unit, reach);
        }
        if (!pass) {
            if (!setup_is_grade2(unit)) {
                score_note(call, "gate: nothing within reach");
                return false;
            }
            // A grade-2 unit with nothing in reach is not refused outright: it goes on with just
            // the candidates whose skill has bit 0x01 in byte 78, and fails only if none remain.
            std::erase_if(setup.candidates, [](const skill_candidate_t& c) {
                const info::skillinf_t* skill = candidate_skill(c);
                return skill == nullptr || (skill->u8_at(78) & 0x01u) == 0;
            });
            if (setup.candidates.empty()) {
                score_note(call, "gate: nothing within reach, no priority skill");
                return false;
            }
        }
    } else if (!call.relocation.warp_flag() && setup_is_companion(unit)) {
        bool pass = false;
        if (system != nullptr) {
            // Any one enemy is enough. Hit points below 1.0 do not count as standing, so 0.5 is
            // passed over, and an enemy that is free for command counts only when the facing is
            // locked.
            for (const auto& [serial, other] : system->units) {
                if (other != nullptr && other->side.foe != 0 && other->raw_hp() >= 1.0 &&
                    !other->is_record_flagged() &&
                    (setup.locked || !other->is_free_for_command()) &&
                    footprints_within(other->footprint, unit.footprint, reach)) {
                    pass = true;
                    break;
                }
            }
        }
        if (!pass) {
            score_note(call, "gate: no enemy within reach");
            return false;
        }
    }
    // Sight matters only while the list holds a non-basic candidate; a list of basic skills alone
    // passes without a target in view.
    if (unit.side.foe != 0 && !setup_is_grade2(unit) &&
        first_non_basic_candidate(setup.candidates.begin(), setup.candidates.end(), unit) !=
            setup.candidates.end()) {
        bool seen = false;
        if (system != nullptr) {
            const std::shared_ptr<unit::player_unit_t> player = system->get_player();
            seen = player != nullptr && !player->is_free_for_command() && setup_sees(unit, *player);
        }
        if (!seen) {
            seen = setup_listener_seen(unit);
        }
        if (!seen) {
            score_note(call, "gate: no target in sight");
            return false;
        }
    }
    return true;
}

// Step 15: the first found box skill gives way to its slots.
void setup_open_box(score_setup_t& setup, const warpable_t& relocation) {
    auto& candidates = setup.candidates;
    const auto box = std::find_if(candidates.begin(), candidates.end(), [](const auto& c) {
        const info::skillinf_t* skill = candidate_skill(c);
        return skill != nullptr && skill->kind() == setup_box_type;
    });
    if (box != candidates.end()) {
        // The skill pointer and the entry are copied out first, because erasing shifts the vector
        // and leaves `box` invalid.
        const info::skillinf_t* skill = candidate_skill(*box);
        const info::learn_entry_ref_t entry = box->entry;
        candidates.erase(box);
        std::vector<box_entry_t> slots;
        for (std::size_t k = 0; k < 4; ++k) {
            // Ids start at byte 32 and their weights at byte 52, four bytes apart: slot k = 2
            // reads its id at 40 and its weight at 60.
            const std::int32_t id = skill->i32_at(32 + 4 * k);
            if (id == 0 || id == setup_slot_unset) {
                continue;
            }
            const float weight = skill->f32_at(52 + 4 * k);
            // A NaN weight means the slot takes the box entry's own weight unchanged; otherwise
            // the two multiply, so 0.5 with a slot weight of 2 gives 1.
            const float rate = std::isnan(weight) ? entry.weight() : entry.weight() * weight;
            append_box_entry(slots, id, fld::load_i32(entry.bytes() + 4), rate, weight);
        }
        for (const box_entry_t& slot : slots) {
            // Growing a deque at its end leaves existing elements in place, so the references
            // taken with ref() stay good. In a vector, a later slot could move the earlier
            // entries.
            unit::learn_entry_t& made = setup.boxes.emplace_back(slot.id, 0, 0, slot.rate);
            made.set_i32_at(4, slot.word);
            candidates.push_back({made.ref(), 0, 1});
        }
    }
    candidates.erase(keep_known_candidates(candidates.begin(), candidates.end()), candidates.end());
    // The warp filter of step 3 ran before the slots were added, so the list has to pass it again.
    if (relocation.warp_flag()) {
        relocation.warp_filter(candidates);
    }
}

// Step 21.
void setup_facings(score_call_t& call, score_setup_t& setup) {
    unit::unit_t& unit = call.unit;
    auto& facings = setup.facings;
    if (call.relocation.warp_flag()) {
        facings = {call.relocation.destination.dir};
    } else if (setup.direction_given) {
        facings = {call.shot.direction};
    } else if (call.unlimited_sight) {
        facings = {unit.dir};
    } else {
        // Only this case draws from s2; the three above it fix a single facing. The order of the
        // tests is the precedence: warp destination, preset direction, then the current facing.
        facings = {0, 1, 2, 3, 4, 5, 6, 7};
        shuffle_with_stream(setup.s2, facings);
    }
    // For an ally the preference is built into the list order here; other units keep the drawn
    // order and pass the preference on as a flag, unless they have passive 26.
    if (unit.side.ally != 0) {
        partition_facing_first(facings.begin(), facings.end(), unit);
    } else {
        setup.prefer_facing = !setup.has26;
    }
}

}  // namespace

void score_note(const score_call_t& call, std::string line) {
    if (call.trace != nullptr) {
        call.trace->lines.push_back(std::move(line));
    }
}

std::string score_hex(std::int64_t value) {
    // The longest result is "0x", eight digits and the terminator, 11 bytes. The cast drops the
    // upper half, so -1 prints as 0xffffffff.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<std::uint32_t>(value));
    return buffer;
}

std::string describe_candidates(const std::vector<skill_candidate_t>& candidates) {
    std::string out = "[";
    for (const skill_candidate_t& c : candidates) {
        // A length above 1 means something already follows the bracket, so the separator goes
        // between items only, as in "[0x1a 0.5 1, 0x2b 1 0]".
        if (out.size() > 1) {
            out += ", ";
        }
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "0x%x %g %d",
                      static_cast<std::uint32_t>(setup_skill_id(c)),
                      c.entry ? static_cast<double>(c.entry.weight()) : 0.0, c.flag);
        out += buffer;
    }
    return out + "]";
}

score_setup_t prepare_score(score_call_t& call) {
    score_setup_t setup;
    unit::unit_t& unit = call.unit;
    ai_t* ai = ai_of(unit);
    warpable_t& relocation = call.relocation;

    // 1. The relocation test and its warping object.
    if (!relocation.free) {
        const std::int32_t listeners = unit.system != nullptr ? unit.system->live_chain_count() : 0;
        if (!relocation.unit_test(unit, listeners)) {
            score_note(call, "relocation: the unit may not act");
            return setup;
        }
    }
    setup.warping = relocation.warping_object();

    // 2.
    setup.has26 = unit.has_passive(26);
    setup.direction_given = call.shot.direction != -1;
    setup.locked = call.unlimited_sight || setup.direction_given;

    // 3.
    const unit::skill_table_t& table = unit.usable_skills();
    // This is a copy because the steps below erase and reorder candidates, which must not change
    // the unit's own table.
    setup.candidates = table.candidates;
    setup.reach = table.reach;
    auto& candidates = setup.candidates;
    if (relocation.warp_flag()) {
        relocation.warp_filter(candidates);
    }

    // 4.
    if (call.unlimited_sight || (setup.direction_given && call.shot.basic_only)) {
        candidates.erase(keep_marked_candidates(candidates.begin(), candidates.end()),
                         candidates.end());
    }

    // 5.
    if (unit.has_passive(setup_substitution_kind)) {
        substitute_skills(unit, candidates, setup.added);
        append_added_candidates(candidates, setup.added);
    }

    // 6. The first S3 copy.
    const stream_t s3_start = ai != nullptr ? ai->stream[3] : stream_t(0u, 0u);
    if (unit.system != nullptr && unit.system->state().turn_pc < 2 &&
        unit.has_passive(setup_opening_kind)) {
        // Drawing on a local copy leaves s3_start untouched, so the s3 set up after the gates
        // begins at the same state and repeats these numbers.
        stream_t s3_first = s3_start;
        setup.forced = setup_opening_skill(unit, candidates, s3_first);
    }

    // 7.
    if (setup_is_grade2(unit) && unit.has_passive(setup_limited_kind)) {
        drop_limited_skills(unit, candidates, limited_skill_ids(unit), 1);
    }

    // 8. The sealing filter.
    apply_candidate_bars(unit, candidates);

    // 9.
    if (call.situation != 0) {
        // In situation 1 a skill with bit 0x80 goes and one with 0x40 stays; in situation 2 it is
        // the reverse, and a skill with both bits goes in either. An entry without a skill row is
        // kept.
        std::erase_if(candidates, [&call](const skill_candidate_t& c) {
            if (!c.entry) {
                return true;
            }
            const info::skillinf_t* skill = candidate_skill(c);
            if (skill == nullptr) {
                return false;
            }
            const std::uint8_t b77 = skill->u8_at(77);
            return ((b77 & 0x40u) != 0 && call.situation != 1) ||
                   ((b77 & 0x80u) != 0 && call.situation != 2);
        });
    }

    // 10.
    if (setup_is_companion(unit) && call.other != nullptr) {
        // The cast gives null when the second unit is not a player unit, and the list is then left
        // as it is.
        const auto* player = dynamic_cast<const unit::player_unit_t*>(call.other);
        if (player != nullptr && !player->marks.empty()) {
            candidates.erase(remove_type2_candidates(candidates.begin(), candidates.end()),
                             candidates.end());
        }
    }

    // 11 to 14.
    const bool gated = (setup_record_byte(unit, 69) & 0x40u) == 0 &&
                       setup.reach != setup_unlimited_reach && setup.forced == 0;
    // Bit 0x40 of record byte 69, an unlimited reach or a forced opening skill each bypass both
    // gates, and with them the narrowing to priority skills.
    if (gated && !setup_gates(call, setup)) {
        return setup;
    }
    // The order, the forgetting draw and the facing shuffle take their numbers from this one copy
    // in turn, so adding, removing or moving a draw shifts the results after it.
    setup.s2 = ai != nullptr ? ai->stream[2] : stream_t(0u, 0u);
    setup.s3 = s3_start;

    // 15.
    if ((setup_record_byte(unit, 69) & 0x80u) != 0) {
        setup_open_box(setup, relocation);
    }

    // 16. The drawn order.
    const std::uint32_t m = setup.s2.high_word() & 3u;
    if (m == 2) {
        std::reverse(candidates.begin(), candidates.end());
    } else if (m == 1 || m == 3) {
        shuffle_with_stream(setup.s2, candidates);
    }

    // 17. Cooldown: the basic skills go behind.
    const bool has93 = unit.has_passive(setup_cooldown_kind);
    if (has93) {
        // The stable form keeps the order drawn in step 16 within both groups. A candidate without
        // a skill row stays in front.
        std::stable_partition(candidates.begin(), candidates.end(), [](const auto& c) {
            const info::skillinf_t* skill = candidate_skill(c);
            return skill == nullptr || (skill->u8_at(84) & 0x80u) == 0;
        });
    }

    // 18. The exchange partition (order inside the groups not kept).
    if (setup_is_grade2(unit)) {
        partition_strong_candidates(candidates.begin(), candidates.end());
    }

    // 19.
    if (call.mode != 2) {
        // In modes other than 2, a weight of 0 or less removes a candidate unless its skill has
        // bit 0x80 in byte 84. A NaN weight fails the comparison and stays.
        std::erase_if(candidates, [](const skill_candidate_t& c) {
            if (!c.entry || !(c.entry.weight() <= 0.0f)) {
                return false;
            }
            const info::skillinf_t* skill = candidate_skill(c);
            return skill == nullptr || (skill->u8_at(84) & 0x80u) == 0;
        });
    }

    // 20. The repetition guard.
    if (ai != nullptr) {
        // The size is taken after all the filters. With mode 3, two candidates leave the last
        // skill available, while three remove it; the minimum keeps a lone candidate from being
        // dropped as a repeat.
        if (candidates.size() >= call.mode && ai->last_skill != 0) {
            candidates.erase(remove_candidates_of_skill(candidates.begin(), candidates.end(),
                                                        static_cast<std::int32_t>(ai->last_skill)),
                             candidates.end());
        }
        // This comes after the removal, so forgetting takes effect from the next call. It writes
        // to the AI itself, and the tests before chance() mean that other units use up no draw.
        if (has93 && !setup_is_grade2(unit) && chance(setup.s2, 0.2)) {
            ai->last_skill = 0;
        }
    }

    // 21.
    setup_facings(call, setup);
    // Set only once every step has passed, which lets the early returns hand back the default
    // false. It does not promise a non-empty candidate list.
    setup.proceed = true;

    score_note(call, "candidates " + describe_candidates(candidates) +
                         (setup.forced != 0 ? " forced " + score_hex(setup.forced) : ""));
    std::string facings = "facings [";
    for (std::size_t i = 0; i < setup.facings.size(); ++i) {
        facings += (i != 0 ? " " : "") + std::to_string(setup.facings[i]);
    }
    score_note(call, facings + "]" + (setup.prefer_facing ? " prefer" : ""));
    // Returning by value is fine for the candidates that refer to `boxes`: if the setup is moved,
    // the deque hands over its elements without relocating them.
    return setup;
}

}  // namespace tavrin::battle::logic
