// The act's announcing single effects (phase 11), its reaction voices
// (phase 21) and its miss voice (phase 24).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/presentation/perform/perform_local.h"
#include "battle/state/data/seed_block.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::result_entry_t;

// Adds the announcement and the spoken parts of an act to the second holder. announce_act works on
// the holder's root and pushes the later waits back; speak_reactions sends the subjects, their
// pile-ups and the user through react, which settles a unit's voice kinds with pick_reaction_kinds
// and spreads them over the moments of the timing record; speak_miss adds the user's line when
// nothing answered true. The picks draw from one shared generator when the battle has one, so the
// order of the units decides what each one gets.
void sort_unique(std::vector<std::int32_t>& kinds) {
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
}

// Removes `kind` when present; whether it was.
bool take_kind(std::vector<std::int32_t>& kinds, std::int32_t kind) {
    const auto at = std::find(kinds.begin(), kinds.end(), kind);
    if (at == kinds.end())
        return false;
    kinds.erase(at);
    return true;
}

void speak_one(performance_t& p, const push_ptr& after, const pre_unit_t& unit, std::int32_t kind) {
    auto voices = std::make_shared<const std::vector<result_entry_t>>(
        std::vector<result_entry_t>{{unit.record_id, 0, kind}});
    after->push(p.facade.speak(std::move(voices), unit.voice_units));
}

void react(performance_t& p, pre_unit_t& unit, double offset) {
    if (unit.silenced || !row_bit(unit.record, 70, 0x20))
        return;
    // Leaving here draws nothing, so units without voices do not shift the picks of the units
    // after them.
    if (unit.voice_kinds.empty() && unit.spare_voice_kinds.empty())
        return;
    // Mended: the spare pick drew from the rules' process-wide generator, so
    // a battle's outcome hung on its voice data; the battle's presentation
    // generator serves it (a fallback state without one).
    RandomState128 fallback = fallback_seed_block;
    RandomState128& voice = p.env.random != nullptr ? p.env.random->voice : fallback;
    pick_reaction_kinds(unit.voice_kinds, unit.spare_voice_kinds, voice);
    // The kinds are taken out of a copy, so the unit keeps its full settled list. With options
    // 0x03, {12, 20, 33} is spoken as 12 at impact plus offset, 33 at all_end and 20 at finish;
    // without the bits all three come at finish.
    std::vector<std::int32_t> kinds = unit.voice_kinds;
    const std::uint8_t options = p.action.options;
    if ((options & 0x01) != 0) {
        for (std::int32_t kind : {12, 13})
            if (take_kind(kinds, kind))
                speak_one(p, p.at_b(p.timing.impact + offset), unit, kind);
    }
    if ((options & 0x02) != 0) {
        for (std::int32_t kind : {33, 34})
            if (take_kind(kinds, kind))
                speak_one(p, p.at_b(p.timing.all_end), unit, kind);
    }
    for (std::int32_t kind : kinds)
        speak_one(p, p.at_b(p.timing.finish), unit, kind);
}

}  // namespace

void pick_reaction_kinds(std::vector<std::int32_t>& kinds, std::vector<std::int32_t>& spare,
                         RandomState128& voice) {
    if (!spare.empty()) {
        // Dropping doubles first keeps a repeated kind from weighing more: {9, 0, 5, 5} becomes
        // {5, 9}, and a draw of 7 picks index 1, kind 9.
        sort_unique(spare);
        if (!spare.empty() && spare.front() == 0)
            spare.erase(spare.begin());
        if (!spare.empty()) {
            const std::uint32_t pick = XorShift128Next(voice) % spare.size();
            kinds.push_back(spare[pick]);
        }
    }
    sort_unique(kinds);
    static constexpr std::int32_t pairs[4][2] = {{33, 34}, {15, 16}, {15, 17}, {16, 17}};
    // Each pair works on what the one before has left: {15, 16, 17} loses 15 to 16, then 16 to 17,
    // and only 17 stays.
    for (const auto& pair : pairs) {
        if (std::find(kinds.begin(), kinds.end(), pair[1]) != kinds.end())
            take_kind(kinds, pair[0]);
    }
}

void announce_act(performance_t& p) {
    const action_t& a = p.action;
    if (a.move_info != nullptr || (p.main != nullptr && p.main->has_valets_flash) ||
        (p.skill_byte(86) & 0x08) != 0 || p.stage.warp_token != nullptr)
        return;
    const std::uint8_t u = p.skill_byte(85);
    std::int32_t effect = 0;
    // Effect 10 is tested first, and bit 0x02 of byte 85 blocks only effect 11.
    if ((u & 0x04) != 0 || (p.skill_byte(84) & 0x01) != 0) {
        effect = 10;
    } else if (((u & 0x01) != 0 || (p.skill_byte(81) & 0x10) != 0) && (u & 0x02) == 0) {
        effect = 11;
        if ((p.skill_byte(80) & 0x80) != 0 && !a.user.silenced)
            p.second.root->push(p.facade.show_result(a.user.record_id, 8, {}));
    } else {
        return;
    }
    const auto rect = grid_of(a.user.cell);
    p.second.root->push(p.facade.singly(effect, rect, a.user.id, rect));
    p.delay(0.75);
}

void speak_reactions(performance_t& p) {
    for (subject_t& subject : p.action.subjects)
        react(p, subject, 0.0);
    for (subject_t& subject : p.action.subjects) {
        // crash_delay shifts only kinds 12 and 13, and those only with option bit 0x01; the rest
        // ignore it.
        for (pileup_t* entry = subject.pile.get(); entry != nullptr; entry = entry->pile.get())
            react(p, *entry, entry->crash_delay);
    }
    react(p, p.action.user, 0.0);
}

void speak_miss(performance_t& p, std::size_t answered_true, std::size_t answered_false) {
    const action_t& a = p.action;
    if (answered_false == 0 || answered_true != 0 || a.user.silenced ||
        !row_bit(a.user.record, 70, 0x20))
        return;
    const bool missed = std::any_of(a.subjects.begin(), a.subjects.end(), [](const subject_t& s) {
        // Both conditions have to hold for the same subject.
        return s.result_grade <= 1 && !s.third_result;
    });
    if (!missed)
        return;
    tavrin::Interface::answers_t answers;
    for (const auto& [key, value] : a.user.voice_units)
        answers[key] = {value.first, value.second};
    p.at_b(p.timing.finish)
        ->push(p.facade.show_results(std::vector<result_entry_t>{{a.user.record_id, 0, 3}},
                                     std::move(answers)));
}

}  // namespace tavrin::battle::act
