/*
 * Holds player input that arrives while the screen cannot act on it and hands it out later. On
 * each pass buffer_inputs asks a peek object for the inputs in a fixed order and stamps what it
 * finds with the current time, writing through references into the screen's own fields. The take
 * functions later return a value if it is still fresh and empty its slot either way. The menu,
 * shortcut and skill inputs share `ignore_held`, so the order of the peeks decides which one uses
 * it up.
 */
#include "battle/screen/input/input_buffers.h"

#include "device/input/input_devices.h"
#include "device/input/input_state.h"
#include "gamedata/common/keycfg.h"

namespace tavrin::battle::input {
namespace {

// Buffered at `now` and at most buffer_life old; a time in the future
// (a clock that went back) counts as fresh.
bool fresh(double time, double now) {
    // A value stamped at 10.0 is still taken at 10.2 but refused at 10.4. Read at 9.0 its age is
    // -1.0, which passes the same test.
    return time != unset_time && now - time <= buffer_life;
}

peek_t from_poll(const key_poll_t& poll, std::int32_t value) {
    if (!poll.pressed && !poll.repeat) {
        return {};
    }
    // A command that fires counts as a new press even if it also repeats, so `ignore_held` cannot
    // swallow it.
    return {value, !poll.pressed && poll.repeat};
}

// A menu, shortcut or skill peek into its buffer: a repeat while
// `ignore_held` is set clears it instead.
void store_pick(buffer_fields_t& fields, buffered_pick_t& buffer, const peek_t& peek, double now) {
    if (!peek) {
        return;
    }
    if (peek.repeat && fields.ignore_held) {
        // Only one repeat is swallowed per setting of the flag; the next one is stored. The buffer
        // keeps whatever it held before.
        fields.ignore_held = false;
        return;
    }
    buffer = {now, peek.value, peek.repeat};
    fields.buffered = true;
}

}  // namespace

buffer_fields_t buffer_fields(main_t& screen) {
    return {screen.buffered, screen.ignore_held,  screen.buf_click,       screen.buf_hold,
            screen.buf_menu, screen.buf_shortcut, screen.buf_direct_skill};
}

mouse_buttons_t current_mouse_buttons() {
    mouse_buttons_t out;
    if (const DIApplication* app = g_DIApplication; app != nullptr) {
        for (int i = 0; i < 5; ++i) {
            out.down[i] = (app->mouse_state.buttons[i] & 0x80) != 0;
            out.before[i] = (app->previous_mouse_state.buttons[i] & 0x80) != 0;
        }
    }
    return out;
}

peek_t device_peeks_t::act() {
    return from_poll(poll_key(config_, key_position::act, mode_), 1);
}

peek_t device_peeks_t::menu() {
    bool fired = false;
    // The order of these three tests matters. The latch is set on the press, read on the release
    // and dropped last; dropping it first would mean a release never fires. A release outside the
    // screen clears the latch without firing, so a later release needs a new press inside.
    if (mouse_.pressed(1) && inside_) {
        right_latch_ = true;
    }
    if (mouse_.released(1) && inside_ && right_latch_) {
        fired = true;
    }
    if (!mouse_.down[1]) {
        right_latch_ = false;
    }
    if (data::key_pressed(vk_escape)) {
        fired = true;
    }
    const key_poll_t command = poll_key(config_, key_position::menu, mode_);
    if (command.pressed) {
        fired = true;
    }
    // Tested only after the latch has been updated, so the latch keeps following the button while
    // the turn is held. Repeats are dropped here as well as presses.
    if (turn_held_) {
        return {};
    }
    if (fired) {
        return {1, false};
    }
    return command.repeat ? peek_t{1, true} : peek_t{};
}

// The lowest face index wins when several are set. With triggers 3 and face[2] the left base gives
// 1 + 2 = 3; with triggers 2 and face[5] the result is 6 + 4 = 10.
std::int32_t trigger_shortcut(std::uint32_t triggers, const bool face[6]) {
    std::int32_t base = 0;
    if ((triggers & 1U) != 0) {
        base = 1;
    } else if ((triggers & 2U) != 0) {
        base = 6;
    } else {
        return 0;
    }
    for (int i = 0; i < 4; ++i) {
        if (face[i]) {
            return base + i;
        }
    }
    return face[4] || face[5] ? base + 4 : 0;
}

peek_t device_peeks_t::shortcut() {
    for (int slot = 1; slot <= 10; ++slot) {
        const key_poll_t poll = poll_key(config_, key_position::first_shortcut + slot - 1, mode_);
        // The scan stops at the first slot with a press or a repeat, so slot 3 repeating wins over
        // slot 5 newly pressed.
        if (peek_t peek = from_poll(poll, slot); peek) {
            return peek;
        }
    }
    bool face[6] = {};
    for (std::uint32_t b = 1; b <= 6; ++b) {
        face[b - 1] = data::pad_pressed(b);
    }
    // Slot 0 makes this an empty peek. Pad slots are never marked as repeats, so `ignore_held`
    // does not affect them.
    return {trigger_shortcut(input_info::pad_triggers(), face), false};
}

peek_t device_peeks_t::direct_skill() {
    for (int i = 0; i < 3; ++i) {
        const key_poll_t poll = poll_key(config_, key_position::first_direct_skill + i, mode_);
        if (peek_t peek = from_poll(poll, first_direct_skill_id + i); peek) {
            return peek;
        }
    }
    return {};
}

// The struct is passed by value, but its members are references, so the assignments reach the
// screen's fields.
void clear_buffers(buffer_fields_t fields) {
    fields.hold = {};
    fields.menu = {};
    fields.click = {};
    fields.shortcut = {};
    fields.direct_skill = {};
    fields.buffered = false;
}

void buffer_inputs(buffer_fields_t fields, const buffer_moment_t& moment, input_peeks_t& peeks) {
    if (!moment.open) {
        // While the screen is closed nothing is peeked, so the right-button latch also stays as it
        // was.
        if (fields.buffered) {
            clear_buffers(fields);
        }
        return;
    }
    // Dropped before the peeks, so a repeat in the first step that is not busy is already
    // buffered.
    if (fields.ignore_held && !moment.busy) {
        fields.ignore_held = false;
    }
    if (const peek_t act = peeks.act(); act) {
        fields.hold = {moment.now, true, act.repeat};
        fields.buffered = true;
    }
    // In step kind 3 holding the button renews the click's time and cell on every pass; in other
    // kinds only the press itself counts.
    if (moment.pointer_inside && moment.left_down &&
        (moment.step_kind == 3 || moment.left_pressed) && moment.cell_index >= 0) {
        fields.click = {moment.now, moment.cell_index, false};
        fields.buffered = true;
    }
    if (const peek_t menu = peeks.menu(); menu) {
        // The menu is peeked before the picks, so its repeat uses up the flag and a shortcut
        // repeat in the same pass is then stored.
        if (menu.repeat && fields.ignore_held) {
            fields.ignore_held = false;
        } else {
            fields.menu = {moment.now, true, menu.repeat};
            fields.buffered = true;
        }
    }
    store_pick(fields, fields.shortcut, peeks.shortcut(), moment.now);
    store_pick(fields, fields.direct_skill, peeks.direct_skill(), moment.now);
}

bool take_press(buffered_press_t& buffer, double now) {
    const bool taken = buffer.pressed && fresh(buffer.time, now);
    buffer = {};
    return taken;
}

std::int32_t take_pick(buffered_pick_t& buffer, double now) {
    const std::int32_t value = fresh(buffer.time, now) ? buffer.value : 0;
    buffer = {};
    return value;
}

// -1 stands for no click because 0 is a valid cell index. Taking leaves `buffered` set;
// clear_buffers resets it.
std::int32_t take_click(buffered_click_t& buffer, double now) {
    const std::int32_t cell = fresh(buffer.time, now) ? buffer.cell : -1;
    buffer = {};
    return cell;
}

}  // namespace tavrin::battle::input
