#pragma once

// The floor's radar map on the device: the radar texture (the whole floor,
// floor cells filled and wall edges banded, made once per creation) and the
// open-map mask (how much of it shows per cell: fully where the player has
// been, dimly where the floor was revealed otherwise, not at all
// elsewhere). The battle makes one per floor holder and hands it to the
// holder as its radar port; the HUD's radar draws it every frame.
//
// Both textures are A4R4G4B4 render targets painted only by rectangle
// fills. A device loss releases them; the reset after it makes them again
// from the map's cells. Frame thread only.

#include <cstdint>

#include "base/ref.h"
#include "field/floor/radar_port.h"
#include "platform/win32_types.h"

class D3DTexture;

namespace tavrin::field {

// Where and how large the game screen is: window pixels per pixel of the
// 1280 x 720 virtual screen, and the game rectangle in window pixels
// (right and bottom exclusive).
struct radar_screen_t {
    double scale = 1.0;
    RECT rect{0, 0, 1280, 720};
};

// The colours of the picture and of the mask (ARGB).
struct radar_colours {
    static constexpr std::uint32_t floor = 0xFF4040FF;
    static constexpr std::uint32_t outer_band = 0xFF606060;
    static constexpr std::uint32_t inner_band = 0xFFFFFFFF;
    static constexpr std::uint32_t visible = 0xFFFFFFFF;
    static constexpr std::uint32_t dim = 0xFF010101;
    // The radar texture is drawn in this colour.
    static constexpr std::uint32_t drawn = 0x9CFFFFFF;
};

class radar_map_t final : public stratum::radar_port_t {
public:
    // Listens for device loss and reset until destroyed.
    radar_map_t();
    ~radar_map_t() override;
    radar_map_t(const radar_map_t&) = delete;
    radar_map_t& operator=(const radar_map_t&) = delete;

    // Releases both textures, then makes the radar texture of (width x
    // size) x (height x size) pixels, cleared, with its bands and floor,
    // and, when `open_map`, the cleared mask; names them "RadarMap" and
    // "OpenMap" and keeps a system-memory copy of each. False when a
    // texture cannot be made (that texture stays absent). `map` must
    // outlive this port's later paints and resets.
    bool create(const ROGUE::CRogueMap& map, std::int32_t cell_size, bool open_map) override;
    // The mask anew from the flags: cleared, dim under every revealed cell,
    // visible under visited cells and under unvisited walls next to a known
    // cell. Nothing without a mask.
    void repaint(const ROGUE::CRogueMap& map) override;
    // The mask after an area reveal of the inclusive rectangle: dim over the
    // rectangle, then the visible rule over it grown by one cell.
    void reveal(const ROGUE::CRogueMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1) override;
    // Clears the mask (the radar's reset): the picture stays, nothing shows.
    void clear(const ROGUE::CRogueMap& map) override;

    // Draws the radar for this frame: `size` screen pixels per cell at
    // `screen.scale`, centred in the screen rectangle or against its right
    // and bottom edges; the mask modulates the picture on stage 1. Nothing
    // without a radar texture.
    void Draw(float size, bool centred, const radar_screen_t& screen);

    // The device callback: phase 0 (loss) releases both textures; phase 1
    // (reset) makes them again with the last size and choice and repaints.
    void OnDeviceReset(int phase);

    D3DTexture* radar_texture() const { return radar_.get(); }
    D3DTexture* open_map_texture() const { return open_map_.get(); }
    std::int32_t cell_size() const { return cell_size_; }
    // What the last draw chose and computed.
    bool centred() const { return centred_; }
    float scale() const { return scale_; }
    float drawn_width() const { return drawn_width_; }
    float drawn_height() const { return drawn_height_; }

private:
    void release();
    // Rule 3 of the repaint over the inclusive cell rectangle (clipped to
    // the floor).
    void show_known(const ROGUE::CRogueMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                    std::int32_t y1);
    void fill_cell(D3DTexture& texture, std::int32_t x, std::int32_t y, std::uint32_t colour);

    const ROGUE::CRogueMap* map_ = nullptr;
    Ref<D3DTexture> radar_;
    Ref<D3DTexture> open_map_;
    std::int32_t cell_size_ = 0;
    bool open_map_wanted_ = false;
    bool centred_ = false;
    float scale_ = 0.0f;
    float drawn_width_ = 0.0f;
    float drawn_height_ = 0.0f;
};

}  // namespace tavrin::field
