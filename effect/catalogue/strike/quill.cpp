// The quill strike: a field model dropped, squashed and faded; and the
// ground burst of rising rings, glow discs, flame rings and smoke.

#include <algorithm>
#include <cmath>

#include "base/math/d3dx_math.h"
#include "device/model/model_instance.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr std::int32_t kFieldModelKind = 20;
// The squash takes up this share, and the model then rests at its normal size for the remaining
// 0.3 before it fades.
constexpr double kSquashShare = 0.7;  // of the squash time

// Sets the model's world matrix: scaled first, then turned about the vertical, then moved. The
// null arguments leave the centres at the model's origin.
void place(CModel& model, const D3DXVECTOR3& scaling, float yaw, const D3DXVECTOR3& at) {
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXQUATERNION turn;
    D3DXQuaternionRotationAxis(&turn, &up, yaw);
    D3DXMATRIX world;
    D3DXMatrixTransformation(&world, nullptr, nullptr, &scaling, nullptr, &turn, &at);
    model.SetMatrix(&world);
}

}  // namespace

namespace efEffect {

// Loads the model and parks it at the top of its drop. Scale 7 gives the model's own size, and the
// yaw is half a turn from the angle asked for.
CQuillStrike::CQuillStrike(runtime_t& runtime, const float position[3], float scale, float angle)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      holder(runtime),
      modelSize(scale / 7.0f),
      scale(scale),
      position{position[0], position[1], position[2]},
      yaw(angle + kPi) {
    const call_scope_t reported(runtime, this, "CQuillStrike", position, scale, angle);
    if (LoadEffectFieldMap(holder, u"effect\\obj033", kFieldModelKind, true)) {
        // Scaling by zero keeps the model out of sight until the first Update places it properly.
        const D3DXVECTOR3 none(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 above(position[0], position[1] + dropHeight, position[2]);
        D3DXMATRIX world;
        D3DXMatrixTransformation(&world, nullptr, nullptr, &none, nullptr, nullptr, &above);
        holder.model->SetMatrix(&world);
    }
}

CQuillStrike::~CQuillStrike() = default;

// Runs the model through fall, squash and fade on one clock, setting its matrix anew each step. A
// model that did not load ends the effect on the first call.
bool CQuillStrike::Update(double) {
    if (holder.model == nullptr || time >= fallTime + squashTime + fadeTime)
        return false;
    // Share of the fall, held at 1 afterwards, so the model stays on the ground and its spin stops
    // at the full angle.
    const auto a = static_cast<float>(std::min(1.0, time / fallTime));
    const D3DXVECTOR3 at(position[0], position[1] + (1.0f - a) * dropHeight, position[2]);
    D3DXVECTOR3 scaling(modelSize, modelSize, modelSize);
    const double squashEnd = kSquashShare * squashTime;
    if (time >= fallTime && time < fallTime + squashEnd) {
        // Half a sine wave, 0 at both ends and 1 in the middle, so the shape leaves and regains
        // its normal size without a jump. At the middle a model of size 1 is 2 wide and 0.5 high.
        const auto w =
            static_cast<float>(std::sin(3.141592653589793 * (time - fallTime) / squashEnd));
        scaling = D3DXVECTOR3(modelSize * (1.0f + w), modelSize * (1.0f - w / 2.0f),
                              modelSize * (1.0f + w));
    }
    place(*holder.model, scaling, a * spin + yaw, at);
    // Reaching this line with the end test above passed means fadeTime is greater than 0, so the
    // division holds, and the alpha runs from 1 down without reaching 0.
    if (time >= fallTime + squashTime)
        SetEffectFieldMapAlpha(holder,
                               static_cast<float>(1.0 - (time - fallTime - squashTime) / fadeTime));
    if (PassedMark(fallTime))
        land();
    return true;
}

// The impact, made when the fall time is crossed: two smokes slightly above the ground, two rings
// and the sounds. For scale 10 the smoke sits 1.75 up.
void CQuillStrike::land() {
    runtime_t& rt = runtime();
    const float s = scale;
    const float raised[3] = {position[0], position[1] + 0.175f * s, position[2]};
    for (int i = 0; i < 2; ++i) {
        auto* const smoke =
            new CSmoke(rt, raised, 1.0f, 0.0f, 0.7f * s, 0xA0F0F0F0u, nullptr, 0.015);
        smoke->time = 0.4;
    }
    for (int i = 0; i < 2; ++i) {
        CEffectModel* const ring =
            SpawnCylinderModelFade(rt, position, 0x506464C8u, 2.0f * s, 0x64C85032u, 1.0f, 0.7);
        // A clock below zero delays the second ring by 0.07, so the two follow each other.
        if (ring != nullptr && i == 1)
            ring->time = -0.07;
    }
    for (const char16_t* key : {u"ef060", u"ef061", u"ef803"})
        PlaySE(rt, key, 100, 0.0);
}

}  // namespace efEffect

efEffect::CQuillStrike* SpawnQuillStrike(runtime_t& runtime, const float position[3], float scale,
                                         float angle) {
    const call_scope_t reported(runtime, "SpawnQuillStrike", position, scale, angle);
    auto* const quill = new efEffect::CQuillStrike(runtime, position, scale, angle);
    PlaySE(runtime, u"ef70z", 100, 0.0);
    return quill;
}

// Spawns two waves of three bands, each band with a disc on the same delay, then two rings, two
// smokes and the sounds.
void SpawnGroundBurst(runtime_t& runtime, const float point[3], float size) {
    const call_scope_t reported(runtime, "SpawnGroundBurst", point, size);
    const float s = size;
    const float r = 0.4f * s;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i) {
            // The delays are 0, 0.05 and 0.1 for the first wave and 0.2, 0.25 and 0.3 for the
            // second.
            const double delay = 0.05 * i + 0.2 * j;
            EffectModelParam param;
            for (int c = 0; c < 3; ++c)
                param.position[c] = point[c];
            param.scale[0] = 0.0f;
            param.scale[1] = 1.6f * s;
            param.scale[2] = 0.0f;
            param.angle = draw_u(runtime) * kTwoPi;
            param.first_colour = param.last_colour = 0x3287CDEBu;
            param.uv[0] = 0.0f;
            param.uv[1] = 0.0f;
            param.uv[2] = 3.0f;
            param.uv[3] = 0.8f;
            auto* const band = new CEffectModel(runtime, &param, 0.4, 5);
            if (!band->model.BuildCylinder(16, 1.0f, 1.0f)) {
                // A band without a cylinder is removed again, and the continue leaves out its disc
                // as well; the other pairs are not affected.
                delete band;
                continue;
            }
            LoadEffectTexture(runtime, band->texture, u"effect01");
            // The band opens from no width while it drops: for size 10 it goes from 0 wide and 16
            // high to 4 wide and 2 high.
            set_track<3>(band->scale_track, TrackLerp3, curve_t(CurveLinear), {r, 0.5f * r, r});
            set_track<4>(band->uv_track, TrackLerpRect, curve_t(CurveRoot2),
                         {0.0f, 0.0f, 1.0f, 1.0f});
            set_track<1>(band->alpha_track, TrackFadeInHoldOut, curve_t(CurveLinear), {0.3f},
                         {0.6f});
            // The first colour is the record's 87CDEB written as fractions, and the second is
            // C85032. Change the record's colour and this one together.
            const float from[4] = {135.0f / 255.0f, 205.0f / 255.0f, 235.0f / 255.0f, 0.0f};
            const float to[4] = {200.0f / 255.0f, 80.0f / 255.0f, 50.0f / 255.0f, 0.0f};
            band->model.SetRingColor(from, to, curve_t(CurveLinear));
            band->axis[0] = 0.0f;
            band->axis[1] = 1.0f;
            band->axis[2] = 0.0f;
            // The record's alpha 0x32 is already 50, so this keeps it for the first colour, while
            // the next line doubles it to 100 for the last.
            band->base.first_colour = with_alpha(band->base.first_colour, 50);
            band->base.last_colour = with_alpha(band->base.last_colour, 100);
            band->turn_to_axis = 1;
            band->time = -delay;

            CPrimitive* const disc = register_with(
                u"Circle_11", new CPrimitive(runtime, record(point, 0.0f, 0.0f, 0x64C89664u), 5, 1,
                                             kUpAxis, 0.29));
            if (disc == nullptr)
                continue;
            set_track<2>(disc->size_track, TrackLerp2, curve_t(CurveRoot2), {0.5f * s, 0.5f * s});
            set_envelope(disc->alpha_track, 0.2f, 0.3f);
            // The same delay as its band, so the two start together.
            disc->time = -delay;
        }
    }
    for (int i = 0; i < 2; ++i) {
        CEffectModel* const ring =
            SpawnCylinderModelFade(runtime, point, 0x506464C8u, 1.5f * s, 0x64C85032u, 1.0f, 0.7);
        if (ring != nullptr && i == 1)
            ring->time = -0.07;
    }
    const float raised[3] = {point[0], point[1] + 0.0625f * s, point[2]};
    for (int i = 0; i < 2; ++i) {
        auto* const smoke = new efEffect::CSmoke(runtime, raised, 1.0f, 0.0f, 0.5f * s, 0x78F0F0F0u,
                                                 nullptr, 0.012);
        smoke->time = 0.2;
    }
    for (const char16_t* key : {u"se910", u"ef060", u"ef073"})
        PlaySE(runtime, key, 100, 0.0);
}

// The ground burst with three glows on top: two coloured ones, the second 0.08 later, and a white
// one of twice their size that starts at once.
void SpawnGroundBurstGlow(runtime_t& runtime, const float point[3], float size) {
    const call_scope_t reported(runtime, "SpawnGroundBurstGlow", point, size);
    SpawnGroundBurst(runtime, point, size);
    for (int i = 0; i < 2; ++i) {
        if (CPrimitive* const glow = SpawnGlowPrimitive(runtime, u"circle_11", point, 0.4,
                                                        2.0f * size, 0x64C86432u, nullptr))
            glow->time = -0.08 * i;
    }
    SpawnGlowPrimitive(runtime, u"circle_04", point, 0.4, 4.0f * size, 0x64FFFFFFu, nullptr);
}

}  // namespace tavrin::effect
