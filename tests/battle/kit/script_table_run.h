#pragma once

// A scripted battle over tables of its own: the tables are written into a
// data folder that lives as long as the run object, over the kit's floor
// data and empty field; the game-data caches are dropped when it is made
// (so the run reads these tables) and when it ends.

#include <iterator>
#include <string>
#include <vector>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tools/battle_kit/scripted_battle.h"

namespace battle_kit {

class script_table_run_t {
public:
    explicit script_table_run_t(const std::vector<script_table_t>& tables) : data_(tree_) {
        for (const script_table_t& file : tables) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        forget_script_tables();
    }
    ~script_table_run_t() { forget_script_tables(); }
    script_table_run_t(const script_table_run_t&) = delete;
    script_table_run_t& operator=(const script_table_run_t&) = delete;

    // The committed script `name` run with `options`.
    std::string run(const std::string& name, const scripted_run_t& options) const {
        return run_scripted_battle(name, battle_script_text(name), options);
    }

private:
    file_testing::FileTree tree_;
    floor_data_t data_;
    empty_field_t field_;
};

// The first battle's floor, field and range tables (committed beside its
// script) followed by a run's own tables.
inline std::vector<script_table_t> with_first_battle_floor(std::vector<script_table_t> own) {
    std::vector<script_table_t> tables = {
        {"btFloorOrbelle", committed_script_table("first", "btFloorOrbelle")},
        {"btField", committed_script_table("first", "btField")},
        {"btRange", committed_script_table("first", "btRange")}};
    tables.insert(tables.end(), std::make_move_iterator(own.begin()),
                  std::make_move_iterator(own.end()));
    return tables;
}

// Each table equals the committed tests/battle/scripts/SCRIPT/data/NAME.dat
// that gametool battle run reads (BATTLE_WRITE_FIXTURES=1 rewrites them).
inline void check_committed_script_tables(const std::string& script,
                                          const std::vector<script_table_t>& tables) {
    for (const script_table_t& file : tables) {
        testing_support::check_committed_file(
            battle_scripts_dir() / script / "data" / (std::string(file.name) + ".dat"), file.bytes,
            "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace battle_kit
