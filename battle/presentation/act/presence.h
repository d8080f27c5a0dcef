#pragma once

// Top-level orders that make units' actors appear and disappear, fade them,
// put them on a cell at once, end a hug, and release the presence tokens
// that keep faded objects hidden. Each body pushes its nodes after `after`
// (toppable_t::body) and answers either the last node it pushed (later
// orders of the same units wait for it) or a copy of `after` (they start
// alongside it); each class says which.
//
// A fade request holds a weak handle: the fade applies only while the
// handle's object lives, so releasing a token ends the fades queued under it.

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/presentation/act/order.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::act {

// Releases its tokens after `after`; answers that release. Skipped while it
// holds no token.
class discard_t : public toppable_t {
public:
    discard_t(gameid::UNIT_ID key, std::int32_t wait_mode,
              std::vector<std::shared_ptr<void>> tokens = {})
        : toppable_t(key, wait_mode), tokens(std::move(tokens)) {}
    ~discard_t() override;

    bool is_enabled() override { return !tokens.empty(); }
    // The release node holds a copy of `tokens`; the order keeps its own
    // until it is destroyed.
    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::vector<std::shared_ptr<void>> tokens;
};

// As discard_t, the release `delay` seconds after `after` when delay > 0.0.
class waited_discard_t : public discard_t {
public:
    waited_discard_t(gameid::UNIT_ID key, std::int32_t wait_mode,
                     std::vector<std::shared_ptr<void>> tokens = {}, double delay = 0.0)
        : discard_t(key, wait_mode, std::move(tokens)), delay(delay) {}
    ~waited_discard_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    double delay;
};

// Fades the unit's actor toward `level` under its visibility token; answers
// `after`.
class hide_t : public toppable_t {
public:
    hide_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~hide_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::weak_ptr<std::int32_t> token;
    // Target opacity; the fader clamps it to [0, 1] (NaN as 0).
    double level = 0.0;
    gameid::UNIT_ID unit = 0;
    std::int32_t fade_mode = 2;
    // Set when the actor was still busy with a command.
    bool first_flag = false;
    bool second_flag = false;
};

// Shows the unit's actor under its visibility token; answers `after`.
class show_t : public toppable_t {
public:
    show_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~show_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::weak_ptr<std::int32_t> token;
    gameid::UNIT_ID unit = 0;
    std::int32_t fade_mode = 1;
    bool first_flag = true;
    bool second_flag = false;
};

// {presence token, target level, unit}.
using hides_entry_t = std::tuple<std::weak_ptr<std::int32_t>, double, gameid::UNIT_ID>;

// One fade per entry whose token still lives, all after `after` (they start
// together); answers `after`.
class hides_t : public toppable_t {
public:
    hides_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~hides_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::vector<hides_entry_t> entries;
    // The emitter's chain flag, handed to every fade as its first option.
    bool flag = false;
};

// Removes the target's actor: at once, or faded to 0 over fade_time, then
// removed, and only then is the fade's token dropped. Answers `after`.
class del_unit_actor_t : public toppable_t, public has_target_t {
public:
    del_unit_actor_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target,
                     double fade_time = 0.0)
        : toppable_t(key, wait_mode), has_target_t(target), fade_time(fade_time) {}
    ~del_unit_actor_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    double fade_time;
};

// A unit and the place it stood at when an add-actor order was made.
class base_add_unit_actor_t {
public:
    base_add_unit_actor_t() = default;
    // Records the unit's current top-left cell and facing.
    explicit base_add_unit_actor_t(const std::shared_ptr<tavrin::battle::unit::unit_t>& unit);

    // Runs `operation` with the unit standing at the recorded cell and
    // facing, then puts it back where it stands now (its footprint rebuilt
    // from the saved corner and the size read again). Nothing when the unit
    // is gone. Exceptions of the operation are dropped: the unit is put back
    // all the same.
    template <class Operation>
    void at_recorded_place(Operation&& operation) const {
        run_at_recorded_place(
            std::function<void(tavrin::battle::unit::unit_t&)>(std::forward<Operation>(operation)));
    }

    std::weak_ptr<tavrin::battle::unit::unit_t> unit;
    std::int32_t cell_x = 0;
    std::int32_t cell_y = 0;
    std::int32_t direction = 0;

private:
    void run_at_recorded_place(
        const std::function<void(tavrin::battle::unit::unit_t&)>& operation) const;
};

// Makes the unit's actor as the unit stood when the order was made; with
// appearance 1 the actor drops in from height 10, settles for 1.0 s and
// effect 41 plays where it lands. Answers `after`.
class add_unit_actor_t : public toppable_t, public base_add_unit_actor_t {
public:
    add_unit_actor_t(gameid::UNIT_ID key, std::int32_t wait_mode,
                     const std::shared_ptr<tavrin::battle::unit::unit_t>& unit,
                     std::int32_t appearance = 1)
        : toppable_t(key, wait_mode), base_add_unit_actor_t(unit), appearance(appearance) {}
    ~add_unit_actor_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t appearance;
};

// Turns the unit's actor, puts it on the cell and lets it settle on the
// floor. Answers `after`; waits in the main container (wait mode 1).
class imm_move_t : public toppable_t {
public:
    explicit imm_move_t(gameid::UNIT_ID key) : toppable_t(key, 1) {}
    ~imm_move_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    gameid::UNIT_ID unit = 0;
    // The top-left cell of the unit's footprint.
    std::int32_t cell_x = 0;
    std::int32_t cell_y = 0;
    // 0..7.
    std::int32_t direction = 0;
};

// Places the target, turns it, then ends its hug; answers the end of the
// hug.
class end_hug_t : public toppable_t, public has_target_t {
public:
    end_hug_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~end_hug_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t cell_x = 0;
    std::int32_t cell_y = 0;
    std::int32_t direction = 0;
};

// Shows the target in the mirror: resets the stage's focus so the next
// focus chains in the sub container, then the sound "ef906", effect 46 and a
// half-second wait start together; answers the wait.
class mirror_t : public toppable_t, public has_target_t {
public:
    mirror_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target), mirrored(target) {}
    ~mirror_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    // The target once more; not read.
    gameid::UNIT_ID mirrored;
    // The target's footprint (exclusive ends).
    h_rect_t<std::int32_t> rect{};
};

}  // namespace tavrin::battle::act
