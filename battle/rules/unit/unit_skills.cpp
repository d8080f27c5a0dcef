// The unit's two skill caches: its basic attack (with the range request it
// hands to the range table) and its usable-skill table; and its lock token.

#include <algorithm>
#include <cstring>
#include <utility>

#include "battle/rules/unit/skill_reach.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::unit {

namespace {

// The range of a unit whose basic attack has no skill record.
constexpr std::int32_t bare_attack_range = 0x220000F1;
// The learn entry that stands for the basic attack in a skill list.
constexpr std::int32_t basic_attack_skill = 0x10000001;
// The pseudo skills of grade-2 enemies by floor count 2 to 5.
constexpr std::int32_t grade2_pseudo_skill_base = 0x10080001;

bool is_attack_like(const info::skillinf_t* skill) {
    return skill != nullptr && (skill->u8_at(84) & 0x80) != 0;
}

const info::skillinf_t* skill_of(const logic::skill_candidate_t& candidate) {
    return candidate.entry ? info::find_skillinf(candidate.entry.skill_id()) : nullptr;
}

// Gives 0 for a candidate without an entry.
std::int32_t skill_id_of(const logic::skill_candidate_t& candidate) {
    return candidate.entry ? candidate.entry.skill_id() : 0;
}

}  // namespace

// Picks the skill from a kind 94 passive if there is one, otherwise from the learn entries for the
// unit's level, and caches the result. The reference returned is valid until the record is
// dropped, by a cleared cache or by a change in the kind 94 flag.
const basic_attack_t& unit_t::basic_attack() const {
    check_cache_generation();
    // Asked on each call, because gaining or losing the passive has to discard the cached attack.
    const std::int32_t flag = has_passive(94) ? 1 : 0;
    if (flag != basic_attack_flag) {
        basic_attack_record.reset();
        basic_attack_flag = flag;
    }
    if (basic_attack_record != nullptr) {
        return *basic_attack_record;
    }
    std::int32_t skill_id = 0;
    if (flag != 0) {
        for (const auto& [row, count] : passives_of(94)) {
            // The first row with a nonzero parameter wins; if all are zero, the learn entries
            // below decide as if the passive were absent.
            if (row->parameter(0) != 0) {
                skill_id = row->parameter(0);
                break;
            }
        }
    }
    if (skill_id == 0) {
        const std::int32_t at_level = best_level();
        if (const info::masterinf_t* master = info::find_masterinf(record_id())) {
            for (std::size_t i = 0; i < info::masterinf_t::entry_count; ++i) {
                const info::learn_entry_ref_t entry = master->entry(i);
                // The level window excludes its upper end: with windows 1 to 10 and 10 to 20, a
                // unit of level 10 gets the second. The first match in entry order is taken.
                if (entry.skill_id() != 0 && entry.from() <= at_level && at_level < entry.to()) {
                    skill_id = entry.skill_id();
                    break;
                }
            }
        }
    }
    auto made = std::make_unique<basic_attack_t>();
    made->skill_id = skill_id;
    made->record = info::find_skillinf(skill_id);
    // A skill id without a record still gives a usable result, with the default range and a null
    // record that callers have to test.
    made->range_id =
        made->record != nullptr ? made->record->range_id() : info::skillinf_t::default_basic_attack;
    basic_attack_record = std::move(made);
    return *basic_attack_record;
}

data::passive_counts_t unit_t::basic_attack_passives() const {
    const basic_attack_t& attack = basic_attack();
    const info::skillinf_t* skill =
        attack.record != nullptr ? attack.record : info::find_skillinf_by_ref(attack.skill_id);
    return skill != nullptr ? skill_passives(skill) : data::passive_counts_t{};
}

// Fills the request in place and gives the second number separately, so that
// own_basic_attack_request can drop it and basic_attack_info can pass it on.
void unit_t::basic_attack_request(logic::range_request_t& request, std::int32_t& out_second) const {
    const info::skillinf_t* skill = basic_attack().record;
    request.extensions = basic_attack_passives();
    request.mark_a = 0;
    request.mark_b = 1;
    if (skill != nullptr) {
        // Extracts bit 0x40 of byte 84 as 0 or 1: 0xC0 gives 1 and 0x80 gives 0. An attack without
        // a record gets 1.
        request.flag = (skill->u8_at(84) >> 6) & 1;
        request.range_id = skill->range_id();
        out_second = skill->i32_at(16);
    } else {
        request.flag = 1;
        request.range_id = bare_attack_range;
        out_second = 0;
    }
}

logic::range_request_t unit_t::own_basic_attack_request() const {
    logic::range_request_t request;
    std::int32_t second = 0;
    basic_attack_request(request, second);
    return request;
}

basic_attack_info_t unit_t::basic_attack_info() const {
    logic::range_request_t request;
    std::int32_t second = 0;
    basic_attack_request(request, second);
    return {request.range_id, std::move(request.extensions), second};
}

void unit_t::add_pseudo_skill(std::vector<logic::skill_candidate_t>& list,
                              std::int32_t skill_id) const {
    const learn_entry_t wanted(skill_id, 0, 32767, 100.0f);
    // An equal entry is kept, not replaced: the other skill cache may still
    // point at it.
    if (pseudo_skill == nullptr ||
        std::memcmp(pseudo_skill->bytes, wanted.bytes, sizeof wanted.bytes) != 0) {
        pseudo_skill = std::make_unique<learn_entry_t>(wanted);
    }
    // The candidate refers to the unit's own entry; `wanted` is gone once this returns.
    list.push_back({pseudo_skill->ref(), 0, 1});
}

// Builds the table in a fixed order: learned skills, basic attack substitution, removal of
// superseded skills, pseudo skill, ally restriction, reach. Later steps see the list as earlier
// ones left it. The table is cached in one of two slots, depending on whether another call is
// still running.
const skill_table_t& unit_t::usable_skills() const {
    check_cache_generation();
    // Read before the guard raises the counter, or the outermost call would take itself for a
    // nested one. The depth is kept in skill_cache alone, for both slots.
    const bool nested = skill_cache.word != 0;
    skill_cache_t& slot = nested ? skill_cache_nested : skill_cache;
    // The depth stays raised while the flag is read and the table is built:
    // calls made meanwhile (an own passive table built from the usable
    // skills asks for them) use the nested slot.
    struct depth_t {
        std::int32_t& word;
        explicit depth_t(std::int32_t& w) : word(w) { ++word; }
        // Lowers the depth on each way out, including the early return of a cached table.
        ~depth_t() { --word; }
    } depth(skill_cache.word);
    // A nested call does not ask for the passive: the question may need the own passive table,
    // which asks for the usable skills again. Nested tables are thus built without the
    // substitution.
    const std::int32_t flag = !nested && has_passive(94) ? 1 : 0;

    if (slot.table != nullptr && slot.flag != flag) {
        slot.table.reset();
    }
    if (slot.table != nullptr) {
        return *slot.table;
    }
    std::vector<logic::skill_candidate_t> candidates =
        info::learned_skills(record_id(), learn_level(), learn_rank());

    if (flag != 0) {
        const std::int32_t attack_id = basic_attack().skill_id;
        for (logic::skill_candidate_t& candidate : candidates) {
            if (skill_id_of(candidate) == basic_attack_skill ||
                is_attack_like(skill_of(candidate))) {
                // The level window and weight of the replaced entry are kept; only the skill id
                // changes.
                const info::learn_entry_ref_t entry = candidate.entry;
                slot.substitute =
                    learn_entry_t(attack_id, entry.from(), entry.to(), entry.weight());
                // The candidate now refers to storage in the slot, so the substitute has to live
                // as long as the slot's table.
                candidate.entry = slot.substitute.ref();
            }
        }
    }

    // A skill whose remover the list also holds is superseded.
    const auto holds = [&candidates](std::int32_t id) {
        return std::any_of(
            candidates.begin(), candidates.end(),
            [id](const logic::skill_candidate_t& c) { return skill_id_of(c) == id; });
    };
    // The list shrinks during the pass, and an erased skill no longer supersedes others. If A
    // yields to B and B to C, the order A, B, C leaves C, but B, A, C leaves A and C.
    for (auto it = candidates.begin(); it != candidates.end();) {
        bool superseded = false;
        for (const info::removerinf_t& pair : info::equal_range_removerinf(skill_id_of(*it))) {
            if (holds(pair.superseding_skill_id())) {
                superseded = true;
                break;
            }
        }
        it = superseded ? candidates.erase(it) : it + 1;
    }

    // Bit 0x04 of the record's byte 75 opts a unit out, and a unit without a record is not exempt.
    // The skill is added after the removal pass, so it neither supersedes nor is superseded. Three
    // floors give the id 0x10080004; counts outside 2 to 5 add nothing.
    if ((side.foe & side_t::foe_grade2) != 0 &&
        (record == nullptr || (record->u8_at(75) & 0x04) == 0)) {
        const std::int32_t n = battle_state != nullptr ? battle_state->floor_count : 0;
        if (n >= 2 && n <= 5) {
            add_pseudo_skill(candidates, grade2_pseudo_skill_base + n);
        }
    }

    if ((side.ally & side_t::ally_bogey) != 0) {
        const basic_attack_t& attack = basic_attack();
        const auto same = std::find_if(candidates.begin(), candidates.end(),
                                       [&attack](const logic::skill_candidate_t& c) {
                                           return skill_id_of(c) == attack.skill_id;
                                       });
        if (attack.record != nullptr && same != candidates.end()) {
            // The braces copy the candidate before the assignment replaces the list it came from.
            candidates = {*same};
        } else {
            // Without a match only attack-like skills stay, which may leave the list empty.
            std::erase_if(candidates, [](const logic::skill_candidate_t& c) {
                return !is_attack_like(skill_of(c));
            });
        }
    }

    auto table = std::make_unique<skill_table_t>();
    // The reach has to be worked out before the next line moves the candidates away.
    table->reach = logic::skill_reach(candidates, *this);
    table->candidates = std::move(candidates);
    slot.flag = flag;
    // The slot is filled only once the table is complete, so calls made while it is being built
    // never find half of it.
    slot.table = std::move(table);
    return *slot.table;
}

// Callers share one token for as long as any of them holds it. The unit keeps just a weak
// reference, so the token ends with its last holder and the next call makes a new one.
std::shared_ptr<std::int32_t> unit_t::lock() {
    if (std::shared_ptr<std::int32_t> token = lock_token.lock()) {
        return token;
    }
    auto token = std::make_shared<std::int32_t>(1);
    lock_token = token;
    return token;
}

}  // namespace tavrin::battle::unit
