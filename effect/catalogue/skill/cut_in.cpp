// The cut-in pictures: one or two screen pictures with ten after-images,
// and for pictures 10 and 20 the slash sequence with its streak and band
// planes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/files/file_kinds.h"
#include "base/log.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/skill/skill.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "platform/path.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The general picture kind ("bmp\%s", ".png" then ".jpg").
constexpr std::int32_t kPictureKind = 17;
// The slash runs in at 0 to 0.267 s, drifts to 0.867 s, runs out to 1.133 s and then holds for ten
// trail periods (0.667 s), which makes 1.8 s in all.
constexpr double kSegmentIn = 0.2666667;
constexpr double kSegmentDrift = 0.6;
// Equal to the run in, the drift and the run out together, so the streak planes last until the
// hold begins. Change it along with the two segment times above.
constexpr double kPlaneLife = 1.1333333;
constexpr float kPlaneSpan = 0.6f;

std::string format_name(const char* format, std::int32_t picture, char letter) {
    char buffer[48];
    // snprintf returns the length it needed, or a negative value on failure. The longest form here
    // is 12 characters, 11 for the number and one letter, so n stays below the buffer size and can
    // serve as the string length. Longer formats would need a larger buffer.
    const int n = std::snprintf(buffer, sizeof buffer, format, picture, letter);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string cutin_form(std::int32_t picture, std::int32_t letter) {
    // Mended: 'a' + index overflowed for the largest indices a request can
    // give; the letter is taken modulo 256 as the byte it becomes.
    const char c = static_cast<char>((0x61u + static_cast<std::uint32_t>(letter)) & 0xFFu);
    // Picture 7 with letter 2 gives effect\cutin07c. The zero padding shows only for single
    // digits, as numbers from 10 up already fill the width.
    if (picture < 100)
        return format_name("effect\\cutin%02d%c", picture, c);
    if (picture < 1000)
        return format_name("effect\\cutin%03d%c", picture, c);
    return format_name("effect\\cutin%04d%c", picture, c);
}

bool is_absolute(std::u16string_view path) {
    // The empty test must come first, because path[0] is read right after it.
    return !path.empty() &&
           (platform::is_path_separator(path[0]) || platform::has_drive_letter(path));
}

// The picture of `name`: the general picture kind, or when that gives no
// absolute path the effect picture kind; shared through the texture cache
// in the effect texture format. Null when it does not load.
Ref<D3DTexture> load_picture(runtime_t& runtime, const std::string& name) {
    // An empty name means that formatting failed. It is logged and ends as a null picture, just as
    // a file that fails to load does.
    if (runtime.file_kinds == nullptr || name.empty()) {
        LogPrintf("%s: no file kinds for %s", "CCutIn", name.c_str());
        return {};
    }
    // Each byte becomes one UTF-16 unit, which is exact for the ASCII names built above.
    const std::u16string wide(name.begin(), name.end());
    std::u16string path = CreateFileName(*runtime.file_kinds, kPictureKind, wide.c_str());
    if (!is_absolute(path))
        path = CreateFileName(*runtime.file_kinds, kEffectTextureKind, wide.c_str());
    if (path.empty())
        return {};
    // The cached texture has other holders, so share takes a further reference. A freshly loaded
    // one arrives with a reference of its own, which adopt takes over below. Swapping the two
    // would leak the loaded texture or release the cached one too early.
    if (D3DTexture* const found = D3DTexture::Find(path.c_str(), 0, D3DFMT_UNKNOWN))
        return Ref<D3DTexture>::share(found);
    D3DTexture* loaded = nullptr;
    const HRESULT result =
        D3D_LoadTexture(path.c_str(), &loaded, 0, 0, GetEffectTextureFormat(runtime, path.c_str()),
                        D3DPOOL_MANAGED);
    if (FAILED(result) || loaded == nullptr)
        return {};
    return Ref<D3DTexture>::adopt(loaded);
}

// The pre-transformed quads' depth for the life of the guard.
class sprite_depth_guard_t {
public:
    // The old depth is saved in the initialiser, before the body overwrites the global, and the
    // destructor puts it back on every way out of the scope. Copying is deleted because a second
    // destructor would restore the depth a second time.
    explicit sprite_depth_guard_t(float depth) : saved_(D3D_Depth2D) { D3D_Depth2D = depth; }
    ~sprite_depth_guard_t() { D3D_Depth2D = saved_; }
    sprite_depth_guard_t(const sprite_depth_guard_t&) = delete;
    sprite_depth_guard_t& operator=(const sprite_depth_guard_t&) = delete;

private:
    float saved_;
};

std::int32_t edge(float value) {
    return SaturateToInt32(value);
}

// A channel value truncated into 0..255, NaN 0.
std::uint32_t channel(float value) {
    // Written as a negated comparison because every comparison with NaN is false: NaN lands here,
    // while a test for value <= 0 would let it through to the cast. The upper bound is likewise
    // tested before the cast, since converting an out-of-range float is undefined.
    if (!(value > 0.0f))
        return 0u;
    return value >= 255.0f ? 255u : static_cast<std::uint32_t>(value);
}

}  // namespace

std::int32_t WholeFromValue(double value) {
    // The finite test is what sends the infinities to 0. SaturateToInt32 alone, as in edge, would
    // be left to handle them itself.
    return std::isfinite(value) ? SaturateToInt32(value) : 0;
}

std::string CutInPictureName(std::int32_t picture, std::int32_t letter) {
    if (letter >= 0)
        return cutin_form(picture, letter);
    // These formats have no letter field, so the 0 passed for it is ignored by printf rules.
    // Picture 7 gives effect\cut007.
    if (picture < 1000)
        return format_name("effect\\cut%03d", picture, 0);
    return format_name("effect\\cut%04d", picture, 0);
}

std::string CutInSecondName(std::int32_t picture, std::int32_t letter) {
    return cutin_form(picture, letter);
}

namespace efEffect {

CCutIn::CCutIn(runtime_t& runtime, std::int32_t picture, std::int32_t letter, std::int32_t second,
               float opacity, const float* position, const float* scale, std::int32_t trailLength,
               std::uint8_t mirror, std::uint8_t sound)
    : CEffect(runtime, 8, 1, 1, 0.0, 3),
      screen_scale(DisplayScale),
      opacity(opacity),
      mirror(mirror) {
    // The position and the scale are pairs: the record takes them by value
    // (the position as a point on the screen plane).
    //
    // Mended: the record read both through their pointers as three floats,
    // one past the end of the pairs.
    const float at[3] = {position != nullptr ? position[0] : 0.0f,
                         position != nullptr ? position[1] : 0.0f, 0.0f};
    const float sx = scale != nullptr ? scale[0] : 1.0f;
    const float sy = scale != nullptr ? scale[1] : 1.0f;
    const call_scope_t reported(runtime, this, "CCutIn", picture, letter, second, opacity, at, sx,
                                sy, trailLength, mirror, sound);
    first_picture = load_picture(runtime, CutInPictureName(picture, letter));
    // The holder gets a reference of its own, made by share and given up by detach, while
    // first_picture keeps the one it has. A picture that failed to load is not added, and Draw
    // then shows nothing.
    if (first_picture)
        resources.AddTexture(Ref<D3DTexture>::share(first_picture.get()).detach());
    // Zero stands for no second picture. The second one uses the same letter as the first.
    if (second != 0) {
        second_picture = load_picture(runtime, CutInSecondName(second, letter));
        if (second_picture)
            resources.AddTexture(Ref<D3DTexture>::share(second_picture.get()).detach());
    }
    // Offsets are in unscaled units: draw_picture multiplies them by the picture's scale and the
    // screen scale. At screen scale 1 the first picture's 1.25 turns the offset 200 into 250
    // pixels. With two pictures the offsets push the first to the right and the second to the
    // left.
    if (picture == 10) {
        first_scale[0] = first_scale[1] = 1.25f;
        if (second != 0) {
            first_offset[0] = 200.0f;
            first_offset[1] = 30.0f;
            second_offset[0] = -140.0f;
            second_offset[1] = 160.0f;
        } else {
            first_offset[0] = 30.0f;
            first_offset[1] = 50.0f;
        }
        const float entry[3] = {-1.0f, -2.0f, 0.0f};
        const float exit[3] = {-3.5f, 1.0f, 0.0f};
        slash(entry, exit);
    } else if (picture == 20) {
        // Here the second picture is the enlarged one, so the scale changes only when there is a
        // second picture.
        if (second != 0) {
            second_scale[0] = second_scale[1] = 1.25f;
            first_offset[0] = 260.0f;
            first_offset[1] = 120.0f;
            second_offset[0] = -140.0f;
            second_offset[1] = 70.0f;
        } else {
            first_offset[0] = 50.0f;
            first_offset[1] = 140.0f;
        }
        const float entry[3] = {1.0f, -2.0f, 0.0f};
        const float exit[3] = {-3.5f, -1.0f, 0.0f};
        slash(entry, exit);
    }
    // slash always adds four segments, so this runs for the still pictures only. For pictures 10
    // and 20, slash has already filled the trails from its own keys with scale 1, and the position
    // and scale arguments do not affect the drawing.
    if (segments.empty()) {
        const float at[3] = {position != nullptr ? position[0] : 0.0f,
                             position != nullptr ? position[1] : 0.0f,
                             position != nullptr ? position[2] : 0.0f};
        const float pair[2] = {scale != nullptr ? scale[0] : 1.0f,
                               scale != nullptr ? scale[1] : 1.0f};
        for (int i = 0; i < kTrail; ++i) {
            for (int c = 0; c < 3; ++c)
                first_trail[i][c] = second_trail[i][c] = at[c];
            for (int c = 0; c < 2; ++c)
                first_scale_trail[i][c] = second_scale_trail[i][c] = pair[c];
        }
    }
    if (sound != 0) {
        PlaySE(runtime, u"ef70z2", 100, 0.0);
        PlaySE(runtime, u"ef906", 100, 0.9);
        PlaySE(runtime, u"ef907", 100, 0.9);
    } else {
        PlaySE(runtime, u"ef720", 100, 0.0);
    }
}

CCutIn::~CCutIn() = default;

void CCutIn::slash(const float entry[3], const float exit[3]) {
    runtime_t& rt = runtime();
    // Zeroed first, so that without a device the width, height and diagonal are 0 and the far keys
    // collapse onto the centre.
    D3DVIEWPORT9 viewport{};
    effect_device_t* const device = rt.device();
    if (device != nullptr)
        device->viewport(viewport);
    const float w = static_cast<float>(viewport.Width);
    const float h = static_cast<float>(viewport.Height);
    const float diagonal = std::sqrt(w * w + h * h);
    D3DXVECTOR3 n(entry[0], entry[1], entry[2]);
    D3DXVECTOR3 m(exit[0], exit[1], exit[2]);
    D3DXVec3Normalize(&n, &n);
    D3DXVec3Normalize(&m, &m);
    // Twice the diagonal puts the end keys well outside the screen. A 1024 by 768 viewport has a
    // diagonal of 1280, so far is 2560.
    const float far = 2.0f * diagonal;
    // Pixel positions relative to the viewport centre. For picture 10 at 1024 by 768, n is about
    // (-0.447, -0.894) and m about (-0.962, 0.275), so the keys are near (1145, 2290), (18, 36),
    // (-18, -36) and (-2461, 703): in from the lower right, slowly across the centre, then out to
    // the left.
    const std::array<float, 3> keys[4] = {
        {-far * n.x, -far * n.y, -far * n.z},
        {-40.0f * n.x, -40.0f * n.y, -40.0f * n.z},
        {40.0f * n.x, 40.0f * n.y, 40.0f * n.z},
        {far * m.x, far * m.y, far * m.z},
    };
    // The last duration covers ten trail periods, enough for the end key to be shifted through the
    // whole trail. Its curve is empty, which Update takes as a hold.
    const double durations[4] = {kSegmentIn, kSegmentDrift, kSegmentIn, 10.0 * trail_period};
    const curve_t curves[4] = {curve_t(CurveRoot2), curve_t(CurveLinear), curve_t(CurvePow2),
                               curve_t()};
    const float flashes[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The second picture takes the same keys in reverse, so the two pictures cross in opposite
    // directions. Both lists must stay the same length for keys[3 - i] to match.
    for (int i = 0; i < 4; ++i)
        segments.push_back({durations[i], curves[i], keys[i], keys[3 - i], flashes[i]});
    // Every entry starts at its picture's first key, off screen. Left at zero, the older entries
    // would show after-images at the centre from the first draw.
    for (int i = 0; i < kTrail; ++i) {
        for (int c = 0; c < 3; ++c) {
            first_trail[i][c] = keys[0][static_cast<std::size_t>(c)];
            second_trail[i][c] = keys[3][static_cast<std::size_t>(c)];
        }
        for (int c = 0; c < 2; ++c)
            first_scale_trail[i][c] = second_scale_trail[i][c] = 1.0f;
    }
    // Unlike the trail keys, the planes use absolute screen coordinates, so the viewport origin is
    // added. Draw replaces the depth given here before each plane is drawn.
    const float centre[3] = {static_cast<float>(viewport.X) + w / 2.0f,
                             static_cast<float>(viewport.Y) + h / 2.0f, view_depth};
    const float half = kPlaneSpan * diagonal;
    // The angle of the exit direction, which turns both streaks and the band. For picture 10 it is
    // about 164 degrees.
    const float along = std::atan2(m.y, m.x);
    const std::array<float, 4> uv[2] = {{0.0f, 0.0f, 2.0f, 1.0f}, {0.0f, 0.0f, 1.5f, 1.0f}};
    const std::uint32_t colours[2] = {0xC8FFFFFFu, 0x64FFFFFFu};
    const float rises[2] = {0.25f, 0.5f};
    const float scrolls[2] = {1.0f, 1.5f};
    for (int i = 0; i < 2; ++i) {
        auto plane = std::make_unique<C2DPlane>(
            rt, record(centre, half, half, colours[i], along + kHalfPi, 0.0f, 0.0f, uv[i]), 5,
            kPlaneLife);
        LoadEffectTexture(rt, plane->texture, u"cutin");
        set_envelope(plane->alpha_track, rises[i], 0.75f);
        set_track<4>(plane->uv_track, TrackRate4, curve_t(CurvePow2),
                     {0.0f, scrolls[i], 0.0f, scrolls[i]});
        planes[i] = std::move(plane);
    }
    // Puts the second streak 0.1 s ahead of the first on its own clock.
    planes[1]->time = 0.1;
    // band is read only here, during construction, so setting it later changes nothing. The strip
    // goes to register_with instead of into planes, so this class neither steps nor draws it
    // afterwards.
    if (band != 0) {
        const float at[3] = {centre[0], centre[1], 0.0f};
        CBillboard* const strip =
            register_with(u"effect06", new C2DPlane(rt,
                                                    record(at, half, half, 0x80FFFFFFu, along + kPi,
                                                           0.0f, 0.0f, {0.1f, 0.6f, 0.4f, 1.4f}),
                                                    5, kPlaneLife));
        if (strip != nullptr)
            set_envelope(strip->alpha_track, 0.25f, 0.75f);
    }
}

bool CCutIn::Update(double dt) {
    if (!segments.empty()) {
        // Walks the segments, adding up their durations until it reaches the one that contains
        // time, which is read here but not advanced. At 1.0 s the third segment is current,
        // running from 0.867 to 1.133 s, so u is 0.5.
        double start = 0.0;
        for (const segment_t& segment : segments) {
            const double end = start + segment.duration;
            const std::size_t k = static_cast<std::size_t>(&segment - segments.data());
            if (segment.curve) {
                if (end > time) {
                    // Each moving segment blends towards the next one's key. The index is held at
                    // the last entry, so a moving segment at the end would blend with itself
                    // instead of reading past the vector.
                    const segment_t& next = segments[k + 1 < segments.size() ? k + 1 : k];
                    const double u = (time - start) / segment.duration;
                    const float c = segment.curve(u);
                    for (int i = 0; i < 3; ++i) {
                        const auto j = static_cast<std::size_t>(i);
                        first_trail[0][i] =
                            segment.first[j] + (next.first[j] - segment.first[j]) * c;
                        second_trail[0][i] =
                            segment.second[j] + (next.second[j] - segment.second[j]) * c;
                    }
                    // The flash follows the plain fraction u, not the eased c that moves the
                    // pictures. At 1.0 s it is 0.5, and it reaches 1 as the hold starts.
                    flash = segment.flash + (next.flash - segment.flash) * static_cast<float>(u);
                    break;
                }
            } else {
                // This is the only end of the effect. A still picture has no segments and never
                // gets here, so its Update keeps returning true.
                if (time >= end)
                    return false;
                for (int i = 0; i < 3; ++i) {
                    first_trail[0][i] = segment.first[static_cast<std::size_t>(i)];
                    second_trail[0][i] = segment.second[static_cast<std::size_t>(i)];
                }
                flash = segment.flash;
                break;
            }
            start = end;
        }
    }
    for (std::unique_ptr<C2DPlane>& plane : planes) {
        if (!plane)
            continue;
        // The planes belong to this effect, so their clocks are advanced here. A plane whose clock
        // is below zero waits, and one that reports its end is freed at once, which is why the
        // loops over planes test for null.
        plane->time += dt;
        if (plane->time >= 0.0 && !plane->Update(dt))
            plane.reset();
    }
    // Entry 0 already holds this frame's position, so each shift copies the current place into
    // entry 1. A long frame can cross several periods: after two shifts entries 1 and 2 both hold
    // the current position.
    const std::uint32_t shifts = EmissionCount(time, dt, trail_period);
    for (std::uint32_t s = 0; s < shifts; ++s) {
        // Runs from the oldest entry down, so each one takes its neighbour's value before that is
        // overwritten. Running upwards would copy entry 0 into the whole trail.
        for (int i = kTrail - 1; i > 0; --i) {
            for (int c = 0; c < 3; ++c) {
                first_trail[i][c] = first_trail[i - 1][c];
                second_trail[i][c] = second_trail[i - 1][c];
            }
            for (int c = 0; c < 2; ++c) {
                first_scale_trail[i][c] = first_scale_trail[i - 1][c];
                second_scale_trail[i][c] = second_scale_trail[i - 1][c];
            }
        }
    }
    return true;
}

bool CCutIn::Draw() {
    // The first picture is required: without it neither the planes nor a loaded second picture are
    // drawn.
    if (opacity == 0.0f || !first_picture)
        return true;
    runtime_t& rt = runtime();
    effect_device_t* const device = rt.device();
    float depth = D3D_Depth2D;
    D3DVIEWPORT9 viewport{};
    if (device != nullptr) {
        device_camera_t camera;
        if (device->camera(camera)) {
            // Only the projection matrix is applied, so view_depth counts as a distance in view
            // space, and the projected z becomes the depth of everything drawn here. Without a
            // device or a camera the current sprite depth stays in use.
            const D3DXVECTOR3 point(camera.look_at.x, camera.look_at.y, view_depth);
            D3DXVECTOR3 projected;
            D3DXVec3TransformCoord(&projected, &point, &camera.projection);
            depth = projected.z;
        }
        device->viewport(viewport);
    }
    const sprite_depth_guard_t depth_guard(depth);
    // These savers set the ordinary alpha blend for the pictures and hold until the function
    // returns. The additive modes below nest inside them and are undone at the end of their own
    // blocks.
    const CTextureStageStateSaver colour_op(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    const CRenderStateSaver source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    const CRenderStateSaver destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const CRenderStateSaver depth_test(D3DRS_ZENABLE, 0);
    const CRenderStateSaver depth_write(D3DRS_ZWRITEENABLE, 0);
    for (std::unique_ptr<C2DPlane>& plane : planes) {
        if (!plane)
            continue;
        // The streak coordinates reach 2.0 and 1.5 and scroll further still, so the texture has to
        // repeat. The additive blend is scoped to this loop body, so the pictures that follow
        // blend normally again.
        const CSamplerStateSaver wrap_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        const CSamplerStateSaver wrap_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        const CRenderStateSaver additive(D3DRS_DESTBLEND, D3DBLEND_ONE);
        plane->current.position[2] = depth;
        plane->DrawNow();
    }
    // Oldest entry first, so the newer images cover the older ones, and within each entry the
    // first picture lies over the second.
    for (int i = kTrail - 1; i >= 0; --i) {
        if (second_picture)
            draw_picture(*second_picture, second_trail[i], second_scale_trail[i], second_scale,
                         second_offset, i, viewport);
        draw_picture(*first_picture, first_trail[i], first_scale_trail[i], first_scale,
                     first_offset, i, viewport);
    }
    return true;
}

void CCutIn::draw_picture(const D3DTexture& picture, const float position[3], const float scale[2],
                          const float pictureScale[2], const float offset[2], int i,
                          const D3DVIEWPORT9& viewport) {
    // The height divides the width below, so a picture without one is skipped.
    if (picture.image_height == 0)
        return;
    const CEffectView& view = runtime().view;
    const float kx = scale[0] * pictureScale[0] * screen_scale;
    const float ky = scale[1] * pictureScale[1] * screen_scale;
    float aspect =
        static_cast<float>(picture.image_width) / static_cast<float>(picture.image_height);
    // A negative aspect makes hx negative and swaps the left and right edges. The offset is built
    // from kx, which keeps its sign, so mirroring does not move the picture to the other side.
    if (mirror != 0)
        aspect = -aspect;
    // At scale 1 a picture is 1024 pixels high whatever its own resolution, and its width follows
    // the aspect. A 1024 by 512 image gives hx 1024 and hy 512.
    const float hx = 512.0f * kx * aspect;
    const float hy = 512.0f * ky;
    const std::int32_t dx = edge(kx * offset[0] + view.half_width + static_cast<float>(viewport.X));
    const std::int32_t dy =
        edge(ky * offset[1] + view.half_height + static_cast<float>(viewport.Y));
    // Mended: edges beyond the integer range (or NaN) had no defined
    // conversion; they saturate, NaN giving 0, and the move saturates too.
    const auto moved = [](std::int32_t a, std::int32_t b) {
        // The sum is made in 64 bits, as two saturated edges could overflow 32. The largest
        // integer plus 10 stays the largest integer.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            static_cast<std::int64_t>(a) + b, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max()));
    };
    const RECT destination{moved(edge(position[0] - hx), dx), moved(edge(position[1] - hy), dy),
                           moved(edge(position[0] + hx), dx), moved(edge(position[1] + hy), dy)};
    const auto width = static_cast<std::int32_t>(picture.image_width);
    const RECT source{0, 0, mirror != 0 ? -width : width,
                      static_cast<std::int32_t>(picture.image_height)};
    // Full strength up to flash 0.5, then a linear fade: 0.5 at flash 0.75 and 0 at 1, so the
    // pictures are gone once the hold begins.
    const float f = flash < 0.5f ? 1.0f : 2.0f - 2.0f * flash;
    float level =
        255.0f * f * opacity * static_cast<float>(kTrail - i) / static_cast<float>(kTrail);
    // Sets the after-images clearly apart from the current picture. With opacity 1 and no flash,
    // entry 0 has alpha 255, entry 1 has 91 (255 x 0.9 x 0.4) and entry 9 has 10.
    if (i != 0)
        level *= 0.4f;
    // Mended: an opacity above 1 (or a flash past its end) wrapped the alpha
    // byte; it is held to 0..255.
    const std::uint32_t alpha = channel(level);
    picture.DrawRect(destination, &source, (alpha << 24) | 0x00FFFFFFu, 0.0f);
    // A second, additive pass over the same rectangle brightens the picture as the flash grows,
    // while the alpha still carries the fade. At flash 0.75, entry 0 with opacity 1 has grey 191
    // and alpha 127.
    if (flash > 0.0f) {
        const CTextureStageStateSaver brighten(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
        const CRenderStateSaver additive(D3DRS_DESTBLEND, D3DBLEND_ONE);
        const std::uint32_t grey = channel(255.0f * flash);
        picture.DrawRect(destination, &source, (alpha << 24) | grey << 16 | grey << 8 | grey, 0.0f);
    }
}

}  // namespace efEffect

efEffect::CCutIn* SpawnCutIn(runtime_t& runtime, std::int32_t picture, std::int32_t letter,
                             float scale, std::int32_t angle, std::uint8_t sound) {
    const call_scope_t reported(runtime, "SpawnCutIn", picture, letter, scale, angle, sound);
    // Must be in place before the constructor runs, because the effect registers itself there and
    // takes its update group from this scope.
    const group2_guard_t group2(runtime, true);
    const float pair[2] = {scale, scale};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The registry owns the new effect and deletes it when it ends, so callers must not delete the
    // pointer or keep it past that time. Only the sign of angle counts: -1 mirrors, 0 and above do
    // not.
    return new efEffect::CCutIn(runtime, picture, letter, 0, 1.0f, origin, pair, 10,
                                angle < 0 ? 1 : 0, sound);
}

}  // namespace tavrin::effect
