#pragma once

// The game data's side of a battle for tests, in memory: the integer
// variables (6 to 12 seed the battle), the "Difficulty" value with its
// difficulty rows, the entered players and the player's best level; and
// what the battle did to the game data, counted.
//
//   battle_kit::game_seeder_t game;
//   game.set_seed_variables(0x00170000, 1234, {1, 2, 3, 4});
//   game.add_difficulty(3, 0x01);  // id 3, flag word bit 0
//   game.difficulty_value = 3;

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/state/data/game_link.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/result_record.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/process_data.h"

namespace battle_kit {

class game_seeder_t : public tavrin::battle::game_link_t {
public:
    // Variables 6 and 7, then 8 to 11 (the array grows to 13 entries).
    void set_seed_variables(std::int32_t entry_word, std::int32_t floor_id,
                            const std::array<std::int32_t, 4>& words);
    // A difficulty row of `id` whose flag word (byte 192) is `flags`.
    void add_difficulty(std::int32_t id, std::uint8_t flags);

    std::size_t int_value_count() const override { return ints.size(); }
    std::int32_t int_value(std::size_t n) const override { return n < ints.size() ? ints[n] : 0; }
    void set_int_value(std::size_t n, std::int32_t value) override;
    // The row whose id is difficulty_value; the built-in default without
    // one.
    const tavrin::info::difficultyinf_t* difficulty() override;
    std::int32_t player_best_level() const override { return best_level; }
    std::size_t entered_player_count() const override { return entered_players; }
    void clear_battle_document() override {
        ++document_clears;
        battle_document.clear();
    }
    bool has_battle_document() override { return !battle_document.empty(); }
    std::vector<std::uint8_t> take_battle_document() override {
        return std::exchange(battle_document, {});
    }
    // As the game data resets it: no result, value and flags 0.
    void reset_latest_result() override {
        ++result_resets;
        latest_result = {};
    }
    // The kit's battles read the process's tables, which the game data's
    // reset frees: the process's count, moved on by `generation`.
    std::uint32_t reset_generation() const override;
    std::string saved_label() override { return label; }
    void touch_dungeon_record() override { ++dungeon_touches; }
    void touch_active_valets() override { ++active_valet_touches; }
    void add_active_valet(std::int32_t id) override { active_valets.insert(id); }
    void remove_active_valet(std::int32_t id) override { active_valets.erase(id); }
    const tavrin::data::valet_record_t* valet_record(std::int32_t id) override;
    tavrin::data::valet_record_t* valet_record_for_change(std::int32_t id) override;
    std::int32_t valet_max_level() override { return valet_cap; }
    // best_exps[id] rises to the record's experience when that is not 0.
    void record_best_exp(const tavrin::data::valet_record_t& valet) override;
    std::int32_t youriki_rank(std::int32_t id) override;
    tavrin::data::status_state_t& status() override { return status_record; }
    void status_changed() override { ++status_changes; }
    tavrin::data::level_exp_t& player_level() override { return level_record; }
    void player_level_changed() override { ++level_changes; }
    const tavrin::data::dungeon_state_t& dungeon() override { return dungeon_record; }
    const tavrin::data::dungeon2_state_t& dungeon2() override { return dungeon2_record; }
    const tavrin::data::item_list_t& bag() override { return bag_list; }
    tavrin::data::item_list_t& bag_for_change() override {
        ++bag_changes;
        return bag_list;
    }
    tavrin::data::passive_table_ptr player_passives() override { return player_table; }
    std::int32_t equipment_revision() override { return revision; }
    // The revision moves (never to 0) and the status record's caches reset,
    // as the game data's notification does.
    void equipment_changed() override;
    void set_mode_globals(std::int32_t mode_in, std::int32_t difficulty_in,
                          std::int32_t parameter_in, bool flag_in) override;
    void reset_mode_globals() override;
    std::int32_t maze_level() const override { return maze; }
    // The mode values of the last set_mode_globals, with the rank as passed.
    tavrin::data::mode_values_t mode_state() override {
        return {mode_values.mode, mode_values.difficulty, mode_values.parameter, mode_values.flag,
                modes_set};
    }
    tavrin::data::dungeon_state_t& dungeon_for_change() override {
        ++dungeon_changes;
        return dungeon_record;
    }
    // The per-key streams as the game data makes them, over `ints`
    // (variables 10 and 11), kept in `streams`.
    std::pair<tavrin::data::random_stream_t*, bool> random_stream_for(std::int32_t key) override;
    // Made on first use from variables 11 and 10 ({362436069, 123456789}
    // when both are 0).
    tavrin::Xorshift::xorshift_t<64>& shared_xorshift() override;
    tavrin::data::drop_random_state_t& drop_random_state_for_change() override {
        return drop_testers;
    }
    tavrin::data::dungeon2_state_t& dungeon2_for_change() override {
        ++dungeon2_changes;
        return dungeon2_record;
    }
    void take_snapshot(const std::optional<std::u16string>& title,
                       const std::optional<std::string>& label, bool write_now, bool overwrite,
                       std::int32_t kind) override;
    bool system_flag(std::int32_t n) override {
        return n >= 0 && n < 32 && ((system_flags >> n) & 1u) != 0;
    }
    std::vector<std::int32_t> entered_player_ids() override {
        return {entered_ids.begin(), entered_ids.end()};
    }
    std::vector<std::int32_t> valet_ids() override;
    std::vector<std::int32_t> active_valet_ids() override {
        return {active_valets.begin(), active_valets.end()};
    }
    bool killed(std::int32_t id) override { return kill_set.count(id) != 0; }
    std::int32_t drop_rank() override {
        return mode_values.difficulty > 0 ? mode_values.parameter : 0;
    }
    void record_kill(std::int32_t id) override {
        ++kill_changes;
        kill_set.insert(id);
    }
    tavrin::data::latest_result_t& latest_result_for_change() override {
        ++result_changes;
        return latest_result;
    }
    const tavrin::data::latest_result_t& latest_result_view() override { return latest_result; }
    std::int32_t best_exp(std::int32_t id) override {
        const auto found = best_exps.find(id);
        return found != best_exps.end() ? found->second : 0;
    }
    // Clamped into 0..youriki_cap.
    std::int32_t add_valet_youriki(std::int32_t id, std::int32_t delta) override;
    // As the game data's capture_valet, on valet_records, best_exps and
    // capture_attempts.
    std::pair<tavrin::data::valet_record_t*, bool> capture_valet(std::int32_t id,
                                                                 std::int32_t level) override;
    std::int32_t count_capture_attempt(std::int32_t id) override { return ++capture_attempts[id]; }
    bool mode_values_set() override { return modes_set; }
    // The capture attempts by unit id and the mode values' set flag (set:
    // a kit battle runs after the game data's reset).
    std::map<std::int32_t, std::int32_t> capture_attempts;
    bool modes_set = true;
    int kill_changes = 0;
    int result_changes = 0;
    tavrin::data::latest_result_t latest_result;
    std::map<std::int32_t, std::int32_t> youriki_values;
    std::int32_t youriki_cap = 9999;

    std::vector<std::int32_t> ints;
    std::int32_t difficulty_value = 0;
    std::vector<tavrin::info::difficultyinf_t> difficulties;
    std::size_t entered_players = 1;
    std::int32_t best_level = 1;
    std::string label;

    int document_clears = 0;
    // The saved battle document a load kept.
    std::vector<std::uint8_t> battle_document;
    int result_resets = 0;
    // Added to the game data's reset count; a test moves it to stand for a
    // reset that leaves the process's tables alone.
    std::uint32_t generation = 0;
    int dungeon_touches = 0;
    int active_valet_touches = 0;
    std::set<std::int32_t> active_valets;

    // The companions' records: valet records by id, how often one was
    // taken for a change, the level cap, the best experiences and the
    // youriki ranks.
    std::map<std::int32_t, tavrin::data::valet_record_t> valet_records;
    std::map<std::int32_t, tavrin::data::random_stream_t> streams;
    std::optional<tavrin::Xorshift::xorshift_t<64>> shared_generator;
    int dungeon2_changes = 0;
    int valet_record_changes = 0;
    std::int32_t valet_cap = 99;
    std::map<std::int32_t, std::int32_t> best_exps;
    std::map<std::int32_t, std::int32_t> youriki_ranks;

    // The player's records.
    tavrin::data::status_state_t status_record;
    tavrin::data::level_exp_t level_record;
    tavrin::data::dungeon_state_t dungeon_record;
    tavrin::data::dungeon2_state_t dungeon2_record;
    tavrin::data::item_list_t bag_list;
    int bag_changes = 0;
    tavrin::data::passive_table_ptr player_table =
        std::make_shared<tavrin::data::passive_table_t>();
    std::int32_t revision = 1;
    int status_changes = 0;
    int level_changes = 0;
    int equipment_changes = 0;

    // The mode values as the last set_mode_globals passed them, and how
    // often they were set and reset.
    struct mode_t {
        std::int32_t mode = 0;
        std::int32_t difficulty = 0;
        std::int32_t parameter = 0;
        bool flag = false;
        friend bool operator==(const mode_t&, const mode_t&) = default;
    };
    mode_t mode_values;
    int mode_sets = 0;
    // The luck testers of the initial bonus items.
    tavrin::data::drop_random_state_t drop_testers;
    int mode_resets = 0;
    std::int32_t maze = 0;
    int dungeon_changes = 0;
    std::uint32_t system_flags = 0;
    // The entered players' ids and the "kill" set.
    std::set<std::int32_t> entered_ids;
    std::set<std::int32_t> kill_set;
    // Each snapshot taken, as "title|label|now|overwrite|kind" (a missing
    // title or label as "-").
    std::vector<std::string> snapshots;
    // The battle document of the last snapshot, as the game data's save
    // writes it under "battle" (a scripted run stores it); empty before
    // the first snapshot or when no battle wrote one.
    std::vector<std::uint8_t> snapshot_document;
    // Called with every snapshot after it is recorded (a scripted run
    // stores the battle document; a run that saves writes one); may be
    // empty.
    std::function<void(const std::optional<std::u16string>& title,
                       const std::optional<std::string>& label, std::int32_t kind)>
        on_snapshot;
};

}  // namespace battle_kit
