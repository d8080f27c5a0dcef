#pragma once

// The shader effects, ported. The game's effect files (".fxo" compiled,
// ".fx" source) hold Direct3D shader code, which cannot run on this system;
// each effect that the game uses is instead written again by hand as GLSL
// programs (device/gfx/gfx_program.h) with the same parameters, techniques
// and passes, and registered here under the effect file's name. Creating an
// effect (device/texture/d3dx_effect.h) takes the shader effect registered
// for its file; a file without one cannot be made into an effect.
//
// The registry is process-wide and may be changed from any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/gfx/d3d_constants.h"

namespace gfx {

enum class EffectValueType { kFloat, kInt, kBool, kTexture };

// One parameter. Its name is also the name of the uniform that the pass
// programs read (a program that does not read it simply ignores it).
struct ShaderEffectParameter {
    std::string name;
    EffectValueType type = EffectValueType::kFloat;
    // Values held: 1 to 4 for a scalar or vector, 16 for a 4x4 matrix,
    // times the element count of an array. Textures hold one texture.
    std::uint32_t size = 1;
    // Values before the first Set (numbers for every numeric type); missing
    // ones are 0.
    std::vector<float> initial;
};

// A render state that a pass sets when it begins.
struct ShaderEffectState {
    D3DRENDERSTATETYPE state;
    std::uint32_t value;
};

struct ShaderEffectPass {
    std::string name;
    std::string vertex_program;  // GLSL bodies as device/gfx_program.h says
    std::string pixel_program;
    std::vector<ShaderEffectState> render_states;
};

struct ShaderEffectTechnique {
    std::string name;
    std::vector<ShaderEffectPass> passes;
};

struct ShaderEffect {
    std::vector<ShaderEffectParameter> parameters;
    std::vector<ShaderEffectTechnique> techniques;
};

// The key of an effect file: its file-name part without the extension,
// upper-cased (ASCII), so "shader\Water.fxo" and "WATER.fx" share one shader effect.
std::u16string ShaderEffectKey(std::u16string_view path);

// Registers `effect` for the effect file `file_name` (a name or path; see
// ShaderEffectKey), replacing an earlier one of that key.
void RegisterShaderEffect(std::u16string_view file_name, ShaderEffect effect);
// Removes the shader effect of `file_name`'s key; false when there was none.
bool UnregisterShaderEffect(std::u16string_view file_name);
// The shader effect for the effect file `path`, or null.
std::shared_ptr<const ShaderEffect> FindShaderEffect(std::u16string_view path);

}  // namespace gfx
