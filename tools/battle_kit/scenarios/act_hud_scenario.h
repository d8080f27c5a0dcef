#pragma once

// The HUD part of the "hud" act scenario: after the attack, the hit, a
// level change of the enemy and a condition change of the hero performed
// on the battle's facade, printed as the facade trace of three seconds.

#include <sstream>

namespace tavrin::battle {
class system_t;
namespace act {
class order_list_t;
}
namespace unit {
class unit_t;
}
}  // namespace tavrin::battle

namespace battle_kit {

class recorder_t;

// Performs `orders` on `system`'s facade, steps three seconds of 1/64 s
// frames and appends every facade line from the performance on as
// "<prefix> <line>", times counted from its start. After each frame's
// advance the battle serves the script requests the presentation queued
// (a "kill" event), with a "Battle" process on top of the process stack
// for the time of the call.
void append_performed_lines(std::ostringstream& out, recorder_t& recorder,
                            tavrin::battle::system_t& system,
                            const tavrin::battle::act::order_list_t& orders, const char* prefix);

// Performs the three HUD orders on `system`'s facade and appends the trace
// lines they leave ("hud <line>"), stepping frames of 1/64 s.
void append_hud_trace(std::ostringstream& out, recorder_t& recorder,
                      tavrin::battle::system_t& system, tavrin::battle::unit::unit_t& hero,
                      tavrin::battle::unit::unit_t& enemy);

}  // namespace battle_kit
