#include "tools/battle_kit/scenarios/act_scenarios.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "base/driver/advancer.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/interface/warp_record.h"
#include "battle/presentation/motion/sequences.h"
#include "battle/presentation/perform/battle_presentation_perform_install.h"
#include "battle/rules/logic/action/conditions/battle_rules_logic_action_conditions_install.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/warping.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/recording/recorder.h"
#include "tools/battle_kit/scenarios/act_hud_scenario.h"
#include "tools/battle_kit/scenarios/companion_scenarios.h"
#include "tools/battle_kit/scenarios/item_scenarios.h"
#include "tools/battle_kit/scenarios/knockback_scenarios.h"
#include "tools/battle_kit/scenarios/loss_scenarios.h"
#include "tools/battle_kit/scenarios/movement_scenarios.h"
#include "tools/battle_kit/scenarios/taking_scenarios.h"
#include "tools/battle_kit/scenarios/trap_scenarios.h"
#include "tools/battle_kit/scenarios/vital_scenarios.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/text_rows.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace unit = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;

constexpr std::int32_t scenario_hero = 10;
constexpr std::int32_t scenario_enemy = 500;
constexpr std::int32_t scenario_weak = 501;
// An enemy that resists the slow and turns the poison back.
constexpr std::int32_t scenario_mirror = 502;
// A weak enemy whose fall slows every unit of record 500 (a kind-125 row).
constexpr std::int32_t scenario_cursed = 503;
// A weak enemy of the kind whose defeat sounds and flashes first.
constexpr std::int32_t scenario_flasher = 1011;
// An attack row (kind 2) and a plain row of kind 3.
constexpr std::int32_t scenario_strike = 0x22000100;
constexpr std::int32_t scenario_wave = 0x22000200;
// An attack row whose word 8 names the special motion 0x23000005.
constexpr std::int32_t scenario_special = 0x22000300;
constexpr std::uint32_t scenario_facing_seed = 2463534242u;
// Two condition rows (kind 4), a field refresh (kind 5).
constexpr std::int32_t scenario_curse = 0x22000600;
constexpr std::int32_t scenario_cleanse = 0x22000700;
constexpr std::int32_t scenario_poison = 0x24000001;
constexpr std::int32_t scenario_sores = 0x24000002;
constexpr std::int32_t scenario_slow = 0x24000003;
constexpr std::int32_t scenario_unset = static_cast<std::int32_t>(0x80000000u);
constexpr std::uint32_t scenario_condition_seed = 88172672u;
// The floor states: an alert a trap starts, a darkness and a detection of
// three kinds (flags 0x16: the kinds of keys 306, 307 and 309), lasting.
constexpr std::int32_t scenario_alert = 0x22000800;
constexpr std::int32_t scenario_dark = 0x22000900;
constexpr std::int32_t scenario_detect = 0x22000A00;
constexpr std::int32_t scenario_trap = 600;
// The motion scenarios: one attack row per motion part kind (kind 2, no
// motion of its own, so the row's id names its btMotion record).
constexpr std::int32_t scenario_motion_first = 0x22000B01;
// The scenarios of the moving, looks and surrounding parts: rows from
// 0x22001300 on, in the order of around_scenario_names.
constexpr std::int32_t scenario_around_first = 0x22001300;
// The approached act: an attack row whose motion flashes single effect 9
// on the hero at start, and the approach motion every kind runs to its
// target with.
constexpr std::int32_t scenario_approach = 0x22001200;
constexpr std::int32_t scenario_approach_motion = 0x23000003;
// The table effect of the effect scenario and its moments {travel, hit,
// second, end}.
constexpr std::int32_t scenario_effect = 7;
constexpr std::uint32_t scenario_trap_serial = 0x30000001;
// The calls: the summon around the party (kind 41), the ring summon (73),
// the escort summon (77) and the two scatters (45, 93); the units they
// bring (620 called, 720 bombs) and the floor object 1014. The ring
// summon's unit is named by the floor table's template row.
constexpr std::int32_t scenario_e_summon = 0x22000C00;
constexpr std::int32_t scenario_y_summon = 0x22000C01;
constexpr std::int32_t scenario_z_summon = 0x22000C02;
constexpr std::int32_t scenario_bomb_skill = 0x22000C03;
constexpr std::int32_t scenario_foot_skill = 0x22000C04;
constexpr std::int32_t scenario_called = 620;
constexpr std::int32_t scenario_bomb = 720;
constexpr std::int32_t scenario_foot = 1014;
constexpr std::uint32_t scenario_placement_seed = 0x2468ACE1u;

tavrin::info::skillinf_t scenario_row(std::int32_t id, std::int32_t kind,
                                      std::int32_t motion = 0x23FFFFFF) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(8, motion);
    row.set_i32_at(28, kind);
    return row;
}

// A condition row: the condition, the turns from its table, chance r0
// (r1 and r2 NaN), reflectable (row flags A bit 5).
tavrin::info::skillinf_t scenario_condition_row(std::int32_t condition, float r0) {
    tavrin::info::skillinf_t row = scenario_row(scenario_curse, 4);
    row.set_i32_at(32, condition);
    for (const std::size_t at : {std::size_t{36}, std::size_t{40}, std::size_t{44}}) {
        row.set_i32_at(at, scenario_unset);
    }
    row.set_f32_at(52, r0);
    row.set_f32_at(56, std::numeric_limits<float>::quiet_NaN());
    row.set_f32_at(60, std::numeric_limits<float>::quiet_NaN());
    row.set_u8_at(84, 0x20);
    return row;
}

// A condition of three turns for every class; `reflect` its first
// reflected id.
tavrin::info::conditioninf_t scenario_condition(std::int32_t id, std::int32_t reflect) {
    tavrin::info::conditioninf_t c{};
    c.set_i32_at(0, id);
    c.set_i32_at(16, reflect);
    for (std::size_t at = 24; at < 48; at += 2) {
        c.set_i16_at(at, 3);
    }
    return c;
}

tavrin::info::passiveinf_t scenario_passive(std::int32_t carrier, std::int32_t kind,
                                            std::int32_t value, std::int32_t value2, float real,
                                            std::uint8_t flags) {
    tavrin::info::passiveinf_t p{};
    p.set_i32_at(0, carrier);
    p.set_i32_at(12, kind);
    p.set_i32_at(16, value);
    p.set_i32_at(20, value2);
    for (const std::size_t at : {std::size_t{32}, std::size_t{36}, std::size_t{40}}) {
        p.set_f32_at(at, real);
    }
    p.set_u8_at(44, flags);
    return p;
}

tavrin::info::skillinf_t scenario_state_row(std::int32_t id, std::int32_t kind, std::int32_t at32,
                                            std::int32_t at36, std::int32_t at40, float at52) {
    tavrin::info::skillinf_t row = scenario_row(id, kind);
    row.set_i32_at(32, at32);
    row.set_i32_at(36, at36);
    row.set_i32_at(40, at40);
    row.set_f32_at(52, at52);
    return row;
}

// The motion scenarios in skill-id order: "motion-step" plays 0x22000B01,
// "motion-damage" 0x22000B02 and so on.
const std::vector<std::string>& motion_scenario_names() {
    static const std::vector<std::string> names = {
        "motion-step", "motion-damage", "motion-effect", "motion-singly",
        "motion-warp", "motion-rise",   "motion-fall"};
    return names;
}

// The scenarios of the move, looks and surrounding parts: "motion-move"
// plays 0x22001300, "motion-toss" 0x22001301 and so on.
const std::vector<std::string>& around_scenario_names() {
    static const std::vector<std::string> names = {
        "motion-move",  "motion-toss",  "motion-recipro", "motion-shake",  "motion-alpha",
        "motion-scale", "motion-dark",  "motion-valets",  "motion-regard", "motion-music",
        "motion-held",  "motion-bogey", "motion-support", "motion-nan"};
    return names;
}

// The skill row of a motion scenario; 0 for another name.
std::int32_t motion_scenario_skill(const std::string& name) {
    const auto& names = motion_scenario_names();
    const auto at = std::find(names.begin(), names.end(), name);
    if (at != names.end())
        return scenario_motion_first + static_cast<std::int32_t>(at - names.begin());
    const auto& around = around_scenario_names();
    const auto other = std::find(around.begin(), around.end(), name);
    return other == around.end()
               ? 0
               : scenario_around_first + static_cast<std::int32_t>(other - around.begin());
}

// A call row of `kind`: the int32 parameters at 32 to 48 and the reals at
// 52 and 56.
tavrin::info::skillinf_t scenario_call_row(std::int32_t id, std::int32_t kind,
                                           std::array<std::int32_t, 5> ints, float f52, float f56) {
    tavrin::info::skillinf_t row = scenario_row(id, kind);
    for (std::size_t i = 0; i < ints.size(); ++i) {
        row.set_i32_at(32 + 4 * i, ints[i]);
    }
    row.set_f32_at(52, f52);
    row.set_f32_at(56, f56);
    return row;
}

bool is_call_scenario(const std::string& name) {
    return name == "e-summon" || name == "y-summon" || name == "z-summon" || name == "bomb" ||
           name == "foot";
}

bool is_state_scenario(const std::string& name) {
    return name == "alert-trap" || name == "darkness" || name == "detector";
}

// The floor states after the act: the alert, the darkness pair and the
// detection words.
void print_floor_states(std::ostringstream& out, const tavrin::battle::floor_settings_t& settings) {
    if (settings.alert != nullptr) {
        out << "alert turns " << settings.alert->level << " factor "
            << dump_double(settings.alert->factor) << " extra " << settings.alert->extra << "\n";
    }
    if (settings.darkness != nullptr) {
        out << "darkness friendly " << dump_double(settings.darkness->friendly_side) << " hostile "
            << dump_double(settings.darkness->hostile_side) << "\n";
    }
    out << "detection combined " << settings.combined() << " base2 " << settings.base(2)
        << " modifiers " << settings.modifiers.size() << "\n";
}

std::shared_ptr<unit::unit_t> make_scenario_unit(tavrin::battle::system_t& system, std::int32_t id,
                                                 std::int32_t x, std::int32_t y, bool player) {
    unit::side_t side;
    if (player) {
        side.ally = unit::side_t::ally_player;
        unit::init_record_t init;
        unit::make_init_record(init, &system, *system.serial_counter,
                               tavrin::info::find_unitinf(id), {x, y}, 4, side,
                               system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        system.player_cache.reset();
        return made;
    }
    side.foe = 1;
    unit::enemy_init_record_t init;
    unit::make_init_record(init, &system, *system.serial_counter, tavrin::info::find_unitinf(id),
                           {x, y}, 4, side, system.state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    return made;
}

// The orders performed on the system's facade by the program's performer,
// stepped for three seconds of 1/64 s frames: every facade line from the
// performance on, times counted from its start.
void append_performed_trace(std::ostringstream& out, system_harness_t& rig,
                            tavrin::battle::system_t& system,
                            const tavrin::battle::act::order_list_t& orders) {
    recorder_t& recorder = rig.kit.recorder;
    rig.root.hooks.perform_action.Clear();
    tavrin::battle::act::install_perform_hooks(rig.root.hooks);
    append_performed_lines(out, recorder, system, orders, "facade");
}

// What the calls leave: the floor objects, the act's appeared kinds and
// placement list, and the placement generator.
void print_call_results(std::ostringstream& out, tavrin::battle::system_t& system,
                        system_harness_t& rig, const tavrin::battle::act::action_t* act) {
    if (system.lowers != nullptr) {
        for (const auto& entry : system.lowers->entries()) {
            if (entry.object != nullptr) {
                out << "object 0x" << std::hex << entry.object->serial << std::dec << " record "
                    << (entry.object->record != nullptr ? entry.object->record->id() : 0) << " at "
                    << entry.object->x << "," << entry.object->y << "\n";
            }
        }
    }
    if (act != nullptr && act->appeared_kinds != nullptr) {
        out << "appeared";
        for (const std::int32_t kind : *act->appeared_kinds) {
            out << " " << kind;
        }
        out << "\n";
    }
    if (const auto* list =
            act != nullptr
                ? dynamic_cast<const tavrin::battle::act::scatter_record_t*>(act->scatter.get())
                : nullptr) {
        out << "placement from " << dump_double(list->source_x) << ","
            << dump_double(list->source_y) << "\n";
        for (const auto& e : list->entries) {
            out << "placement kind " << static_cast<int>(e.kind) << " unit 0x" << std::hex << e.unit
                << std::dec << " to " << e.to_x << "," << e.to_y << " moment " << e.moment
                << " effect " << (e.effect != nullptr ? e.effect->effect_id : 0) << " hold "
                << (e.hold != nullptr ? "set" : "none") << "\n";
        }
    }
    out << "placement stream " << rig.game.dungeon_record.generator(11) << "\n";
}

void print_end_state(std::ostringstream& out, tavrin::battle::system_t& system) {
    for (const auto& [id, u] : system.units) {
        out << "unit 0x" << std::hex << id << std::dec << " record " << u->record_id() << " at "
            << u->footprint.x0 << "," << u->footprint.y0 << " dir " << u->dir << " hp "
            << dump_double(u->raw_hp()) << "\n";
    }
}

}  // namespace

std::vector<std::string> act_scenario_names() {
    std::vector<std::string> names = {"attack",
                                      "kill",
                                      "no-target",
                                      "confusion",
                                      "hud",
                                      "perform",
                                      "perform-kill",
                                      "perform-special",
                                      "condition",
                                      "refresh",
                                      "alert-trap",
                                      "darkness",
                                      "detector",
                                      "e-summon",
                                      "y-summon",
                                      "z-summon",
                                      "bomb",
                                      "foot",
                                      "death-curse",
                                      "perform-defeat-1011",
                                      "perform-party-defeat",
                                      "perform-warp",
                                      "perform-approach"};
    names.insert(names.end(), motion_scenario_names().begin(), motion_scenario_names().end());
    names.insert(names.end(), around_scenario_names().begin(), around_scenario_names().end());
    return names;
}

std::vector<tavrin::info::unitinf_t> act_scenario_units() {
    return {unit_row({.id = scenario_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = scenario_enemy, .bases = {30, 1, 1, 1}}),
            unit_row({.id = scenario_weak, .bases = {1, 1, 1, 1}}),
            unit_row({.id = scenario_mirror, .bases = {30, 1, 1, 1}}),
            unit_row({.id = scenario_cursed, .bases = {1, 1, 1, 1}}),
            unit_row({.id = scenario_flasher, .bases = {1, 1, 1, 1}}),
            unit_row({.id = scenario_trap, .kind = 4}),
            unit_row({.id = scenario_called, .kind = 1, .bases = {10, 1, 1, 1}}),
            unit_row({.id = scenario_bomb, .kind = 1, .bases = {5, 1, 1, 1}}),
            unit_row({.id = scenario_foot})};
}

std::vector<tavrin::info::floorinf_t> act_scenario_floors() {
    // The template row: its first slot names the ring summon's unit.
    tavrin::info::floorinf_t slots{};
    slots.set_i32_at(0, static_cast<std::int32_t>(0x80000000u));
    slots.set_weight(0, static_cast<float>(scenario_called));
    return {slots};
}

std::vector<tavrin::info::skillinf_t> act_scenario_skills() {
    tavrin::info::skillinf_t cleanse = scenario_row(scenario_cleanse, 5);
    cleanse.set_i32_at(32, scenario_unset);
    cleanse.set_i32_at(36, 1);
    cleanse.set_i32_at(40, 1);
    std::vector<tavrin::info::skillinf_t> rows = {
        scenario_row(scenario_strike, 2), scenario_row(scenario_wave, 3),
        scenario_row(scenario_special, 2, 0x23000005), scenario_condition_row(scenario_slow, 0.5f),
        scenario_condition_row(scenario_poison, 100.0f), cleanse,
        scenario_state_row(scenario_alert, 31, 5, 2, scenario_unset, 1.5f),
        scenario_state_row(scenario_dark, 72, 0, 0, scenario_unset, 0.5f),
        scenario_state_row(scenario_detect, 16, 0x16, 0x7FFFFFFF, scenario_unset, 0.0f),
        // Two units of 620 at level 3 x 1.0, the ring at 1 around the
        // party, no usability limit.
        scenario_call_row(scenario_e_summon, 41, {scenario_called, 3, 2, 0x7FFFFFFF, 1}, 1.0f,
                          0.0f),
        // Three units from the template's first slot, no conditions.
        scenario_call_row(scenario_y_summon, 73, {3, 1, 0, 0, scenario_unset}, 0.0f, 0.0f),
        // Two escorts of 620 (byte 36), ceiling 5 (byte 37), key 94.
        scenario_call_row(scenario_z_summon, 77, {scenario_called, 0x0502, 0, 0, 0}, 0.0f, 0.0f),
        // Two bombs, the buckets from distance 1.
        scenario_call_row(scenario_bomb_skill, 45, {scenario_bomb, 2, 2, 0, 1}, 0.0f, 0.0f),
        // Two objects of 1014 with effect 9.
        scenario_call_row(scenario_foot_skill, 93, {scenario_foot, 2, 2, 0, 1}, 9.0f, 0.0f),
        scenario_row(scenario_motion_first, 2), scenario_row(scenario_motion_first + 1, 2),
        scenario_row(scenario_motion_first + 2, 2), scenario_row(scenario_motion_first + 3, 2),
        scenario_row(scenario_motion_first + 4, 2), scenario_row(scenario_motion_first + 5, 2),
        scenario_row(scenario_motion_first + 6, 2), scenario_row(scenario_approach, 2)};
    for (std::size_t k = 0; k < around_scenario_names().size(); ++k)
        rows.push_back(scenario_row(scenario_around_first + static_cast<std::int32_t>(k), 2));
    return rows;
}

std::vector<std::uint8_t> act_scenario_motions() {
    // One record per scenario row, variant 0, the motion "attack0", then
    // its entries: a time entry [anchor, offset] or a part [flags, args...].
    struct entry_t {
        std::uint32_t flags;
        std::vector<double> args;
        // A text written after the first argument (the support part's).
        const char* text = nullptr;
    };
    const std::vector<std::vector<entry_t>> motions = {
        // step: the hero lunges at start; the struck enemy (option bits 22
        // and 16) steps away.
        {{0x200, {0.0}}, {1, {}}, {0x410001, {}}},
        // damage: mode 3, variant 200 (motion 111) at impact.
        {{0x400, {0.0}}, {2, {3, 200}}},
        // effect: effect 7 at start (its moments time the act), the damage
        // reactions at the impact it sets.
        {{0x200, {0.0}}, {5, {scenario_effect}}, {0x400, {0.0}}, {2, {}}},
        // single effect 9 on the hero at start.
        {{0x200, {0.0}}, {17, {9}}},
        // warp: the struck enemy lifted out at start, dropped in 1 s after
        // result.
        {{0x200, {0.0}}, {12, {1}}, {0x1000, {1.0}}, {12, {2}}},
        // rise: the hero launched at start.
        {{0x200, {0.0}}, {28, {}}},
        // fall: the hero dropped back onto its cell at start.
        {{0x200, {0.0}}, {29, {}}},
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The records of around_scenario_names. The act's moments are all 0
    // (no actors): [0x100, 1.0] and [0x80] make the record's own time 1.0,
    // so finish, result and all_end become 1.0; [0x200] times the parts
    // at start (0).
    const std::vector<std::vector<entry_t>> around = {
        // move: anchor 5 (all_end 1.0), no delay, height 1.5, trail.
        {{0x100, {1.0}}, {0x80, {}}, {0x200, {0.0}}, {14, {5, 0.0, 1.5, 1}}},
        // toss: height 2, 0.5 s, span 0.5.
        {{0x200, {0.0}}, {30, {2.0, 0.5, 0.5}}},
        // recipro: to the aim's centre moved by (0.5, -0.5), 0.25/0.5/0.75.
        {{0x200, {0.0}}, {20, {1, 0.25, 0.5, 0.75, 0.5, -0.5}}},
        // shake: the default, then 0.25 over 1 s.
        {{0x200, {0.0}}, {9, {}}, {9, {0.25, 1.0}}},
        // alpha: every unit to 0.5 (no option bits), then the struck
        // group (bits 22 and 16) to 0.25 with all times 0.
        {{0x200, {0.0}}, {18, {0.5, 1.0, 0.25, 0.25}}, {0x410012, {0.25}}},
        // scale: the hero (bit 21) to 2 over 0.25 x 2, back over the same.
        {{0x200, {0.0}}, {0x200015, {2.0, 2.0, -0.25, -0.25}}},
        // dark: the default, then brightness 0.25 for 1 s.
        {{0x200, {0.0}}, {24, {}}, {24, {0.25, 1.0}}},
        // valets' flash: the act has no valets.
        {{0x200, {0.0}}, {19, {}}},
        // end of regard: the enemy strikes the hero, the player.
        {{0x200, {0.0}}, {22, {}}},
        // music: mode 1 at start, mode 2 and mode 7 at impact.
        {{0x200, {0.0}}, {23, {1}}, {0x400, {0.0}}, {23, {2}}, {23, {7}}},
        // held motion 8 for 0.5 s.
        {{0x200, {0.0}}, {26, {8, 0.5}}},
        // the bogey pause's default.
        {{0x200, {0.0}}, {27, {}}},
        // support of race 5: no companion, a satellite "CHEER" for 1.5 s.
        {{0x200, {0.0}}, {25, {5, 1.5, 0.25, 0.5}, "cheer"}},
        // NaN durations from data: no wait stalls the act.
        {{0x200, {0.0}},
         {0x200015, {2.0, nan, nan, nan}},
         {24, {0.5, nan}},
         {26, {8, nan}},
         {27, {nan}},
         {25, {5, nan, nan, nan}, "fire"},
         {30, {1.0, nan, 1.0}},
         {20, {0, nan, nan, nan}}},
    };
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
    const auto put_record = [&w](std::int32_t id, const char* name,
                                 const std::vector<entry_t>& entries) {
        w.put_string(std::to_string(id).c_str());
        auto variants = w.begin_object();
        w.put_string("0");
        auto motion = w.begin_array();
        w.put_string(name);
        for (const entry_t& e : entries) {
            auto entry = w.begin_array();
            w.put_uint(e.flags);
            for (std::size_t a = 0; a < e.args.size(); ++a) {
                w.put_double(e.args[a]);
                if (a == 0 && e.text != nullptr)
                    w.put_string(e.text);
            }
        }
    };
    for (std::size_t k = 0; k < motions.size(); ++k)
        put_record(scenario_motion_first + static_cast<std::int32_t>(k), "attack0", motions[k]);
    // The approached act's own motion and the approach ("run0", no entries).
    put_record(scenario_approach, "attack0", {{0x200, {0.0}}, {17, {9}}});
    for (std::size_t k = 0; k < around.size(); ++k)
        put_record(scenario_around_first + static_cast<std::int32_t>(k), "attack0", around[k]);
    put_record(scenario_approach_motion, "run0", {});
    return w.finish();
}

std::vector<tavrin::info::conditioninf_t> act_scenario_conditions() {
    return {scenario_condition(scenario_poison, scenario_poison),
            scenario_condition(scenario_sores, 0), scenario_condition(scenario_slow, 0)};
}

std::vector<tavrin::info::passiveinf_t> act_scenario_passives() {
    return {scenario_passive(scenario_mirror, 3, scenario_slow, 0, 0.5f, 0),
            scenario_passive(scenario_mirror, 101, 0, 0, 0.0f, 0),
            scenario_passive(scenario_cursed, 125, scenario_enemy, scenario_slow, 0.0f, 0),
            scenario_passive(scenario_poison, 200, 0, 0, 0.0f, 0),
            scenario_passive(scenario_sores, 200, 0, 0, 0.0f, 0x01),
            scenario_passive(scenario_slow, 200, 0, 0, 0.0f, 0)};
}

std::vector<std::uint8_t> act_scenario_texts() {
    const texts_t groups = {{0,
                             {{303, "%s and %s"},
                              {304, "%s, %s"},
                              {305, "%s and %s"},
                              {306, "monsters"},
                              {307, "items"},
                              {309, "stairs"},
                              {322, "sd011"}}},
                            {1, {{scenario_hero, "Hero"}, {scenario_enemy, "Slime"}}},
                            {2,
                             {{20, "<unit> gains <num>."},
                              {110, "<unit> is down."},
                              {148, "The alarm rings!"},
                              {234, "<unit> feels a curse."},
                              {292, "You sense <str>."}}}};
    return text_table_bytes(groups);
}

std::string run_act_scenario(const std::string& name) {
    return run_act_scenario(name, act_run_t{});
}

std::string run_act_scenario(const std::string& name, const act_run_t& run) {
    if (is_vital_scenario(name)) {
        return run_vital_scenario(name);
    }
    if (is_trap_scenario(name)) {
        return run_trap_scenario(name);
    }
    if (is_companion_scenario(name)) {
        return run_companion_scenario(name);
    }
    if (is_knockback_scenario(name)) {
        return run_knockback_scenario(name);
    }
    if (is_movement_scenario(name)) {
        return run_movement_scenario(name);
    }
    if (is_loss_scenario(name)) {
        return run_loss_scenario(name);
    }
    if (is_taking_scenario(name)) {
        return run_taking_scenario(name);
    }
    if (is_item_scenario(name)) {
        return run_item_scenario(name);
    }
    const auto names = act_scenario_names();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        return {};
    }
    tavrin::info::invalidate_tables();
    tavrin::bttext::reset();
    system_harness_t rig;
    rig.fill_hooks();
    // The condition family's hooks as the program has them.
    rig.root.hooks.condition_handover_orders.Clear();
    rig.root.hooks.condition_handover_suborders.Clear();
    rig.root.hooks.counter_condition.Clear();
    logic::install_condition_hooks(rig.root.hooks);
    if (run.actors != nullptr) {
        rig.use_actors(run.actors);
    }
    if (run.sound != nullptr) {
        rig.use_sound(run.sound);
    }
    if (run.hud != nullptr) {
        rig.use_hud(run.hud);
    }
    tavrin::battle::system_t& system = rig.make();
    auto floor = std::make_shared<tavrin::stratum::floor_t>();
    if (!floor->build({}, nullptr, nullptr, ascii_floor(two_room_floor))) {
        return "the floor was not built\n";
    }
    const tavrin::stratum::implement_t& grid = *floor->implementation();
    rig.floor_size = {static_cast<std::uint32_t>(grid.width()),
                      static_cast<std::uint32_t>(grid.height()),
                      static_cast<std::uint32_t>(grid.cell_count())};
    system.floor = floor;

    auto hero = make_scenario_unit(system, scenario_hero, 2, 2, true);
    system.register_in_party_chain(hero);
    std::shared_ptr<unit::unit_t> user = hero;
    std::shared_ptr<unit::unit_t> target;
    const std::int32_t motion_skill = motion_scenario_skill(name);
    if (name == "attack" || name == "hud" || name == "perform" || name == "perform-special" ||
        name == "perform-warp" || name == "perform-approach" || motion_skill != 0) {
        target = make_scenario_unit(system, scenario_enemy, 3, 2, false);
    } else if (name == "kill" || name == "perform-kill") {
        target = make_scenario_unit(system, scenario_weak, 3, 2, false);
    } else if (name == "perform-defeat-1011") {
        target = make_scenario_unit(system, scenario_flasher, 3, 2, false);
    } else if (name == "death-curse") {
        // The bystander of record 500 the cursed enemy's fall slows.
        make_scenario_unit(system, scenario_enemy, 4, 1, false);
        target = make_scenario_unit(system, scenario_cursed, 3, 2, false);
    } else if (name == "condition") {
        target = make_scenario_unit(system, scenario_mirror, 3, 2, false);
        tavrin::data::condition_1_stream(rig.game.dungeon_for_change())
            .store(tavrin::Xorshift::xorshift_t<32>(scenario_condition_seed));
    } else if (name == "refresh") {
        target = make_scenario_unit(system, scenario_enemy, 3, 2, false);
        for (unit::unit_t* holder : {hero.get(), target.get()}) {
            logic::grant_condition(nullptr, *holder,
                                   *tavrin::info::find_conditioninf(scenario_sores), 0,
                                   logic::unset_turns, 0);
        }
    }
    if (is_call_scenario(name)) {
        tavrin::data::placement_stream(rig.game.dungeon_for_change())
            .store(tavrin::Xorshift::xorshift_t<32>(scenario_placement_seed));
    }
    if (name == "perform-party-defeat") {
        // The enemy at (3, 2) facing the hero strikes the hero's last point.
        user = make_scenario_unit(system, scenario_enemy, 3, 2, false);
        user->dir = 6;
        target = hero;
        rig.game.status_record.hp = 1.0;
    }
    if (name == "e-summon" || name == "y-summon" || name == "z-summon") {
        // An enemy at (3, 2) facing the hero calls; the escort summon's
        // caller is a strong one (foe bit 1).
        user = make_scenario_unit(system, scenario_enemy, 3, 2, false);
        user->dir = 6;
        if (name == "z-summon") {
            user->side.foe = 0x03;
        }
        target = hero;
    }
    if (name == "motion-regard") {
        // The enemy at (3, 2), facing the hero, strikes the player.
        user = target;
        user->dir = 6;
        target = hero;
    }
    const bool confused = name == "confusion";
    if (confused) {
        hero->dir = 3;
        tavrin::data::facing_stream(rig.game.dungeon_for_change())
            .store(tavrin::Xorshift::xorshift_t<32>(scenario_facing_seed));
    }
    std::int32_t skill_id = name == "perform-special" ? scenario_special
                            : target != nullptr       ? scenario_strike
                                                      : scenario_wave;
    if (name == "condition") {
        skill_id = scenario_curse;
    } else if (name == "refresh") {
        skill_id = scenario_cleanse;
    } else if (name == "alert-trap") {
        skill_id = scenario_alert;
    } else if (name == "darkness") {
        skill_id = scenario_dark;
    } else if (name == "detector") {
        skill_id = scenario_detect;
    } else if (motion_skill != 0) {
        skill_id = motion_skill;
        rig.kit.recorder.effect_moments[scenario_effect] = {0.1, 0.3, 0.4, 0.9};
    } else if (name == "e-summon") {
        skill_id = scenario_e_summon;
    } else if (name == "y-summon") {
        skill_id = scenario_y_summon;
    } else if (name == "z-summon") {
        skill_id = scenario_z_summon;
    } else if (name == "bomb") {
        skill_id = scenario_bomb_skill;
    } else if (name == "foot") {
        skill_id = scenario_foot_skill;
    } else if (name == "perform-approach") {
        skill_id = scenario_approach;
    }
    if (tavrin::info::find_skillinf(skill_id) == nullptr) {
        return "error: the skill table holds no scenario skill (the scenario data is read "
               "from --program-folder)\n";
    }
    // The alert comes from a trap under the hero, a use that allows hit
    // tests.
    logic::use_context_t use =
        name == "alert-trap" ? logic::use_context_t(static_cast<std::int32_t>(scenario_trap_serial),
                                                    tavrin::info::find_unitinf(scenario_trap),
                                                    *tavrin::info::find_skillinf(skill_id), true)
                             : logic::use_context_t(*tavrin::info::find_skillinf(skill_id), 0,
                                                    std::weak_ptr<unit::object_t>{}, false);
    use.announce_key = -1;
    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    logic::act_inputs_t in(orders, act, user, use);
    logic::use_flags_t flags;
    flags.confused = confused;
    in.use_flags = &flags;
    in.given_target = target;
    if (name == "perform-warp") {
        // The hero's strike as a warping act: the act carries a warp record.
        in.warping = std::make_shared<logic::warping_t>(logic::warping_t::home_t{2, 2, 4});
    }
    in.no_target = target == nullptr ? 1 : 0;
    const std::int32_t result = logic::execute_act(in);

    std::ostringstream out;
    out << "scenario " << name << "\n";
    out << "result " << result << "\n";
    for (const std::string& line : dump_orders(orders).lines) {
        out << line << "\n";
    }
    print_end_state(out, system);
    for (const auto& [id, u] : system.units) {
        const logic::group_list_t groups = logic::group_list_of(*u);
        if (groups.empty()) {
            continue;
        }
        out << "conditions 0x" << std::hex << id;
        for (const std::int32_t group : groups) {
            out << " 0x" << group;
        }
        out << std::dec << "\n";
    }
    if (name == "condition" || name == "refresh") {
        // The condition streams and the duration stream after the act.
        out << "streams condition_0 " << rig.game.dungeon_record.generator(3) << " condition_1 "
            << rig.game.dungeon_record.generator(4) << " duration "
            << rig.game.dungeon_record.generator(5) << "\n";
    }
    if (is_state_scenario(name)) {
        print_floor_states(out, system.floor_settings);
    }
    if (name == "perform-party-defeat") {
        const tavrin::data::latest_result_t& latest = rig.game.latest_result;
        out << "latest result " << latest.result << " value " << latest.value << " flags 0x"
            << std::hex << latest.flags << std::dec << " boss " << latest.boss_alive << "\n";
    }
    if (is_call_scenario(name)) {
        print_call_results(out, system, rig, act.get());
    }
    if (name == "hud" && target != nullptr) {
        append_hud_trace(out, rig.kit.recorder, system, *hero, *target);
    }
    if (name == "perform-approach" && act != nullptr) {
        // The hero ran one cell to its target and stays there (count 0):
        // the approach record's lead, the main record's parts unprepared.
        auto move = std::make_unique<tavrin::battle::act::move_info_t>();
        move->user = act->user.id;
        move->distance = 1.0f;
        move->first = {2, 2};
        move->second = {2, 2};
        move->third = {2, 2};
        move->speed = 1.0f;
        move->ratio = 1.0;
        move->count = 0;
        act->move_info = std::move(move);
    }
    if (name.rfind("perform", 0) == 0 || motion_skill != 0) {
        if (run.adjust && act != nullptr) {
            run.adjust(*act);
        }
        if (run.prepare) {
            run.prepare(rig, system);
        }
        append_performed_trace(out, rig, system, orders);
    }
    if (name == "perform-warp" && act != nullptr && act->warp != nullptr) {
        out << "warp serial " << act->warp->serial << "\n";
    }
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
