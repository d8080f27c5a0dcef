/*
 * Puts fades, object releases and log lines onto an act's timeline, one node behind the wait of a
 * chosen moment. The base class's perform looks up the moment's time, gets the wait node for it
 * from the second holder and passes that node as `at` to the body here, which dereferences it
 * unchecked. Fade and discard bodies use up what they carry, while a log line keeps its text.
 */
#include "battle/presentation/act/timed_suborders.h"

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/state/data/globals.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::fade_timing_t;

// Takes the entry's token when it still lives (the entry's handle is
// emptied); null for an expired one.
std::shared_ptr<std::int32_t> take_token(visibility_token_t& handle) {
    // The lock has to come before the reset, which empties the handle; the returned pointer then
    // keeps the integer alive while the caller builds its node.
    std::shared_ptr<std::int32_t> token = handle.lock();
    handle.reset();
    return token;
}

// The fade node of one live entry.
tavrin::Interface::node_ptr fade_node(tavrin::Interface::interface_t& facade,
                                      const show_entry_t& entry,
                                      const std::shared_ptr<std::int32_t>& token, bool hold_in,
                                      bool hold_out, std::int32_t mode) {
    return tavrin::Interface::make_show_actor_callback(facade.state(), entry.first, token,
                                                       fade_timing_t::at_once(hold_in),
                                                       fade_timing_t::at_once(hold_out), mode);
}

tavrin::Interface::node_ptr fade_node(tavrin::Interface::interface_t& facade,
                                      const hide_entry_t& entry,
                                      const std::shared_ptr<std::int32_t>& token, bool hold_in,
                                      bool hold_out, std::int32_t mode) {
    // Unlike a show, a hide entry carries its own fade seconds, passed as the last argument.
    return tavrin::Interface::make_hide_actor_callback(
        facade.state(), std::get<0>(entry), token, fade_timing_t::at_once(hold_in),
        fade_timing_t::at_once(hold_out), mode, std::get<1>(entry));
}

visibility_token_t& token_of(show_entry_t& entry) {
    return entry.second;
}
visibility_token_t& token_of(hide_entry_t& entry) {
    return std::get<2>(entry);
}

}  // namespace

template <class Entry>
show_hide_so<Entry>::~show_hide_so() = default;

// Taking the tokens empties the handles in `entries`, so a second call on the same suborder would
// push nothing. An expired token skips its own entry only; later entries still get their nodes.
template <class Entry>
void show_hide_so<Entry>::body(tavrin::Interface::interface_t& facade,
                               const std::shared_ptr<tavrin::driver::has_push_t>& at) {
    for (Entry& entry : entries) {
        std::shared_ptr<std::int32_t> token = take_token(token_of(entry));
        if (!token) {
            continue;
        }
        // The node keeps only a weak view of the token; the token itself
        // lives as long as the rules' other holders keep it.
        at->push(fade_node(facade, entry, token, hold_in, hold_out, mode));
    }
}

// The template's bodies live in this source file, so only the entry types instantiated here link.
// A further entry type needs its own token_of and fade_node overloads as well.
template class show_hide_so<show_entry_t>;
template class show_hide_so<hide_entry_t>;

discard_object_t<0>::~discard_object_t() = default;

void discard_object_t<0>::body(tavrin::Interface::interface_t& facade,
                               const std::shared_ptr<tavrin::driver::has_push_t>& at) {
    at->push(facade.callback(std::move(object)));
    // Leaves the member empty whatever the call did with it, so the suborder itself no longer
    // prolongs the object's life.
    object.reset();
}

discard_objects_t<0>::~discard_objects_t() = default;

void discard_objects_t<0>::body(tavrin::Interface::interface_t& facade,
                                const std::shared_ptr<tavrin::driver::has_push_t>& at) {
    at->push(facade.clear_nodes(std::move(objects)));
    objects.clear();
}

// `serial` is read when the line is built, not when it is shown: with the counter at 7 now and 8
// by the time body runs, the line still carries 7.
show_log_t<0>::show_log_t(const text_t& text, std::shared_ptr<const bool>&& suppress,
                          std::int32_t moment, const battle_globals_t* globals)
    : timing_suborder_t<0>(moment),
      serial(globals != nullptr ? globals->kept.act_serial : 0),
      text(text),
      suppress(std::move(suppress)) {}

show_log_t<0>::show_log_t(text_t&& text, std::shared_ptr<const bool>&& suppress,
                          std::int32_t moment, const battle_globals_t* globals)
    : timing_suborder_t<0>(moment),
      serial(globals != nullptr ? globals->kept.act_serial : 0),
      text(std::move(text)),
      suppress(std::move(suppress)) {}

show_log_t<0>::~show_log_t() = default;

// Nothing is moved out here, so the suborder still holds its line afterwards. The constructors
// leave `log_owner` empty; whoever wants one sets it before this runs.
void show_log_t<0>::body(tavrin::Interface::interface_t& facade,
                         const std::shared_ptr<tavrin::driver::has_push_t>& at) {
    at->push(facade.log_unless(suppress, serial, text, log_owner));
}

std::unique_ptr<show_log_t<0>> make_show_log0(show_log_t<0>::text_t&& text,
                                              const battle_globals_t* globals) {
    return std::make_unique<show_log_t<0>>(std::move(text), nullptr, 0, globals);
}

}  // namespace tavrin::battle::act
