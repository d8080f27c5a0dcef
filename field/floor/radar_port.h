#pragma once

// The port through which a floor's radar is painted: the radar texture (the
// whole floor, made once per creation) and the open-map mask (how much of it
// shows per cell) of one layout map. The floor keeps the cells' radar flags
// itself and asks the port to paint after each change. Installed by the
// folder that draws the radar and handed to the floor holder by the battle;
// a floor built without it logs that once and paints nothing.

#include <cstdint>

namespace ROGUE {
class CRogueMap;
}

namespace tavrin::stratum {

class radar_port_t {
public:
    virtual ~radar_port_t() = default;

    // Makes both textures anew for `map` at `cell_size` pixels per cell
    // (at least 1), the mask only when `open_map`; false when a texture
    // cannot be made.
    virtual bool create(const ROGUE::CRogueMap& map, std::int32_t cell_size, bool open_map) = 0;
    // Redraws the whole mask from the cells' radar flags.
    virtual void repaint(const ROGUE::CRogueMap& map) = 0;
    // Updates the mask after the area reveal of the inclusive rectangle
    // (as asked, not clamped); the cells' flags are already set.
    virtual void reveal(const ROGUE::CRogueMap& map, std::int32_t x0, std::int32_t y0,
                        std::int32_t x1, std::int32_t y1) = 0;
    // The radar's reset: the mask is cleared (nothing shows) when it
    // exists; the picture, made once per creation, stays.
    virtual void clear(const ROGUE::CRogueMap& map) = 0;
};

}  // namespace tavrin::stratum
