/*
 * Plays voices, sounds, log lines, effects and shakes by pushing facade callbacks onto driver
 * nodes. The order bodies push behind the node they are given, some after an extra delay, and hand
 * that same node back, so what follows does not wait for them. The suborders work out a time in
 * seconds from the act's timing record, ask the second wait holder for a node at that time and
 * push behind it; without that holder they do nothing.
 */
#include "battle/presentation/act/voice_orders.h"

#include "base/driver/driver.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"
#include "field/floor/grid.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::grid_rect_t;

// Only the order of the fields differs: the facade's rectangle takes both start coordinates first,
// then both ends.
grid_rect_t voice_grid_rect(const h_rect_t<std::int32_t>& rect) {
    return {rect.x0, rect.y0, rect.x1, rect.y1};
}

// The wait of `seconds` in the act's second holder; null without holder.
push_ptr voice_moment_node(wait_holders_t holders, double seconds) {
    if (holders.second == nullptr) {
        return nullptr;
    }
    return wait_node_at(*holders.second, seconds);
}

// The impact, the follow (the 0x800 anchor) or the act's end; 0.0 without
// a record.
double impact_of(const timing_t* timing) {
    return timing != nullptr ? timing->impact : 0.0;
}
double follow_of(const timing_t* timing) {
    return timing != nullptr ? timing->follow : 0.0;
}
double end_of(const timing_t* timing) {
    return timing != nullptr ? timing->all_end : 0.0;
}

// `after`, or a wait of `delay` pushed after it when delay > 0.0.
push_ptr delayed(tavrin::Interface::interface_t& facade, const push_ptr& after, double delay) {
    // A delay of 0.0 or less adds no wait node, so the caller's push lands directly on `after`.
    return delay > 0.0 ? after->push(facade.wait_time(delay)) : after;
}

}  // namespace

speak_t::~speak_t() = default;

void speak_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    after->push(tavrin::Interface::make_speak_callback(facade.state(), voices, {}));
    // Answering `after` and not the pushed node is what lets the unit's next order start alongside
    // the voices.
    out = after;
}

se_speak_t::~se_speak_t() = default;

void se_speak_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                      const push_ptr& after) {
    // Sound and voices are both pushed on `after`, so neither waits for the other, and each may be
    // missing on its own.
    if (!se_key.empty()) {
        after->push(facade.se(se_key, 1.0f));
    }
    if (!voices.empty()) {
        // The lines are copied into a shared list of their own, so the pushed callback does not
        // depend on this order staying alive.
        after->push(facade.speak(std::make_shared<const voice_lines_t>(voices), {}));
    }
    out = after;
}

log_t::~log_t() = default;

void log_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    // The delay node, if there is one, sits on a side branch: `out` remains `after`, so later
    // orders do not wait for the delay.
    delayed(facade, after, delay)->push(facade.log_unless(nullptr, serial, log_text, link));
    out = after;
}

singly_od::~singly_od() = default;

void singly_od::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    delayed(facade, after, delay)
        ->push(facade.singly(singly_id, voice_grid_rect(subject.rect), object.unit,
                             voice_grid_rect(object.rect)));
    out = after;
}

singly_so::~singly_so() = default;
flash_unit_so::~flash_unit_so() = default;

void singly_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t* timing) {
    // The offset is added to the chosen moment and may be negative: with an act end of 2.0 and an
    // offset of -0.5 the effect comes at 1.5. Without a timing record the base is 0.0 and the
    // offset alone remains.
    const double t = (at_end ? end_of(timing) : impact_of(timing)) + offset;
    if (const push_ptr at = voice_moment_node(holders, t)) {
        at->push(facade.singly(singly_id, voice_grid_rect(subject.rect), object.unit,
                               voice_grid_rect(object.rect)));
    }
}

effect_so::~effect_so() = default;

void effect_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t* timing) {
    const double t = (at_end ? end_of(timing) : impact_of(timing)) + offset;
    const push_ptr at = voice_moment_node(holders, t);
    if (at == nullptr) {
        return;
    }
    const stratum::point_t centre = stratum::rect_center(source_rect);
    // Mended: an unset rectangle has a NaN centre; its cell is the unset
    // cell (the grid's own rounding), never a cast of NaN.
    const stratum::cell_pos_t cell = stratum::point_to_cell(centre);
    const tavrin::Interface::floor_point_t point{centre.x, centre.y};
    // The same centre goes in as both point lists and its cell as the only cell, so all the
    // positions passed here derive from `source_rect`; the separate `unit_rect` plays no part.
    at->push(facade.effect(effect_id, {voice_grid_rect(source_rect), kind_id, flags}, direction,
                           {point}, {point}, {{cell.x, cell.y}}));
}

sound_so::~sound_so() = default;

void sound_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                       const timing_t* timing) {
    // Unlike the single and table effects, a sound has no offset and cannot be tied to the act's
    // end.
    const double t = at_anchor ? follow_of(timing) : impact_of(timing);
    if (const push_ptr at = voice_moment_node(holders, t)) {
        at->push(tavrin::Interface::make_se_string_callback(facade.state(), se_key, volume));
    }
}

shake_so::~shake_so() = default;

void shake_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                       const timing_t* timing) {
    const double base = at_anchor ? follow_of(timing) : impact_of(timing);
    // `lead` is a fraction of the duration, not seconds: with an impact at 1.2, a duration of 0.4
    // and a lead of 0.25 the shake starts at 1.2 - 0.1 = 1.1.
    if (const push_ptr at = voice_moment_node(holders, base - lead * duration)) {
        at->push(tavrin::Interface::make_shake_callback(facade.state(),
                                                        static_cast<float>(strength), duration));
    }
}

}  // namespace tavrin::battle::act
