#pragma once

// What the layer files share inside the script library.

#include <cstdint>
#include <string_view>

#include "base/ref.h"
#include "platform/win32_types.h"

class CLayer;
namespace gfx {
class Device;
}

namespace layer_detail {

// ASCII letters folded to upper case.
char16_t Fold(char16_t c);
bool SameName(std::u16string_view a, std::u16string_view b);
// The owner's device, or null.
gfx::Device* Device();
// Gives `layer` a strip of four 28-byte vertices covering width x height
// pixels from its top-left, texture coordinates 0..u and 0..v.
HRESULT MakeQuad(CLayer& layer, float width, float height, std::uint32_t colour, float u, float v);
// Appends {kind, name, layer, priority}; the layer takes the name.
void AppendEntry(std::int32_t kind, std::u16string_view name, Ref<CLayer> layer,
                 std::int32_t priority);

}  // namespace layer_detail
