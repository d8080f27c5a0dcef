#pragma once

// Skill pictures and bursts:
//
//   efEffect::CCutIn         one or two full-screen pictures with a trail of
//                            ten after-images; pictures 10 and 20 run the
//                            1.8 s slash sequence, every other picture
//                            stands still until the registry is cleared
//   efEffect::CBubblePoison  animated bubbles sprayed in a cone around a
//                            direction for one second
//   efEffect::CDuradSkill1   three quick flash lines, one every 0.04 s
//
// and the spawners built from them and the shared helpers: the rising
// whirl, the blood scatter and drip, the skill slash and the skill bursts.
// Each effect registers itself as it is constructed (update group 2 inside
// the runtime's spawn scope, 1 outside it, draw mask 1) and the registry
// deletes it when its update reports the end. Random values come from the
// runtime's presentation state in the order each function lists.
//
//   SpawnSkillBurstShort(runtime, position, false, 1.0f);
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

class D3DTexture;

namespace tavrin::effect {

class runtime_t;
struct EffectRequest;

// A request value as a whole number: truncated toward zero, saturated to
// the 32-bit range; NaN and the infinities give 0.
std::int32_t WholeFromValue(double value);

// The file name of a cut-in picture: with a letter index of 0 or more
// "effect\cutin%02d%c" below 100, "%03d%c" to 999 and "%04d%c" from 1000,
// the letter 'a' + index; with a negative index "effect\cut%03d" below 1000
// and "effect\cut%04d" from 1000.
std::string CutInPictureName(std::int32_t picture, std::int32_t letter);
// The second picture's name: always the "cutin" forms, with the letter 'a'
// + index whatever the index.
std::string CutInSecondName(std::int32_t picture, std::int32_t letter);

namespace efEffect {

// A cut-in: category 8, registered in a new slot at the end. Plays "ef70z2"
// at once and "ef906" and "ef907" after 0.9 s with the sound flag, else
// "ef720".
class CCutIn final : public CEffect {
public:
    static constexpr int kTrail = 10;

    // `position` (x, y; pixels from the viewport centre) and `scale` (a
    // pair) may be null for (0, 0) and (1, 1). `trailLength` is not read.
    CCutIn(runtime_t& runtime, std::int32_t picture, std::int32_t letter, std::int32_t second,
           float opacity, const float* position, const float* scale, std::int32_t trailLength,
           std::uint8_t mirror, std::uint8_t sound);
    ~CCutIn() override;

    // The keyframes (false at the end of the hold segment), the owned
    // planes, then the trail shifts: one per trail period crossed.
    bool Update(double dt) override;
    // The planes and the trail of both pictures at the projected depth of
    // the look-at point; nothing with opacity 0 or no first picture.
    bool Draw() override;

    // One key of the slash sequence.
    struct segment_t {
        double duration;
        curve_t curve;  // empty: hold
        std::array<float, 3> first;
        std::array<float, 3> second;
        float flash;
    };

    float screen_scale;
    float first_scale[2] = {1.0f, 1.0f};
    float second_scale[2] = {1.0f, 1.0f};
    float first_offset[2] = {0.0f, 0.0f};
    float second_offset[2] = {0.0f, 0.0f};
    float tint[3] = {1.0f, 1.0f, 1.0f};
    float opacity;
    std::uint8_t mirror;
    std::uint8_t band = 1;
    CResourceHolder resources;
    Ref<D3DTexture> first_picture;
    Ref<D3DTexture> second_picture;
    std::unique_ptr<C2DPlane> planes[2];
    double trail_period = 0.06666666766;
    std::int32_t trail_length = kTrail;
    float first_trail[kTrail][3] = {};
    float second_trail[kTrail][3] = {};
    float first_scale_trail[kTrail][2] = {};
    float second_scale_trail[kTrail][2] = {};
    float flash = 0.0f;
    float view_depth = 5.0f;
    std::vector<segment_t> segments;

private:
    // Pictures 10 and 20: keys, planes and the band.
    void slash(const float entry[3], const float exit[3]);
    // One picture of trail entry `i`.
    void draw_picture(const D3DTexture& picture, const float position[3], const float scale[2],
                      const float pictureScale[2], const float offset[2], int i,
                      const D3DVIEWPORT9& viewport);
};

// Poison bubbles: ten "bubble_00" sprites every 0.1 s on a ring around the
// direction D (used as passed) reaching out L; alive while t < 1. Plays
// "ef807z", "ef703" and "ef061". Category 16.
class CBubblePoison final : public CEffect {
public:
    CBubblePoison(runtime_t& runtime, const float position[3], const float direction[3],
                  std::uint32_t colour, float reach);

    bool Update(double dt) override;

    float position[3];
    float direction[3];
    float reach;
    std::uint32_t colour;
    D3DXMATRIX rotation;  // turns (0, 1, 0) into the direction
};

// Three "ball_03" flash lines, one every 0.04 s, each widening to
// (length, 0) over 0.2 s; the update that makes the third returns false.
// Category 16.
class CDuradSkill1 final : public CEffect {
public:
    CDuradSkill1(runtime_t& runtime, const float position[3], std::uint32_t colour, float rotation,
                 float length);

    bool Update(double dt) override;

    float position[3];
    float length;
    std::uint32_t colour;
    float rotation;
    std::int32_t lines = 0;
};

}  // namespace efEffect

// A cut-in with no second picture, opacity 1, position (0, 0), scale pair
// (scale, scale), mirrored for a negative angle, in update group 2. The
// caller's spawn scope comes back afterwards.
//
// Mended: the scope was cleared after the cut-in, so a caller's own
// setting was lost.
efEffect::CCutIn* SpawnCutIn(runtime_t& runtime, std::int32_t picture, std::int32_t letter,
                             float scale, std::int32_t angle, std::uint8_t sound);

// Twenty spinning "ball_02" streaks 0.05 s apart rising from s below the
// request position, two "ball_03" glows, "ef104". Nothing is returned.
void SpawnRisingWhirl(runtime_t& runtime, const EffectRequest& request);
// Twenty-four "blood_00" sprites scattered in a ball of 3.8 q (q = size /
// 3) appearing 0.28 to 0.74 s later, one large one at once; "ef098",
// "sb022", "sb023".
void SpawnBloodScatter(runtime_t& runtime, const float position[3], float size);
// One "blood_01" sprite of half size 2.8 size / 3; "se089".
void SpawnBloodDrip(runtime_t& runtime, const float position[3], float size);

// Blue slash sparks, rings, two "hit1" flashes, a spark fountain and flash
// lines of length 70 turned by `rotation`.
void SpawnSkillSlash(runtime_t& runtime, const float position[3], float rotation);
// A spark fountain; with `lightning` the charged spark ball, else rings,
// sparks, a hit flash and streaks; 32 "ball_02" sparks; the flash lines of
// `length` turned by `rotation`, which it returns.
efEffect::CDuradSkill1* SpawnSkillBurst(runtime_t& runtime, const float position[3], bool lightning,
                                        float size, float length, float rotation);
// SpawnSkillBurst of size `size` (6 for 0), length 40, rotation -0.1.
void SpawnSkillBurstShort(runtime_t& runtime, const float position[3], bool lightning, float size);
// 24 streaks, three rings, "ef061" and "sb006", then SpawnSkillBurst of
// size `size` (12 for 0), length 80, rotation -0.1.
void SpawnSkillBurstLong(runtime_t& runtime, const float position[3], bool lightning, float size);

}  // namespace tavrin::effect
