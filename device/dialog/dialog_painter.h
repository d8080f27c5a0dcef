#pragma once

// Draws the dialogs of a dialog system with Dear ImGui into the OpenGL
// framebuffer bound at the time, in a fixed style: every dialog, control,
// dropped list and tooltip as the dialog system's state has it. The
// dialogs' text is drawn with their own fonts: each glyph is rasterised by
// the font layer (platform/font_raster.h) into the painter's font atlas, so
// text is drawn exactly as the dialogs measure it.
//
// The painter only draws: it takes no input (the dialogs' input goes
// through the shell's queue into the dialog system). Each painter owns its
// Dear ImGui context; nothing of Dear ImGui is process-wide state here.
//
// Every call needs the OpenGL context the painter draws with current on the
// calling thread.

#include <memory>

namespace platform::dialog {
class dialog_system;
}

namespace gfx {

class DialogPainter {
public:
    DialogPainter();
    ~DialogPainter();
    DialogPainter(const DialogPainter&) = delete;
    DialogPainter& operator=(const DialogPainter&) = delete;

    // Draws the dialogs into the bound framebuffer, `width` x `height`
    // pixels with the dialogs' screen origin at its top-left corner (OpenGL's
    // own orientation: the first row in memory is the bottom). False when
    // the renderer could not start.
    bool Draw(platform::dialog::dialog_system& system, int width, int height);
    // Frees the OpenGL objects (textures, programs, buffers); the context
    // they were made on must be current. The destructor does not touch
    // OpenGL.
    void Release();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
