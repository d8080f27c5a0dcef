#pragma once

// The blurred background behind menus: the part of the back buffer under a
// rectangle is copied into a shared render-target texture and drawn back
// over the rectangle as nine weighted, slightly offset copies, which
// softens and dims the scene. User-interface thread, inside a scene.

#include <cstdint>
#include <memory>

#include "device/gfx/d3d_constants.h"
#include "menu/menu2/skin_base.h"

namespace menu2 {

class bokeh_t {
public:
    // The texture shared by every bokeh_t; exists while any bokeh_t does. A
    // device reset drops the texture and asks for a rebuild.
    class shared_t {
    public:
        shared_t();
        ~shared_t();
        shared_t(const shared_t&) = delete;
        shared_t& operator=(const shared_t&) = delete;

        SkinTexture texture;
        bool rebuild = true;
        std::int32_t maxHalfWidth = 0;
        std::int32_t maxHalfHeight = 0;
        std::uint32_t side = 0;  // the texture's edge in pixels

    private:
        static void OnDeviceReset(int phase, int ok, void* data);
    };

    // Finds the shared state, or makes it when none is alive.
    bokeh_t();
    virtual ~bokeh_t();
    bokeh_t(const bokeh_t&) = delete;
    bokeh_t& operator=(const bokeh_t&) = delete;

    // Draws the blur over `rect` (back-buffer pixels; clamped to it) at
    // `alpha`. False when nothing was drawn (an empty rectangle, no texture,
    // back buffer or copy).
    bool Draw(const RECT& rect, float alpha);

    std::shared_ptr<shared_t> shared;
};

// The nine samples: offsets in pixels (scaled by the screen scale at first
// use) and colours.
struct SBokehSample {
    float x;
    float y;
    std::uint32_t colour;
};
const SBokehSample* BokehSamples();

// Makes the holder's bokeh_t when it holds none, then draws with it.
bool DrawBokeh(std::shared_ptr<bokeh_t>& holder, const RECT& rect, float alpha);

// Plugs DrawBokeh into the frame menus' blurred-background hook (once,
// before start-up).
void InstallFrameMenuBokeh();

}  // namespace menu2
