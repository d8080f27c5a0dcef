/*
 * Starts, extends and ends the states that cover a whole floor: alert, anacoustic, loss, darkness
 * and the stopped world. Each lives behind a pointer in the floor settings, where null means that
 * it is not active. A start creates the object and a repeat keeps the larger turn count, except
 * for darkness, whose level is overwritten. The settings change first; the show suborder follows
 * and then the log line, where the state has one. Alert and anacoustic share their code and differ
 * by a traits object that picks the slot, the suborder and the texts.
 */
#include "battle/rules/logic/action/field_states/field_state_actions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/rules/logic/action/act_emitters.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

// Effect-row parameters of the floor states (byte offsets in the row).
constexpr std::size_t state_turns_offset = 32;
// Read by the alert-like states only, which store it as the state's extra value.
constexpr std::size_t state_value_b_offset = 36;
constexpr std::size_t state_text_key_offset = 40;
// Holds a float in its raw bits: the factor of an alert-like state or the level of a darkness.
constexpr std::size_t state_word_offset = 52;
// Marks a row without a text of its own, which makes the alert-like states use the start or extend
// text of their traits.
constexpr std::int32_t state_no_text_key = static_cast<std::int32_t>(0x80000000u);
// The event code of a floor state started by a battle object on the
// player's character.
constexpr std::int32_t object_state_event_code = 13;
// Start keys serve a state that was not active, extend keys one that was.
constexpr std::int32_t loss_start_key = 201;
constexpr std::int32_t loss_extend_key = 200;
constexpr std::int32_t world_start_key = 245;
constexpr std::int32_t world_extend_key = 244;

// The row's 32-bit word at `offset` as a float, bit for bit (a NaN stays
// the NaN it is).
float state_row_real(const info::skillinf_t& row, std::size_t offset) {
    // The bytes are copied, not converted: the word 0x3F800000 becomes 1.0, where a numeric
    // conversion would give 1065353216.0.
    float value = 0.0f;
    std::memcpy(&value, row.bytes + offset, sizeof value);
    return value;
}

// The gate of the harmful states: a use from a battle object that allows
// no hit tests takes no effect.
bool object_use_refused(const use_context_t& use) {
    // A use without a source record is never refused here, whatever its hit_roll says.
    return use.source_record != nullptr && !use.hit_roll;
}

// Step 2.5 of the harmful states: a battle object's use on the player's
// character is recorded as event code 13.
void note_object_state_event(act::action_t& act, const use_context_t& use, const target_t& user) {
    // Bit 0 of the ally byte is tested, not the whole byte, so a unit with only other bits set
    // records no event.
    if (use.source_record != nullptr && user.unit != nullptr &&
        (user.unit->side.ally & 0x01u) != 0) {
        act.event_codes.push_back(object_state_event_code);
    }
}

// The group-2 text of `key` with "<unit>" naming `unit` (none: left as it
// stands).
std::u16string state_text_naming(std::int32_t key, const unit::unit_t* unit) {
    bttext::message_t message(bttext::plain_text(key, 0));
    if (unit != nullptr) {
        replace_unit_tag(message, *unit);
    }
    return message.str();
}

void log_state_text(act::action_t& act, std::u16string&& text) {
    // An empty text adds no log entry, which lets callers pass on whatever the tables gave them.
    if (!text.empty()) {
        act.add_show_log4_moved(act::log_text_t(std::u16string_view(text)));
    }
}

// S must be a suborder type with an `on` member; true shows the state and false takes it away.
template <class S>
void emit_show(act::action_t& act, bool on) {
    auto suborder = std::make_unique<S>();
    suborder->on = on;
    act.push_suborder(std::move(suborder));
}

}  // namespace

// ---- Traits.

alert_like_traits_t::~alert_like_traits_t() = default;

// Returns the slot itself, not the state in it, so a caller can tell an inactive state by null.
const std::unique_ptr<alert_state_t>& alert_traits_t::state(const state_t& system) const {
    return system.floor_settings.alert;
}

// The mutable slot lets the shared code create or reset the state in place.
std::unique_ptr<alert_state_t>& alert_traits_t::state(state_t& system) const {
    return system.floor_settings.alert;
}

void alert_traits_t::emit(act::action_t& act, bool on) const {
    emit_show<act::show_alert_so>(act, on);
}

// A slot separate from the alert's, though of the same type, so both states can be active at once.
const std::unique_ptr<alert_state_t>& anacoustic_traits_t::state(const state_t& system) const {
    return system.floor_settings.anacoustic;
}

std::unique_ptr<alert_state_t>& anacoustic_traits_t::state(state_t& system) const {
    return system.floor_settings.anacoustic;
}

void anacoustic_traits_t::emit(act::action_t& act, bool on) const {
    emit_show<act::show_anacoustic_so>(act, on);
}

const alert_traits_t& alert_traits() {
    // One shared object that lives until the program ends, so the actions can keep a plain pointer
    // to it.
    static const alert_traits_t traits;
    return traits;
}

const anacoustic_traits_t& anacoustic_traits() {
    static const anacoustic_traits_t traits;
    return traits;
}

// ---- Classes.

global_bad_t::~global_bad_t() = default;

// The traits are held by pointer and not owned; they must outlive the action.
alert_like_t::alert_like_t(act::action_t& act, target_t& user, identified_set_t& identified,
                           use_context_t& use, const info::skillinf_t& row,
                           const info::skillinf_t* base_row, const alert_like_traits_t* traits)
    : global_bad_t(act, user, identified, use, row, base_row), traits(traits) {}

alert_like_t::~alert_like_t() = default;

// Starts or extends the state that the traits select. The texts are chosen while it is still known
// whether the slot was empty; only then are the values stored and the display pushed.
bool alert_like_t::global_before_compute(target_list_t&) {
    if (system == nullptr || traits == nullptr || object_use_refused(*use)) {
        return false;
    }
    std::u16string text;
    const std::int32_t text_key = row->i32_at(state_text_key_offset);
    if (text_key != state_no_text_key) {
        // The row's own text stands as it is: no unit is named.
        text = bttext::plain_text(text_key, 0);
    }
    const std::int32_t turns = row->i32_at(state_turns_offset);
    const float value_a = state_row_real(*row, state_word_offset);
    const std::int32_t value_b = row->i32_at(state_value_b_offset);
    std::unique_ptr<alert_state_t>& slot = traits->state(*system);
    // An empty slot is a fresh start: the turns are taken as they are.
    if (slot == nullptr) {
        slot = std::make_unique<alert_state_t>();
        slot->level = turns;
        if (text_key == state_no_text_key) {
            text = bttext::plain_text(traits->start_key(), 0);
        }
    } else {
        // With 5 turns left, a new use of 3 keeps 5 and one of 10 raises it to 10.
        slot->level = std::max(slot->level, turns);
        if (text_key == state_no_text_key) {
            text = bttext::plain_text(traits->extend_key(), 0);
        }
    }
    // Stored as read: the battle document keeps the word's bits, NaN
    // included.
    slot->factor = value_a;
    // Factor and extra always come from the latest use, even when its turns were the smaller and
    // the old count stayed.
    slot->extra = value_b;
    traits->emit(*act, true);
    log_state_text(*act, std::move(text));
    note_object_state_event(*act, *use, *user);
    return true;
}

dealert_like_t::dealert_like_t(act::action_t& act, target_t& user, identified_set_t& identified,
                               use_context_t& use, const info::skillinf_t& row,
                               const info::skillinf_t* base_row, const alert_like_traits_t* traits)
    : action_t(act, user, identified, use, row, base_row), traits(traits) {}

dealert_like_t::~dealert_like_t() = default;

// Ends the state. It has no object gate, unlike the start, and writes no log line.
bool dealert_like_t::global_before_compute(target_list_t&) {
    if (system == nullptr || traits == nullptr) {
        return false;
    }
    std::unique_ptr<alert_state_t>& slot = traits->state(*system);
    // With nothing to end it answers false and pushes no suborder, so the display is not switched
    // off twice.
    if (slot == nullptr) {
        return false;
    }
    slot.reset();
    traits->emit(*act, false);
    return true;
}

// Binds the shared code to the alert slot; the dealert uses the same traits and so ends exactly
// this state.
alert_t::alert_t(act::action_t& act, target_t& user, identified_set_t& identified,
                 use_context_t& use, const info::skillinf_t& row, const info::skillinf_t* base_row)
    : alert_like_t(act, user, identified, use, row, base_row, &alert_traits()) {}

alert_t::~alert_t() = default;

anacoustic_t::anacoustic_t(act::action_t& act, target_t& user, identified_set_t& identified,
                           use_context_t& use, const info::skillinf_t& row,
                           const info::skillinf_t* base_row)
    : alert_like_t(act, user, identified, use, row, base_row, &anacoustic_traits()) {}

anacoustic_t::~anacoustic_t() = default;

// Adds a condition refresh to the shared step.
bool anacoustic_t::global_before_compute(target_list_t& targets) {
    const bool done = alert_like_t::global_before_compute(targets);
    if (system != nullptr) {
        // Runs after the slot has changed, so the refresh works on the new state. It also runs
        // when the shared step answered false, for instance for a refused object use.
        refresh_actor_conditions(*act, *system);
    }
    return done;
}

dealert_t::dealert_t(act::action_t& act, target_t& user, identified_set_t& identified,
                     use_context_t& use, const info::skillinf_t& row,
                     const info::skillinf_t* base_row)
    : dealert_like_t(act, user, identified, use, row, base_row, &alert_traits()) {}

dealert_t::~dealert_t() = default;

deanacoustic_t::deanacoustic_t(act::action_t& act, target_t& user, identified_set_t& identified,
                               use_context_t& use, const info::skillinf_t& row,
                               const info::skillinf_t* base_row)
    : dealert_like_t(act, user, identified, use, row, base_row, &anacoustic_traits()) {}

deanacoustic_t::~deanacoustic_t() = default;

// The counterpart of the anacoustic start: the refresh again follows the change and is made even
// if there was no state to end.
bool deanacoustic_t::global_before_compute(target_list_t& targets) {
    const bool done = dealert_like_t::global_before_compute(targets);
    if (system != nullptr) {
        refresh_actor_conditions(*act, *system);
    }
    return done;
}

loss_t::~loss_t() = default;

// Works like the alert-like start, but with fixed text keys and a turn count as the only value
// taken from the row.
bool loss_t::global_before_compute(target_list_t&) {
    if (system == nullptr || object_use_refused(*use)) {
        return false;
    }
    const std::int32_t turns = row->i32_at(state_turns_offset);
    std::unique_ptr<loss_state_t>& slot = system->floor_settings.loss;
    // Assumes an extension; the branch that creates the state switches to the start text.
    std::int32_t key = loss_extend_key;
    if (slot != nullptr) {
        slot->turns = std::max(slot->turns, turns);
    } else {
        slot = std::make_unique<loss_state_t>();
        slot->turns = turns;
        key = loss_start_key;
    }
    // Unlike an alert row's own text, this one names the user wherever the tag stands.
    std::u16string text = state_text_naming(key, user->unit);
    emit_show<act::show_loss_so>(*act, true);
    log_state_text(*act, std::move(text));
    note_object_state_event(*act, *use, *user);
    return true;
}

dark_kfh_t::~dark_kfh_t() = default;

bool dark_kfh_t::global_before_compute(target_list_t&) {
    // A use that has a source record has no effect here, whether or not it allows hit tests; this
    // is stricter than the gate of the harmful states.
    if (system == nullptr || use->source_record != nullptr) {
        return false;
    }
    std::unique_ptr<darkness_state_t>& pair = system->floor_settings.darkness;
    // The pair serves both sides, so an existing one is kept and only the user's side is written.
    if (pair == nullptr) {
        pair = std::make_unique<darkness_state_t>();
    }
    const float level = state_row_real(*row, state_word_offset);
    // A user without a unit counts as hostile. The new level replaces the old one even when it is
    // lower.
    if (user->unit != nullptr && user->unit->side.ally != 0) {
        pair->friendly_side = level;
    } else {
        pair->hostile_side = level;
    }
    auto shown = std::make_unique<act::show_dark_so>();
    // The display has one level for both sides: setting the friendly side to 0.3 while the hostile
    // side stands at 0.5 still shows 0.5.
    shown->level =
        pair->hostile_side > pair->friendly_side ? pair->hostile_side : pair->friendly_side;
    shown->mode = 1;
    act->push_suborder(std::move(shown));
    return true;
}

the_world_t::~the_world_t() = default;

bool the_world_t::global_before_compute(target_list_t&) {
    // Battle objects cannot stop the world; the use ends here before any state is created.
    if (system == nullptr || use->source_record != nullptr) {
        return false;
    }
    const std::int32_t turns = row->i32_at(state_turns_offset);
    std::unique_ptr<world_stop_state_t>& slot = system->floor_settings.world_stop;
    std::int32_t key = world_extend_key;
    if (slot != nullptr) {
        // Turns never shrink: 4 left and a new use of 2 stay at 4.
        slot->turns = std::max(slot->turns, turns);
    } else {
        slot = std::make_unique<world_stop_state_t>();
        slot->turns = turns;
        key = world_start_key;
    }
    // Made once and kept through extensions, because a new holder would part the state from the
    // effect already kept in the old one.
    if (slot->effect == nullptr) {
        slot->effect = std::make_shared<std::shared_ptr<void>>();
    }
    std::u16string text = state_text_naming(key, user->unit);
    // The presentation keeps the stopped world's effect in the battle's
    // state; it goes with the state.
    auto shown = std::make_unique<act::the_world_so>();
    // The suborder shares the holder, so what the presentation puts into it is reachable from the
    // floor state too.
    shown->holder = slot->effect;
    act->push_suborder(std::move(shown));
    log_state_text(*act, std::move(text));
    return true;
}

}  // namespace tavrin::battle::logic
