// The row of ice needles raised one after another along a direction.

#include <string>

#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/math/random.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/barrage/barrage.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"
#include "platform/path.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Loads the texture `name` (a relative name as an effect texture path) in
// the effect texture format, at the runtime's reduction, into `holder`.
// Nothing is held when it does not load.
void hold_in_effect_format(runtime_t& runtime, CResourceHolder& holder, const char16_t* name) {
    std::u16string path = name;
    if (!platform::is_path_separator(path[0]) && !platform::has_drive_letter(path)) {
        if (runtime.file_kinds == nullptr) {
            LogPrintf("%s: no file kinds for %S", "CIceNeedle2", name);
            return;
        }
        path = CreateFileName(*runtime.file_kinds, kEffectTextureKind, name);
    }
    const D3DFORMAT format = GetEffectTextureFormat(runtime, path.c_str());
    D3DTexture* loaded = nullptr;
    D3D_TextureSizeDivisor = EffectTextureDivisor(runtime.texture_reduction);
    const HRESULT result = D3D_LoadTexture(path.c_str(), &loaded, 0, 0, format, D3DPOOL_MANAGED);
    D3D_TextureSizeDivisor = 1;
    if (SUCCEEDED(result) && loaded != nullptr)
        holder.AddTexture(loaded);
}

}  // namespace

namespace efEffect {

CIceNeedle2::CIceNeedle2(runtime_t& runtime, const float start[3], const float direction[3],
                         float size, std::int32_t count)
    : CEffect(runtime, 5, 1, 1, 0.0, 1),
      start{start[0], start[1], start[2]},
      direction{direction[0], direction[1], direction[2]},
      size(size),
      count(count) {
    const call_scope_t reported(runtime, this, "CIceNeedle2", start, direction, size, count);
    for (const char16_t* key : {u"ice_00", u"cross_00", u"wind_00"})
        hold_in_effect_format(runtime, resources, key);
}

CIceNeedle2::~CIceNeedle2() {
    resources.ReleaseAll();
}

void CIceNeedle2::raise_needle(std::int32_t index) {
    runtime_t& rt = runtime();
    const float l = size;
    const std::int32_t g = made;
    const float along = 1.5f * l * static_cast<float>(g);
    const float Q[3] = {start[0] + direction[0] * along, start[1] + direction[1] * along + 0.3f,
                        start[2] + direction[2] * along};
    // Counted from the needle's own due time, so needles made together in
    // one long step keep their spacing in time.
    const double age = time - static_cast<double>(g) * period;

    for (int c = 0; c < 2; ++c) {
        CEffectModel* const crystal = SpawnIceCrystal(rt, Q, l, needleLifetime, 0.2f);
        if (crystal == nullptr)
            continue;
        crystal->axis[0] = 0.0f;
        crystal->axis[1] = 1.0f;
        crystal->axis[2] = 0.0f;
        crystal->turn_to_axis = 1;
        set_track<3>(crystal->scale_track, TrackLerp3, curve_t(CurveRoot2Quarter),
                     {l, 3.0f * l, l});
        crystal->time = age;
    }

    SpawnIceNeedleGlows(rt, Q, l, needleLifetime);

    for (int k = 0; k < 2; ++k) {
        const float E = 2.8f * l * (0.8f + 0.4f * draw_u(rt));
        SpawnWindPuff(rt, Q, 0x64FFFFFFu, needleLifetime, 0.4f * E, E, 2);
        SpawnWindPuff(rt, Q, 0x64FFFFFFu, needleLifetime, 0.2f * E, 0.7f * E, 2);
        if (CPrimitive* const ring =
                SpawnGlowPrimitive(rt, u"circle_04", Q, 0.4, 1.2f * E, 0x3CFFFFFFu, nullptr))
            ring->time = -0.08 * index;
    }

    PlaySE(rt, u"ef051", 100, 0.0);
    ++made;
}

bool CIceNeedle2::Update(double dt) {
    const double t = time;
    if (made < count && period != 0.0) {
        const std::uint32_t due = EmissionCount(t, dt, period);
        for (std::uint32_t e = 0; e < due && made < count; ++e)
            raise_needle(static_cast<std::int32_t>(e));
    }
    // Mended: the closing sounds were played in every step from the needle
    // lifetime on, as often as the frame rate made steps; they sound once,
    // in the step that passes it.
    if (PassedMark(needleLifetime)) {
        PlaySE(runtime(), u"ef095", 100, 0.0);
        PlaySE(runtime(), u"ef376", 100, 0.0);
    }
    return t < (static_cast<double>(count) - 1.0) * period + needleLifetime;
}

}  // namespace efEffect

}  // namespace tavrin::effect
