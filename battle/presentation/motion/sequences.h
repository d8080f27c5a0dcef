#pragma once

// The act's extra sequences, presented after its motion parts: the user's
// move (a jump or flight to its destination), the scatter (units or effects
// flying from a source point to their cells) and the cockpit's pop-ups at
// the user's place. Every node goes on the second wait holder, so these
// never hold the user's own chain.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "base/string.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/scatter_record.h"
#include "battle/presentation/act/suborder.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::battle::act {

struct timing_t;

// What an effect entry of the scatter flies.
struct scatter_effect_t {
    std::uint32_t state = 0;
    std::int32_t kind_id = 0;
    std::int32_t effect_id = 0;
};

// One flight of the scatter.
struct scatter_entry_t {
    static constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);

    // A unit entry's unit; an effect entry's descriptor (may be null).
    gameid::UNIT_ID unit = 0;
    std::shared_ptr<const scatter_effect_t> effect;
    // 0 a unit flies, 1 an effect flies, anything else nothing.
    std::uint8_t kind = 0;
    // 1 start at impact, 2 at start, anything else at lead_start.
    std::int32_t moment = 0;
    // 1: a high arc.
    std::int32_t arc = 0;
    // The flight starts once nothing holds this.
    std::weak_ptr<const void> watched;
    // Kept alive by the sequence's nodes until they run.
    std::shared_ptr<void> hold;
    // The destination cell; kUnset for unset.
    std::int32_t to_x = kUnset;
    std::int32_t to_y = kUnset;
    // 0 "sc033"; 1 and 2 "ef093"; 3 single effect 47 at the destination.
    std::int32_t outcome = 0;
    basic_string_t<char16_t> text;
};

// The scatter record an act holds in its `scatter` field.
class scatter_record_t : public scatter_t {
public:
    std::vector<scatter_entry_t> entries;
    // The point (in cells) the flights start from.
    float source_x = 0.0f;
    float source_y = 0.0f;
    // Where the effects of effect entries start.
    tavrin::h_rect_t<std::int32_t> source_rect{};
};

// The size factor of a flight over cell differences (dx, dy): with
// a = atan2(|dy|, |dx|), 1.125 + 0.375 a / (pi/2) (pi/2 as a float),
// clamped to [1.125, 1.5].
float hiscale_factor(float dx, float dy);
// The same from an angle a already taken.
float hiscale_factor_of_angle(float a);

// The move sequence of `move` (the user's jump or flight).
void perform_move_sequence(const move_info_t& move, tavrin::Interface::interface_t& facade,
                           wait_holders_t holders, const timing_t& timing,
                           std::uint64_t act_serial);

// The scatter sequence; heights draw from `generator` (the battle's
// presentation generator).
void perform_scatter_sequence(const scatter_record_t& scatter,
                              tavrin::Interface::interface_t& facade, wait_holders_t holders,
                              const timing_t& timing, std::uint64_t act_serial,
                              Xorshift::xorshift_t<32>& generator);

// The pop-ups of `values` at the first corner of the user's rectangle, from
// 0.35 s (with `flag`) or 0.2 s, 0.5 s apart.
void perform_popup_sequence(const std::vector<std::int32_t>& values,
                            tavrin::Interface::interface_t& facade, wait_holders_t holders,
                            const tavrin::h_rect_t<std::int32_t>& user_rect, bool flag);

}  // namespace tavrin::battle::act
