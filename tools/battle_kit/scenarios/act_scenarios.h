#pragma once

// The act scenarios of "gametool battle act": one act on the kit's two-room
// floor, printed as the order dump and the end state. The tables they read
// (btUnit, btSkill, btCondition, btPassive, btText, btMotion) are the kit's own rows, written by
// the tests and committed as the tool's fixture folder.
//
//   attack     the player (10) at (2, 2) strikes the enemy (500) at (3, 2)
//   kill       the same strike on a weak enemy (501, HP 1)
//   no-target  the player's use with no target (no_target 1)
//   confusion  a confused player facing 3 with the facing stream seeded
//   hud        the attack, then the hit, the enemy's level change and the
//              hero's condition change on the facade, with its trace
//   perform    the attack presented by the program's action performer,
//              with the facade's trace
//   perform-kill  the kill presented by the performer, with the trace
//   perform-special  the attack with a skill of the special motion
//              (0x23000005), presented by the performer
//   condition  the player's two condition rows on a resisting, reflecting
//              enemy (502): the slow against its resistance (the condition
//              stream seeded), the poison turned back onto the player
//   refresh    a field refresh of every removable condition on both sides
//              (the player and the enemy hold one)
//   alert-trap an alert started by a trap (record 600) under the hero, a
//              use that allows hit tests
//   darkness   the hero's darkness of 0.5
//   detector   the hero's lasting detection of three kinds (flags 0x16)
//   motion-step, motion-damage, motion-effect, motion-singly, motion-warp,
//   motion-rise, motion-fall
//              the attack with a row (0x22000B01 to 0x22000B07) whose
//              btMotion record holds that motion part kind, presented by
//              the performer with the facade's trace
//   motion-move, motion-toss, motion-recipro, motion-shake, motion-alpha,
//   motion-scale, motion-dark, motion-valets, motion-regard, motion-music,
//   motion-held, motion-bogey, motion-support
//              the same with rows 0x22001300 to 0x2200130C, one part kind
//              each (in motion-regard the enemy strikes the hero)
//   motion-nan the same with row 0x2200130D: parts whose durations are NaN
//   e-summon   an enemy (500) at (3, 2) summons two units (620) around the
//              party (the placement stream seeded)
//   y-summon   the enemy puts three units of the template row on its ring
//   z-summon   a strong enemy brings two escorts (620) away from the hero
//   bomb       the hero scatters two bombs (720) over its room
//   foot       the hero scatters two floor objects (1014) with effect 9
// The floor-state scenarios also print the floor states after the act.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
class system_t;
}
namespace tavrin::battle::act {
class action_t;
}
namespace tavrin::Interface {
class actors_port_t;
class sound_port_t;
class hud_port_t;
template <class Port>
class port_maker_t;
}  // namespace tavrin::Interface

namespace battle_kit {

class system_harness_t;

// How a scenario runs: the battle's actors from `actors`, its sound from
// `sound` and its HUD from `hud` instead of the kit's recording ports, `adjust` called on a
// performed scenario's act before its performance (to give its units what
// the rules do not fill yet, such as voices), and `prepare` called on the
// made battle right before the performance (to give its units actors).
struct act_run_t {
    tavrin::Interface::port_maker_t<tavrin::Interface::actors_port_t>* actors = nullptr;
    tavrin::Interface::port_maker_t<tavrin::Interface::sound_port_t>* sound = nullptr;
    tavrin::Interface::port_maker_t<tavrin::Interface::hud_port_t>* hud = nullptr;
    std::function<void(tavrin::battle::act::action_t&)> adjust;
    std::function<void(system_harness_t&, tavrin::battle::system_t&)> prepare;
};

std::vector<std::string> act_scenario_names();
std::vector<tavrin::info::unitinf_t> act_scenario_units();
std::vector<tavrin::info::skillinf_t> act_scenario_skills();
std::vector<tavrin::info::conditioninf_t> act_scenario_conditions();
std::vector<tavrin::info::passiveinf_t> act_scenario_passives();
// The scenarios' "btFloorOrbelle" rows: the template row alone.
std::vector<tavrin::info::floorinf_t> act_scenario_floors();
// The bytes of the scenarios' "btText" file: the alert's and the
// detector's texts.
std::vector<std::uint8_t> act_scenario_texts();
// The bytes of the scenarios' "btMotion" file: the records of the motion
// scenarios.
std::vector<std::uint8_t> act_scenario_motions();

// The dump of the scenario, or "" for an unknown name. The tables must be
// in the program folder. The vital scenarios (battle/kit/vital_scenarios.h),
// the companion scenarios (battle/kit/companion_scenarios.h), the trap
// scenario (battle/kit/trap_scenarios.h), the knock-back scenario
// (battle/kit/knockback_scenarios.h), the moving scenarios
// (battle/kit/movement_scenarios.h), the item-loss scenarios
// (battle/kit/loss_scenarios.h), the item scenarios
// (battle/kit/item_scenarios.h) and the warp, steal and capture scenarios
// (battle/kit/taking_scenarios.h) run here too, on their own tables.
std::string run_act_scenario(const std::string& name);
// The act scenarios proper (not the families above) run as `run` says.
std::string run_act_scenario(const std::string& name, const act_run_t& run);

}  // namespace battle_kit
