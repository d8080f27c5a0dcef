// The one file of battle/mode/life that reads the process-wide state.

#include "battle/mode/life/battle_mode_life_install.h"

#include <utility>

#include "app/settings.h"
#include "app/window_ports.h"
#include "base/log.h"
#include "base/ports.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/root.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "device/effect_runtime_port.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/items/passives.h"
#include "gamedata/party/party.h"
#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "gamedata/saves/reset.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/result_record.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/process_data.h"
#include "puppet/accelerator.h"
#include "puppet/system.h"
#include "script/host/scenario_link.h"
#include "tlib/floor_cells.h"
#include "tlib/game_values.h"

namespace tavrin::battle {
namespace {

// Answers the battle's questions about game data by forwarding them, and keeps no copy of its own,
// so a reset or a loaded save shows at the next call. The methods named for a change hand out
// records for writing; the plain ones are for reading, with player_level as an exception.
class program_game_link_t final : public game_link_t {
public:
    std::size_t int_value_count() const override { return data_int_values().size(); }
    std::int32_t int_value(std::size_t n) const override {
        const auto& values = data_int_values();
        // An index past the end reads as 0, so callers may ask for values that the data does not
        // have.
        return n < values.size() ? values[n] : 0;
    }
    void set_int_value(std::size_t n, std::int32_t value) override {
        data::set_int_value(static_cast<std::uint32_t>(n), value);
    }
    const info::difficultyinf_t* difficulty() override {
        return info::find_difficultyinf(GetScriptVar("Difficulty"));
    }
    std::int32_t player_best_level() const override { return data::player_record().best_level; }
    std::size_t entered_player_count() const override { return data::entered_players().size(); }
    void clear_battle_document() override { data::saved_state().battle_blob.clear(); }
    bool has_battle_document() override { return !data::saved_state().battle_blob.empty(); }
    std::vector<std::uint8_t> take_battle_document() override {
        // Moves the document out and leaves an empty one behind, so it can be taken once:
        // afterwards has_battle_document is false and a second take gives no bytes.
        return std::exchange(data::saved_state().battle_blob, {});
    }
    void reset_latest_result() override { data::reset_latest_result(); }
    std::uint32_t reset_generation() const override { return data::reset_generation(); }
    std::string saved_label() override { return SaveLoad().SavedLabel(); }
    // The returned record is dropped on purpose; the call is made only for asking for the record
    // for change. touch_active_valets works in the same way.
    void touch_dungeon_record() override { data::dungeon_state_for_change(); }
    void touch_active_valets() override { data::saved_state().avalet.get_for_change(); }
    void add_active_valet(std::int32_t id) override {
        data::saved_state().avalet.get_for_change().insert(id);
    }
    void remove_active_valet(std::int32_t id) override { data::set_valet_active(id, false); }
    // Reading uses the peek, while valet_record_for_change below goes through find_valet, whose
    // result may be written.
    const data::valet_record_t* valet_record(std::int32_t id) override {
        return data::peek_valet(id);
    }
    data::valet_record_t* valet_record_for_change(std::int32_t id) override {
        return data::find_valet(id);
    }
    std::int32_t valet_max_level() override { return data::valet_max_level(); }
    void record_best_exp(const data::valet_record_t& valet) override {
        data::record_best_exp_of_record(valet);
    }
    std::int32_t youriki_rank(std::int32_t id) override { return data::valet_youriki_rank(id); }
    data::status_state_t& status() override {
        data::status_state_t& record = data::status_state();
        // Loaded before it is handed out, so callers never work on a record that has not been read
        // yet.
        record.ensure_loaded();
        return record;
    }
    // Marks the stored blob as out of date after the fields were changed. A caller that writes
    // through status() needs this call afterwards, or the blob still counts as valid.
    void status_changed() override { status().parts.blob_valid = 0; }
    // Hands out a writable reference through the reading access, so a caller that changes it
    // reports that with player_level_changed.
    data::level_exp_t& player_level() override { return data::saved_state().pc.get(); }
    void player_level_changed() override { data::player_record_for_change(); }
    const data::dungeon_state_t& dungeon() override {
        data::dungeon_state_t& record = data::dungeon_state();
        // The same loading step as in status(), here for a record that is only read.
        record.ensure_loaded();
        return record;
    }
    const data::dungeon2_state_t& dungeon2() override { return data::dungeon2_state(); }
    const data::item_list_t& bag() override { return data::saved_state().items.get(); }
    data::item_list_t& bag_for_change() override {
        return data::saved_state().items.get_for_change();
    }
    data::passive_table_ptr player_passives() override { return data::global_passives(); }
    std::int32_t equipment_revision() override { return data::saved_state().passives.revision; }
    void equipment_changed() override { data::on_equipment_changed(); }
    void set_mode_globals(std::int32_t mode, std::int32_t difficulty, std::int32_t parameter,
                          bool flag) override {
        data::set_dungeon_mode(mode, difficulty, parameter, flag);
    }
    void reset_mode_globals() override { data::reset_dungeon_mode(); }
    std::int32_t maze_level() const override { return data::mode_values().maze_rank; }
    data::mode_values_t mode_state() override { return data::mode_values(); }
    data::dungeon_state_t& dungeon_for_change() override {
        return data::dungeon_state_for_change();
    }
    std::pair<data::random_stream_t*, bool> random_stream_for(std::int32_t key) override {
        return data::random_stream_for(key, key);
    }
    Xorshift::xorshift_t<64>& shared_xorshift() override { return data::shared_xorshift(); }
    data::drop_random_state_t& drop_random_state_for_change() override {
        return data::drop_random_state_for_change();
    }
    data::dungeon2_state_t& dungeon2_for_change() override { return data::dungeon2_state(); }
    void take_snapshot(const std::optional<std::u16string>& title,
                       const std::optional<std::string>& label, bool write_now, bool overwrite,
                       std::int32_t kind) override {
        // An absent title or label becomes a null pointer, while a present but empty one becomes a
        // pointer to an empty string, so the two stay distinct. The pointers belong to the
        // arguments and hold for the length of this call.
        SaveLoad().TakeSnapshot(title ? title->c_str() : nullptr, label ? label->c_str() : nullptr,
                                write_now, overwrite, kind);
    }
    bool system_flag(std::int32_t n) override { return ScenarioWindow().SystemFlag(n); }
    std::vector<std::int32_t> entered_player_ids() override {
        const data::id_set_t& ids = data::entered_players();
        // A copy, so the caller can walk the ids while the set itself changes.
        return {ids.begin(), ids.end()};
    }
    std::vector<std::int32_t> valet_ids() override {
        std::vector<std::int32_t> out;
        for (const auto& entry : data::valets()) {
            out.push_back(entry.first);
        }
        return out;
    }
    std::vector<std::int32_t> active_valet_ids() override {
        const data::id_set_t& ids = data::saved_state().avalet.get();
        return {ids.begin(), ids.end()};
    }
    bool killed(std::int32_t id) override { return data::saved_state().kill.get().count(id) != 0; }
    std::int32_t drop_rank() override {
        // The parameter counts only in a maze: with maze_parameter 5, a maze_rank of 2 gives 5 and
        // a maze_rank of 0 gives 0.
        const auto& mode = data::mode_values();
        return mode.maze_rank > 0 ? mode.maze_parameter : 0;
    }

    void record_kill(std::int32_t id) override {
        data::saved_state().kill.get_for_change().insert(id);
    }
    data::latest_result_t& latest_result_for_change() override {
        return data::latest_result_for_change();
    }
    const data::latest_result_t& latest_result_view() override { return data::latest_result(); }
    std::int32_t best_exp(std::int32_t id) override { return data::valet_best_exp(id); }
    std::int32_t add_valet_youriki(std::int32_t id, std::int32_t delta) override {
        return data::add_valet_youriki(id, delta);
    }
    std::pair<data::valet_record_t*, bool> capture_valet(std::int32_t id,
                                                         std::int32_t level) override {
        const data::valet_made_t made = data::capture_valet(id, level);
        // The flag tells whether this capture created the record or met one that was already
        // there.
        return {made.record, made.created};
    }
    std::int32_t count_capture_attempt(std::int32_t id) override {
        // A reference into the saved data, so the new count is stored as well as returned.
        std::int32_t& count = data::saved_state().cvalet.get_for_change()[id];
        // Stops at the largest 32-bit value, because adding to it would overflow: 4 becomes 5, but
        // 2147483647 stays as it is.
        count = count < 2147483647 ? count + 1 : count;
        return count;
    }
    bool mode_values_set() override { return data::mode_values().mode_set; }

private:
    static const std::vector<std::int32_t>& data_int_values() { return data::int_values(); }
};

// The game-data save's port onto the current battle: the battle exists
// while the battle process holds a system, and writes itself through
// system_t::serialize.
class battle_document_t final : public data::battle_document_port_t {
public:
    bool battle_exists() override { return current_system() != nullptr; }
    bool serialize(tdl::writer_t& writer) override {
        system_t* system = current_system();
        // Without a battle the answer is false and the writer is left untouched.
        return system != nullptr && system->serialize(writer);
    }
};

// Read at each call: the battle comes and goes.
party_env_t program_party_env() {
    // The system pointer is null between battles and otherwise good only while that battle lives.
    // The save callback holds no pointer: it looks up the life environment when it is run.
    return {current_system(), &program_game_link(), &program_root().hooks,
            [] { save_progress(program_battle_life(), true, true); }};
}

}  // namespace

root_t& program_root() {
    // Allocated once and never deleted, so no destructor runs at exit and objects torn down late
    // can still reach it. The other process-wide objects below are made in the same way.
    static root_t& root = *new root_t;
    return root;
}

game_link_t& program_game_link() {
    static program_game_link_t& link = *new program_game_link_t;
    return link;
}

std::shared_ptr<system_t> make_program_system(const Interface::port_makers_t& makers,
                                              bool init_flag, bool mp_raised) {
    system_setup_t setup;
    // The process's own root and game link go in by address, so every battle made here works on
    // the same two objects.
    setup.root = &program_root();
    setup.game = &program_game_link();
    setup.makers = &makers;
    setup.floor_size = &stratum::floor_size;
    // Passed by address and not by value, so a setting changed during a battle can be seen through
    // the pointer.
    setup.skip_enable = &Settings.BtlSkipEnable;
    setup.exclamation = &Settings.BtlExclamation;
    setup.puppet_accelerator =
        puppet::load_accelerator_storage_t::current(puppet::process_system());
    setup.puppet_random = &puppet::process_system().random;
    // Null when no effect runtime is installed.
    setup.effects = FindPort<effect::runtime_port_t>();
    return make_system(setup, init_flag, mp_raised);
}

int create_program_battle(const Interface::port_makers_t& makers, bool init_flag, bool mp_raised) {
    // The lambda may capture the arguments by reference because it is run before the call returns:
    // the result already tells whether a system was made.
    return create_battle_body(process::battle_process(),
                              [&] { return make_program_system(makers, init_flag, mp_raised); });
}

system_t* current_system() {
    // Null when no battle is running. Ask again at each use instead of keeping the pointer, since
    // the system goes away with its body.
    return system_of(process::battle_process());
}

battle_env_t& program_battle_life() {
    // Starts without a maker. That is enough for saving a running battle; making a new one needs
    // program_battle_env to have been called first.
    static battle_env_t& env =
        *new battle_env_t{process::battle_process(), program_game_link(), program_root(), nullptr};
    return env;
}

battle_env_t& program_battle_env(const Interface::port_makers_t& makers) {
    battle_env_t& env = program_battle_life();
    // Replaces the maker in the one shared environment, so the latest call decides for all users.
    // The makers are captured by reference and the environment lives as long as the process, so
    // they must outlive every later use of `make`.
    env.make = [&makers](bool init_flag, bool mp_raised) {
        return make_program_system(makers, init_flag, mp_raised);
    };
    return env;
}

data::battle_link_t& program_battle_link() {
    // The link stores only the holder, so this one object serves each battle that the process runs
    // in turn.
    static held_battle_link_t& link = *new held_battle_link_t(process::battle_process());
    return link;
}

// Ties the battle's cached data to the game data's resets, so tables built from old data are
// dropped along with it. The hooks may refer to the root for good, because it is never destroyed.
void install_battle() {
    root_t& root = program_root();
    // This hook clears all the globals, while the two below drop single entries among the kept
    // ones.
    data::set_reset_hook(data::reset_hook_t::range_table, [&root] { root.globals.reset_all(); });
    data::set_reset_hook(data::reset_hook_t::motion_table,
                         [&root] { root.globals.kept.motion_table.reset(); });
    data::set_reset_hook(data::reset_hook_t::deviltry_cache, [&root] {
        // Index and count are cleared together; otherwise the count would go on describing an
        // index that is gone.
        root.globals.kept.deviltry_index.reset();
        root.globals.kept.deviltry_count = 0;
    });
}

void install_party_service() {
    // Gets the function and not its result, so the port can build a fresh environment for
    // whichever battle is running when it is used.
    static party_battle_port_t& port =
        *new party_battle_port_t(program_party_env, program_battle_link());
    InstallPort<data::battle_port_t>(&port);
}

void install_battle_save() {
    // Can be installed before any battle exists, since battle_document_t looks for the current
    // system at each call.
    static battle_document_t& port = *new battle_document_t;
    InstallPort<data::battle_document_port_t>(&port);
}

screen_port_t* installed_screen_port() {
    screen_port_t* port = FindPort<screen_port_t>();
    // FirstAbsentUse is asked only when the port is missing, and it keeps the message from
    // repeating on later calls. The caller still gets null each time.
    if (port == nullptr && FirstAbsentUse(screen_port_t::kPortId)) {
        LogPrintfW(u"error: battle: the battle screen is not installed; no screen is shown");
    }
    return port;
}

}  // namespace tavrin::battle
