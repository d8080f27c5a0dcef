// The field scene: the reflection, under-water and final passes, the
// mirror camera and the sky, and the glare.

#include "field/render/field_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/field_port.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/model/model_instance.h"
#include "device/texture/d3d_render_target.h"
#include "device/texture/d3d_texture.h"
#include "field/map/field_map.h"
#include "field/render/field_draw.h"
#include "field/render/scene_local.h"

namespace tavrin::field {

namespace {

// FVF D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct sky_vertex_t {
    // The order and sizes must match kSkyFvf, since the vertices go to the device as raw memory.
    float x, y, z;
    std::uint32_t color;
    float u, v;
};
constexpr std::uint32_t kSkyFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Each byte, alpha included, is averaged by itself and rounded down, so no carry reaches the next
// channel: 0xFF with 0x40 gives 0x9F.
std::uint32_t ChannelAverage(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu)) / 2u) << shift;
    return out;
}

// The multiplication copies one byte into red, green and blue: level 0.5 becomes 128, hence
// 0xFF808080.
std::uint32_t Grey(float level) {
    return 0xFF000000u | ColorByte(level) * 0x010101u;
}

// The model time of the map's first model (0 without one).
double MapTime(::CFieldMap* map) {
    // The cast also gives null for a null map or one of another type; time 0 then leaves the sky
    // unscrolled.
    auto* field_map = dynamic_cast<CFieldMap*>(map);
    if (!field_map || field_map->models().empty() || !field_map->models().front())
        return 0.0;
    return field_map->models().front()->time;
}

// Draws one scene. Run fills the shared members (saved states, light colour, clear flags, final
// viewport) before the steps that read them, so the steps cannot be called on their own.
// state_.passes tells DrawField which pass it is drawing. The object keeps references to the
// context and must not outlive it.
class scene_pass_t {
public:
    scene_pass_t(const scene_context_t& context, gfx::Device& device,
                 const SFieldEnvironment* environment, D3DTexture* target, ::CFieldMap* map)
        : context_(context),
          state_(context.state),
          owner_(context.owner),
          device_(device),
          environment_(environment),
          target_(target),
          map_(map) {}

    // The order matters: the reflection and under-water textures are drawn before the main view,
    // which goes to the scene target if there is one; the glare then carries that picture to the
    // caller's target.
    void Run(const RECT* rectangle) {
        // 1.
        if (environment_)
            PrepareFieldTargets(context_, *environment_);
        // Stencil is cleared only where the device has it, because Direct3D 9 fails a Clear that
        // asks for a stencil buffer that is not there.
        clear_depth_ = D3DCLEAR_ZBUFFER | (context_.caps.stencil ? D3DCLEAR_STENCIL : 0u);
        // 2.
        gfx::Surface* bound = nullptr;
        // Kept so that the end of Run can bind it again. If the read fails, saved_target_ stays
        // empty and that step is left out.
        if (SUCCEEDED(device_.GetRenderTarget(0, &bound)))
            saved_target_ = Ref<gfx::Surface>::adopt(bound);
        SetAddress(D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
        device_.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        // A disabled colour operation ends the texture cascade, so only stage 0 contributes until
        // a draw turns stage 1 on.
        device_.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device_.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        for (std::uint32_t stage = 0; stage < 2; ++stage) {
            device_.SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            device_.SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
            device_.SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            device_.SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        }
        device_.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device_.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        // The alpha test is off at this point; whoever turns it on without another reference keeps
        // texels with an alpha of 96 or more.
        device_.SetRenderState(D3DRS_ALPHAREF, 96);
        device_.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device_.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // 3.
        device_.GetRenderState(D3DRS_LIGHTING, &saved_.lighting);
        // These are read before the sky overwrites lighting, ambient and fog; Reflection puts them
        // back from here for the field.
        device_.GetRenderState(D3DRS_AMBIENT, &saved_.ambient);
        device_.GetRenderState(D3DRS_FOGENABLE, &saved_.fog);
        device_.GetRenderState(D3DRS_FOGCOLOR, &saved_.fog_color);
        // Must follow the reads above, since it looks at the saved lighting flag.
        light_color_ = LightColor();
        // 4.
        viewport_ = FinalViewport(rectangle);

        // An empty slot switches its step off: no reflection, no under-water pass, no separate
        // scene target or no glare.
        Ref<D3DTexture>* const slots = state_.textures;
        // 5.
        if (D3DTexture* reflect = slots[field_state_t::kReflectTarget].get())
            Reflection(*reflect);
        // 6.
        if (D3DTexture* under = slots[field_state_t::kUnderTarget].get()) {
            BindWhole(*under);
            device_.Clear(0, nullptr, D3DCLEAR_TARGET | clear_depth_, 0xFFFFFFFFu, 1.0f, 0);
            state_.passes = kPassUnderWater;
            DrawField(state_, owner_, map_);
        }
        // 7.
        D3DTexture* scene = slots[field_state_t::kSceneTarget].get();
        // Without a scene target the field is drawn straight into the caller's target and the
        // glare step is skipped.
        D3D_SetRenderTarget(scene ? scene : target_);
        // Set after the target, because Direct3D 9 resets the viewport to the whole surface when
        // render target 0 changes.
        D3D_SetViewport(&viewport_);
        // 8.
        if (environment_)
            DrawFieldBackground(owner_, device_, *environment_,
                                slots[field_state_t::kBackgroundImage].get(), viewport_, saved_,
                                clear_depth_);
        // 9.
        state_.passes = 0;
        DrawField(state_, owner_, map_);
        // 10.
        if (scene)
            Glare(*scene, slots[field_state_t::kGlareTarget].get());
        // 11.
        state_.passes = 0;
        // The caller's target is bound here with or without a scene target, so the hook draws over
        // the finished picture.
        if (const core::stage_pair_t* pair = state_.draw_hook; pair && pair->function)
            pair->function(pair->user, 15, 0);
        if (saved_target_) {
            device_.SetRenderTarget(0, saved_target_.get());
            // Binding the target has reset the viewport, so the final one is set again.
            D3D_SetViewport(&viewport_);
        }
    }

private:
    void SetAddress(std::uint32_t u, std::uint32_t v) {
        device_.SetSamplerState(0, D3DSAMP_ADDRESSU, u);
        device_.SetSamplerState(0, D3DSAMP_ADDRESSV, v);
    }

    // Opaque white, or light 0's diffuse colour while lighting is on and
    // light 0 is enabled.
    std::uint32_t LightColor() {
        std::int32_t enabled = 0;
        D3DLIGHT9 light{};
        // The tests run from left to right, so the light is read only once it is known to be
        // enabled.
        if (saved_.lighting == 0 || FAILED(device_.GetLightEnable(0, &enabled)) || !enabled ||
            FAILED(device_.GetLight(0, &light)))
            return 0xFFFFFFFFu;
        const D3DCOLORVALUE& c = light.Diffuse;
        // Packed with alpha in the top byte: a diffuse red of 1, green of 0.5, blue of 0 and alpha
        // of 1 gives 0xFFFF8000.
        return (ColorByte(c.a) << 24) | (ColorByte(c.r) << 16) | (ColorByte(c.g) << 8) |
               ColorByte(c.b);
    }

    // The caller's rectangle comes first, then the size of its target, then the back buffer.
    D3DVIEWPORT9 FinalViewport(const RECT* rectangle) const {
        D3DVIEWPORT9 v{0, 0, 0, 0, 0.0f, 1.0f};
        if (rectangle) {
            v.X = static_cast<std::uint32_t>(std::max(rectangle->left, 0));
            v.Y = static_cast<std::uint32_t>(std::max(rectangle->top, 0));
            // A reversed rectangle gives size 0; without the clamp its negative width would turn
            // into a huge unsigned number.
            v.Width = static_cast<std::uint32_t>(std::max(rectangle->right - rectangle->left, 0));
            v.Height = static_cast<std::uint32_t>(std::max(rectangle->bottom - rectangle->top, 0));
        } else if (target_) {
            v.Width = target_->texture_width;
            v.Height = target_->texture_height;
        } else {
            v.Width = owner_.present_parameters.BackBufferWidth;
            v.Height = owner_.present_parameters.BackBufferHeight;
        }
        return v;
    }

    // `texture` as the render target with a viewport of its whole size.
    void BindWhole(D3DTexture& texture) {
        // The target goes first, since changing it resets the viewport.
        D3D_SetRenderTarget(&texture);
        const D3DVIEWPORT9 whole{0, 0, texture.texture_width, texture.texture_height, 0.0f, 1.0f};
        D3D_SetViewport(&whole);
    }

    // Step 5: the mirrored field into the reflection target.
    void Reflection(D3DTexture& reflect) {
        BindWhole(reflect);
        // A background colour of 0 counts as unset: the fog colour takes its place, or opaque
        // black without fog.
        std::uint32_t color = environment_ ? environment_->bg_color : 0u;
        if (color == 0)
            color = saved_.fog ? saved_.fog_color : 0xFF000000u;
        device_.Clear(0, nullptr, D3DCLEAR_TARGET | clear_depth_, color, 1.0f, 0);
        // Mend: a reflective material without water subsets leaves the water
        // normal zero, whose mirror camera is NaN; the target stays cleared.
        if (state_.water_normal == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
            return;

        // The camera is copied because the mirrored one is written into the device owner, which
        // the later passes read as well.
        const D3DXMATRIX saved_view = owner_.view;
        const D3DXMATRIX saved_projection = owner_.projection;
        const D3DXVECTOR3 saved_eye = owner_.eye;
        const D3DXVECTOR3 saved_at = owner_.look_at;
        const D3DXVECTOR3 saved_up = owner_.up;
        const mirror_camera_t mirror =
            MirrorCamera(owner_.eye, owner_.look_at, state_.water_plane, state_.water_normal);
        D3D_SetLookAt(&mirror.eye, &mirror.at, &mirror.up);
        D3DXMATRIX projection = saved_projection;
        // The mirrored camera is a turned one, not a true reflection. Negating this element flips
        // the picture vertically and supplies the missing reversal.
        projection._22 = -projection._22;
        D3D_SetTransform(D3DTS_PROJECTION, &projection);
        // Called after both the view and the projection have changed, so that what is derived from
        // them matches the mirrored camera.
        D3D_UpdateSceneMatrices();

        // Drawn before the field and without depth, so the field covers it.
        if (D3DTexture* sky = state_.textures[field_state_t::kSkyTexture].get();
            sky && environment_)
            Sky(*sky, mirror.turn);

        // The sky leaves lighting and fog off and ambient white; the field needs the caller's
        // values again.
        device_.SetRenderState(D3DRS_LIGHTING, saved_.lighting);
        device_.SetRenderState(D3DRS_AMBIENT, saved_.ambient);
        device_.SetRenderState(D3DRS_FOGENABLE, saved_.fog);
        const D3DXPLANE& plane = state_.water_plane;
        // Direct3D keeps points where a x + b y + c z + d is not negative. For water at height 2,
        // with plane (0, 1, 0, -2), a point at height 3 stays and one at height 1 is cut out of
        // the reflection.
        const float clip[4] = {plane.a, plane.b, plane.c, plane.d};
        device_.SetClipPlane(0, clip);
        // The value is a bit mask; bit 0 enables clip plane 0.
        device_.SetRenderState(D3DRS_CLIPPLANEENABLE, 1);

        state_.passes = kPassReflection;
        DrawField(state_, owner_, map_);
        D3D_SetTransform(D3DTS_VIEW, &saved_view);
        D3D_SetTransform(D3DTS_PROJECTION, &saved_projection);
        // The three camera vectors are put back by hand beside the matrices, and the update below
        // comes after both.
        owner_.eye = saved_eye;
        owner_.look_at = saved_at;
        owner_.up = saved_up;
        D3D_UpdateSceneMatrices();
        // Left on, the plane would cut the under-water and main passes at the water.
        device_.SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    }

    // The sky plane seen in the reflection, turned as the up vector and
    // placed at the water's bottom point; under fog a fog-coloured veil.
    void Sky(D3DTexture& sky, const D3DXMATRIX& turn) {
        // Needs an environment; Reflection tests for one before calling.
        const SFieldEnvironment& e = *environment_;
        const float w = e.sky_plane[0];
        const float h = e.sky_plane[1];
        const float d = e.sky_plane[2];
        const float repeat = e.sky_plane[3];
        const double time = MapTime(map_);
        const auto a = static_cast<float>(time * e.sky_scroll[0]);
        const auto b = static_cast<float>(time * e.sky_scroll[1]);
        // The tint lies halfway between light 0 and the ambient colour, because lighting itself is
        // off for this quad.
        const std::uint32_t color = ChannelAverage(light_color_, saved_.ambient);
        // A level rectangle at height h, reaching w to each side in x and d in z, in strip order.
        // The texture repeats `repeat` times across it, which relies on the wrap addressing set in
        // Run.
        sky_vertex_t quad[4] = {
            {-w, h, d, color, a, b},
            {w, h, d, color, a + repeat, b},
            {-w, h, -d, color, a, b + repeat},
            {w, h, -d, color, a + repeat, b + repeat},
        };
        // The plane is seen from below through a flipped projection, so either winding has to be
        // drawn.
        device_.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_.SetRenderState(D3DRS_LIGHTING, 0);
        device_.SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
        device_.SetRenderState(D3DRS_FOGENABLE, 0);
        // Neither testing nor writing depth lets the field drawn next cover the sky at whatever
        // distance it lies.
        device_.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_.SetRenderState(D3DRS_ZWRITEENABLE, 0);
        const D3DXMATRIX saved_world = owner_.world;
        D3DXMATRIX place;
        D3DXMatrixTranslation(&place, state_.water_bottom.x, state_.water_bottom.y,
                              state_.water_bottom.z);
        // Turn first, then move; the other order would swing the water's position around the
        // origin.
        const D3DXMATRIX world = turn * place;
        D3D_SetTransform(D3DTS_WORLD, &world);
        D3DTexture::DrawStrip(&sky, kSkyFvf, quad, sizeof(sky_vertex_t));
        // The same quad is drawn again with alpha 0x80, about half opaque. The mask drops the fog
        // colour's own alpha: fog 0x00C0C0C0 gives 0x80C0C0C0.
        if (saved_.fog) {
            for (sky_vertex_t& v : quad)
                v.color = 0x80000000u | (saved_.fog_color & 0x00FFFFFFu);
            device_.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            device_.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device_.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            D3DTexture::DrawStrip(nullptr, kSkyFvf, quad, sizeof(sky_vertex_t));
            device_.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        }
        D3D_SetTransform(D3DTS_WORLD, &saved_world);
        // The field pass that follows needs the depth test again.
        device_.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    }

    // Step 10: the glare over the scene target into the caller's target.
    void Glare(D3DTexture& scene, D3DTexture* glare) {
        // Clamped so that filtering at the edges of the stretched copies does not bring in texels
        // from the opposite side. Both ways out of this method set wrapping again.
        SetAddress(D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        device_.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device_.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
        device_.SetRenderState(D3DRS_FOGENABLE, 0);
        device_.SetRenderState(D3DRS_SPECULARENABLE, 0);
        device_.SetRenderState(D3DRS_LIGHTING, 0);
        device_.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_.SetRenderState(D3DRS_ZWRITEENABLE, 0);
        const D3DVIEWPORT9& v = viewport_;
        // Left, top, right and bottom in pixels. It serves both as the place on the target and as
        // the part of the scene texture to read.
        const float area[4] = {static_cast<float>(v.X), static_cast<float>(v.Y),
                               static_cast<float>(v.X + v.Width),
                               static_cast<float>(v.Y + v.Height)};
        if (glare) {
            BindWhole(*glare);
            // The visible part of the scene is resampled to fill the entire glare target, whatever
            // the size of either.
            const float whole[4] = {0.0f, 0.0f, static_cast<float>(glare->texture_width),
                                    static_cast<float>(glare->texture_height)};
            scene.DrawRectF(whole, area, 0xFFFFFFFFu, 0.0f);
        }
        D3D_SetRenderTarget(target_);
        D3D_SetViewport(&viewport_);
        // With no glare target this is a plain opaque copy of the scene.
        if (!glare) {
            scene.DrawRectF(area, area, 0xFFFFFFFFu, 0.0f);
            SetAddress(D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
            return;
        }
        // 0xD9 is 217 of 255, so the scene is laid down at about 85 percent, leaving headroom for
        // the light added next.
        scene.DrawRectF(area, area, 0xFFD9D9D9u, 0.0f);
        device_.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        // Both factors are ONE, so each glare copy adds to what is already there.
        Blend(D3DBLEND_ONE, D3DBLEND_ONE);
        const SFieldEnvironment* e = environment_;
        // Without an environment the step count is 0 and no copies are added; the dimmed scene is
        // the result.
        const std::int32_t directions = e ? e->glare_counts[0] : 0;
        const std::int32_t steps = e ? e->glare_counts[1] : 0;
        const float spread = e ? e->glare_values[0] : 0.0f;
        const float intensity = e ? e->glare_values[1] : 0.0f;
        const float scene_alpha = e ? e->glare_values[2] : 0.0f;
        const auto width = static_cast<float>(owner_.present_parameters.BackBufferWidth);
        const auto height = static_cast<float>(owner_.present_parameters.BackBufferHeight);
        // With fewer than two directions the copies grow evenly around the centre. Dividing by the
        // steps keeps their sum near the intensity: 0.8 over 4 steps is 0.2 each, grey 0xFF333333.
        if (steps > 0 && directions < 2) {
            const std::uint32_t grey = Grey(intensity / static_cast<float>(steps));
            for (std::int32_t k = 1; k <= steps; ++k) {
                // With 4 steps, spread 0.1 and a back buffer 1000 wide, the first copy grows by
                // 12.5 pixels on each side and the last by 50.
                const float part = static_cast<float>(k) / static_cast<float>(steps) * spread;
                const float dx = part * width / 2.0f;
                const float dy = part * height / 2.0f;
                const float grown[4] = {area[0] - dx, area[1] - dy, area[2] + dx, area[3] + dy};
                glare->DrawRectF(grown, nullptr, grey, 0.0f);
            }
        } else if (steps > 0) {
            // Shared among directions times steps, so adding directions does not brighten the
            // glare. Neither factor is 0 here: directions is at least 2.
            const std::uint32_t grey =
                Grey(intensity / (static_cast<float>(directions) * static_cast<float>(steps)));
            for (std::int32_t j = 0; j < directions; ++j) {
                // The half step turns the fan: 4 directions lie at 45, 135, 225 and 315 degrees.
                const double angle = 2.0 * std::numbers::pi / directions * (j + 0.5);
                for (std::int32_t k = 1; k <= steps; ++k) {
                    const float part = static_cast<float>(k) / static_cast<float>(steps) * spread;
                    // The full width is used, not half as above, because only one side of the copy
                    // moves.
                    const auto du = static_cast<float>(part * width * std::cos(angle));
                    const auto dv = static_cast<float>(std::sin(angle) * part * height);
                    // The copy is stretched, not shifted: a du of -10 moves the left edge out by
                    // 10 and one of +10 the right edge; dv does the same for top and bottom.
                    float moved[4] = {area[0], area[1], area[2], area[3]};
                    (du < 0.0f ? moved[0] : moved[2]) += du;
                    (dv < 0.0f ? moved[1] : moved[3]) += dv;
                    glare->DrawRectF(moved, nullptr, grey, 0.0f);
                }
            }
        }
        // Back to ordinary alpha blending, so that the scene can be laid over the sum at partial
        // opacity: a scene_alpha of 0.25 gives colour 0x40FFFFFF.
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        if (scene_alpha > 0.0f)
            scene.DrawRectF(area, area, (ColorByte(scene_alpha) << 24) | 0x00FFFFFFu, 0.0f);
        SetAddress(D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    }

    // Sets the factors only; they have no effect until alpha blending is enabled.
    void Blend(std::uint32_t source, std::uint32_t destination) {
        device_.SetRenderState(D3DRS_SRCBLEND, source);
        device_.SetRenderState(D3DRS_DESTBLEND, destination);
    }

    const scene_context_t& context_;
    field_state_t& state_;
    D3DApplication& owner_;
    gfx::Device& device_;
    const SFieldEnvironment* environment_;
    // Null stands for the back buffer's size in FinalViewport.
    D3DTexture* target_;
    ::CFieldMap* map_;
    Ref<gfx::Surface> saved_target_;
    saved_lighting_t saved_;
    // Filled in Run after the lighting state is read, and used for the sky's tint.
    std::uint32_t light_color_ = 0xFFFFFFFFu;
    std::uint32_t clear_depth_ = D3DCLEAR_ZBUFFER;
    D3DVIEWPORT9 viewport_{};
};

}  // namespace

std::uint32_t ColorByte(float value) {
    // The negated test also catches NaN, which then fails the second comparison and gives 0
    // instead of an undefined conversion.
    if (!(value < 1.0f))
        return value >= 1.0f ? 255u : 0u;
    if (value <= 0.0f)
        return 0u;
    // Adding one half rounds to the nearest byte: 0.5 gives 128.
    return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

mirror_camera_t MirrorCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXPLANE& plane,
                             const D3DXVECTOR3& normal) {
    mirror_camera_t mirror;
    // This is the squared length. Dividing by it lets the point reflection work with a normal of
    // any length, as long as the plane has the same scale.
    const float length = D3DXVec3Dot(&normal, &normal);
    const auto reflect = [&](const D3DXVECTOR3& p) {
        // A zero normal has no direction to reflect along, so the point stays where it is.
        if (length == 0.0f)
            return p;
        // Along minus the normal to the plane (h), then as far again.
        const float t = D3DXPlaneDotCoord(&plane, &p) / length;
        // For the plane y = 2 and the point (5, 10, 3), t is 8, h is (5, 2, 3) and the mirrored
        // point is (5, -6, 3).
        const D3DXVECTOR3 h = p - normal * t;
        return h * 2.0f - p;
    };
    mirror.eye = reflect(eye);
    mirror.at = reflect(at);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &up, &normal);
    // For a unit normal this is the sine of its tilt away from straight up.
    const float sine = D3DXVec3Length(&axis);
    // Rounding can push the sine slightly above 1, where asin would give NaN.
    float angle = std::asin(std::min(sine, 1.0f));
    // The sine is the same for a tilt and its supplement, so a normal facing down takes the larger
    // one: a sine of 0.5 means 150 degrees, not 30.
    if (normal.y < 0.0f)
        angle = std::numbers::pi_v<float> - angle;
    // Over level water the cross product vanishes and cannot be normalised. A fixed level axis
    // serves, because twice the angle is then about nothing or a full turn.
    if (sine < 1e-6f)
        axis = D3DXVECTOR3(-1.0f, 0.0f, 0.0f);
    else
        axis /= sine;
    // Turning by the angle brings up onto the normal, and twice the angle carries it as far
    // beyond: a tilt of 10 degrees turns by 20.
    D3DXMatrixRotationAxis(&mirror.turn, &axis, 2.0f * angle);
    D3DXVec3TransformNormal(&mirror.up, &up, &mirror.turn);
    return mirror;
}

// Without a device nothing is drawn. A null map falls back to the first one in the state and stays
// null if there is none.
void RenderFieldScene(const scene_context_t& context, const SFieldEnvironment* environment,
                      D3DTexture* target, const RECT* viewport, ::CFieldMap* map) {
    gfx::Device* device = context.owner.device;
    if (!device)
        return;
    if (!map && !context.state.maps.empty())
        map = context.state.maps.front();
    // Made anew for each call, so no saved state carries over to the next frame.
    scene_pass_t pass(context, *device, environment, target, map);
    pass.Run(viewport);
}

}  // namespace tavrin::field
