/*
 * Sets up small battles on the two-room floor in which unit 0 chooses a skill through the scoring
 * code, and reports the outcome as text. score_scenario_skills yields the rows a caller must put
 * into the game data first. score_battle_t then builds the floor, range table, units and
 * usable-skill table from a scenario, and prepare or run calls the scoring with `arguments`. The
 * battle owns the unit records, passive rows and skill entries that it hands on by pointer or
 * reference, so their lifetime and the teardown order matter. run_score_scenario runs the whole
 * path for one named scenario.
 */
#include "tools/battle_kit/scenarios/score_scenarios.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/range/range_row.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_record.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_kit {

namespace {

namespace unit = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;
using tavrin::info::skillinf_t;

constexpr std::int32_t score_range_front = 0x22000100;
constexpr std::int32_t score_range_ring = 0x22000101;
constexpr std::int32_t score_range_self = 0x22000102;

// Fields are written by byte offset: the id at 0, the range row at 12, the type at 28 and the view
// bits in byte 84. An argument of 0xA0 is bit 0x80 plus bit 0x20. Callers set further flag bytes
// on the returned copy.
skillinf_t score_row(std::int32_t id, std::int32_t kind, std::int32_t range, std::uint8_t b84) {
    skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(8, 0x23FFFFFF);
    row.set_i32_at(12, range);
    row.set_i32_at(28, kind);
    row.set_u8_at(84, b84);
    return row;
}

// A follow-up row (type 50) of `id` naming `first`.
skillinf_t score_chain_row(std::int32_t id, std::int32_t first) {
    // The row carries the same id as the skill it follows, so that skill has two rows: for
    // chain_a, one of type 2 and this one, whose offset 32 holds chain_b.
    skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(12, static_cast<std::int32_t>(0x22FFFFFFu));
    row.set_i32_at(28, 50);
    row.set_i32_at(32, first);
    return row;
}

skillinf_t score_box_row(std::int32_t id, const std::int32_t (&slots)[4],
                         const float (&weights)[4]) {
    skillinf_t row = score_row(id, 40, score_range_front, 0x10);
    // Slots and weights are parallel: slot k lies at 32 + 4k and its weight at 52 + 4k, so slot 1
    // is at 36 and its weight at 56.
    for (std::size_t k = 0; k < 4; ++k) {
        row.set_i32_at(32 + 4 * k, slots[k]);
        row.set_f32_at(52 + 4 * k, weights[k]);
    }
    return row;
}

void score_add_range(logic::range_table_t& table, std::int32_t id, bool directional,
                     const std::vector<logic::offset_t>& shape,
                     const std::vector<logic::offset_t>& diagonal = {}) {
    // The key uses the same size, 1, that is stored in the row; the two have to change together.
    logic::rangeinf_t& row = table.rows[logic::range_key(id, 1)];
    row.id = id;
    row.size = 1;
    // make_offsets must get the same flag as the branch below, since the directional branch
    // dereferences offsets->directional.
    row.offsets = logic::make_offsets(directional);
    if (directional) {
        (*row.offsets->directional)[0] = shape;
        (*row.offsets->directional)[1] = diagonal;
    } else {
        // Both lists get the same shape, which makes the area independent of facing; `diagonal` is
        // ignored here.
        row.offsets->lists[0] = shape;
        row.offsets->lists[1] = shape;
    }
}

std::vector<score_scenario_t> make_score_scenarios() {
    using namespace score_skill;
    // The enemy goes first in each scenario because unit 0 acts; the player is then index 1, which
    // is what `.other = 1` refers to. Fields left out keep the defaults of the struct, such as
    // record 500 and reach 3.
    const score_unit_t enemy{.kind = 'e', .x = 3, .y = 2, .dir = 4};
    const score_unit_t player{.kind = 'p', .x = 2, .y = 2, .dir = 2, .record = 10};
    std::vector<score_scenario_t> out;
    out.push_back({.name = "front",
                   .units = {enemy, player},
                   .skills = {{front, 100.0f}},
                   .other = 1,
                   .what = "the enemy at (3, 2) strikes the player west of it"});
    out.push_back({.name = "empty",
                   .units = {enemy, player},
                   .skills = {},
                   .other = 1,
                   .what = "an empty usable-skill table"});
    out.push_back({.name = "ring",
                   .units = {enemy, player},
                   .skills = {{ring, 100.0f}},
                   .other = 1,
                   .what = "a facing-independent area: the first facing with an option ends "
                           "the trials and the act faces its target"});
    out.push_back({.name = "chain",
                   .units = {enemy, player},
                   .skills = {{chain_a, 100.0f}},
                   .other = 1,
                   .what = "A chains B, which names A again: the chain stops at A's repeat"});
    // The enemy is spelled out here because it needs record 503, for which the battle's
    // constructor sets the skill box bit in byte 69.
    out.push_back({.name = "box",
                   .units = {{.kind = 'e', .x = 3, .y = 2, .dir = 4, .record = 503}, player},
                   .skills = {{box, 80.0f}},
                   .other = 1,
                   .what = "a box of rate 80: its slots front (40) and front_b (80)"});
    out.push_back({.name = "unlimited",
                   .units = {enemy, player},
                   .skills = {{front, 100.0f}, {basic, 100.0f}},
                   .other = 1,
                   .unlimited_sight = true,
                   .what = "unlimited sight: the basic skill at the current facing only"});
    return out;
}

}  // namespace

std::vector<skillinf_t> score_scenario_skills() {
    using namespace score_skill;
    std::vector<skillinf_t> rows;
    rows.push_back(score_row(front, 2, score_range_front, 0x20));
    rows.push_back(score_row(front_b, 2, score_range_front, 0x10));
    rows.push_back(score_row(basic, 2, score_range_front, 0xA0));
    rows.push_back(score_row(ring, 2, score_range_ring, 0x20));
    // The two chain skills name each other, so following them gives A, B, A and so on; the chain
    // scenario relies on this cycle to show the stop at a repeat.
    skillinf_t a = score_row(chain_a, 2, score_range_front, 0x20);
    a.set_u8_at(80, 0x02);
    rows.push_back(a);
    rows.push_back(score_chain_row(chain_a, chain_b));
    skillinf_t b = score_row(chain_b, 2, score_range_front, 0x20);
    b.set_u8_at(80, 0x02);
    rows.push_back(b);
    rows.push_back(score_chain_row(chain_b, chain_a));
    // With the box scenario's rate of 80, the weight 0.5 gives front 80 * 0.5 = 40, while the NaN
    // weight leaves front_b at the full 80.
    rows.push_back(score_box_row(box, {front, front_b, 0, 0},
                                 {0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}));
    // The weights are all 0.5, so it is the slot ids alone that make this box empty. The second
    // slot tries the most negative 32-bit value beside the plain zeros.
    rows.push_back(score_box_row(empty_box, {0, static_cast<std::int32_t>(0x80000000u), 0, 0},
                                 {0.5f, 0.5f, 0.5f, 0.5f}));
    skillinf_t p = score_row(priority, 2, score_range_front, 0x20);
    p.set_u8_at(78, 0x01);
    rows.push_back(p);
    // 0x30 joins bits 0x10 and 0x20, that is view modes 1 and 2, into mode 3.
    skillinf_t s = score_row(self_ring, 2, score_range_self, 0x30);
    s.set_u8_at(82, 0x10);
    rows.push_back(s);
    skillinf_t l = score_row(lunge, 2, score_range_front, 0x20);
    l.set_u8_at(80, 0x10);
    rows.push_back(l);
    skillinf_t n = score_row(situational, 2, score_range_front, 0x20);
    n.set_u8_at(77, 0x40);
    rows.push_back(n);
    skillinf_t c = score_row(clinch, 2, score_range_front, 0x20);
    c.set_u8_at(87, 0x10);
    rows.push_back(c);
    return rows;
}

const std::vector<score_scenario_t>& score_scenarios() {
    // Built once, on the first call, and kept until the program ends, so references to the list
    // and pointers from find_score_scenario stay valid.
    static const std::vector<score_scenario_t> scenarios = make_score_scenarios();
    return scenarios;
}

const score_scenario_t* find_score_scenario(const std::string& name) {
    // Names are compared exactly and the first match wins. The pointer leads into the static list,
    // so the caller does not own it.
    for (const score_scenario_t& s : score_scenarios()) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

// Both members are separate copies. Units, skills, reach, turn and last skill are taken from
// `scenario`, so changing those in `arguments` afterwards has no effect; the target index,
// situation, sight, mode and shot settings are read from `arguments` at each call.
score_battle_t::score_battle_t(const score_scenario_t& scenario_in)
    : scenario(scenario_in), arguments(scenario_in) {
    rig.fill_hooks();
    system_ = &rig.make();
    floor_ = std::make_shared<tavrin::stratum::floor_t>();
    if (!floor_->build({}, nullptr, nullptr, ascii_floor(two_room_floor))) {
        // The destructor body does not run after a throw here; the members built so far are
        // released by their own destructors.
        throw std::runtime_error("score scenario " + scenario.name + ": the floor was not built");
    }
    const tavrin::stratum::implement_t& grid = *floor_->implementation();
    rig.floor_size = {static_cast<std::uint32_t>(grid.width()),
                      static_cast<std::uint32_t>(grid.height()),
                      static_cast<std::uint32_t>(grid.cell_count())};
    system_->floor = floor_;
    system_->state().turn_pc = scenario.turn;

    auto table = std::make_shared<logic::range_table_t>();
    score_add_range(*table, score_range_front, true, {{0, -1}}, {{1, -1}});
    score_add_range(*table, score_range_ring, false,
                    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}});

    score_add_range(*table, score_range_self, false,
                    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}});
    system_->globals->kept.range_table = table;

    for (const score_unit_t& u : scenario.units) {
        // Records 500 and 600 keep this default row; 10, 502 and 503 are adjusted below. The first
        // base matches the HP set later: 20 for an enemy and 50 for record 10.
        unit_row_t row{.id = u.record, .bases = {20, 1, 1, 1}};
        if (u.record == 10) {
            row.bases[0] = 50;
            row.bases[1] = 5;
        } else if (u.record == 502) {
            row.flags_69 = 0x40;
        } else if (u.record == 503) {
            row.flags_69 = 0x80;
        }
        // Each record is allocated on its own, so the raw pointer taken next stays valid when the
        // vector grows for later units.
        records_.push_back(std::make_unique<tavrin::info::unitinf_t>(unit_row(row)));
        const tavrin::info::unitinf_t* record = records_.back().get();
        unit::side_t side;
        std::shared_ptr<unit::unit_t> made;
        if (u.kind == 'p') {
            unit::init_record_t init;
            side.ally = unit::side_t::ally_player;
            unit::make_init_record(init, system_, *system_->serial_counter, record, {u.x, u.y},
                                   u.dir, side, system_->state().seeds, nullptr);
            made = tavrin::battle::make_player_unit(init);
            system_->add_unit(made);
            // Reset after add_unit, so nothing cached before this player joined remains.
            system_->player_cache.reset();
            system_->game()->status().hp = 50.0;
            system_->register_in_party_chain(made);
        } else {
            unit::enemy_init_record_t init;
            // A companion is made by the enemy factory, but with foe 0 and the valet ally value;
            // its `foe` field in the scenario is ignored. It also joins the party chain below, as
            // the player does.
            side.foe = u.kind == 'c' ? 0 : u.foe;
            side.ally = u.kind == 'c' ? unit::side_t::ally_valet : 0;
            unit::make_init_record(init, system_, *system_->serial_counter, record, {u.x, u.y},
                                   u.dir, side, system_->state().seeds, nullptr);
            auto enemy = tavrin::battle::make_enemy_unit(init);
            system_->add_unit(enemy);
            enemy->set_hp(20.0, false);
            if (u.kind == 'c') {
                system_->register_in_party_chain(enemy);
            }
            made = enemy;
        }
        made->dir = u.dir;
        for (const score_passive_t& p : u.passives) {
            auto passive = std::make_unique<tavrin::info::passiveinf_t>();
            // units_ grows only after this loop, so its size is the index of the unit being made:
            // the passives of unit 0 get 0x24000100 and those of unit 1 get 0x24000101.
            passive->set_i32_at(0, 0x24000100 + static_cast<std::int32_t>(units_.size()));
            passive->set_i32_at(12, p.kind);
            for (std::size_t k = 0; k < 4; ++k) {
                passive->set_i32_at(16 + 4 * k, p.values[k]);
            }
            passive->set_f32_at(32, p.floats[0]);
            passive->set_f32_at(36, p.floats[1]);
            unit::insert_passive(*made->granted_passives(), nullptr, *passive, 1.0);
            // Moving the unique_ptr leaves the row at the same address, so the row given to
            // insert_passive lives on with the battle.
            passive_rows_.push_back(std::move(passive));
        }
        // Comes after the facing and the passives are set, so values cached during the setup do
        // not outlast it.
        made->clear_caches();
        units_.push_back(made);
    }
    if (!units_.empty()) {
        // ai_of may answer null, in which case the scenario's last skill is not applied.
        if (logic::ai_t* ai = logic::ai_of(*units_.front())) {
            ai->last_skill = scenario.last_skill;
        }
    }
    // Has to follow the unit loop, because set_skills returns without doing anything while units_
    // is empty.
    set_skills(scenario.skills);
    orders_ = std::make_unique<tavrin::battle::act::order_list_t>();
}

// Orders go first, then this object's units, then the harness's hold on the system, then the
// floor. The records, passive rows and skill entries are members and are destroyed only after this
// body. Left to member order alone, `rig` would go after them, since it is declared earlier, and
// the system with its units could outlive the rows they were made from.
score_battle_t::~score_battle_t() {
    orders_.reset();
    units_.clear();
    rig.shared().reset();
    floor_.reset();
}

void score_battle_t::set_skills(const std::vector<score_entry_t>& skills) {
    if (units_.empty()) {
        return;
    }
    auto table = std::make_unique<unit::skill_table_t>();
    for (const score_entry_t& entry : skills) {
        // entries_ is a deque because emplace_back on it does not move existing elements, so the
        // refs already stored in a table stay good. Entries from earlier calls are kept and new
        // ones are added behind them.
        entries_.emplace_back(entry.skill, 1, 32767, entry.rate);
        table->candidates.push_back({entries_.back().ref(), 0, 1});
    }
    table->reach = scenario.reach;
    unit::unit_t& acting = *units_.front();
    // The result is dropped. The call comes first so that whatever it stores in the cache is
    // replaced by the table below, and not the other way round.
    acting.usable_skills();
    acting.skill_cache.table = std::move(table);
}

// Needs at least one unit, as units_.front() is taken without a test. It stops after
// prepare_score, so no skill is scored here.
logic::score_setup_t score_battle_t::prepare(logic::score_trace_t* trace) {
    logic::warpable_t relocation(system_->game()->dungeon2_for_change());
    std::shared_ptr<tavrin::battle::act::action_t> act;
    unit::unit_t* other =
        arguments.other >= 0 ? units_.at(static_cast<std::size_t>(arguments.other)).get() : nullptr;
    // The values are matched to the members of score_call_t by position, so a change in that
    // struct's order has to be followed here. The shot is left at its defaults and filled by name
    // afterwards.
    logic::score_call_t call{*orders_,
                             act,
                             *units_.front(),
                             other,
                             arguments.situation,
                             relocation,
                             arguments.unlimited_sight,
                             nullptr,
                             arguments.mode,
                             {},
                             trace};
    call.shot.direction = arguments.direction;
    call.shot.basic_only = arguments.basic_only;
    call.shot.clear_plan = arguments.clear_plan;
    call.shot.plan_aware = arguments.plan_aware;
    return logic::prepare_score(call);
}

std::int32_t score_battle_t::run(logic::score_trace_t* trace) {
    // Wraps the game's own dungeon record; a test that wants to supply or inspect the relocation
    // itself calls run_with.
    logic::warpable_t relocation(system_->game()->dungeon2_for_change());
    return run_with(relocation, trace);
}

std::int32_t score_battle_t::run_with(logic::warpable_t& relocation, logic::score_trace_t* trace) {
    // Without units the answer is 0 and score is not called.
    if (units_.empty()) {
        return 0;
    }
    std::shared_ptr<tavrin::battle::act::action_t> act;
    unit::unit_t* other =
        arguments.other >= 0 ? units_.at(static_cast<std::size_t>(arguments.other)).get() : nullptr;
    logic::score_shot_t shot;
    shot.direction = arguments.direction;
    shot.basic_only = arguments.basic_only;
    shot.clear_plan = arguments.clear_plan;
    shot.plan_aware = arguments.plan_aware;
    // orders_ is not emptied here before the call. A caller that runs one battle several times
    // must allow for orders already in the list.
    return logic::score(*orders_, act, *units_.front(), other, arguments.situation, relocation,
                        arguments.unlimited_sight, nullptr, arguments.mode, shot, trace);
}

std::string run_score_scenario(const std::string& name) {
    const score_scenario_t* scenario = find_score_scenario(name);
    if (scenario == nullptr) {
        return {};
    }
    score_battle_t battle(*scenario);
    logic::score_trace_t trace;
    // Runs before anything is read back, so the facing, last skill, streams and HP printed below
    // are the values after the call.
    const std::int32_t result = battle.run(&trace);
    std::ostringstream out;
    out << "score " << scenario->name << "\n";
    for (const std::string& line : trace.lines) {
        out << line << "\n";
    }
    unit::unit_t& acting = *battle.unit(0);
    // Dereferenced without a test, so unit 0 must have an AI state; the listed scenarios all put
    // an enemy there.
    const logic::ai_t& ai = *logic::ai_of(acting);
    // The text needs 8 characters for the label, three numbers of 18 and two spaces, 64 in all
    // plus the terminator, so 96 is enough. The casts make the arguments fit %llx whatever type
    // state() returns.
    char streams[96];
    std::snprintf(streams, sizeof streams, "streams 0x%016llx 0x%016llx 0x%016llx",
                  static_cast<unsigned long long>(ai.stream[1].state()),
                  static_cast<unsigned long long>(ai.stream[2].state()),
                  static_cast<unsigned long long>(ai.stream[3].state()));
    out << "result " << result << " orders " << battle.orders().size() << " dir " << acting.dir
        << " last_skill 0x" << std::hex << ai.last_skill << std::dec << "\n"
        << streams << "\n";
    // Starts at 1 because unit 0 is the acting unit, reported in the result line; the others show
    // what the chosen act did to their HP.
    for (std::size_t i = 1; i < scenario->units.size(); ++i) {
        out << "unit " << i << " hp " << battle.unit(i)->raw_hp() << "\n";
    }
    return out.str();
}

}  // namespace battle_kit
