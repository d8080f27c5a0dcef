#pragma once

// The HUD's panels on a battle core stepped by hand, over a program folder
// whose "btActor" rows and "btConfig" cells a test writes.

#include <cstdint>
#include <string>
#include <vector>

#include "base/driver/pre_shared.h"
#include "battle/screen/hud/gauge_panels.h"
#include "battle/screen/hud/hp_panels.h"
#include "core/core.h"
#include "gamedata/config_cells.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "hud_fixture.h"
#include "support/file_tree.h"
#include "tools/screen_kit/table_rows.h"
#include "widget/boxes.h"
#include "widget/gauges.h"
#include "widget/image_text.h"

namespace hud_testing {

class PanelFixture : public HudFixture {
protected:
    PanelFixture() { Config({}); }
    ~PanelFixture() override {
        tavrin::info::invalidate_tables();
        tavrin::config::reset();
    }

    void Config(const gamedata_test::cells_t& cells) {
        gamedata_test::write_config_cells(tree, cells);
    }
    void Actors(const std::vector<screen_kit::actor_row_t>& rows) {
        const std::vector<std::uint8_t> bytes = screen_kit::actor_table(rows);
        tree.Write("data/btActor.dat", std::string(bytes.begin(), bytes.end()));
        tavrin::info::invalidate_tables();
    }

    // Where a drawer's transform puts it.
    static D3DXVECTOR2 Placed(const tavrin::draw::has_bone_t& drawer) {
        return D3DXVECTOR2(drawer.transform->_41, drawer.transform->_42);
    }
    // The number an image text shows; -1 when it shows none.
    static std::int32_t Shown(const tavrin::widget::image_text_t& text) {
        return text.number_record ? text.number_record->number : -1;
    }

    file_testing::FileTree tree{"en-US"};
};

}  // namespace hud_testing
