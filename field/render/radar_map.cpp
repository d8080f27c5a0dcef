// The radar map's textures: made, painted by rectangle fills, drawn, and
// made again after a device reset.

#include "field/render/radar_map.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/log.h"
#include "device/common/d3d_log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "field/floor/cell.h"
#include "field/floor/rogue_map.h"

namespace tavrin::field {
namespace {

// Keeps two textures of the same size for a floor: the picture, with walls as coloured bands and
// open cells filled, and an optional mask of the cells that are known. `create` paints the picture
// and leaves the mask blank; `repaint` and `reveal` fill the mask from the cells' flags, and
// `Draw` multiplies the two together. The map given to `create` is remembered by address, because
// the device callback rebuilds both textures from it after a reset, so it must stay alive as long
// as that can happen. Until `create` has succeeded, drawing and mask updates do nothing.
constexpr std::uint8_t kKnown = stratum::cell_flag::visited | stratum::cell_flag::area_revealed |
                                stratum::cell_flag::map_revealed;
// Leaves out `visited`, as visited cells are painted in the visible colour by show_known anyway.
constexpr std::uint8_t kRevealed =
    stratum::cell_flag::area_revealed | stratum::cell_flag::map_revealed;
// The outer band is painted first and the narrower inner one over it, so 3 - 2 = 1 pixel of the
// outer colour remains.
constexpr std::int32_t kOuterBand = 3;
constexpr std::int32_t kInnerBand = 2;

// `data` is the `this` pointer the constructor registered, so the cast must name the same type.
void device_callback(int phase, int, void* data) {
    static_cast<radar_map_t*>(data)->OnDeviceReset(phase);
}

// The guard for cell_of, which does not check its index. The signs are tested first, so that a
// negative side is not converted into a huge unsigned one.
bool has_cells(const ROGUE::CRogueMap& map) {
    return map.width > 0 && map.height > 0 &&
           map.cells.size() ==
               static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height);
}

// Rows follow one another: in a floor 10 cells wide, cell (3, 2) is at 2 x 10 + 3 = 23. Callers
// must have checked has_cells and kept x and y inside the floor.
const stratum::cell_t& cell_of(const ROGUE::CRogueMap& map, std::int32_t x, std::int32_t y) {
    return map.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(map.width) +
                     static_cast<std::size_t>(x)];
}

bool inside(const ROGUE::CRogueMap& map, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < map.width && y < map.height;
}

bool is_wall(const stratum::cell_t& cell) {
    return cell.kind() == stratum::cell_kind::wall;
}

// Fills `rect` of `texture`, clipped to it; an empty rectangle fills
// nothing.
void fill(D3DTexture& texture, RECT rect, std::uint32_t colour) {
    rect.left = std::max<std::int32_t>(rect.left, 0);
    rect.top = std::max<std::int32_t>(rect.top, 0);
    // Compared in 64 bits, so that a negative right edge stays negative beside the texture's
    // width; the test below then rejects the rectangle.
    rect.right = static_cast<std::int32_t>(
        std::min<std::int64_t>(rect.right, static_cast<std::int64_t>(texture.texture_width)));
    rect.bottom = static_cast<std::int32_t>(
        std::min<std::int64_t>(rect.bottom, static_cast<std::int64_t>(texture.texture_height)));
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    texture.ColorFill(&rect, colour);
}

// The bands of a wall cell at (x, y) toward each neighbour inside the floor
// that is not a wall: `band` pixels wide, in the order above-left, upper,
// above-right, left, right, below-left, lower, below-right.
void fill_bands(D3DTexture& texture, const ROGUE::CRogueMap& map, std::int32_t x, std::int32_t y,
                std::int32_t size, std::int32_t band, std::uint32_t colour) {
    // Cell (2, 1) at size 8 covers pixels 16 to 24 across and 8 to 16 down, the far edges
    // exclusive. With band 3 and an open cell to the right, the strip is 21 to 24 across and the
    // full height.
    const std::int32_t l = x * size;
    const std::int32_t t = y * size;
    const std::int32_t r = l + size;
    const std::int32_t b = t + size;
    struct side_t {
        std::int32_t dx, dy;
        RECT rect;
    };
    // The diagonal entries are corner squares. They matter where just the diagonal neighbour is
    // open; an open side neighbour's strip already covers the corner. One call uses one colour, so
    // overlaps do no harm.
    const side_t sides[] = {
        {-1, -1, {l, t, l + band, t + band}}, {0, -1, {l, t, r, t + band}},
        {1, -1, {r - band, t, r, t + band}},  {-1, 0, {l, t, l + band, b}},
        {1, 0, {r - band, t, r, b}},          {-1, 1, {l, b - band, l + band, b}},
        {0, 1, {l, b - band, r, b}},          {1, 1, {r - band, b - band, r, b}},
    };
    for (const side_t& side : sides) {
        const std::int32_t nx = x + side.dx;
        const std::int32_t ny = y + side.dy;
        // `inside` must come first, as cell_of does not check. A neighbour beyond the floor counts
        // as no opening, so the floor's rim gets no band.
        if (inside(map, nx, ny) && !is_wall(cell_of(map, nx, ny)))
            fill(texture, side.rect, colour);
    }
}

// Looks at the eight neighbours, diagonals included, and leaves out the cell itself.
bool next_to_known(const ROGUE::CRogueMap& map, std::int32_t x, std::int32_t y) {
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx != 0 || dy != 0) && inside(map, x + dx, y + dy) &&
                (cell_of(map, x + dx, y + dy).flags() & kKnown) != 0)
                return true;
        }
    }
    return false;
}

// A blank A4R4G4B4 render target cleared to 0; null (logged) when it cannot
// be made.
Ref<D3DTexture> make_target(std::uint32_t width, std::uint32_t height, const char* what) {
    D3DTexture* made = nullptr;
    const HRESULT hr = D3D_CreateTexture(width, &made, height, D3DUSAGE_RENDERTARGET,
                                         D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT);
    if (FAILED(hr) || made == nullptr) {
        LogPrintf("radar: the %s texture of %u x %u could not be made", what, width, height);
        return {};
    }
    Ref<D3DTexture> texture = Ref<D3DTexture>::adopt(made);
    // A new render target has undefined contents, and both textures count on 0 where nothing is
    // painted.
    texture->ColorFill(nullptr, 0);
    return texture;
}

}  // namespace

radar_map_t::radar_map_t() {
    // Registers this object's address, so it must not be copied or moved to another place while
    // registered.
    D3D_AddDeviceCallback(&device_callback, this);
}

radar_map_t::~radar_map_t() {
    // Must name the same function and pointer as the registration, or a later reset would call
    // into a destroyed object.
    D3D_RemoveDeviceCallback(&device_callback, this);
}

// Drops the textures but keeps the map, the cell size and the open-map wish, from which
// OnDeviceReset makes them again.
void radar_map_t::release() {
    radar_.reset();
    open_map_.reset();
}

bool radar_map_t::create(const ROGUE::CRogueMap& map, std::int32_t cell_size, bool open_map) {
    // 1.
    release();
    // Stored before the checks that can fail, so a later device reset can still try again with the
    // same arguments. The map is not copied.
    map_ = &map;
    // A size of 0 or less becomes 8, so the divisions in Draw and the test in OnDeviceReset see a
    // positive size.
    cell_size_ = cell_size > 0 ? cell_size : 8;
    open_map_wanted_ = open_map;
    // 2. Without a device (a battle run headless) there is nothing to make.
    if (D3D_CurrentDevice() == nullptr)
        return false;
    // The texture's sides must be pixel counts the device can take.
    const std::int64_t width = static_cast<std::int64_t>(map.width) * cell_size_;
    const std::int64_t height = static_cast<std::int64_t>(map.height) * cell_size_;
    // Besides the texture's sides, this bounds the 32-bit products of cell and size in fill_bands
    // and fill_cell, which have no overflow check of their own.
    if (!has_cells(map) || width > std::numeric_limits<std::int32_t>::max() ||
        height > std::numeric_limits<std::int32_t>::max()) {
        LogPrintf("radar: a floor of %d x %d cells at %d pixels has no radar", map.width,
                  map.height, cell_size_);
        return false;
    }
    radar_ =
        make_target(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), "radar");
    if (!radar_)
        return false;
    if (open_map) {
        open_map_ = make_target(static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height), "open-map");
        if (!open_map_)
            return false;
    }
    // 3.
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            if (is_wall(cell_of(map, x, y)))
                fill_bands(*radar_, map, x, y, cell_size_, kOuterBand, radar_colours::outer_band);
        }
    }
    // 4.
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            // At 8 pixels per cell, a wall with an open cell on its left ends with columns 0 and 1
            // in the inner colour and column 2 in the outer one. A wall with no open neighbour is
            // not painted and keeps the 0 of the cleared texture.
            if (is_wall(cell_of(map, x, y)))
                fill_bands(*radar_, map, x, y, cell_size_, kInnerBand, radar_colours::inner_band);
            else
                fill_cell(*radar_, x, y, radar_colours::floor);
        }
    }
    // 5.
    radar_->SetName(u"RadarMap");
    radar_->KeepCopy();
    if (open_map_) {
        open_map_->SetName(u"OpenMap");
        open_map_->KeepCopy();
    }
    return true;
}

void radar_map_t::fill_cell(D3DTexture& texture, std::int32_t x, std::int32_t y,
                            std::uint32_t colour) {
    const std::int32_t l = x * cell_size_;
    const std::int32_t t = y * cell_size_;
    fill(texture, RECT{l, t, l + cell_size_, t + cell_size_}, colour);
}

// Paints the mask without checking that it exists; both callers do that first. The rectangle is
// inclusive and clamped here, so callers may pass one that reaches past the floor.
void radar_map_t::show_known(const ROGUE::CRogueMap& map, std::int32_t x0, std::int32_t y0,
                             std::int32_t x1, std::int32_t y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, map.width - 1);
    y1 = std::min(y1, map.height - 1);
    for (std::int32_t y = y0; y <= y1; ++y) {
        for (std::int32_t x = x0; x <= x1; ++x) {
            const stratum::cell_t& cell = cell_of(map, x, y);
            // A wall appears as soon as one of its eight neighbours is visited or revealed, so a
            // room gets its outline without the walls being visited. An open cell that is merely
            // revealed keeps the dim colour.
            if ((cell.flags() & stratum::cell_flag::visited) != 0 ||
                (is_wall(cell) && next_to_known(map, x, y)))
                fill_cell(*open_map_, x, y, radar_colours::visible);
        }
    }
}

// The order is blank, dim, visible, each painted over the one before. A cell that is both revealed
// and visited therefore ends in the visible colour.
void radar_map_t::repaint(const ROGUE::CRogueMap& map) {
    if (!open_map_ || !has_cells(map))
        return;
    // 1.
    open_map_->ColorFill(nullptr, 0);
    // 2.
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            if ((cell_of(map, x, y).flags() & kRevealed) != 0)
                fill_cell(*open_map_, x, y, radar_colours::dim);
        }
    }
    // 3.
    show_known(map, 0, 0, map.width - 1, map.height - 1);
}

// The whole rectangle turns dim whatever its cells' flags say, and show_known then restores the
// visible cells from the flags. The flags must therefore be up to date before this call.
void radar_map_t::reveal(const ROGUE::CRogueMap& map, std::int32_t x0, std::int32_t y0,
                         std::int32_t x1, std::int32_t y1) {
    if (!open_map_ || !has_cells(map))
        return;
    // The rectangle comes as asked: clamped to the floor first, so that
    // (x1 + 1) x size cannot overflow; one that misses the floor (or is
    // empty) changes nothing.
    const std::int32_t left = std::max(x0, 0);
    const std::int32_t top = std::max(y0, 0);
    const std::int32_t right = std::min(x1, map.width - 1);
    const std::int32_t bottom = std::min(y1, map.height - 1);
    if (left > right || top > bottom)
        return;
    // The far edges are exclusive, hence the + 1: cells 2 to 3 across and row 1 at size 8 fill
    // pixels 16 to 32 by 8 to 16.
    fill(*open_map_,
         RECT{left * cell_size_, top * cell_size_, (right + 1) * cell_size_,
              (bottom + 1) * cell_size_},
         radar_colours::dim);
    // One cell wider on each side, because a wall just outside the rectangle may now border a
    // revealed cell.
    show_known(map, left - 1, top - 1, right + 1, bottom + 1);
}

void radar_map_t::clear(const ROGUE::CRogueMap&) {
    // The mask, not the picture: the picture is made once per creation, and
    // blanking it would hide every later visit until the next device reset.
    if (open_map_)
        open_map_->ColorFill(nullptr, 0);
}

void radar_map_t::Draw(float size, bool centred, const radar_screen_t& screen) {
    if (!radar_)
        return;
    // 1.
    centred_ = centred;
    // Turns texture pixels into screen pixels: size 16 at screen scale 1.5 with 8-pixel cells
    // gives 3, so a floor 10 cells wide, 80 pixels, is drawn 240 wide.
    scale_ = static_cast<float>(static_cast<double>(size) * screen.scale /
                                static_cast<double>(cell_size_));
    drawn_width_ = static_cast<float>(radar_->image_width) * scale_;
    drawn_height_ = static_cast<float>(radar_->image_height) * scale_;
    // 2.
    const float parts = centred ? 2.0f : 1.0f;
    // The spare width is halved when centred and used whole otherwise, which puts the map against
    // the right and bottom edges. In a rectangle 800 wide, a map of 240 starts at 280 or at 560.
    const float x =
        static_cast<float>(screen.rect.left) +
        (static_cast<float>(screen.rect.right - screen.rect.left) - drawn_width_) / parts;
    const float y =
        static_cast<float>(screen.rect.top) +
        (static_cast<float>(screen.rect.bottom - screen.rect.top) - drawn_height_) / parts;
    gfx::Device* device = D3D_CurrentDevice();
    // 3.
    if (open_map_ && device) {
        // Stage 1 multiplies the picture's colour and alpha by the mask, so parts where the mask
        // is 0 vanish. It uses coordinate set 0, the picture's own, which fits because both
        // textures were made with the same size.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        const HRESULT hr = device->SetTexture(1, open_map_->texture);
        if (FAILED(hr))
            LogDeviceFailure(u"D3D_SetTexture", hr);
    }
    // 4.
    const float destination[4] = {x, y, x + drawn_width_, y + drawn_height_};
    radar_->DrawRectF(destination, nullptr, radar_colours::drawn, 0.0f);
    // 5.
    if (open_map_ && device) {
        // Puts stage 1 back to Direct3D's defaults after the draw; left as it was, it would mask
        // whatever is drawn next. Unbinding also ends the device's own reference to the mask,
        // which would otherwise outlive a release.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        const HRESULT hr = device->SetTexture(1, nullptr);
        if (FAILED(hr))
            LogDeviceFailure(u"D3D_SetTexture", hr);
    }
}

void radar_map_t::OnDeviceReset(int phase) {
    // Direct3D 9 cannot reset a device while default-pool textures are still held, so phase 0 lets
    // both go and phase 1 makes them again.
    if (phase == 0) {
        release();
    } else if (phase == 1 && cell_size_ >= 1 && map_ != nullptr) {
        // `create` leaves the mask blank, so the repaint must follow to bring back the cells known
        // so far. Its result needs no check: without a mask, repaint returns at once.
        create(*map_, cell_size_, open_map_wanted_);
        repaint(*map_);
    }
}

}  // namespace tavrin::field
