// The stage build's tiles: the cell tiles by the floor, passage and wall
// rules, the border band of filler walls and the water grid.

#include <cmath>
#include <memory>

#include "device/model/model_instance.h"
#include "field/floor/implement.h"
#include "field/map/field_map.h"
#include "field/map/xfile_extend.h"
#include "field/stage/stage_builder.h"

namespace tavrin::stratum {

namespace {

// Tiles are five units a side and a little below the floor's plane; the
// water lies at the plane.
constexpr float kCellSize = 5.0f;
constexpr float kTileHeight = -0.05f;
// The water model covers six cells a side.
constexpr std::int32_t kWaterCells = 6;

// The field record's border flags (its byte 40).
constexpr std::uint8_t kWideBorder = 0x10;
constexpr std::uint8_t kLowBorder = 0x04;
constexpr std::size_t kBorderFlagsOffset = 40;

}  // namespace

// The bits are tested in order, so a record with both set (0x14) takes the wide margins.
std::array<std::int32_t, 4> border_margins(const fieldinf_t& row) {
    const std::uint8_t flags = row.u8_at(kBorderFlagsOffset);
    if (flags & kWideBorder)
        return {7, 8, 7, 2};
    if (flags & kLowBorder)
        return {6, 7, 6, 1};
    return {6, 5, 6, 2};
}

// Bounds are checked before the index is formed, because x = -1 in row 1 would otherwise read the
// last cell of row 0. In a floor 56 wide, (3, 2) is index 2 * 56 + 3 = 115.
const cell_t& stage_builder_t::cell_at(std::int32_t x, std::int32_t y) const {
    const std::int32_t width = floor_.width();
    const std::int32_t height = floor_.height();
    const auto& cells = floor_.layout_map().cells;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return outside_cell;
    const std::size_t index =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    // Guards against a cell list shorter than width times height.
    return index < cells.size() ? cells[index] : outside_cell;
}

bool stage_builder_t::has_floor(std::int32_t x, std::int32_t y) const {
    return cell_at(x, y).floor() != 0;
}

// The floor byte is not looked at here, so callers that need walkable passage test has_floor as
// well.
bool stage_builder_t::is_passage(std::int32_t x, std::int32_t y) const {
    const cell_t& c = cell_at(x, y);
    return c.kind() != cell_kind::wall && c.room() <= 0;
}

neighbours_t stage_builder_t::neighbours(std::int32_t x, std::int32_t y) const {
    // The steps must stay in the order of neighbour_t, since d indexes both arrays by direction.
    // North is y - 1.
    static constexpr std::int32_t kSteps[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                  {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    neighbours_t around;
    for (std::size_t d = 0; d < 8; ++d) {
        around.floor[d] = has_floor(x + kSteps[d][0], y + kSteps[d][1]);
        around.passage[d] = is_passage(x + kSteps[d][0], y + kSteps[d][1]);
    }
    return around;
}

// Centres the floor on the origin. At width 56, column 28 lies at x = 0 and column 0 at -140. Rows
// run towards negative z: at height 40, row 19 lies at z = 0 and row 0 at 95.
D3DXMATRIX stage_builder_t::tile_matrix(cell_pos_t cell) const {
    const auto width = static_cast<float>(floor_.width());
    const auto height = static_cast<float>(floor_.height());
    D3DXMATRIX matrix;
    D3DXMatrixTranslation(&matrix, (static_cast<float>(cell.x) - width / 2.0f) * kCellSize,
                          kTileHeight,
                          (static_cast<float>(cell.y) - (height / 2.0f - 1.0f)) * -kCellSize);
    return matrix;
}

// Needs a non-null map, which load_stage checks before any placing step. A failed load adds
// nothing to the model list; the caller decides whether it fails the build.
bool stage_builder_t::place(const std::u16string& path, const CXFileExtend* extension,
                            const D3DXMATRIX& matrix) {
    Ref<CModel> model = map_->Load(path.c_str(), extension, &work_.scene.loaded, &matrix, false, 0);
    if (!model)
        return false;
    work_.models.push_back(std::move(model));
    return true;
}

bool stage_builder_t::place_stage_tile(cell_pos_t cell, std::int32_t number, char letter,
                                       const char16_t* format, stage_tile_t::kind_t kind) {
    const std::u16string path = stage_model_path(format, number, letter);
    const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path.c_str());
    // The extension is owned by this function and stays alive through the load; an empty path
    // skips the load and counts as a failure.
    const bool loaded = !path.empty() && place(path, extension.get(), tile_matrix(cell));
    // Recorded whether or not it loaded, so the report also shows failed attempts.
    report_.tiles.push_back(stage_tile_t{kind, cell, number, letter, loaded});
    if (!loaded)
        ok = false;
    return loaded;
}

bool stage_builder_t::place_border_tile(cell_pos_t cell, std::int32_t number,
                                        std::int32_t variants) {
    // Draws from the same chooser as the cells, so under version 1 the first border tile is
    // compared with the last filler letter used inside the floor.
    const char letter = variants_.choose(number, variants);
    return place_stage_tile(cell, number, letter, kTileFormat, stage_tile_t::border);
}

// Passage tiles take their letter from the shape, not from the chooser, so they do not advance the
// random sequence.
void stage_builder_t::place_passage(std::int32_t x, std::int32_t y) {
    passage_shape_t shape;
    if (report_.passage_1a)
        shape = passage_shape(neighbours(x, y));
    // A failed first attempt has already cleared ok, so the build reports failure even when the
    // replacement loads. Both attempts appear in the report.
    if (!place_stage_tile({x, y}, shape.shape, shape.letter, kPassageFormat, stage_tile_t::passage))
        place_stage_tile({x, y}, 5, 'a', kPassageFormat, stage_tile_t::passage);
}

void stage_builder_t::place_cells() {
    const std::int32_t width = floor_.width();
    const std::int32_t height = floor_.height();
    // The outermost ring of cells is skipped because the border bands cover it, which also keeps
    // all eight neighbours of each visited cell within the floor's bounds.
    for (std::int32_t y = 1; y < height - 1; ++y) {
        for (std::int32_t x = 1; x < width - 1; ++x) {
            std::int32_t number = 5;
            if (has_floor(x, y)) {
                if (report_.passage_5a && is_passage(x, y)) {
                    place_passage(x, y);
                    continue;
                }
            } else {
                bool beside_passage = false;
                if (report_.passage_5a) {
                    // The scan takes in the diagonals and the cell itself; one passage among the
                    // nine is enough to switch to the passage wall rule.
                    for (std::int32_t dy = -1; dy <= 1; ++dy) {
                        for (std::int32_t dx = -1; dx <= 1; ++dx)
                            beside_passage = beside_passage || is_passage(x + dx, y + dy);
                    }
                }
                number = beside_passage ? passage_wall_tile(neighbours(x, y))
                                        : wall_tile(neighbours(x, y));
            }
            // A number without models falls back to the filler, for floor cells as well as walls.
            // The count is read again below because the number may have changed.
            if (report_.variants[static_cast<std::size_t>(number)] == 0)
                number = kFillerTile;
            const std::int32_t count = report_.variants[static_cast<std::size_t>(number)];
            // Reached only when the filler has no models either: the cell stays empty and the
            // build fails, but the remaining cells are still placed.
            if (count == 0) {
                ok = false;
                continue;
            }
            // Chosen after the fallback, so the letter is remembered under the number actually
            // placed.
            const char letter = variants_.choose(number, count);
            place_stage_tile({x, y}, number, letter, kTileFormat);
        }
    }
}

void stage_builder_t::place_border() {
    const std::int32_t count = report_.variants[kFillerTile];
    // A stage without filler models gets no border, and this alone does not fail the build.
    if (count < 1)
        return;
    const auto [left, top, right, bottom] = report_.margins;
    const std::int32_t w = floor_.width();
    const std::int32_t h = floor_.height();
    // {x0, y0, x1, y1}, ends excluded: the top, bottom, left and right
    // bands. The side bands run from row 2 - top to row h - 3 + bottom, over
    // the ends of the top and bottom bands.
    const std::int32_t bands[4][4] = {
        {1 - left, 1 - top, w - 1 + right, 1},
        {1 - left, h - 1, w - 1 + right, h - 1 + bottom},
        {1 - left, 2 - top, 1, h - 2 + bottom},
        {w - 1, 2 - top, w - 1 + right, h - 2 + bottom},
    };
    // With a floor 56 wide and margins {6, 5, 6, 2}, the top band covers columns -5 to 60 and rows
    // -4 to 0, which includes the floor's own row 0.
    for (const auto& band : bands) {
        for (std::int32_t y = band[1]; y < band[3]; ++y) {
            for (std::int32_t x = band[0]; x < band[2]; ++x)
                place_border_tile({x, y}, kFillerTile, count);
        }
    }
}

void stage_builder_t::place_water() {
    if (!report_.water)
        return;
    const auto [left, top, right, bottom] = report_.margins;
    // The water spans the floor plus its margins, so it also lies under the border.
    const std::int32_t total_width = floor_.width() + left + right;
    const std::int32_t total_height = floor_.height() + top + bottom;
    // Rounds up so the grid is never too narrow: 56 + 6 + 6 = 68 cells need (68 + 5) / 6 = 12
    // copies, which cover 72.
    const std::int32_t across = (total_width + kWaterCells - 1) / kWaterCells;
    const std::int32_t down = (total_height + kWaterCells - 1) / kWaterCells;
    const std::u16string path = stage_model_path(kWaterFormat, 1, 'a');
    // Loaded once and shared by every copy, so it has to outlive both loops.
    const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path.c_str());
    const auto half_width = static_cast<float>(total_width) / 2.0f;
    const auto half_height = static_cast<float>(total_height) / 2.0f;
    for (std::int32_t j = 0; j < down; ++j) {
        for (std::int32_t i = 0; i < across; ++i) {
            D3DXMATRIX matrix;
            // Copies start at the edge of the widened area and step 30 units: for 68 cells the
            // first column is at x = -170 and the next at -140. Any excess from rounding up falls
            // on the right and bottom.
            D3DXMatrixTranslation(
                &matrix, (static_cast<float>(kWaterCells * i) - half_width) * kCellSize, 0.0f,
                (static_cast<float>(kWaterCells * j) - (half_height - 1.0f)) * -kCellSize);
            // A copy that does not load is left out; the result stands.
            const bool loaded = place(path, extension.get(), matrix);
            // The position holds the copy's column and row in the water grid, not a floor cell.
            report_.tiles.push_back(stage_tile_t{stage_tile_t::water, {i, j}, 1, 'a', loaded});
        }
    }
}

}  // namespace tavrin::stratum
