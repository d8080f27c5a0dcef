#pragma once

// The OpenGL 3.3 back end: a Direct3D object whose devices draw with an
// OpenGL 3.3 core context on an SDL window, in a window or headless
// (SDL_VIDEODRIVER=offscreen). Fixed-function states are carried out in GLSL
// programs the back end generates for them (device/gfx/gl_program.h).
//
// A device renders into a back buffer of its own (a frame buffer object);
// PresentEx copies it into the window and swaps. A window given by the
// caller must have been made with SDL_WINDOW_OPENGL. Without one the device
// uses the hidden window its context was made on, so tests and tools draw
// and read pixels back without a display.
//
// Render-target textures are drawn into through the same frame buffer
// (device/gl_targets.cpp).
//
// Carried out so far: clears, colour fills, draws from user memory and from
// vertex buffers with position, diffuse and specular colour and texture
// coordinates; programs (GLSL, device/gfx_program.h) in place of the
// stages; textures
// and cube textures with their sampler states (filters, mip filter, address
// modes, border colour, LOD bias, largest mip level, anisotropy); the eight
// texture stages' colour and alpha operations with every argument, temp
// results and texture-coordinate indices; blending, alpha test, depth test
// and writes, culling, fill mode and colour write mask. Other states are
// kept and read back but do not yet change the picture (lighting, fog,
// stencil, scissor, texture transforms and generated coordinates).
//
// The device's calls are serialised; those that touch OpenGL (drawing,
// clearing, presenting, reset, read-back) must come from the thread that
// created the device and give D3DERR_INVALIDCALL elsewhere. State calls may
// come from any thread.

#include <cstdint>

namespace gfx {

class EntryPoints;

// The process's OpenGL entry points (one object, never freed).
EntryPoints& OpenGlEntryPoints();

// The OpenGL contexts made in this process so far. The entry points keep a
// context whose device is gone for the next device (device/gfx/
// gl_context_pool.h), so devices made one after another share one.
std::uint32_t OpenGlContextsMade();

}  // namespace gfx
