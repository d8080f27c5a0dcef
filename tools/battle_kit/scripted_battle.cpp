#include "tools/battle_kit/scripted_battle.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>
#include <lua.hpp>

#include "base/clock.h"
#include "base/driver/advancer.h"
#include "base/driver/driver.h"
#include "base/ports.h"
#include "battle/api/battle_script.h"
#include "battle/assembly/battle_assembly.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/screen/screen_main.h"
#include "battle/screen/slot_recorders.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "core/core.h"
#include "core/process_body.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/items/passives.h"
#include "gamedata/party/party.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "script/api/script_api_functions.h"
#include "tlib/floor_cells.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/command_feed.h"
#include "tools/battle_kit/floor_dump.h"
#include "tools/battle_kit/kit_save.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace battle = tavrin::battle;

constexpr double frame_seconds = 1.0 / 60.0;
constexpr std::int64_t frame_ticks = 1000000 / 60;
// Frames a run waits for the facade's containers to empty, or for an input
// moment, before it stops with an error.
constexpr std::int64_t wait_cap = battle_kit::step_cap;

// The floor variables the script starts with: 6 the entry word (floor
// number 1 of a normal floor), 7 the floor, 8 to 11 the seed words.
constexpr std::int32_t fixed_entry_word = 0x00000001;
constexpr std::int32_t fixed_floor = 3001;
constexpr std::array<std::int32_t, 4> fixed_words = {1, 2, 3, 4};
// The party: the one entered player, the smallest entered id the placement
// takes while integer variable 0 names nobody.
constexpr std::int32_t party_player = 10;

// The run's clock: microseconds, 0 at the start, advanced by the frames.
class run_clock_t {
public:
    run_clock_t() {
        HighResolutionClockSource source;
        source.frequency = 1000000;
        source.counter = [ticks = ticks_](std::int64_t& out) {
            out = *ticks;
            return true;
        };
        source.milliseconds = [ticks = ticks_] {
            return static_cast<std::uint32_t>(*ticks / 1000);
        };
        SetHighResolutionClockSourceForTesting(source);
        GetHighResolutionTime();
    }
    ~run_clock_t() { ResetHighResolutionClockForTesting(); }
    run_clock_t(const run_clock_t&) = delete;
    run_clock_t& operator=(const run_clock_t&) = delete;

    void advance() { *ticks_ += frame_ticks; }
    void advance_seconds(double seconds) {
        *ticks_ += static_cast<std::int64_t>(std::llround(seconds * 1000000.0));
    }

private:
    std::shared_ptr<std::int64_t> ticks_ = std::make_shared<std::int64_t>(0);
};

// The process-wide floor size, put back when the run ends: the run's
// floor (built when the stratum loads) sets it, and the battle's floor
// objects are indexed by it.
class run_floor_size_t {
public:
    run_floor_size_t() : saved_(tavrin::stratum::floor_size) {}
    ~run_floor_size_t() { tavrin::stratum::floor_size = saved_; }
    run_floor_size_t(const run_floor_size_t&) = delete;
    run_floor_size_t& operator=(const run_floor_size_t&) = delete;

private:
    tavrin::stratum::floor_size_t saved_;
};

// The system's set-up of a scripted run: the harness's, with the floor size
// of the floor the run really builds (the harness's own 8 x 8 would index
// every cell past it as -1, so a floor object would match cells far from
// its own).
battle::system_setup_t run_system_setup(system_harness_t& rig) {
    battle::system_setup_t setup = rig.setup();
    setup.floor_size = &tavrin::stratum::floor_size;
    return setup;
}

// The save writer's battle: the run's, while its process holds one.
class run_document_port_t final : public tavrin::data::battle_document_port_t {
public:
    explicit run_document_port_t(tavrin::process::stepping::process_t& holder) : holder_(holder) {}
    bool battle_exists() override { return battle::system_of(holder_) != nullptr; }
    bool serialize(tavrin::tdl::writer_t& writer) override {
        battle::system_t* system = battle::system_of(holder_);
        return system != nullptr && system->serialize(writer);
    }

private:
    tavrin::process::stepping::process_t& holder_;
};

struct run_t {
    run_floor_size_t floor_size;
    run_clock_t clock;
    system_harness_t rig;
    tavrin::process::stepping::process_t holder{"Battle"};
    battle::battle_env_t env{holder, rig.game, rig.root, [this](bool init_flag, bool mp_raised) {
                                 return battle::make_system(run_system_setup(rig), init_flag,
                                                            mp_raised);
                             }};
    battle_kit::screen_script_t screen;
    // The run's battle screen, installed for the run's life.
    tavrin::battle::main_port_t screen_port{env, screen};
    PortInstallation<battle::screen_port_t> screen_installed{screen_port};
    run_document_port_t document_port{holder};
    PortInstallation<tavrin::data::battle_document_port_t> document_installed{document_port};
    // The save the run writes: asked once `save_at` commands were taken,
    // written with the quick save's snapshot.
    std::size_t save_at = 0;
    std::string save_file;
    bool save_asked = false;
    bool saved = false;
    std::vector<std::string> events;
    std::ostringstream out;
    bool facade = false;
    bool dump_floor = false;
    // The trace's clock and the battle it is registered with.
    std::shared_ptr<tavrin::advancer::node_t> trace_clock;
    std::weak_ptr<tavrin::core::core_t> clocked;
    int hand_backs = 0;
    std::string error;
    // The players KIT_EnterPlayer entered into the saved game's party, left
    // again when the run ends.
    std::vector<std::int32_t> saved_party_entries;

    ~run_t() {
        holder.release_body();
        for (const std::int32_t id : saved_party_entries) {
            tavrin::data::leave_player(id);
        }
    }

    // Every snapshot keeps the battle's document as the game data's save
    // writes it (its "battle" entry); a snapshot without a battle keeps
    // none.
    void store_snapshot_document() {
        rig.game.snapshot_document.clear();
        if (!document_port.battle_exists()) {
            return;
        }
        tavrin::tdl::writer_t writer = tavrin::tdl::writer_t::open_object();
        if (document_port.serialize(writer)) {
            rig.game.snapshot_document = writer.finish();
        }
    }

    void report_battle(battle::system_t& system, std::int64_t frames, std::size_t trace_from) {
        out << "hand-back " << ++hand_backs << ": after " << frames << " frames\n";
        for (const std::string& event : events) {
            out << "  " << event << "\n";
        }
        events.clear();
        if (system.floor != nullptr && system.floor->implementation() != nullptr) {
            for (const std::string& line : system.floor->implementation()->dump_grid_lines()) {
                out << "  grid: " << line << "\n";
            }
        }
        for (const std::string& line : dump_battle_state(system, rig.game)) {
            out << "  state: " << line << "\n";
        }
        if (dump_floor) {
            for (const std::string& line : dump_floor_objects(system, rig.game.bag_list)) {
                out << "  " << line << "\n";
            }
        }
        if (facade) {
            std::istringstream lines(rig.kit.recorder.text(trace_from));
            for (std::string line; std::getline(lines, line);) {
                out << "  facade: " << line << "\n";
            }
        }
    }
};

run_t& run_of(lua_State* state) {
    return *static_cast<run_t*>(lua_touserdata(state, lua_upvalueindex(1)));
}

int print_line(lua_State* state) {
    run_t& run = run_of(state);
    const int count = lua_gettop(state);
    std::string line;
    for (int i = 1; i <= count; ++i) {
        lua_getglobal(state, "tostring");
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        const char* text = lua_tostring(state, -1);
        line += (i > 1 ? "\t" : "") + std::string(text != nullptr ? text : "");
        lua_pop(state, 1);
    }
    run.out << line << "\n";
    return 0;
}

std::string class_name(const char* mangled) {
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain != nullptr ? plain : mangled;
    std::free(plain);
    return name;
}

// The first live node of the facade's main container, else of its sub
// container, by its class.
std::string live_node(battle::system_t& system) {
    const tavrin::Interface::interface_t* facade = system.interface_view;
    if (facade == nullptr) {
        return "none";
    }
    std::string name;
    const auto find = [&name](const std::shared_ptr<tavrin::driver::container_t>& container) {
        if (container == nullptr) {
            return;
        }
        container->detail()->running().broadcast(
            [&name](const std::shared_ptr<tavrin::driver::node_t>& node) {
                if (name.empty() && !node->stopped()) {
                    const auto& object = *node;
                    name = class_name(typeid(object).name());
                }
            });
    };
    find(facade->state()->main_container());
    find(facade->state()->sub_container());
    return name.empty() ? "none" : name;
}

// A live node in either of the facade's root containers.
bool facade_busy(battle::system_t& system) {
    const tavrin::Interface::interface_t* facade = system.interface_view;
    return facade != nullptr && facade->state()->playing();
}

// The trace's clock: the lowest-priority advancer of the battle's core adds
// each running sub-step's time, before any node counts it, as a wait_time
// counts it.
class trace_clock_t final : public tavrin::advancer::node_t {
public:
    explicit trace_clock_t(recorder_t& recorder)
        : tavrin::advancer::node_t(std::numeric_limits<std::int32_t>::min()), recorder_(recorder) {}
    void advance(const tavrin::advancer::state_t& state) override {
        if (state.running) {
            recorder_.now += state.step_time;
        }
    }

private:
    recorder_t& recorder_;
};

// KIT_AddItem(id, count): the run's bag takes an identified entry of item
// `id` (its unit record must exist) holding `count` pieces (one for
// equipment), at the end. Answers the entry's bag index.
int add_bag_item(lua_State* state) {
    run_t& run = run_of(state);
    const auto id = static_cast<std::int32_t>(luaL_checkinteger(state, 1));
    const auto count = static_cast<std::int32_t>(luaL_checkinteger(state, 2));
    const tavrin::info::unitinf_t* record = tavrin::info::find_unitinf(id);
    if (record == nullptr || count < 1) {
        return luaL_argerror(state, record == nullptr ? 1 : 2, "no such item or no piece");
    }
    tavrin::data::item_t entry(record, 2);
    if (!entry.is_unique()) {
        entry.stack = count;
    }
    run.rig.game.bag_list.push_back(entry);
    lua_pushinteger(state, static_cast<lua_Integer>(run.rig.game.bag_list.entries.size() - 1));
    return 1;
}

// KIT_Bag(): the run's bag as one text, "ID xCOUNT" per entry (hex id),
// joined by ", "; "empty" for an empty bag.
int report_bag(lua_State* state) {
    run_t& run = run_of(state);
    std::string text;
    for (const tavrin::data::item_t& entry : run.rig.game.bag_list.entries) {
        char line[40];
        std::snprintf(line, sizeof line, "0x%08X x%d", static_cast<std::uint32_t>(entry.id),
                      entry.count());
        text += (text.empty() ? "" : ", ") + std::string(line);
    }
    lua_pushstring(state, text.empty() ? "empty" : text.c_str());
    return 1;
}

// The battle's _BTL_Run, then the battle's frames up to its hand-back or
// the run's error.
// KIT_EnterValet(id): the run's game data takes a companion of unit record
// `id` into its valet map and its active set, so that the player's
// placement calls it onto the floor. Answers whether the id was new.
int enter_valet(lua_State* state) {
    run_t& run = run_of(state);
    const auto id = static_cast<std::int32_t>(luaL_checkinteger(state, 1));
    const bool added = run.rig.game.valet_records.count(id) == 0;
    run.rig.game.valet_records.emplace(id, tavrin::data::make_valet_record(id));
    run.rig.game.active_valets.insert(id);
    lua_pushboolean(state, added ? 1 : 0);
    return 1;
}

// KIT_EnterPlayer(id): the run's game data takes player `id` into its
// entered set, and the saved game's party takes in every player the run
// has entered (the party-bonus table of the passive triggers reads its
// entered count) until the run ends. The placement still takes player 10.
// Answers whether the id was new to the run; the id 0 names nobody and is
// an argument error.
int enter_player(lua_State* state) {
    run_t& run = run_of(state);
    const auto id = static_cast<std::int32_t>(luaL_checkinteger(state, 1));
    if (id == 0) {
        return luaL_argerror(state, 1, "the player id 0 names nobody");
    }
    const bool added = run.rig.game.entered_ids.insert(id).second;
    run.rig.game.entered_players = run.rig.game.entered_ids.size();
    for (const std::int32_t entered : run.rig.game.entered_ids) {
        if (!tavrin::data::is_player_entered(entered) && tavrin::data::enter_player(entered)) {
            run.saved_party_entries.push_back(entered);
        }
    }
    lua_pushboolean(state, added ? 1 : 0);
    return 1;
}

// KIT_Hunger(): the party's hunger as the battle keeps it, for a script to
// print after its run: the fullness, the maximum fullness, the hunger
// progress counter and the player's HP accumulator (1/10000 HP); nothing
// when no battle or no player is there.
int report_hunger(lua_State* state) {
    run_t& run = run_of(state);
    battle::system_t* system = battle::system_of(run.holder);
    if (system == nullptr || system->get_player() == nullptr) {
        return 0;
    }
    lua_pushinteger(state, tavrin::battle::unit::get_player_hunger(*system));
    lua_pushinteger(state, tavrin::battle::unit::get_player_max_hunger(*system));
    lua_pushinteger(state, system->general_b);
    lua_pushinteger(state, system->get_player()->general);
    return 4;
}

// KIT_StackValets(): every companion on the floor is put on the top-left
// cell of the first one (by serial), keeping its facing, so a run can start
// with companions sharing a cell (the placement never stacks them).
// Answers how many companions now share that cell and the cell's x and y
// (0, -1, -1 before the battle is made or without companions).
int stack_valets(lua_State* state) {
    run_t& run = run_of(state);
    battle::system_t* system = battle::system_of(run.holder);
    std::int32_t stacked = 0;
    const battle::unit::unit_t* first = nullptr;
    if (system != nullptr) {
        for (const auto& [serial, unit] : system->units) {
            if (dynamic_cast<const battle::unit::valet_unit_t*>(unit.get()) == nullptr) {
                continue;
            }
            if (first == nullptr) {
                first = unit.get();
            } else {
                const std::int32_t x = first->footprint.x0;
                const std::int32_t y = first->footprint.y0;
                unit->footprint = {x, y, x + unit->size, y + unit->size};
            }
            ++stacked;
        }
    }
    lua_pushinteger(state, stacked);
    lua_pushinteger(state, first != nullptr ? first->footprint.x0 : -1);
    lua_pushinteger(state, first != nullptr ? first->footprint.y0 : -1);
    return 3;
}

int run_to_hand_back(lua_State* state) {
    run_t& run = run_of(state);
    if (!run.error.empty()) {
        return luaL_error(state, "%s", run.error.c_str());
    }
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_call(state, 0, 1);
    const bool started = lua_toboolean(state, -1) != 0;
    battle::system_t* system = battle::system_of(run.holder);
    if (!started || system == nullptr) {
        return 1;
    }
    if (run.dump_floor) {
        run.out << "before the run:\n";
        for (const std::string& line : dump_floor_objects(*system, run.rig.game.bag_list)) {
            run.out << "  " << line << "\n";
        }
    }
    // A battle that was released leaves an expired reference, so a new one
    // made at its address is still told apart.
    if (run.clocked.lock().get() != system) {
        run.clocked = system->weak_from_this();
        run.trace_clock = std::make_shared<trace_clock_t>(run.rig.kit.recorder);
        system->advancers().push_back(run.trace_clock);
    }
    const std::size_t from = run.rig.kit.recorder.lines.size();
    std::int64_t frames = 0;
    std::int64_t busy_frames = 0;
    std::int64_t quiet_frames = 0;
    std::int32_t moments = -1;
    std::int64_t steps = run.screen.steps;
    for (;;) {
        ++frames;
        run.clock.advance();
        auto& core = static_cast<tavrin::core::core_t&>(*system);
        core.step(run.holder.body, false, frame_seconds);
        const bool running = core.draw(run.holder.body);
        if (!run.screen.error.empty()) {
            run.error = run.screen.error;
            break;
        }
        if (!run.error.empty()) {
            break;
        }
        if (!running || run.screen.turns_done) {
            break;
        }
        busy_frames = facade_busy(*system) ? busy_frames + 1 : 0;
        if (busy_frames >= wait_cap) {
            run.error = "error: the presentation is still playing after " +
                        std::to_string(wait_cap) + " frames: " + live_node(*system) + " never ends";
            break;
        }
        // Progress: a step opened, or an input moment of a live screen.
        const auto screen = std::dynamic_pointer_cast<tavrin::battle::main_t>(system->screen());
        const std::int32_t now_moments = screen != nullptr ? screen->moments : moments;
        if (run.screen.steps != steps || now_moments != moments) {
            steps = run.screen.steps;
            moments = now_moments;
            quiet_frames = 0;
        } else if (++quiet_frames >= wait_cap) {
            run.error = "error: no input moment within " + std::to_string(wait_cap) + " frames";
            break;
        }
    }
    run.report_battle(*system, frames, from);
    if (!run.error.empty()) {
        run.out << run.error << "\n";
        return luaL_error(state, "%s", run.error.c_str());
    }
    return 1;
}

}  // namespace

std::string run_scripted_battle(const std::string& chunk_name, const std::string& script,
                                const scripted_run_t& options) {
    tavrin::data::reset_latest_result();
    auto run = std::make_unique<run_t>();
    run->facade = options.facade;
    run->dump_floor = options.dump_floor;
    // The player's passive table is built as the game data builds the
    // active player's (the common group, the player's own rows, the bag's),
    // for the run's player: integer variable 0 of the saved game names
    // nobody in a run.
    tavrin::data::build_unit_passives(*run->rig.game.player_table, party_player);
    if (options.step_limit > 0) {
        run->screen.step_limit = options.step_limit;
    }
    run->screen.turn_limit = options.turns > 0 ? options.turns : 0;
    std::string parse_error;
    if (!battle_kit::parse_screen_commands(options.commands, run->screen.commands, parse_error)) {
        return "error: " + parse_error + "\n";
    }
    run->screen.trace = [events = &run->events](const std::string& line) {
        events->push_back("screen: " + line);
    };
    run->screen.order_lists = [events = &run->events](
                                  const tavrin::battle::act::order_list_t& orders,
                                  std::uint64_t act_counter) {
        const order_dump_t dump = dump_orders(orders);
        for (const std::string& line : dump.lines) {
            events->push_back("order: " + line + " act=" + std::to_string(act_counter));
        }
        for (const std::string& name : dump.missing) {
            events->push_back("order: no printer for " + name);
        }
    };
    run->rig.game.set_seed_variables(fixed_entry_word, fixed_floor, fixed_words);
    run->rig.game.entered_ids = {party_player};
    if (options.seeded_generators) {
        RandomState128 seeds{};
        for (std::size_t i = 0; i < fixed_words.size(); ++i) {
            seeds[i] = static_cast<std::uint32_t>(fixed_words[i]);
        }
        for (std::uint32_t& state : run->rig.game.dungeon_record.g) {
            state = tavrin::data::next_derived_seed(seeds);
        }
    }
    run->clock.advance_seconds(options.start_seconds);
    if (!options.load_file.empty()) {
        std::string load_error;
        if (!load_kit_game(options.load_file, run->rig.game, load_error)) {
            return "error: " + load_error + "\n";
        }
    }
    if (options.skip > 0) {
        // Each command the saved run took opened a step there: the resumed
        // run numbers its steps on from them.
        run->screen.taken = static_cast<std::size_t>(options.skip);
        run->screen.steps = options.skip;
    }
    if (options.save_at > 0) {
        run->save_at = static_cast<std::size_t>(options.save_at);
        run->save_file = options.save_file;
        // The command after the save point waits for the quick save the
        // screen takes at its next moment.
        run->screen.hold_command = [&run = *run] {
            if (run.save_asked || run.screen.taken != run.save_at) {
                return false;
            }
            run.save_asked = true;
            run.rig.root.globals.kept.quick_save_pending = true;
            run.screen.trace("save asked");
            return true;
        };
    }
    run->rig.game.on_snapshot = [&run = *run](const std::optional<std::u16string>& title,
                                              const std::optional<std::string>&, std::int32_t) {
        run.store_snapshot_document();
        if (run.save_at == 0 || !run.save_asked || run.saved) {
            return;
        }
        run.saved = true;
        std::string save_error;
        if (save_kit_game(run.rig.game, run.save_file, title, save_error)) {
            run.screen.trace("save written");
        } else {
            run.error = "error: " + save_error;
        }
    };
    run->rig.fill_hooks();
    // The rules' slots are the program's assembly: every slot it fills is
    // taken from the harness's recorders and filled by it.
    auto& hooks = run->rig.root.hooks;
    const tavrin::battle::battle_hooks_t harness = hooks;
    {
        tavrin::battle::battle_hooks_t rules;
        tavrin::battle::install_battle_rules(rules);
        std::vector<bool> assembled;
        tavrin::battle::for_each_slot(rules, [&assembled](const auto& slot) {
            assembled.push_back(static_cast<bool>(slot));
        });
        std::size_t n = 0;
        tavrin::battle::for_each_slot(hooks, [&assembled, &n](auto& slot) {
            if (assembled[n++]) {
                slot.Clear();
            }
        });
    }
    tavrin::battle::install_battle_rules(hooks);
    // The kit's stand-ins over the assembly's: every unit is perceived, none
    // has a kind-1014 presence, the passive-skill trial offers nothing, the
    // party's condition grants, the group deaths and the companion command
    // are recorded, not carried out.
    hooks.perceive_in_room = harness.perceive_in_room;
    hooks.perceive_in_sight = harness.perceive_in_sight;
    hooks.has_presence_1014 = harness.has_presence_1014;
    hooks.try_passive_skills = harness.try_passive_skills;
    hooks.apply_condition = harness.apply_condition;
    hooks.sweep_enemies_orders = harness.sweep_enemies_orders;
    hooks.companion_command = harness.companion_command;
    // The pick-up under a moved player is the battle screen's.
    hooks.pick_up.Clear();
    tavrin::battle::install_pick_up_hook(hooks);
    tavrin::battle::fill_empty_slots(run->rig.root.hooks, run->screen.trace);

    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    run->rig.lua = state;
    battle::register_battle_script_functions(state, run->env);
    // The scenario's read of a script variable, so that a label reads what
    // the battle stored for it (a defeat's "BtlParam" and "BtlResult").
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    for (const tavrin::api::function_row_t& row : tavrin::api::script_api_functions()) {
        if (std::string_view(row.name) == "GetVar") {
            tavrin::api::register_function(state, row);
        }
    }
    lua_pop(state, 1);
    lua_pushnumber(state, std::numeric_limits<double>::quiet_NaN());
    lua_setglobal(state, "QuietNaN");
    lua_pushlightuserdata(state, run.get());
    lua_pushcclosure(state, print_line, 1);
    lua_setglobal(state, "print");
    lua_pushlightuserdata(state, run.get());
    lua_pushcclosure(state, enter_valet, 1);
    lua_setglobal(state, "KIT_EnterValet");
    lua_pushlightuserdata(state, run.get());
    lua_pushcclosure(state, enter_player, 1);
    lua_setglobal(state, "KIT_EnterPlayer");
    lua_pushlightuserdata(state, run.get());
    lua_pushcclosure(state, report_hunger, 1);
    lua_setglobal(state, "KIT_Hunger");
    lua_pushlightuserdata(state, run.get());
    lua_pushcclosure(state, stack_valets, 1);
    lua_setglobal(state, "KIT_StackValets");
    lua_pushlightuserdata(state, run.get());
    lua_pushcclosure(state, add_bag_item, 1);
    lua_setglobal(state, "KIT_AddItem");
    lua_pushlightuserdata(state, run.get());
    lua_pushcclosure(state, report_bag, 1);
    lua_setglobal(state, "KIT_Bag");
    // The battle's script labels (the win event's) are the script's global
    // functions of that name; a label that is no function is not found. No
    // scenario process is put on top: the label runs at once.
    run->rig.host.on_call = [&run = *run, state](const char* label) {
        run.events.push_back(std::string("screen: script label ") + label);
        lua_getglobal(state, label);
        if (!lua_isfunction(state, -1)) {
            lua_pop(state, 1);
            return false;
        }
        if (lua_pcall(state, 0, 0, 0) != 0) {
            const char* message = lua_tostring(state, -1);
            run.error =
                std::string("error: label ") + label + ": " + (message != nullptr ? message : "");
            lua_pop(state, 1);
        }
        return false;
    };
    lua_pushlightuserdata(state, run.get());
    lua_getglobal(state, "_BTL_Run");
    lua_pushcclosure(state, run_to_hand_back, 2);
    lua_setglobal(state, "_BTL_Run");

    const int status =
        luaL_loadbuffer(state, script.data(), script.size(), ("@" + chunk_name).c_str()) != 0
            ? 1
            : lua_pcall(state, 0, 0, 0);
    if (!run->error.empty()) {
        // The run's own error line is already in the report.
    } else if (status != 0) {
        const char* message = lua_tostring(state, -1);
        run->out << "script: error " << (message != nullptr ? message : "") << "\n";
    } else {
        run->out << "script: ok\n";
    }
    std::string report = run->out.str();
    run->rig.host.on_call = nullptr;
    run->rig.lua = nullptr;
    run->holder.release_body();
    lua_close(state);
    run.reset();
    tavrin::data::reset_latest_result();
    return report;
}

bool scripted_run_succeeded(const std::string& report) {
    return report.ends_with("script: ok\n");
}

}  // namespace battle_kit
