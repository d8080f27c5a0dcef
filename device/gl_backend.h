#pragma once

// The OpenGL 3.3 back end: a Direct3D object whose devices draw with an
// OpenGL 3.3 core context on an SDL window, in a window or headless
// (SDL_VIDEODRIVER=offscreen). Fixed-function states are carried out in the
// back end's own GLSL program.
//
// A device renders into a back buffer of its own (a frame buffer object);
// PresentEx copies it into the window and swaps. Without a window from the
// caller the device makes a hidden one of its own, so tests and tools draw
// and read pixels back without a display.
//
// The device's calls are serialised; those that touch OpenGL (drawing,
// clearing, presenting, reset, read-back) must come from the thread that
// created the device and give D3DERR_INVALIDCALL elsewhere. State calls may
// come from any thread.

namespace gfx {

class EntryPoints;

// The process's OpenGL entry points (one object, never freed).
EntryPoints& OpenGlEntryPoints();

}  // namespace gfx
