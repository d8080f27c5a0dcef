// The field environment on the device (the recording back end): the damped
// approaches, the view with its shake, the lights with their scale, the
// ambient colour and the fog, and the field port's apply.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "field/map/field_environment.h"
#include "field_text_fixture.h"

namespace field_text_apply_test {
namespace {

using field_text_testing::kScreenAspect;

// --- Damped approaches ---------------------------------------------------------------

TEST(FieldApproach, ADampingOfOneSnapsAndFourAtOneSixtiethMovesAFifth) {
    // A component moves by its distance to the target divided by damping / t + 1, where t is the
    // passed time over the reference step. At t = 1 and damping 4 that is a fifth: target_y goes
    // from 0 to 2 and distance from 10 to 20. A damping of 1 or less is a case of its own and
    // lands on the target at once, as target_z with 0.5 shows.
    SFieldEnvironment e(kScreenAspect);
    e.camera = SFieldCamera{0, 0, 0, 0, 0, 10};
    e.camera_damping = SFieldCamera{1.0f, 4.0f, 0.5f, 1.0f, 1.0f, 4.0f};
    const SFieldCamera target{10, 10, 10, 1, 2, 60};
    // True means still moving: target_y and distance are far from their targets, though the other
    // components have arrived.
    EXPECT_TRUE(e.ApproachCamera(target, 1.0 / 60, SFieldEnvironment::kReferenceStep));
    EXPECT_EQ(e.camera.target_x, 10.0f);
    EXPECT_FLOAT_EQ(e.camera.target_y, 2.0f);
    EXPECT_EQ(e.camera.target_z, 10.0f);
    EXPECT_EQ(e.camera.yaw, 1.0f);
    EXPECT_FLOAT_EQ(e.camera.distance, 20.0f);
    // Half the reference time: (60 - 20) / (4 / 0.5 + 1).
    EXPECT_TRUE(e.ApproachCamera(target, 1.0 / 120, SFieldEnvironment::kReferenceStep));
    EXPECT_FLOAT_EQ(e.camera.distance, 20.0f + 40.0f / 9.0f);
}

TEST(FieldApproach, AFrameTimeOfZeroSnapsEveryComponentAndStops) {
    SFieldEnvironment e(kScreenAspect);
    e.projection = SFieldPerspective{1, 1, 1, 100};
    e.projection_damping = SFieldPerspective{30, 30, 30, 30};
    const SFieldPerspective target{2, 1.5f, 3, 400};
    // The third argument is the reference step, and 0 there means no damping at all. By the usual
    // rule a damping of 30 would cover only 1/31 of the way; here all four components land
    // exactly, and false reports that nothing is left to do.
    EXPECT_FALSE(e.ApproachPerspective(target, 1.0 / 60, 0.0));
    EXPECT_EQ(e.projection.fov, 2.0f);
    EXPECT_EQ(e.projection.aspect, 1.5f);
    EXPECT_EQ(e.projection.near_z, 3.0f);
    EXPECT_EQ(e.projection.far_z, 400.0f);
}

TEST(FieldApproach, ItMovesUntilEveryComponentIsWithinAHundredth) {
    SFieldEnvironment e(kScreenAspect);
    e.camera = SFieldCamera{0, 0, 0, 0, 0, 0};
    e.camera_damping = SFieldCamera{2, 1, 1, 1, 1, 1};
    const SFieldCamera target{1, 0, 0, 0, 0, 0};
    int steps = 0;
    // At damping 2 each call covers a third of the rest, so the gap shrinks to two thirds every
    // time and falls below 0.01 after about a dozen calls. The limit of 100 keeps an approach that
    // never ends from hanging the test.
    while (e.ApproachCamera(target, 1.0 / 60, SFieldEnvironment::kReferenceStep) && steps < 100)
        ++steps;
    EXPECT_LT(steps, 100);
    EXPECT_LE(1.0f - e.camera.target_x, 0.01f);
    // No time passes: the value stays, and is still moving while far.
    e.camera.target_x = 0.0f;
    EXPECT_TRUE(e.ApproachCamera(target, 0.0, SFieldEnvironment::kReferenceStep));
    EXPECT_EQ(e.camera.target_x, 0.0f);
    e.camera.target_x = 0.995f;
    // The answer depends on the distance left and not on whether a step was made: 0.005 is within
    // a hundredth, so it is false even with no time passed.
    EXPECT_FALSE(e.ApproachCamera(target, 0.0, SFieldEnvironment::kReferenceStep));
}

// --- The device ------------------------------------------------------------------------

class FieldApply : public device_testing::OwnerTest {
protected:
    // The base class goes first, then the device is made. Device() follows g_D3DApplication
    // without a check, so it may be used only after this.
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }

    gfx::Device& Device() { return *g_D3DApplication->device; }

    std::uint32_t State(D3DRENDERSTATETYPE state) {
        // The start value is one that no test expects, so a query that fails to fill it cannot
        // pass for a state of 0.
        std::uint32_t value = 0xDEADBEEFu;
        EXPECT_EQ(Device().GetRenderState(state, &value), D3D_OK);
        return value;
    }

    // The render states set, as {state, value} in call order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> StatesSet() const {
        // Reads the recorder's log and not the device's present state, so repeated sets and their
        // order stay visible. A test that compares the whole list relies on no render state having
        // been logged before its own call.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> set;
        for (const gfx::RecordedCall& call : recorder_.Calls("SetRenderState"))
            set.emplace_back(call.args.at(0), call.args.at(1));
        return set;
    }

    SFieldEnvironment env_{kScreenAspect};
};

TEST_F(FieldApply, TheViewLooksFromTheOrbitEyeAtTheTargetPlusTheOffset) {
    env_.camera = SFieldCamera{1, 2, 3, 0.5f, 0.25f, 50};
    env_.camera_offset[0] = 0.5f;
    env_.camera_offset[1] = -1.0f;
    env_.camera_offset[2] = 2.0f;
    RandomState128 random{1u, 2u, 3u, 4u};
    env_.ApplyView(random);
    // The eye is worked out from the camera alone. The offset moves only the point looked at: 1 +
    // 0.5, 2 - 1 and 3 + 2.
    const D3DXVECTOR3 eye = GetEye(env_.camera);
    EXPECT_EQ(g_D3DApplication->eye.x, eye.x);
    EXPECT_EQ(g_D3DApplication->eye.z, eye.z);
    EXPECT_EQ(g_D3DApplication->look_at.x, 1.5f);
    EXPECT_EQ(g_D3DApplication->look_at.y, 1.0f);
    EXPECT_EQ(g_D3DApplication->look_at.z, 5.0f);
    EXPECT_EQ(g_D3DApplication->up.y, 1.0f);
    EXPECT_EQ(random, (RandomState128{1u, 2u, 3u, 4u})) << "a still view draws nothing";
    ASSERT_EQ(recorder_.Calls("SetTransform").size(), 1u);
    EXPECT_EQ(recorder_.Calls("SetTransform")[0].args.at(0),
              static_cast<std::uint32_t>(D3DTS_VIEW));
}

TEST_F(FieldApply, AShakenViewDrawsThreeOffsetsFromTheHandedStateAlone) {
    const RandomState128 global{11u, 12u, 13u, 14u};
    // The global generator gets a known state, so the last check can prove that shaking did not
    // draw from it.
    SetGlobalXorShift128(global);
    env_.camera = SFieldCamera{10, 20, 30, 0, 0, 5};
    // A negative amplitude gives the same range, its bounds in order.
    for (const float shake : {0.5f, -0.5f}) {
        env_.shake = shake;
        RandomState128 random{5u, 6u, 7u, 8u};
        // The copy replays the draws the view must make, in the order x, y, z. Another order would
        // give the same final state but swap the offsets.
        RandomState128 copy = random;
        const float dx = RandomFloatRange({-0.5f, 0.5f}, copy);
        const float dy = RandomFloatRange({-0.5f, 0.5f}, copy);
        const float dz = RandomFloatRange({-0.5f, 0.5f}, copy);
        env_.ApplyView(random);
        // Equal states mean that exactly three numbers were drawn, no more and no fewer.
        EXPECT_EQ(random, copy) << "three steps of the handed state";
        EXPECT_EQ(g_D3DApplication->look_at.x, 10.0f + dx);
        EXPECT_EQ(g_D3DApplication->look_at.y, 20.0f + dy);
        EXPECT_EQ(g_D3DApplication->look_at.z, 30.0f + dz);
        // Makes sure the shake really moved the view; with offsets of 0 the checks above would
        // prove little.
        EXPECT_NE(g_D3DApplication->look_at.x, 10.0f);
    }
    EXPECT_EQ(GetGlobalXorShift128(), global);
}

TEST_F(FieldApply, TwoViewsFromOneSeedShakeAlike) {
    env_.shake = 2.0f;
    RandomState128 first{21u, 22u, 23u, 24u};
    RandomState128 second = first;
    env_.ApplyView(first);
    // Copied by value, because the second ApplyView overwrites look_at.
    const D3DXVECTOR3 at = g_D3DApplication->look_at;
    env_.ApplyView(second);
    EXPECT_EQ(g_D3DApplication->look_at.x, at.x);
    EXPECT_EQ(g_D3DApplication->look_at.y, at.y);
    EXPECT_EQ(g_D3DApplication->look_at.z, at.z);
}

TEST_F(FieldApply, LightsAreSetAndSwitchedByTheirSwitches) {
    env_.light_switches[0] = 1;
    env_.light_switches[3] = 1;
    env_.lights[3].Type = D3DLIGHT_POINT;
    env_.lights[3].Diffuse = D3DCOLORVALUE{0.2f, 0.4f, 0.6f, 1.0f};
    env_.ApplyLights(Device());
    EXPECT_EQ(State(D3DRS_LIGHTING), 1u);
    const std::vector<gfx::RecordedCall> set = recorder_.Calls("SetLight");
    // Only the lights switched on are sent, 0 and 3, while LightEnable below is called for all
    // eight. A light left on from before is thus switched off even though its data is not sent.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].args.at(0), 0u);
    EXPECT_EQ(set[1].args.at(0), 3u);
    const std::vector<gfx::RecordedCall> enable = recorder_.Calls("LightEnable");
    ASSERT_EQ(enable.size(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(enable[i].args.at(0), i);
        EXPECT_EQ(enable[i].args.at(1), (i == 0 || i == 3) ? 1u : 0u) << i;
    }
    D3DLIGHT9 light{};
    ASSERT_EQ(Device().GetLight(3, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(light.Diffuse.g, 0.4f);
}

TEST_F(FieldApply, WithEverySwitchOffLightingGoesOffAndTheLightsStay) {
    // With no light on, the one effect is that lighting goes off. Neither the data nor the
    // switches on the device are touched.
    env_.ApplyLights(Device());
    EXPECT_EQ(State(D3DRS_LIGHTING), 0u);
    EXPECT_TRUE(recorder_.Calls("SetLight").empty());
    EXPECT_TRUE(recorder_.Calls("LightEnable").empty());
}

TEST_F(FieldApply, ALightScaleOfAHalfHalvesDiffuseSpecularAndAmbient) {
    env_.light_switches[0] = 1;
    env_.lights[0].Diffuse = D3DCOLORVALUE{0.8f, 0.6f, 0.4f, 1.0f};
    env_.lights[0].Specular = D3DCOLORVALUE{1.0f, 0.5f, 0.25f, 0.5f};
    env_.lights[0].Ambient = D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 0.3f};
    env_.ambient = 0xFF804020u;
    env_.light_scale = 0.5f;
    env_.ApplyLights(Device());
    env_.ApplyAmbient(Device());
    D3DLIGHT9 light{};
    ASSERT_EQ(Device().GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Diffuse.r, 0.4f);
    EXPECT_EQ(light.Diffuse.g, 0.3f);
    EXPECT_EQ(light.Diffuse.b, 0.2f);
    // The alpha is scaled along with the colour, from 1.0 to 0.5. Halving a float is exact, so
    // these checks need no tolerance.
    EXPECT_EQ(light.Diffuse.a, 0.5f);
    EXPECT_EQ(light.Specular.r, 0.5f);
    EXPECT_EQ(light.Specular.a, 0.25f);
    EXPECT_EQ(light.Ambient.r, 0.3f) << "the light's own ambient is not scaled";
    // Each channel: channel / 255 × 0.5, back as the integer part of
    // x × 255 + 0.5: 255 → 128, 128 → 64, 64 → 32, 32 → 16.
    EXPECT_EQ(State(D3DRS_AMBIENT), 0x80402010u);
    // The record itself keeps its colours.
    EXPECT_EQ(env_.lights[0].Diffuse.r, 0.8f);
}

TEST_F(FieldApply, TheAmbientChannelsClampAboveOneAndBelowZero) {
    env_.ambient = 0x80FF0140u;
    env_.ApplyAmbient(Device());
    // With a scale of 1 the way through floats and back must give the same bytes.
    EXPECT_EQ(State(D3DRS_AMBIENT), 0x80FF0140u);
    env_.light_scale = 2.0f;
    env_.ApplyAmbient(Device());
    // Doubled, 0x80 becomes 256 and is held at 0xFF, 0xFF stays there, 0x01 becomes 0x02 and 0x40
    // becomes 0x80. The alpha byte follows the same rule as the colours.
    EXPECT_EQ(State(D3DRS_AMBIENT), 0xFFFF0280u);
    env_.light_scale = -1.0f;
    env_.ApplyAmbient(Device());
    EXPECT_EQ(State(D3DRS_AMBIENT), 0u);
}

TEST_F(FieldApply, FogOffSetsOnlyTheSwitch) {
    env_.ApplyFog(Device());
    const auto set = StatesSet();
    ASSERT_EQ(set.size(), 1u);
    // When fog is off its other states have no effect, so they are left as they were.
    EXPECT_EQ(set[0], std::make_pair(static_cast<std::uint32_t>(D3DRS_FOGENABLE), 0u));
}

TEST_F(FieldApply, FogIsLinearVertexFogWithRangeFog) {
    env_.fog = 1;
    env_.fog_color = 0xFF406080u;
    env_.fog_start = 100.0f;
    env_.fog_end = 900.0f;
    env_.ApplyFog(Device());
    using S = std::pair<std::uint32_t, std::uint32_t>;
    // The order counts as well as the values. Start and end are floats, but a render state takes
    // 32 bits, so they are passed as their bit patterns. There is no reference distance here, so
    // 100 and 900 arrive unchanged.
    const std::vector<S> expected = {
        {D3DRS_FOGENABLE, 1},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_FOGCOLOR, 0xFF406080u},
        {D3DRS_RANGEFOGENABLE, 1},
        {D3DRS_FOGSTART, std::bit_cast<std::uint32_t>(100.0f)},
        {D3DRS_FOGEND, std::bit_cast<std::uint32_t>(900.0f)},
    };
    EXPECT_EQ(StatesSet(), expected);
}

TEST_F(FieldApply, ADeviceRefusingVertexFogGetsTableFog) {
    env_.fog = 1;
    // By the order in the test above, the second render state set is the vertex fog mode, and that
    // is the call refused here; the switch before it goes through.
    recorder_.FailCall("SetRenderState", D3DERR_INVALIDCALL, 1, 1);
    env_.ApplyFog(Device());
    // The two modes trade places: the table takes the linear fog and the vertex mode is none, so
    // the fog is not applied twice.
    EXPECT_EQ(State(D3DRS_FOGTABLEMODE), static_cast<std::uint32_t>(D3DFOG_LINEAR));
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), static_cast<std::uint32_t>(D3DFOG_NONE));
    EXPECT_TRUE(LogLines().empty()) << "the refusal is an answer, not a failure";
}

TEST_F(FieldApply, AReferenceDistanceMovesTheFogWithTheCamera) {
    env_.fog = 1;
    env_.fog_start = 10.0f;
    env_.fog_end = 200.0f;
    env_.fog_reference = 100.0f;
    env_.camera.distance = 60.0f;
    // The shift is the camera's distance less the reference, here 60 - 100 = -40, and it is added
    // to both ends. The start would be -30 and is held at 0.
    env_.ApplyFog(Device());
    // 60 - 100 + 10 is below 0; 60 - 100 + 200 = 160.
    EXPECT_EQ(std::bit_cast<float>(State(D3DRS_FOGSTART)), 0.0f);
    EXPECT_EQ(std::bit_cast<float>(State(D3DRS_FOGEND)), 160.0f);
}

TEST_F(FieldApply, ThePortsApplyLeavesTheRecordsStatesOnTheDevice) {
    SFieldEnvironment record(kScreenAspect);
    // The loader writes into the record it is given, so the record is complete as soon as Read
    // returns true.
    field_text_testing::environment_t loader(record);
    ASSERT_TRUE(
        loader.Read("@light 255 128 0 30 60 @ambient 10 20 30 @specular "
                    "@fog 5 50 1 2 3"));
    tavrin::field::apply_environment(record, Device());
    EXPECT_EQ(State(D3DRS_LIGHTING), 1u);
    // Compared with the record and not with numbers: how the text becomes values is tested
    // elsewhere, and here it matters that the values reach the device.
    EXPECT_EQ(State(D3DRS_AMBIENT), record.ambient);
    EXPECT_EQ(State(D3DRS_SPECULARENABLE), 1u);
    EXPECT_EQ(State(D3DRS_FOGENABLE), 1u);
    EXPECT_EQ(State(D3DRS_FOGCOLOR), record.fog_color);
    EXPECT_EQ(std::bit_cast<float>(State(D3DRS_FOGSTART)), 5.0f);
    EXPECT_EQ(std::bit_cast<float>(State(D3DRS_FOGEND)), 50.0f);
    D3DLIGHT9 light{};
    ASSERT_EQ(Device().GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Diffuse.g, record.lights[0].Diffuse.g);
    EXPECT_EQ(light.Direction.y, record.lights[0].Direction.y);
    std::int32_t enabled = 0;
    ASSERT_EQ(Device().GetLightEnable(0, &enabled), D3D_OK);
    // Any value other than 0 counts as on; Direct3D does not promise to hand back 1.
    EXPECT_NE(enabled, 0);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(FieldApply, AFailedDeviceCallIsLoggedUnderTheOperation) {
    env_.light_switches[0] = 1;
    recorder_.FailCall("SetLight", D3DERR_INVALIDCALL);
    env_.ApplyLights(Device());
    const std::vector<std::u16string> lines = LogLines();
    // The failure leaves one line in the log, which names the operation and gives the error's
    // symbolic name rather than its number.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"SFieldEnvironment::ApplyLights: D3DERR_INVALIDCALL");
}

}  // namespace
}  // namespace field_text_apply_test
