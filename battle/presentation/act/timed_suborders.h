#pragma once

// The timed object suborders of an act: each waits for one numbered moment
// of the act's timing record (the number in its class name: 0 the act's
// zero, 1 start, 2 lead_start, 3 impact, 4 follow, 5 result, 6 finish, 7
// all_end, 8 all_end + 1/30 s) and pushes one node behind that moment's
// wait. They fade actors in and out, let go of presentation objects the
// rules kept alive until then, and add lines to the battle log.

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "base/string.h"
#include "battle/presentation/act/suborder.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::act {

// A unit's visibility token: the shared integer through which the rules and
// the actor share whether the unit may be seen.
using visibility_token_t = std::weak_ptr<std::int32_t>;

// The entry of a show: {unit, token}.
using show_entry_t = std::pair<gameid::UNIT_ID, visibility_token_t>;
// The entry of a hide: {unit, fade seconds, token}.
using hide_entry_t = std::tuple<gameid::UNIT_ID, double, visibility_token_t>;

// Fades the actors of its entries in (pairs) or out (triples). Entries whose
// token expired are skipped; a live token is taken (the entry's handle is
// emptied) and handed to the fade node. Every node hangs directly behind
// the moment's wait, so the units of one suborder fade together.
template <class Entry>
class show_hide_so : public timing_suborder_t<0> {
public:
    explicit show_hide_so(std::int32_t moment) : timing_suborder_t<0>(moment) {}
    ~show_hide_so() override;

    void body(tavrin::Interface::interface_t& facade,
              const std::shared_ptr<tavrin::driver::has_push_t>& at) override;

    std::vector<Entry> entries;
    bool hold_in = false;
    bool hold_out = false;
    std::int32_t mode = 0;
};

extern template class show_hide_so<show_entry_t>;
extern template class show_hide_so<hide_entry_t>;

template <std::int32_t N>
class shows_so;
// Shows at impact.
template <>
class shows_so<3> final : public show_hide_so<show_entry_t> {
public:
    shows_so() : show_hide_so<show_entry_t>(3) {}
};

template <std::int32_t N>
class hides_so final : public show_hide_so<hide_entry_t> {
    static_assert(N == 5 || N == 7, "hides at result or all_end");

public:
    hides_so() : show_hide_so<hide_entry_t>(N) {}
};

// Keeps one presentation object alive until the moment, then lets the node
// release it when it runs. An empty handle still pushes its node.
template <std::int32_t N>
class discard_object_t;

template <>
class discard_object_t<0> : public timing_suborder_t<0> {
public:
    explicit discard_object_t(std::shared_ptr<void> object, std::int32_t moment = 0)
        : timing_suborder_t<0>(moment), object(std::move(object)) {}
    ~discard_object_t() override;

    // Moves `object` into the node; the suborder is left empty.
    void body(tavrin::Interface::interface_t& facade,
              const std::shared_ptr<tavrin::driver::has_push_t>& at) override;

    std::shared_ptr<void> object;
};

template <std::int32_t N>
class discard_object_t final : public discard_object_t<0> {
    static_assert(N == 2 || N == 3 || N == 4 || N == 6 || N == 7, "a discard moment");

public:
    explicit discard_object_t(std::shared_ptr<void> object)
        : discard_object_t<0>(std::move(object), N) {}
};

// The same for several objects, released together when the node runs.
template <std::int32_t N>
class discard_objects_t;

template <>
class discard_objects_t<0> : public timing_suborder_t<0> {
public:
    explicit discard_objects_t(std::vector<std::shared_ptr<void>> objects, std::int32_t moment = 0)
        : timing_suborder_t<0>(moment), objects(std::move(objects)) {}
    ~discard_objects_t() override;

    void body(tavrin::Interface::interface_t& facade,
              const std::shared_ptr<tavrin::driver::has_push_t>& at) override;

    std::vector<std::shared_ptr<void>> objects;
};

template <>
class discard_objects_t<4> final : public discard_objects_t<0> {
public:
    explicit discard_objects_t(std::vector<std::shared_ptr<void>> objects)
        : discard_objects_t<0>(std::move(objects), 4) {}
};

// One line of the battle log, shown at its moment unless `suppress` holds
// true when the node runs.
template <std::int32_t N>
class show_log_t;

template <>
class show_log_t<0> : public timing_suborder_t<0> {
public:
    using text_t = basic_string_t<char16_t>;

    // Shares `text` (its count rises by one), takes `suppress` over and
    // stamps `serial` with the kept act counter's value now (0 without a
    // battle's kept values).
    show_log_t(const text_t& text, std::shared_ptr<const bool>&& suppress, std::int32_t moment,
               const battle_globals_t* globals);
    // Takes `text` over (the source becomes the empty string).
    show_log_t(text_t&& text, std::shared_ptr<const bool>&& suppress, std::int32_t moment,
               const battle_globals_t* globals);
    ~show_log_t() override;

    void body(tavrin::Interface::interface_t& facade,
              const std::shared_ptr<tavrin::driver::has_push_t>& at) override;

    std::uint64_t serial = 0;
    text_t text;
    std::shared_ptr<const bool> suppress;
    std::weak_ptr<const void> log_owner;
};

template <std::int32_t N>
class show_log_t final : public show_log_t<0> {
    static_assert(N >= 1 && N <= 8, "a log moment");

public:
    show_log_t(const text_t& text, std::shared_ptr<const bool>&& suppress,
               const battle_globals_t* globals)
        : show_log_t<0>(text, std::move(suppress), N, globals) {}
    show_log_t(text_t&& text, std::shared_ptr<const bool>&& suppress,
               const battle_globals_t* globals)
        : show_log_t<0>(std::move(text), std::move(suppress), N, globals) {}
};

// A moment-0 line with the text taken over, not appended anywhere.
std::unique_ptr<show_log_t<0>> make_show_log0(show_log_t<0>::text_t&& text,
                                              const battle_globals_t* globals);

}  // namespace tavrin::battle::act
