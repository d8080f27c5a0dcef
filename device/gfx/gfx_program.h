#pragma once

// Programs of the drawing device: a vertex and a pixel program that replace
// the fixed-function stages while they are set (Device::SetProgram). The
// effect objects of device/d3dx_effect.h are built on them.
//
// On the OpenGL back end the sources are GLSL 3.30 bodies. The back end puts
// this in front of each (so a source starts with its own declarations):
//
//   #version 330 core
//   uniform vec2 d3d_target_size;    // render target in pixels
//   uniform vec2 d3d_viewport_size;  // viewport in pixels
//   vec4 d3d_clip(vec4 clip);        // Direct3D clip space (y up, z 0..w,
//                                    // pixel centres on integers) to OpenGL's
//   vec4 d3d_screen(vec4 xyzrhw);    // a pre-transformed vertex (target
//                                    // pixels, depth, 1/w) to OpenGL's clip
//
// in a pixel program also what Direct3D does after a pixel shader, for the
// program to call on its result (they read the device's render states):
//
//   void d3d_alpha_test(float alpha);      // discards as the alpha test
//                                          // (ALPHATESTENABLE, ALPHAFUNC,
//                                          // ALPHAREF) would
//   vec3 d3d_fog(vec3 color, float f);     // blends toward FOGCOLOR by the
//                                          // fog factor f (1: no fog) while
//                                          // FOGENABLE is set
//
// (the names beginning with d3d_ are the back end's), and, in a vertex
// program only, the vertex inputs of the vertex formats:
//
//   in vec4 a_position;  // XYZ (w = 1) or XYZRHW
//   in vec4 a_diffuse;   // white when the format has none
//   in vec4 a_tex0;      // first texture coordinates
//   in vec3 a_normal;
//   in vec4 a_tex1;      // second texture coordinates
//   in vec4 a_specular;
//
// Matrices are Direct3D's rows as they lie in memory, so `M * v` in GLSL is
// Direct3D's row-vector product `v * M`. A sampler uniform names the sampler
// number whose texture (Device::SetTexture) it reads.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/gfx/gfx.h"

namespace gfx {

class Program : public Unknown {
public:
    // Keeps `count` values for the uniform `name`, replacing what it held;
    // they reach the program at every draw made with it. A name that the
    // program does not use is kept and ignored: effects set parameters that a
    // pass may not read. D3DERR_INVALIDCALL for a null or empty name, or null
    // values with a count.
    virtual HRESULT SetFloats(const char* name, const float* values, std::uint32_t count) = 0;
    virtual HRESULT SetInts(const char* name, const std::int32_t* values, std::uint32_t count) = 0;
};

// The uniform values a program keeps, for both back ends.
class ProgramValues {
public:
    struct Value {
        bool is_float = true;
        std::vector<float> floats;
        std::vector<std::int32_t> ints;
    };

    HRESULT SetFloats(const char* name, const float* values, std::uint32_t count);
    HRESULT SetInts(const char* name, const std::int32_t* values, std::uint32_t count);
    const std::map<std::string, Value>& values() const { return values_; }

private:
    std::map<std::string, Value> values_;
};

}  // namespace gfx
