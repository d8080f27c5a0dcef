#pragma once

// Building the actions of an act: the class of each effect row's kind, the
// small builders of some classes, the synthetic rows of the implicit
// actions and the implicit actions themselves. Every action built takes
// exactly one serial; a kind that builds nothing takes none.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "battle/rules/logic/action/action.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

using action_ptr = std::unique_ptr<action_t>;

// A request for the action of one effect row, handed to the builders the
// rule families' libraries install in the root (root_t::action_builders).
// The builder that owns the row's kind sets `built`; the others leave the
// request alone.
struct action_build_t {
    act::action_t& act;
    target_t& user;
    identified_set_t& identified;
    use_context_t& use;
    const info::skillinf_t& row;
    const info::skillinf_t* base_row = nullptr;
    action_ptr built;
    // The automatic capture's forced flag (make_auto_capture); false for
    // every other request.
    bool forced = false;
};

// Builds the request's action as a T when the row's kind is `kind` and no
// builder answered it yet; a family's builder is a run of these.
template <class T>
void build_kind_as(action_build_t& request, std::int32_t kind) {
    if (!request.built && request.row.kind() == kind) {
        request.built = std::make_unique<T>(request.act, request.user, request.identified,
                                            request.use, request.row, request.base_row);
    }
}

// The action of `row`'s kind (byte 28), or null for a kind that builds
// nothing: below 2, above 93, the base row's 1 and the kinds 10, 33, 39,
// 40, 43, 44, 46, 48, 50, 53, 54, 57, 60, 64, 74, 85 and 92. The builders
// installed in the system's root answer first; a kind that builds an
// action and that neither they nor this library answer is logged once per
// kind and built as a plain action_t (compute false, every target hit), so
// that the act's serials stay as they would be.
action_ptr make_action(act::action_t& act, target_t& user, identified_set_t& identified,
                       use_context_t& use, const info::skillinf_t& row,
                       const info::skillinf_t* base_row);

// The builders of the classes of kinds 28, 88, 89, 90, 91 and 93, all
// their families' classes (like the implicit builders below): built by the builders installed in
// the user's system's root for the row's kind, else logged once and a plain action stands in.
action_ptr make_inflict(act::action_t& act, target_t& user, identified_set_t& identified,
                        use_context_t& use, const info::skillinf_t& row,
                        const info::skillinf_t* base_row);
action_ptr make_reserve2(act::action_t& act, target_t& user, identified_set_t& identified,
                         use_context_t& use, const info::skillinf_t& row,
                         const info::skillinf_t* base_row);
action_ptr make_reserve3(act::action_t& act, target_t& user, identified_set_t& identified,
                         use_context_t& use, const info::skillinf_t& row,
                         const info::skillinf_t* base_row);
action_ptr make_add_trap_eff(act::action_t& act, target_t& user, identified_set_t& identified,
                             use_context_t& use, const info::skillinf_t& row,
                             const info::skillinf_t* base_row);
action_ptr make_nothing(act::action_t& act, target_t& user, identified_set_t& identified,
                        use_context_t& use, const info::skillinf_t& row,
                        const info::skillinf_t* base_row);
action_ptr make_scatter_foot(act::action_t& act, target_t& user, identified_set_t& identified,
                             use_context_t& use, const info::skillinf_t& row,
                             const info::skillinf_t* base_row);

// The floor-object record whose scatter is laid on its own layer and merged
// with those already lying (battle/rules/logic/action/calls/scatter.h).
inline constexpr std::int32_t scatter_foot_record = 1014;

// The implicit actions' builders, called by the act with its synthetic rows:
// the bad conditions (passive 114), the hug conditions (passive 120) and the
// automatic capture (`forced`: an attack row and ally bit 0 of the user;
// handed to the builders in the request).
action_ptr make_bad_condition(act::action_t& act, target_t& user, identified_set_t& identified,
                              use_context_t& use, const info::skillinf_t& row,
                              const info::skillinf_t* base_row);
action_ptr make_hug_condition(act::action_t& act, target_t& user, identified_set_t& identified,
                              use_context_t& use, const info::skillinf_t& row,
                              const info::skillinf_t* base_row);
action_ptr make_auto_capture(act::action_t& act, target_t& user, identified_set_t& identified,
                             use_context_t& use, const info::skillinf_t& row,
                             const info::skillinf_t* base_row, bool forced);

// The synthetic effect row of `kind`: every byte zero but the kind, the four
// 32-bit parameters after the first parameter word set to 0x80000000, the
// four real parameters NaN and bit 5 of row flags A (byte 84). Made once
// per kind and kept for the program's life.
const info::skillinf_t& make_synthetic_row(std::int32_t kind);

// The kinds of the implicit actions' synthetic rows.
inline constexpr std::int32_t implicit_inflict_kind = 28;
inline constexpr std::int32_t implicit_bad_condition_kind = 60;
inline constexpr std::int32_t implicit_hug_condition_kind = 64;
inline constexpr std::int32_t implicit_auto_capture_kind = 74;

// `rows` are the skill's rows (skill_rows_of the use's skill), the base
// row among them when it has one.
// Appends to `actions`, in this order and each only under its condition:
// inflict_t when some attack row (kind 2) has bit 0 of its first parameter
// byte (bit 1 instead when the user's unit record has bit 6 of byte 72, the
// skill's first row has bit 7 of byte 84, there is no base row and the use
// has no source record); bad_condition_t when the user or any target has
// passive kind 114; hug_condition_t when the user has passive kind 120;
// auto_capture_t when the user's friendly byte is non-zero and there is no
// base row, forced when an attack row exists and the friendly byte has
// bit 0.
void append_implicit_actions(std::vector<action_ptr>& actions, act::action_t& act, target_t& user,
                             const target_list_t& targets, identified_set_t& identified,
                             use_context_t& use, std::span<const info::skillinf_t> rows,
                             const info::skillinf_t* base_row);

// Step 1 of the act's passes: one make_action per row in row order (the
// null results dropped), then the implicit actions.
std::vector<action_ptr> build_actions(act::action_t& act, target_t& user,
                                      const target_list_t& targets, identified_set_t& identified,
                                      use_context_t& use, std::span<const info::skillinf_t> rows,
                                      const info::skillinf_t* base_row);

}  // namespace tavrin::battle::logic
