#pragma once

// A scripted battle over tables of its own: the tables are written into a
// data folder that lives as long as the run object, over the kit's floor
// data and empty field; the game-data caches are dropped when it is made
// (so the run reads these tables) and when it ends.

#include <string>
#include <vector>

#include "battle/kit/empty_field.h"
#include "battle/kit/floor_rows.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/scripted_battle.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"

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

}  // namespace battle_kit
