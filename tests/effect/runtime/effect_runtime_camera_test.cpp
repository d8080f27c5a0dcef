/*
 * Steps the runtime's camera along key paths and reads its view through a fake device that records
 * calls and supplies camera, fog and viewport state. An update samples the keys into the current
 * key while an animation runs, then applies that key to the device, and the view follows. This
 * happens only while the camera has users and keys. The view tests skip the animation and set the
 * device state by hand before refreshing. Key values and step lengths are chosen so that expected
 * results can be worked out in the head.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/runtime/curves.h"
#include "effect/runtime/effect_camera.h"
#include "effect/runtime/effect_view.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"

using namespace tavrin::effect;

namespace effect_runtime_camera_test {

// A key whose thirteen floats are all `value`.
EffectKeyframe flat_key(float value) {
    EffectKeyframe key;
    for (int i = 0; i < EffectKeyframe::kFloatCount; ++i)
        key.component(i) = value;
    return key;
}

// Sets the fields that matter for placing the eye. The rest keep their defaults, and up[0] and
// up[2] must be zero there, since the Apply test expects an up vector of (0, 1, 0).
EffectKeyframe camera_key(D3DXVECTOR3 look_at, float yaw, float pitch, float distance) {
    EffectKeyframe key;
    key.look_at[0] = look_at.x;
    key.look_at[1] = look_at.y;
    key.look_at[2] = look_at.z;
    key.up[1] = 1.0f;
    key.yaw = yaw;
    key.pitch = pitch;
    key.distance = distance;
    return key;
}

// Never reaches 1: half the progress, at most 0.5.
float half_at_most(double t) {
    return static_cast<float>(std::min(t, 1.0) * 0.5);
}

}  // namespace effect_runtime_camera_test

using namespace effect_runtime_camera_test;

// Gives the camera tests a suite of their own on the shared runtime and fake device.
class EffectCamera : public effect_testing::runtime_test {};

TEST_F(EffectCamera, WithoutUsersTheKeysAreIgnoredAndTheDeviceIsNotCalled) {
    CEffectCamera& camera = GetEffectCamera(runtime);
    camera.keys.push_back(camera_key({1, 2, 3}, 0, 0, 10));
    camera.key_times.push_back(0.0);
    camera.Start(1.0, CurveLinear);
    UpdateAllEffects(runtime, 0.25);
    EXPECT_EQ(device.set_camera_calls, 0);
    // The same update now reaches the device once. A user and at least one key are both needed:
    // clearing the keys below stops the calls although the user remains.
    camera.AddUser();
    UpdateAllEffects(runtime, 0.25);
    EXPECT_EQ(device.set_camera_calls, 1);
    camera.keys.clear();
    UpdateAllEffects(runtime, 0.25);
    EXPECT_EQ(device.set_camera_calls, 1) << "no key, no camera";
}

TEST_F(EffectCamera, ApplyPutsTheEyeDistanceBehindTheLookAtAlongYawAndPitch) {
    struct eye_case_t {
        float yaw, pitch, distance;
    };
    const D3DXVECTOR3 at(1.0f, 2.0f, 3.0f);
    CEffectCamera& camera = runtime.camera;
    camera.AddUser();
    for (const eye_case_t c : {eye_case_t{0.0f, 0.0f, 10.0f}, eye_case_t{1.5707964f, 0.0f, 10.0f},
                               eye_case_t{0.0f, 0.5f, 4.0f}, eye_case_t{-0.7f, -0.3f, 6.0f}}) {
        camera.keys = {camera_key(at, c.yaw, c.pitch, c.distance)};
        // The current key is set by hand, so Apply is tested without any sampling or elapsed time.
        camera.current = camera.keys[0];
        camera.Apply(device, runtime.view);
        // The eye lies at look-at - distance × the direction (yaw, pitch).
        const float flat = std::cos(c.pitch) * c.distance;
        EXPECT_NEAR(device.state.eye.x, at.x - flat * std::sin(c.yaw), 1e-4f) << c.yaw;
        EXPECT_NEAR(device.state.eye.y, at.y + c.distance * std::sin(c.pitch), 1e-4f) << c.pitch;
        EXPECT_NEAR(device.state.eye.z, at.z - flat * std::cos(c.yaw), 1e-4f) << c.yaw;
        EXPECT_EQ(device.state.look_at, at);
        EXPECT_EQ(device.state.up, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
        // The view follows the new camera.
        EXPECT_NEAR(runtime.view.distance, c.distance, 1e-5f);
        EXPECT_NEAR(runtime.view.yaw, c.yaw, 1e-5f);
        EXPECT_NEAR(runtime.view.pitch, c.pitch, 1e-5f);
    }
}

TEST_F(EffectCamera, ALinearAnimationStopsInTheStepThatReachesItsEnd) {
    CEffectCamera& camera = runtime.camera;
    camera.AddUser();
    // With a path value of 0 sampling would return the last key at once, so tests that expect a
    // mix set it to 1.
    camera.interpolate = 1.0;
    camera.keys = {flat_key(0.0f), flat_key(10.0f)};
    camera.key_times = {0.0, 1.0};
    camera.Start(1.0, CurveLinear);
    // Three steps of 0.3 reach 0.9, which mixes the keys 0 and 10 to 9. The fourth step passes 1.0
    // and ends the animation.
    for (int step = 1; step <= 3; ++step) {
        UpdateAllEffects(runtime, 0.3);
        EXPECT_EQ(camera.duration, 1.0) << "step " << step;
    }
    EXPECT_FLOAT_EQ(camera.current.distance, 9.0f);
    UpdateAllEffects(runtime, 0.3);
    // A duration of 0 marks a stopped camera: further updates leave the elapsed time alone but
    // still apply the current key.
    EXPECT_EQ(camera.duration, 0.0);
    EXPECT_EQ(camera.current, flat_key(10.0f)) << "past the end: the last key";
    const double elapsed = camera.elapsed;
    UpdateAllEffects(runtime, 0.3);
    EXPECT_EQ(camera.elapsed, elapsed) << "stopped";
    // Three steps, the one that ends the animation and one after it.
    EXPECT_EQ(device.set_camera_calls, 5) << "applied every frame while used";
}

TEST_F(EffectCamera, ACurveThatNeverReachesOneKeepsSampling) {
    CEffectCamera& camera = runtime.camera;
    camera.AddUser();
    camera.interpolate = 1.0;
    // No key times are given: two keys are mixed directly by the curve's value.
    camera.keys = {flat_key(0.0f), flat_key(10.0f)};
    camera.Start(1.0, half_at_most);
    for (int step = 0; step < 6; ++step)
        UpdateAllEffects(runtime, 0.5);
    // Six steps make 3.0 s, three times the duration, yet the animation still runs. Its end
    // depends on the curve reaching 1, not on the elapsed time. The curve gives 0.5 here, so the
    // distance is 10 × 0.5 = 5.
    EXPECT_EQ(camera.duration, 1.0);
    EXPECT_FLOAT_EQ(camera.current.distance, 5.0f);
    // Changing a key shows that sampling goes on: 20 × 0.5 = 10 appears with the next update.
    camera.keys[1] = flat_key(20.0f);
    UpdateAllEffects(runtime, 0.5);
    EXPECT_FLOAT_EQ(camera.current.distance, 10.0f) << "sampled again";
}

TEST_F(EffectCamera, ADurationOfZeroShowsTheCurrentKeyWithoutAdvancing) {
    CEffectCamera& camera = runtime.camera;
    camera.AddUser();
    camera.interpolate = 1.0;
    camera.keys = {flat_key(0.0f), flat_key(10.0f)};
    // A distance that neither key has, so sampling by mistake would be noticed. The key is still
    // applied, which puts the eye 3 units behind the origin at z = -3.
    camera.current = camera_key({0, 0, 0}, 0.0f, 0.0f, 3.0f);
    camera.Start(0.0, CurveLinear);
    UpdateAllEffects(runtime, 0.5);
    EXPECT_EQ(camera.elapsed, 0.0);
    EXPECT_EQ(camera.current.distance, 3.0f);
    EXPECT_NEAR(device.state.eye.z, -3.0f, 1e-6f);
}

TEST_F(EffectCamera, SamplingFollowsTheKeyPathRules) {
    // A camera on its own is enough, as sampling uses neither the runtime nor the device.
    CEffectCamera camera;
    EffectKeyframe out = flat_key(-1.0f);
    camera.interpolate = 1.0;
    EXPECT_EQ(camera.SampleKeys(out, 0.5), flat_key(-1.0f)) << "no keys: untouched";

    camera.keys = {flat_key(2.0f)};
    camera.key_times = {0.0};
    EXPECT_EQ(camera.SampleKeys(out, 0.5), flat_key(2.0f)) << "one key";

    // At 0.25 the mix is 0 + 8 × 0.25 = 2.
    camera.keys = {flat_key(0.0f), flat_key(8.0f)};
    camera.key_times = {0.0, 1.0};
    EXPECT_EQ(camera.SampleKeys(out, 0.25), flat_key(2.0f)) << "two keys: the mix";
    EXPECT_EQ(camera.SampleKeys(out, -0.5), flat_key(0.0f)) << "x <= 0: the first";
    EXPECT_EQ(camera.SampleKeys(out, 1.0), flat_key(8.0f)) << "x >= 1: the last";
    camera.interpolate = 0.0;
    EXPECT_EQ(camera.SampleKeys(out, 0.25), flat_key(8.0f)) << "no path value: the last";
    camera.interpolate = 1.0;

    // With three keys the times cut the path into segments, and x is rescaled within its own. 0.25
    // is halfway from 0 to 4 and gives 2; 0.625 is halfway between 0.5 and 0.75 and gives 5.
    camera.keys = {flat_key(0.0f), flat_key(4.0f), flat_key(6.0f)};
    camera.key_times = {0.0, 0.5, 0.75};
    EXPECT_EQ(camera.SampleKeys(out, 0.25), flat_key(2.0f));
    EXPECT_EQ(camera.SampleKeys(out, 0.625), flat_key(5.0f));
    EXPECT_EQ(camera.SampleKeys(out, 0.875), flat_key(6.0f)) << "past every segment: the last";
    // The first segment now starts at 0.25, so 0.125 lies in none. The result is the last key
    // here, not the first.
    camera.key_times = {0.25, 0.5, 0.75};
    EXPECT_EQ(camera.SampleKeys(out, 0.125), flat_key(6.0f)) << "before the first segment";
    // The second segment would end at the time of the third key, which has none, so it cannot be
    // used.
    camera.key_times = {0.0, 0.5};
    EXPECT_EQ(camera.SampleKeys(out, 0.625), flat_key(6.0f)) << "a key without a time";
}

TEST_F(EffectCamera, SamplingOnAKeyTimeTakesTheSegmentThatStartsThere) {
    // 0.7f + (0.1f - 0.7f) × 1 rounds to 0.10000002f: only the segment that
    // starts at the key time gives the key itself.
    CEffectCamera camera;
    camera.interpolate = 1.0;
    camera.keys = {flat_key(0.7f), flat_key(0.1f), flat_key(0.9f)};
    camera.key_times = {0.0, 0.5, 1.0};
    EffectKeyframe out;
    // Checks the rounding this test depends on. If the mix happened to give the key exactly, the
    // choice of segment could not be seen.
    ASSERT_NE(flat_key(0.7f) + (flat_key(0.1f) - flat_key(0.7f)) * 1.0f, flat_key(0.1f));
    EXPECT_EQ(camera.SampleKeys(out, 0.5), flat_key(0.1f));
    camera.Interpolate(0.5);
    EXPECT_EQ(camera.current, flat_key(0.1f));
}

TEST_F(EffectCamera, KeyArithmeticCoversAllThirteenFloats) {
    EffectKeyframe a;
    EffectKeyframe b;
    // Each component gets its own value, so a skipped or swapped one shows. Component 12, for
    // example, is 13 in a and 26 in b, which gives 39, 13 and 6.5.
    for (int i = 0; i < EffectKeyframe::kFloatCount; ++i) {
        a.component(i) = static_cast<float>(i + 1);
        b.component(i) = static_cast<float>(2 * (i + 1));
    }
    const EffectKeyframe sum = a + b;
    const EffectKeyframe difference = b - a;
    const EffectKeyframe scaled = a * 0.5f;
    for (int i = 0; i < EffectKeyframe::kFloatCount; ++i) {
        EXPECT_EQ(sum.component(i), 3.0f * static_cast<float>(i + 1)) << i;
        EXPECT_EQ(difference.component(i), static_cast<float>(i + 1)) << i;
        EXPECT_EQ(scaled.component(i), 0.5f * static_cast<float>(i + 1)) << i;
    }
    // component() refers to the named fields themselves, not to copies. The addresses pin the
    // order that index-based arithmetic relies on.
    EXPECT_EQ(&a.component(0), &a.look_at[0]);
    EXPECT_EQ(&a.component(6), &a.up[0]);
    EXPECT_EQ(&a.component(9), &a.yaw);
    EXPECT_EQ(&a.component(12), &a.distance);
}

TEST_F(EffectCamera, TheLastUserOutClearsThePathAndAResetClearsEverything) {
    CEffectCamera& camera = runtime.camera;
    camera.AddUser();
    camera.AddUser();
    camera.keys = {flat_key(1.0f)};
    camera.key_times = {0.0};
    camera.second = {flat_key(2.0f)};
    camera.interpolate = 1.0;
    // One user is left, so the path has to stay. Only the second removal clears it.
    camera.RemoveUser();
    EXPECT_EQ(camera.keys.size(), 1u);
    camera.RemoveUser();
    EXPECT_TRUE(camera.keys.empty());
    EXPECT_TRUE(camera.key_times.empty());
    EXPECT_TRUE(camera.second.empty());
    EXPECT_EQ(camera.interpolate, 0.0);
    // One removal too many leaves the count at 0 instead of going negative, so the next AddUser
    // makes the camera used again.
    camera.RemoveUser();
    EXPECT_EQ(camera.users, 0);

    camera.AddUser();
    camera.keys = {flat_key(1.0f)};
    camera.Start(2.0, CurveLinear);
    // The clear sets the user count to 0 whatever it was and stops the running animation, so users
    // have to add themselves again afterwards.
    ClearAllEffects(runtime);
    EXPECT_EQ(camera.users, 0);
    EXPECT_EQ(camera.duration, 0.0);
    EXPECT_TRUE(camera.keys.empty());
}

// Gives the view tests a suite of their own on the same runtime and fake device.
class EffectView : public effect_testing::runtime_test {};

TEST_F(EffectView, RefreshReadsTheFogStatesAndTheViewport) {
    // Render states are 32-bit integers in Direct3D, so the float ones are passed as their bit
    // patterns.
    device.states = {{D3DRS_FOGENABLE, 1},
                     {D3DRS_RANGEFOGENABLE, 0},
                     {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
                     {D3DRS_FOGSTART, std::bit_cast<std::uint32_t>(10.0f)},
                     {D3DRS_FOGEND, std::bit_cast<std::uint32_t>(20.0f)},
                     {D3DRS_FOGDENSITY, std::bit_cast<std::uint32_t>(0.5f)},
                     {D3DRS_FOGCOLOR, 0xFF102030u}};
    device.view_port = D3DVIEWPORT9{64, 36, 1280, 720, 0.0f, 1.0f};
    CEffectView& view = runtime.view;
    view.Refresh(device);
    EXPECT_EQ(view.refreshed, 1);
    EXPECT_EQ(view.fog.enabled, 1);
    EXPECT_EQ(view.fog.mode_state, D3DRS_FOGTABLEMODE);
    EXPECT_EQ(view.fog.mode, static_cast<std::uint32_t>(D3DFOG_LINEAR));
    // One field serves two purposes: it holds the fog start in linear mode and the density in the
    // exponential modes, as the second refresh shows with 0.5.
    EXPECT_EQ(view.fog.density_or_start, 10.0f);
    EXPECT_EQ(view.fog.end, 20.0f);
    EXPECT_EQ(view.fog.colour, 0xFF102030u);
    EXPECT_EQ(view.half_width, 640.0f);
    EXPECT_EQ(view.half_height, 360.0f);
    // The viewport's corner in units of its half size, plus 1: 64 / 640 + 1 and 36 / 360 + 1 both
    // give 1.1.
    EXPECT_FLOAT_EQ(view.offset_x, 1.1f);
    EXPECT_FLOAT_EQ(view.offset_y, 1.1f);

    // Range fog moves the mode from the table state to the vertex state, so the linear table mode
    // that is still set no longer counts.
    device.states[D3DRS_RANGEFOGENABLE] = 1;
    device.states[D3DRS_FOGVERTEXMODE] = D3DFOG_EXP;
    device.states.erase(D3DRS_FOGENABLE);
    view.Refresh(device);
    EXPECT_EQ(view.fog.enabled, 0) << "a state that cannot be read counts as 0";
    EXPECT_EQ(view.fog.mode_state, D3DRS_FOGVERTEXMODE);
    EXPECT_EQ(view.fog.mode, static_cast<std::uint32_t>(D3DFOG_EXP));
    EXPECT_EQ(view.fog.density_or_start, 0.5f);

    device.has_viewport = false;
    view.Refresh(device);
    EXPECT_EQ(view.half_width, 640.0f) << "no viewport: the last one's figures";
}

TEST_F(EffectView, FogAlphaReplacesTheAlphaByteByTheFogFactor) {
    struct fog_case_t {
        std::uint32_t mode;
        float density_or_start, end, distance;
        std::uint32_t alpha;
    };
    // Linear fog is (end - distance) / (end - start), held between 0 and 1: (20 - 15) / 10 = 0.5,
    // and 127.5 is cut to 127. A distance of 5 lies before the start and gives 255.
    const fog_case_t cases[] = {
        {D3DFOG_EXP, 0.1f, 0.0f, 10.0f, 93},   // e^-1 = 0.3679 × 255 = 93.8
        {D3DFOG_EXP2, 0.1f, 0.0f, 10.0f, 93},  // e^-(1²)
        {D3DFOG_EXP2, 0.05f, 0.0f, 20.0f, 93},
        {D3DFOG_EXP, 0.1f, 0.0f, 0.0f, 255},
        {D3DFOG_LINEAR, 10.0f, 20.0f, 15.0f, 127},
        {D3DFOG_LINEAR, 10.0f, 20.0f, 5.0f, 255},
        {D3DFOG_LINEAR, 10.0f, 20.0f, 25.0f, 0},
        // End = start: 1 up to the start, 0 beyond.
        {D3DFOG_LINEAR, 10.0f, 10.0f, 10.0f, 255},
        {D3DFOG_LINEAR, 10.0f, 10.0f, 10.5f, 0},
    };
    CEffectView& view = runtime.view;
    for (const fog_case_t& c : cases) {
        view.fog.mode = c.mode;
        view.fog.density_or_start = c.density_or_start;
        view.fog.end = c.end;
        // The old alpha 0x80 is replaced and not multiplied in, so a clear case gives 0xFF. The
        // colour bytes 0x123456 stay as they were.
        EXPECT_EQ(view.FogAlpha(c.distance, 0x80123456u), (c.alpha << 24) | 0x123456u)
            << c.mode << " at " << c.distance;
    }
    // Without fog, or with a mode that is not known, the colour comes back with its own alpha.
    view.fog.mode = D3DFOG_NONE;
    EXPECT_EQ(view.FogAlpha(50.0f, 0x80123456u), 0x80123456u);
    view.fog.mode = 7;
    EXPECT_EQ(view.FogAlpha(50.0f, 0x80123456u), 0x80123456u);
}

TEST_F(EffectView, TheCameraGivesDirectionDistanceAnglesAndMatrices) {
    // From eye to look-at is (0, -10, 10), with length 14.142. The pitch comes out as +π/4
    // although the direction points down, so looking down counts as positive.
    device.state.eye = D3DXVECTOR3(0.0f, 10.0f, -10.0f);
    device.state.look_at = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    device.state.up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&device.state.view, &device.state.eye, &device.state.look_at,
                       &device.state.up);
    D3DXMatrixPerspectiveFovLH(&device.state.projection, 0.8f, 16.0f / 9.0f, 1.0f, 100.0f);
    CEffectView& view = runtime.view;
    view.Refresh(device);
    EXPECT_NEAR(view.distance, 14.142136f, 1e-5f);
    EXPECT_NEAR(view.direction.y, -0.70710678f, 1e-6f);
    EXPECT_NEAR(view.direction.z, 0.70710678f, 1e-6f);
    EXPECT_NEAR(view.yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(view.pitch, 0.78539816f, 1e-6f);
    EXPECT_EQ(view.roll, 0.0f);
    // up × direction lies along +x.
    EXPECT_NEAR(view.right.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(view.right.y, 0.0f, 1e-6f);
    // 640 is half the viewport width. No viewport is set in this test, so the fake device's
    // default has to be 1280 wide.
    EXPECT_FLOAT_EQ(view.projection_scale, device.state.projection._11 * 640.0f);
    D3DXMATRIX expected;
    // Direct3D matrices act on row vectors, so the view comes first and the projection second.
    D3DXMatrixMultiply(&expected, &device.state.view, &device.state.projection);
    EXPECT_EQ(view.view_projection, expected);
}

TEST_F(EffectView, AnEyeOnTheLookAtPointKeepsTheLastDirection) {
    // The direction is (-1, 0, 0), which makes the yaw -π/2.
    device.state.eye = D3DXVECTOR3(3.0f, 0.0f, 0.0f);
    device.state.look_at = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    CEffectView& view = runtime.view;
    view.UpdateFromCamera(device);
    EXPECT_NEAR(view.yaw, -1.5707964f, 1e-6f);
    // A vector of length 0 has no direction to normalise. The distance becomes 0 while direction
    // and angles keep their last values, which also keeps NaN out of the pitch.
    device.state.eye = device.state.look_at;
    view.UpdateFromCamera(device);
    EXPECT_EQ(view.distance, 0.0f);
    EXPECT_EQ(view.direction, D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(view.yaw, -1.5707964f, 1e-6f);
    EXPECT_FALSE(std::isnan(view.pitch));
}

TEST_F(EffectView, WithoutADeviceOwnerTheViewStays) {
    device.has_owner = false;
    // This eye would give a distance of 5, so the 0 below shows that the camera was not read. Both
    // expected values are the ones a new view starts with.
    device.state.eye = D3DXVECTOR3(0.0f, 0.0f, -5.0f);
    runtime.view.UpdateFromCamera(device);
    EXPECT_EQ(runtime.view.distance, 0.0f);
    EXPECT_EQ(runtime.view.direction, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
}
