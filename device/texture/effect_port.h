#pragma once

// Ports of the shader effect files. The game's effect files (".fxo"
// compiled, ".fx" source) hold Direct3D shader code, which cannot run on
// this system; each effect that the game uses is instead written again by
// hand as GLSL programs (device/gfx_program.h) with the same parameters,
// techniques and passes, and registered here under the effect file's name.
// Creating an effect (device/d3dx_effect.h) takes the port registered for
// its file; a file without a port cannot be made into an effect.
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
struct EffectParameterPort {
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
struct EffectStatePort {
    D3DRENDERSTATETYPE state;
    std::uint32_t value;
};

struct EffectPassPort {
    std::string name;
    std::string vertex_program;  // GLSL bodies as device/gfx_program.h says
    std::string pixel_program;
    std::vector<EffectStatePort> render_states;
};

struct EffectTechniquePort {
    std::string name;
    std::vector<EffectPassPort> passes;
};

struct EffectPort {
    std::vector<EffectParameterPort> parameters;
    std::vector<EffectTechniquePort> techniques;
};

// The key of an effect file: its file-name part without the extension,
// upper-cased (ASCII), so "shader\Water.fxo" and "WATER.fx" share one port.
std::u16string EffectPortKey(std::u16string_view path);

// Registers `port` for the effect file `file_name` (a name or path; see
// EffectPortKey), replacing an earlier port of that key.
void RegisterEffectPort(std::u16string_view file_name, EffectPort port);
// Removes the port of `file_name`'s key; false when there was none.
bool UnregisterEffectPort(std::u16string_view file_name);
// The port for the effect file `path`, or null.
std::shared_ptr<const EffectPort> FindEffectPort(std::u16string_view path);

}  // namespace gfx
