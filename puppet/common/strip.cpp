#include "puppet/common/strip.h"

#include <cstdint>

#include "device/gfx/gfx.h"

namespace tavrin::puppet {

HRESULT draw_strip(gfx::Device& device, std::span<const strip_vertex_t> vertices) {
    // Mended: fewer than three vertices gave a negative triangle count, read
    // as a huge unsigned one, and a draw far past the vertices.
    if (vertices.size() < 3) {
        return D3D_OK;
    }
    return device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP,
                                  static_cast<std::uint32_t>(vertices.size() - 2), vertices.data(),
                                  static_cast<std::uint32_t>(sizeof(strip_vertex_t)));
}

}  // namespace tavrin::puppet
