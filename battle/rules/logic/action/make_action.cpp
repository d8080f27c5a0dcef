/*
 * Turns the effect rows of a skill into the list of actions an act runs. For each row the builders
 * installed in the root of the user's system are asked first, then the few classes known here, and
 * a plain action fills in when neither answers. After the rows come the implicit actions, which
 * hang on the units' passives, the user's ally byte and the attack rows, and are fed by synthetic
 * rows kept for the whole run. The root is shared state: it holds the builders and the set of
 * kinds already logged.
 */
#include "battle/rules/logic/action/make_action.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "base/log.h"
#include "battle/rules/logic/action/action_classes.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/root.h"
#include "battle/state/data/state.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t attack_row_kind = 2;
// The passive kinds that add the implicit condition actions.
constexpr std::int32_t bad_condition_passive = 114;
constexpr std::int32_t hug_condition_passive = 120;

// The common constructor call of the classes built here. T must take these six arguments and
// derive from action_t, as the result is handed over as an action_ptr.
template <class T>
action_ptr build(act::action_t& act, target_t& user, identified_set_t& identified,
                 use_context_t& use, const info::skillinf_t& row,
                 const info::skillinf_t* base_row) {
    return std::make_unique<T>(act, user, identified, use, row, base_row);
}

// Copies the bytes instead of writing through a cast pointer, which keeps clear of alignment and
// aliasing trouble in the raw record.
void put_i32(info::skillinf_t& row, std::size_t offset, std::int32_t value) {
    std::memcpy(row.bytes + offset, &value, sizeof value);
}

void put_f32(info::skillinf_t& row, std::size_t offset, float value) {
    std::memcpy(row.bytes + offset, &value, sizeof value);
}

// The row starts out all zero, so bytes 32 to 35, the first parameter word, stay zero while the
// parameters after it are marked unset.
info::skillinf_t synthetic_row(std::int32_t kind) {
    info::skillinf_t row{};
    put_i32(row, 28, kind);
    // The four integer parameters after the first parameter word, unset.
    for (std::size_t offset = 36; offset < 52; offset += 4) {
        // Offsets 36, 40, 44 and 48 get the lowest 32-bit value, which keeps an unset parameter
        // distinct from a real zero.
        put_i32(row, offset, static_cast<std::int32_t>(0x80000000u));
    }
    // The four real parameters, unset.
    for (std::size_t offset = 52; offset < 68; offset += 4) {
        // Offsets 52, 56, 60 and 64. NaN is unequal even to itself, so an unset real can be found
        // only with a NaN test, not with ==.
        put_f32(row, offset, std::numeric_limits<float>::quiet_NaN());
    }
    // Row flags A bit 5: the effect can be turned back.
    row.bytes[84] = 0x20;
    return row;
}

// The kinds that build an action: 2 to 93 but for the base row's 1 and the
// kinds listed beside make_action.
bool kind_builds_action(std::int32_t kind) {
    // A kind added to or dropped from this list changes which rows yield an action at all, and
    // with that the serials of the actions built after them.
    static constexpr std::array<std::int32_t, 17> builds_nothing = {
        10, 33, 39, 40, 43, 44, 46, 48, 50, 53, 54, 57, 60, 64, 74, 85, 92};
    return kind >= 2 && kind <= 93 &&
           std::find(builds_nothing.begin(), builds_nothing.end(), kind) == builds_nothing.end();
}

// The root of the user's system, or null.
root_t* root_of(const target_t& user) {
    state_t* system = user.unit != nullptr ? user.unit->system : nullptr;
    return system != nullptr ? system->root : nullptr;
}

// One line per kind and root: the library that builds the kind is not
// installed in the root (without a root, every time).
void log_unbuilt_kind(root_t* root, std::int32_t kind) {
    // The insert reports true only for a kind not yet in the set, so a second row of the same kind
    // stays quiet. The null test must come first, as it guards the access to the set.
    if (root == nullptr || root->unbuilt_kinds_logged.insert(kind).second) {
        LogPrintfW(
            u"error: battle: no builder is installed for effect kind %d; a plain action "
            u"stands in",
            kind);
    }
}

// Declared ahead because make_action calls it, while its definition, further down, calls
// make_scatter_foot.
action_ptr make_own_action(act::action_t& act, target_t& user, identified_set_t& identified,
                           use_context_t& use, const info::skillinf_t& row,
                           const info::skillinf_t* base_row);

// The action the builders installed in the user's system's root make for
// the row; null when none answers (or there is no root).
action_ptr build_from_root(act::action_t& act, target_t& user, identified_set_t& identified,
                           use_context_t& use, const info::skillinf_t& row,
                           const info::skillinf_t* base_row) {
    if (root_t* root = root_of(user); root != nullptr && !root->action_builders.empty()) {
        // The request starts with no action and forced false. If no builder fills it in, the null
        // is what gets returned, and the caller picks the fallback.
        action_build_t request{act, user, identified, use, row, base_row, nullptr, false};
        root->action_builders(request);
        return std::move(request.built);
    }
    return nullptr;
}

// A class its family's library builds (also for the implicit synthetic
// rows): the installed builders' action, else a logged plain action.
action_ptr build_family_action(act::action_t& act, target_t& user, identified_set_t& identified,
                               use_context_t& use, const info::skillinf_t& row,
                               const info::skillinf_t* base_row) {
    // Unlike make_action, this does not ask kind_builds_action, so the implicit kinds 60, 64 and
    // 74 get through here. The result is never null.
    if (action_ptr built = build_from_root(act, user, identified, use, row, base_row)) {
        return built;
    }
    log_unbuilt_kind(root_of(user), row.kind());
    return build<action_t>(act, user, identified, use, row, base_row);
}

}  // namespace

action_ptr make_action(act::action_t& act, target_t& user, identified_set_t& identified,
                       use_context_t& use, const info::skillinf_t& row,
                       const info::skillinf_t* base_row) {
    // A kind that builds nothing never reaches the builders: the implicit
    // actions' synthetic kinds (60, 64) are built only by the act.
    if (kind_builds_action(row.kind())) {
        // An installed builder comes before the classes of this library, so it can also take over
        // kinds 2, 24 and 65.
        if (action_ptr built = build_from_root(act, user, identified, use, row, base_row)) {
            return built;
        }
    }
    action_ptr own = make_own_action(act, user, identified, use, row, base_row);
    // Null is passed on only for a kind that builds nothing. For the other kinds a null means that
    // nobody answered, and the plain action below takes the place.
    if (own || !kind_builds_action(row.kind())) {
        return own;
    }
    log_unbuilt_kind(root_of(user), row.kind());
    return build<action_t>(act, user, identified, use, row, base_row);
}

namespace {

action_ptr make_own_action(act::action_t& act, target_t& user, identified_set_t& identified,
                           use_context_t& use, const info::skillinf_t& row,
                           const info::skillinf_t* base_row) {
    // Each kind listed here must also pass kind_builds_action, otherwise a row would get its
    // action without the installed builders having been asked.
    switch (row.kind()) {
        case 2:
            return build<attack_t>(act, user, identified, use, row, base_row);
        case 24:
            return build<mutant_t>(act, user, identified, use, row, base_row);
        case 65:
            return build<usage_rate_t>(act, user, identified, use, row, base_row);
        case 93:
            return make_scatter_foot(act, user, identified, use, row, base_row);
        default:
            return nullptr;
    }
}

}  // namespace

// This and the five builders after it do the same work: the kind stored in the row decides what is
// built, not the function that was called. A caller must therefore pass a row of the matching
// kind.
action_ptr make_inflict(act::action_t& act, target_t& user, identified_set_t& identified,
                        use_context_t& use, const info::skillinf_t& row,
                        const info::skillinf_t* base_row) {
    return build_family_action(act, user, identified, use, row, base_row);
}

action_ptr make_reserve2(act::action_t& act, target_t& user, identified_set_t& identified,
                         use_context_t& use, const info::skillinf_t& row,
                         const info::skillinf_t* base_row) {
    return build_family_action(act, user, identified, use, row, base_row);
}

action_ptr make_reserve3(act::action_t& act, target_t& user, identified_set_t& identified,
                         use_context_t& use, const info::skillinf_t& row,
                         const info::skillinf_t* base_row) {
    return build_family_action(act, user, identified, use, row, base_row);
}

action_ptr make_add_trap_eff(act::action_t& act, target_t& user, identified_set_t& identified,
                             use_context_t& use, const info::skillinf_t& row,
                             const info::skillinf_t* base_row) {
    return build_family_action(act, user, identified, use, row, base_row);
}

// Despite the name, an action comes back here too, either from the installed builders or a plain
// one.
action_ptr make_nothing(act::action_t& act, target_t& user, identified_set_t& identified,
                        use_context_t& use, const info::skillinf_t& row,
                        const info::skillinf_t* base_row) {
    return build_family_action(act, user, identified, use, row, base_row);
}

action_ptr make_scatter_foot(act::action_t& act, target_t& user, identified_set_t& identified,
                             use_context_t& use, const info::skillinf_t& row,
                             const info::skillinf_t* base_row) {
    return build_family_action(act, user, identified, use, row, base_row);
}

// Kind 60 would give null through make_action, so the implicit action has to be built by this
// direct call. The same goes for kind 64 in make_hug_condition.
action_ptr make_bad_condition(act::action_t& act, target_t& user, identified_set_t& identified,
                              use_context_t& use, const info::skillinf_t& row,
                              const info::skillinf_t* base_row) {
    return build_family_action(act, user, identified, use, row, base_row);
}

action_ptr make_hug_condition(act::action_t& act, target_t& user, identified_set_t& identified,
                              use_context_t& use, const info::skillinf_t& row,
                              const info::skillinf_t* base_row) {
    return build_family_action(act, user, identified, use, row, base_row);
}

action_ptr make_auto_capture(act::action_t& act, target_t& user, identified_set_t& identified,
                             use_context_t& use, const info::skillinf_t& row,
                             const info::skillinf_t* base_row, bool forced) {
    // The request is filled in here rather than through build_from_root, because that one always
    // sends forced as false.
    if (root_t* root = root_of(user); root != nullptr && !root->action_builders.empty()) {
        action_build_t request{act, user, identified, use, row, base_row, nullptr, forced};
        root->action_builders(request);
        if (request.built) {
            return std::move(request.built);
        }
    }
    log_unbuilt_kind(root_of(user), row.kind());
    return build<action_t>(act, user, identified, use, row, base_row);
}

const info::skillinf_t& make_synthetic_row(std::int32_t kind) {
    // Built on first use and kept: the actions of every act point at them.
    static std::map<std::int32_t, info::skillinf_t> rows;
    auto found = rows.find(kind);
    if (found == rows.end()) {
        found = rows.emplace(kind, synthetic_row(kind)).first;
    }
    return found->second;
}

// The user's unit may be null; each condition below checks it before use. Only the inflicting
// action and the targets' half of the bad conditions can then still apply.
void append_implicit_actions(std::vector<action_ptr>& actions, act::action_t& act, target_t& user,
                             const target_list_t& targets, identified_set_t& identified,
                             use_context_t& use, std::span<const info::skillinf_t> rows,
                             const info::skillinf_t* base_row) {
    const unit::unit_t* unit = user.unit;
    bool has_attack_row = false;
    // Looks at all rows, whatever their inflict bits, because the forced capture at the end
    // depends only on an attack row being present.
    for (const info::skillinf_t& row : rows) {
        has_attack_row = has_attack_row || row.kind() == attack_row_kind;
    }
    // 1. The inflicting action of the attack rows.
    const bool alternative_bit = unit != nullptr && unit->record != nullptr &&
                                 (unit->record->u8_at(72) & 0x40u) != 0 && !rows.empty() &&
                                 (rows.front().flags_e() & 0x80u) != 0 && base_row == nullptr &&
                                 use.source_record == nullptr;
    // The two bits exclude each other: an attack row whose byte 32 is 0x02 inflicts only in the
    // alternative case, one with 0x01 only in the normal case, and one with 0x03 in both.
    const std::uint8_t inflict_bit = alternative_bit ? 0x02 : 0x01;
    for (const info::skillinf_t& row : rows) {
        if (row.kind() == attack_row_kind && (row.u8_at(32) & inflict_bit) != 0) {
            actions.push_back(make_inflict(act, user, identified, use,
                                           make_synthetic_row(implicit_inflict_kind), base_row));
            // One inflicting action serves the whole skill, however many attack rows carry the
            // bit.
            break;
        }
    }
    // 2. The bad conditions of passive kind 114.
    bool bad_condition = unit != nullptr && unit->has_passive(bad_condition_passive);
    // Gathers a single yes or no, so several units with the passive still add just one action.
    // Empty target entries are skipped.
    for (const auto& target : targets) {
        bad_condition = bad_condition || (target != nullptr && target->unit != nullptr &&
                                          target->unit->has_passive(bad_condition_passive));
    }
    if (bad_condition) {
        actions.push_back(make_bad_condition(
            act, user, identified, use, make_synthetic_row(implicit_bad_condition_kind), base_row));
    }
    // 3. The hug conditions of passive kind 120.
    if (unit != nullptr && unit->has_passive(hug_condition_passive)) {
        actions.push_back(make_hug_condition(
            act, user, identified, use, make_synthetic_row(implicit_hug_condition_kind), base_row));
    }
    // 4. The automatic capture.
    if (unit != nullptr && unit->side.ally != 0 && base_row == nullptr) {
        // The capture is added for any non-zero ally byte, but forced needs bit 0 as well. With an
        // attack row, ally 0x02 gives an unforced capture and 0x03 a forced one.
        const bool forced = has_attack_row && (unit->side.ally & 0x01u) != 0;
        actions.push_back(make_auto_capture(act, user, identified, use,
                                            make_synthetic_row(implicit_auto_capture_kind),
                                            base_row, forced));
    }
}

std::vector<action_ptr> build_actions(act::action_t& act, target_t& user,
                                      const target_list_t& targets, identified_set_t& identified,
                                      use_context_t& use, std::span<const info::skillinf_t> rows,
                                      const info::skillinf_t* base_row) {
    std::vector<action_ptr> actions;
    for (const info::skillinf_t& row : rows) {
        // A base row of kind 1 among the rows yields null here and leaves no gap in the list, so
        // positions in the list need not match positions in the rows.
        action_ptr action = make_action(act, user, identified, use, row, base_row);
        if (action != nullptr) {
            actions.push_back(std::move(action));
        }
    }
    // Called after the loop, so that the implicit actions stand behind every action of the rows
    // and are built after them.
    append_implicit_actions(actions, act, user, targets, identified, use, rows, base_row);
    return actions;
}

}  // namespace tavrin::battle::logic
