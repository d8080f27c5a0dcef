#pragma once

// One stage build in progress (field/stage/stage_load.cpp): the stage's
// names, the floor, the field it fills, the variant letters and the
// success flag, with the operations that name, probe and place its models.

#include <array>
#include <cstdint>
#include <string>

#include "base/math/d3dx_math.h"
#include "field/floor/cell.h"
#include "field/stage/stage_load.h"
#include "field/stage/stage_rules.h"
#include "tlib/floor_lookups.h"

class CXFileExtend;

namespace tavrin::field {
class CFieldMap;
}

namespace tavrin::stratum {

// The name formats of a stage's files, below the data-file kind 21.
inline constexpr char16_t kEnvironmentFormat[] = u"%s\\%s_env.txt";
inline constexpr char16_t kTileFormat[] = u"%s\\%s_%02d%c";
inline constexpr char16_t kPassageFormat[] = u"%s\\%s_bg%02d%c";
inline constexpr char16_t kWaterFormat[] = u"%s\\%s_water%02d%c";

// The filler wall's tile number, and the count of tile numbers.
inline constexpr std::int32_t kFillerTile = 14;
inline constexpr std::int32_t kTileNumbers = 15;

// The border band's margins {left, top, right, bottom} in cells by the
// field record's border flags (byte 40): {7, 8, 7, 2} with bit 0x10, else
// {6, 7, 6, 1} with bit 0x04, else {6, 5, 6, 2}.
std::array<std::int32_t, 4> border_margins(const fieldinf_t& row);

class stage_builder_t {
public:
    stage_builder_t(const stage_services_t& services, const implement_t& floor,
                    const core::has_3d_t::implement_t::load_t& work, field::CFieldMap* map,
                    const RandomState128& seed, std::int32_t version, std::string folder,
                    std::string file, stage_report_t& report);

    // The environment file's path.
    std::u16string environment_path() const;
    // The path of the model `format` names with `number` and `letter`.
    std::u16string stage_model_path(const char16_t* format, std::int32_t number, char letter) const;
    // Whether that model's file exists (loose, in an archive, or in the
    // language folder).
    bool stage_model_exists(const char16_t* format, std::int32_t number, char letter) const;
    // Loads that model with its material file as a tile at `cell` and
    // appends it to the field's models; false (and the build failed) when it
    // does not load.
    bool place_stage_tile(cell_pos_t cell, std::int32_t number, char letter, const char16_t* format,
                          stage_tile_t::kind_t kind = stage_tile_t::cell);
    // A filler tile of the border band at `cell`, its letter by the variant
    // rule.
    bool place_border_tile(cell_pos_t cell, std::int32_t number, std::int32_t variants);

    // The build's steps after the environment: variant counts and probes
    // (false when no tile model exists at all), the cell tiles, the border
    // band and the water grid.
    bool probe();
    void place_cells();
    void place_border();
    void place_water();

    bool ok = true;

private:
    // The cell at (x, y), or the cell outside the floor.
    const cell_t& cell_at(std::int32_t x, std::int32_t y) const;
    bool has_floor(std::int32_t x, std::int32_t y) const;
    bool is_passage(std::int32_t x, std::int32_t y) const;
    neighbours_t neighbours(std::int32_t x, std::int32_t y) const;
    // The tile of a passage cell, shape 5 'a' in its place when it fails.
    void place_passage(std::int32_t x, std::int32_t y);
    // The world translation of a tile at `cell`.
    D3DXMATRIX tile_matrix(cell_pos_t cell) const;
    bool place(const std::u16string& path, const CXFileExtend* extension, const D3DXMATRIX& matrix);

    const stage_services_t& services_;
    const implement_t& floor_;
    const core::has_3d_t::implement_t::load_t& work_;
    field::CFieldMap* map_;
    variant_chooser_t variants_;
    std::string folder_;
    std::string file_;
    stage_report_t& report_;
};

}  // namespace tavrin::stratum
