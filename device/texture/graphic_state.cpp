/*
 * Builds the device state for 2D, 3D and inverted-texture drawing out of member guards, so
 * constructing an object applies the state and destroying it puts the guarded values back. Members
 * are made in the order the class declares them, and array elements in the order listed, which
 * fixes the undo order. The 3D object goes on to set sampler 0 directly from the filter settings,
 * relying on guards that have already saved those values. The lights and materials are shared
 * statics, and a light is copied before it is written.
 */
#include "device/texture/graphic_state.h"

#include <algorithm>
#include <utility>

#include "base/math/d3dx_math.h"
#include "device/common/shell_values.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"

namespace tavrin::graphic {
namespace {

using rs = render_state_guard_t;
using ss = sampler_state_guard_t;
using ts = stage_state_guard_t;

}  // namespace

D3DTEXTUREFILTERTYPE texture_filter_for_scale(float display_scale) {
    // The comparison is exact, so a scale of 1.25 or even 1.001 gives LINEAR.
    return display_scale == 1.0f ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}

D3DTEXTUREFILTERTYPE default_texture_filter() {
    static const D3DTEXTUREFILTERTYPE filter = texture_filter_for_scale(DisplayScale);
    return filter;
}

filter_setting_t filter_from_setting(std::int32_t setting) {
    // Negative settings count as 0.
    if (setting <= 0)
        return {D3DTEXF_POINT, 1};
    if (setting == 1)
        return {D3DTEXF_LINEAR, 1};
    // Settings beyond 32 would shift past the word; they ask for the most.
    const std::int32_t shift = std::min(setting - 1, 31);
    // Setting 2 gives 2, setting 5 gives 16, and 32 or more gives 2^31. The constant is unsigned
    // so that a shift by 31 stays defined.
    return {D3DTEXF_ANISOTROPIC, 1u << shift};
}

D3DLIGHT9* writable_light(std::shared_ptr<D3DLIGHT9>& holder) {
    if (holder && holder.use_count() == 1)
        return holder.get();
    // The copy is made before the holder lets go of the old light, so other holders see no change.
    // The returned pointer is good only while some holder keeps this light.
    holder = std::make_shared<D3DLIGHT9>(holder ? *holder : D3DLIGHT9{});
    return holder.get();
}

std::shared_ptr<D3DLIGHT9> default_light() {
    static D3DLIGHT9 light{};
    // The light is static, so the deleter must not free it. This reference lives as long as the
    // static, so a holder's count is at least 2 and writable_light copies rather than changing the
    // constant.
    static const std::shared_ptr<D3DLIGHT9> shared(&light, [](D3DLIGHT9*) {});
    return shared;
}

std::shared_ptr<const D3DLIGHT9> default_directional_light() {
    static const std::shared_ptr<const D3DLIGHT9> shared = [] {
        // make_shared zeroes the record, which is what leaves the colours and the remaining fields
        // at 0. The light becomes const once it is filled in.
        auto light = std::make_shared<D3DLIGHT9>();
        light->Type = D3DLIGHT_DIRECTIONAL;
        D3DXVECTOR3 direction(0.0f, 1.0f, 0.0f);
        D3DXVec3Normalize(&direction, &direction);
        light->Direction = {direction.x, direction.y, direction.z};
        return std::shared_ptr<const D3DLIGHT9>(std::move(light));
    }();
    return shared;
}

std::shared_ptr<const D3DMATERIAL9> default_material() {
    static const std::shared_ptr<const D3DMATERIAL9> shared = [] {
        // Zeroed in the same way, so only diffuse and ambient need values.
        auto material = std::make_shared<D3DMATERIAL9>();
        material->Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        material->Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        return std::shared_ptr<const D3DMATERIAL9>(std::move(material));
    }();
    return shared;
}

light_slot_t::light_slot_t() : light(default_light()) {
    // The holder shares the constant light, so this makes a copy of it.
    D3DLIGHT9* writable = writable_light(light);
    gfx::Device* device = D3D_CurrentDevice();
    // Without a device set_ok stays false, but the holder still has its own light.
    set_ok = device && SUCCEEDED(device->SetLight(index, writable));
}

// The stream and index guards are not listed but are still made, after the texture guard, by their
// default constructors. The guards cannot be copied, so each array element is built in place, and
// the element counts must match the array sizes in the class. With GREATER and a reference of 0,
// pixels of alpha 0 are dropped and those of alpha 1 or more are kept.
auto_2d_state_t::auto_2d_state_t()
    : fvf_(D3DFVF_XYZRHW | D3DFVF_DIFFUSE),
      texture_(0),
      render_{
          rs{D3DRS_CULLMODE, D3DCULL_CCW},
          rs{D3DRS_LIGHTING, 0},
          rs{D3DRS_SPECULARENABLE, 0},
          rs{D3DRS_FOGENABLE, 0},
          rs{D3DRS_ZENABLE, 0},
          rs{D3DRS_ZWRITEENABLE, 1},
          rs{D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
          rs{D3DRS_DEPTHBIAS, 0},
          rs{D3DRS_SLOPESCALEDEPTHBIAS, 0},
          rs{D3DRS_ALPHATESTENABLE, 1},
          rs{D3DRS_ALPHAFUNC, D3DCMP_GREATER},
          rs{D3DRS_ALPHAREF, 0},
          rs{D3DRS_ALPHABLENDENABLE, 1},
      },
      samplers_{
          ss{0, D3DSAMP_MINFILTER, default_texture_filter()},
          ss{1, D3DSAMP_MINFILTER, D3DTEXF_POINT},
          ss{0, D3DSAMP_MAGFILTER, default_texture_filter()},
          ss{1, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
          ss{0, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
          ss{1, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
          ss{0, D3DSAMP_MIPMAPLODBIAS, 0},
          ss{1, D3DSAMP_MIPMAPLODBIAS, 0},
          ss{0, D3DSAMP_MAXMIPLEVEL, 0},
          ss{1, D3DSAMP_MAXMIPLEVEL, 0},
          ss{0, D3DSAMP_MAXANISOTROPY, 1},
          ss{1, D3DSAMP_MAXANISOTROPY, 1},
          ss{0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
          ss{1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
          ss{0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
          ss{1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
          ss{0, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
          ss{1, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
          ss{0, D3DSAMP_BORDERCOLOR, 0},
          ss{1, D3DSAMP_BORDERCOLOR, 0},
      },
      blend_(default_blend()) {}

// Entries without a value only save. Drawing code can therefore change ambient, fog or specular
// while the object lives and have the old values return at the end. Light 0 is set here but not
// enabled, so code that needs it must enable it; the last guard then restores the enable state.
auto_3d_state_t::auto_3d_state_t()
    : texture_(0),
      render_{
          rs{D3DRS_CULLMODE, D3DCULL_CCW},
          rs{D3DRS_LIGHTING, 1},
          rs{D3DRS_ZENABLE, 1},
          rs{D3DRS_ZWRITEENABLE, 1},
          rs{D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
          rs{D3DRS_DEPTHBIAS, 0},
          rs{D3DRS_SLOPESCALEDEPTHBIAS, 0},
          rs{D3DRS_ALPHATESTENABLE, 1},
          rs{D3DRS_ALPHAFUNC, D3DCMP_GREATER},
          rs{D3DRS_ALPHAREF, 0},
          rs{D3DRS_ALPHABLENDENABLE, 1},
          rs{D3DRS_AMBIENT},
          rs{D3DRS_SPECULARENABLE},
          rs{D3DRS_FOGENABLE},
          rs{D3DRS_FOGVERTEXMODE},
          rs{D3DRS_FOGTABLEMODE},
          rs{D3DRS_FOGCOLOR},
          rs{D3DRS_RANGEFOGENABLE},
          rs{D3DRS_FOGSTART},
          rs{D3DRS_FOGEND},
      },
      samplers_{
          ss{0, D3DSAMP_MINFILTER},
          ss{1, D3DSAMP_MINFILTER, D3DTEXF_POINT},
          ss{0, D3DSAMP_MAGFILTER},
          ss{1, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
          ss{0, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
          ss{1, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
          ss{0, D3DSAMP_MIPMAPLODBIAS, 0},
          ss{1, D3DSAMP_MIPMAPLODBIAS, 0},
          ss{0, D3DSAMP_MAXMIPLEVEL, 0},
          ss{1, D3DSAMP_MAXMIPLEVEL, 0},
          ss{0, D3DSAMP_MAXANISOTROPY},
          ss{1, D3DSAMP_MAXANISOTROPY, 1},
      },
      light_enable_(0) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return;
    // Sampler 0's filters were saved above and are put back with them.
    const filter_setting_t min = filter_from_setting(TextureFilterMin);
    const filter_setting_t mag = filter_from_setting(TextureFilterMag);
    // Set directly, not through new guards, and read from the settings at each construction,
    // unlike the 2D filter, which is fixed at first use.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, min.filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, mag.filter);
    // A sampler has one anisotropy limit for both filters, so the larger wins: settings 3 and 1
    // give 4 and 1, and 4 is set.
    device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY,
                            std::max(min.max_anisotropy, mag.max_anisotropy));
}

// The old value is taken before the body clears it. Nested objects work because the inner one
// saves and restores 0, and the outer one brings back the original.
auto_invert_texture01_t::permission_off_t::permission_off_t() : saved(ShaderPermission) {
    ShaderPermission = 0;
}

auto_invert_texture01_t::permission_off_t::~permission_off_t() {
    ShaderPermission = saved;
}

auto_invert_texture01_t::auto_invert_texture01_t()
    : stages_{
          ts{0, D3DTSS_CONSTANT, 0xFFFFFFFFu},    ts{0, D3DTSS_COLORARG1, D3DTA_CONSTANT},
          ts{0, D3DTSS_COLOROP, D3DTOP_SUBTRACT}, ts{0, D3DTSS_COLORARG2, D3DTA_TEXTURE},
          ts{0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, ts{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          ts{1, D3DTSS_COLORARG1, D3DTA_CURRENT}, ts{1, D3DTSS_COLOROP, D3DTOP_MODULATE},
          ts{1, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, ts{1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
          ts{1, D3DTSS_ALPHAOP, D3DTOP_MODULATE}, ts{1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
          ts{2, D3DTSS_COLOROP, D3DTOP_DISABLE},  ts{2, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
      } {}

}  // namespace tavrin::graphic
