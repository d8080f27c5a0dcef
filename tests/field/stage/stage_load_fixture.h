#pragma once

// Stage builds on the recording back end: floors laid out from ASCII rows,
// a scene and a field map of the field's own, the screen kit's test stage
// "test\test" (tiles 05a, 05b, 14a, 02a, passages bg05a and bg01a, the
// water) as loose files, and stages of the test's own with chosen tiles.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scene.h"
#include "field/floor/cell.h"
#include "field/floor/implement.h"
#include "field/floor/layout_tables.h"
#include "field/map/field_map_fixture.h"
#include "field/stage/stage_load.h"
#include "screen/kit/placeholder_files.h"
#include "screen/kit/placeholder_fixture.h"
#include "tlib/floor_cells.h"

namespace stage_testing {

using tavrin::stratum::cell_kind;
using tavrin::stratum::cell_t;

// ASCII floors: '#' a wall, '.' a passage cell, '1' to '9' a cell of that
// room. Only the cells are laid out; the stage reads nothing else.
inline tavrin::stratum::layout_callback_t ascii_cells(std::vector<std::string> rows) {
    return [rows = std::move(rows)](ROGUE::CRogueMap& map) {
        map.height = static_cast<std::int32_t>(rows.size());
        map.width = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size());
        map.cells.clear();
        for (const std::string& row : rows) {
            for (const char c : row) {
                if (c == '.')
                    map.cells.push_back(cell_t::make(0, cell_kind::passage, -1, 1));
                else if (c >= '1' && c <= '9')
                    map.cells.push_back(cell_t::make(c - '1', cell_kind::room, c - '0', 1));
                else
                    map.cells.push_back(tavrin::stratum::fresh_cell);
            }
        }
    };
}

// The open room of `width` x `height` cells, as the floor holder lays it out.
inline tavrin::stratum::layout_callback_t open_room(std::int32_t width, std::int32_t height) {
    return [width, height](ROGUE::CRogueMap& map) {
        tavrin::stratum::make_open_room(map, width, height);
    };
}

// The placed tiles of one kind, by cell.
inline std::map<std::pair<int, int>, tavrin::stratum::stage_tile_t> tiles_by_cell(
    const tavrin::stratum::stage_report_t& report, tavrin::stratum::stage_tile_t::kind_t kind) {
    std::map<std::pair<int, int>, tavrin::stratum::stage_tile_t> tiles;
    for (const auto& tile : report.tiles) {
        if (tile.kind == kind)
            tiles[{tile.at.y, tile.at.x}] = tile;
    }
    return tiles;
}

class stage_test : public field_map_testing::field_device_test {
protected:
    void TearDown() override {
        field_map_testing::field_device_test::TearDown();
        tavrin::stratum::floor_size = saved_size_;
    }

    void close() override {
        models_.clear();
        map_.reset();
        floor_.reset();
    }

    // Lays the floor out.
    void lay_out(const tavrin::stratum::layout_callback_t& layout) {
        floor_ = std::make_unique<tavrin::stratum::implement_t>(nullptr, nullptr, layout, nullptr);
    }

    // The screen kit's test stage "test\test" as loose files below
    // "mesh\map\test\".
    void write_kit_stage() {
        std::vector<screen_kit::placeholder_t> assets;
        std::vector<screen_kit::placeholder_file_t> files;
        std::string error;
        ASSERT_TRUE(screen_testing::make_manifest_placeholders(screen_testing::committed_manifest(),
                                                               assets, files, error))
            << error;
        assets.erase(std::remove_if(assets.begin(), assets.end(),
                                    [](const auto& a) { return a.key != "test\\test"; }),
                     assets.end());
        ASSERT_EQ(assets.size(), 1u);
        files.clear();
        ASSERT_TRUE(screen_kit::make_placeholders(assets, files, error)) << error;
        for (const screen_kit::placeholder_file_t& file : files) {
            std::string relative = file.path;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            tree_.Write(relative, std::string(file.bytes.begin(), file.bytes.end()));
        }
    }

    // A stage "NAME\NAME" with flat tiles of the given suffixes ("05a",
    // "bg01a", "water01a"), each with a material file, and, when
    // `environment`, an environment file.
    void write_stage(const std::string& name, const std::vector<std::string>& suffixes,
                     bool environment = true) {
        const std::string base = "mesh/map/" + name + "/" + name + "_";
        for (const std::string& suffix : suffixes) {
            tree_.Write(base + suffix + ".x", field_map_testing::quad_model("tile" + suffix));
            tree_.Write(base + suffix + ".txt", "@material tile" + suffix + "\n  @layer 1\n");
        }
        if (environment)
            tree_.Write(base + "env.txt", "@camera 0 0 0 30 40 90\n");
    }

    // Builds the stage `name` on the floor laid out, into a fresh field.
    bool build(const std::string& name, std::int32_t version = 2,
               const RandomState128& seed = {1u, 2u, 3u, 4u}) {
        models_.clear();
        map_ = Ref<tavrin::field::CFieldMap>::adopt(new tavrin::field::CFieldMap(state_));
        scene_ = std::make_unique<tavrin::core::scene_t>();
        const tavrin::core::has_3d_t::implement_t::load_t work{*scene_, *map_, models_};
        const tavrin::stratum::stage_services_t services{GetReadKindTable(), 1280.0f / 720.0f};
        return tavrin::stratum::load_stage(services, *floor_, work, seed, version, name, false,
                                           &report_);
    }

    tavrin::stratum::floor_size_t saved_size_ = tavrin::stratum::floor_size;
    std::unique_ptr<tavrin::stratum::implement_t> floor_;
    std::unique_ptr<tavrin::core::scene_t> scene_;
    tavrin::field::field_state_t state_;
    Ref<tavrin::field::CFieldMap> map_;
    std::vector<Ref<CModel>> models_;
    tavrin::stratum::stage_report_t report_;
};

}  // namespace stage_testing
