// The facade's lights in the 3D scene's eight slots: the first free slot,
// fading in and out, a key released mid fade-in, the ninth light, the
// point-light default, NaN fade times, and the callback node.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/presentation/interface/camera/lights.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "core/field_port.h"
#include "core/scene.h"
#include "tools/battle_kit/step_harness.h"

namespace facade_lights_test {

using namespace tavrin::Interface;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The colour channels are exact binary fractions, so scaling them by quarters and eighths adds no
// rounding of its own. Value initialization zeroes the fields that are not set below, such as the
// attenuation factors.
D3DLIGHT9 Light(D3DLIGHTTYPE type = D3DLIGHT_DIRECTIONAL) {
    D3DLIGHT9 light{};
    light.Type = type;
    light.Diffuse = D3DCOLORVALUE{1.0f, 0.5f, 0.25f, 1.0f};
    light.Specular = D3DCOLORVALUE{0.5f, 0.5f, 1.0f, 0.5f};
    light.Ambient = D3DCOLORVALUE{0.25f, 0.75f, 0.5f, 1.0f};
    light.Position = D3DVECTOR{1.0f, 2.0f, 3.0f};
    light.Direction = D3DVECTOR{0.0f, -1.0f, 0.0f};
    light.Range = 40.0f;
    return light;
}

// The twelve colour floats of `light`, Diffuse, Specular, Ambient.
std::vector<float> Colours(const D3DLIGHT9& light) {
    std::vector<float> out;
    for (const D3DCOLORVALUE& c : {light.Diffuse, light.Specular, light.Ambient}) {
        out.insert(out.end(), {c.r, c.g, c.b, c.a});
    }
    return out;
}

// The colours of `light` scaled by f.
std::vector<float> Scaled(const D3DLIGHT9& light, float f) {
    // Alpha is scaled along with red, green and blue, so the fade tests expect all four channels
    // to move together.
    std::vector<float> out = Colours(light);
    for (float& v : out) {
        v *= f;
    }
    return out;
}

// A failure prints the index of the float: 0 to 3 are Diffuse, 4 to 7 Specular and 8 to 11
// Ambient. The size check comes first because the loop indexes both vectors by the length of one.
void ExpectColours(const D3DLIGHT9& actual, const std::vector<float>& expected) {
    const std::vector<float> colours = Colours(actual);
    ASSERT_EQ(colours.size(), expected.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        EXPECT_NEAR(colours[i], expected[i], 1e-6f) << i;
    }
}

// The tests act through add_light and the harness's steps, then read the switches and slots of the
// scene's current environment, so they check what the scene holds and not only the light object's
// own state.
class FacadeLights : public ::testing::Test {
protected:
    SFieldEnvironment& Environment() { return harness.core().scene()->implement().scene().current; }
    std::int32_t Switch(std::int32_t slot) { return Environment().light_switches[slot]; }
    const D3DLIGHT9& Slot(std::int32_t slot) { return Environment().lights[slot]; }
    // Most callers keep the result as a weak_ptr, so their own handle does not keep the light
    // alive and expired() shows when it has been dropped. The key must outlive the call in the
    // caller's hands, since its release is what starts the fade-out.
    std::shared_ptr<light_t> Add(const std::shared_ptr<const void>& key, const D3DLIGHT9& light,
                                 double fade_in, double fade_out) {
        return add_light(harness.core(), *harness.core().scene(), key, light, fade_in, fade_out);
    }

    battle_kit::step_harness_t harness;
};

TEST_F(FacadeLights, NoFadeInIsFullAtOnceInTheFirstFreeSlot) {
    Environment().light_switches[0] = 1;  // the field's own light
    // A fade-in of 0, below 0 or NaN: full strength from the start.
    std::vector<std::shared_ptr<void>> keys;
    // Slot 0 is taken above, so the three lights are expected in slots 1, 2 and 3.
    std::int32_t slot = 1;
    for (double fade_in : {0.0, -1.0, kNaN}) {
        // Keeping every key in the vector holds the earlier lights in their slots while later ones
        // are added.
        keys.push_back(std::make_shared<int>(0));
        const std::weak_ptr<light_t> light = Add(keys.back(), Light(), fade_in, 1.0);
        ASSERT_FALSE(light.expired()) << fade_in;
        EXPECT_EQ(light.lock()->slot(), slot);
        EXPECT_EQ(light.lock()->fade_state(), light_t::kSteady);
        EXPECT_EQ(Switch(slot), 1);
        ExpectColours(Slot(slot), Colours(Light()));
        EXPECT_EQ(Slot(slot).Range, 40.0f);
        // A further running step must leave a steady light at full strength, also when the fade-in
        // was negative or NaN.
        harness.step(0.25);
        ExpectColours(Slot(slot), Colours(Light()));
        ++slot;
    }
}

TEST_F(FacadeLights, FadesInOverItsTimeOnRunningStepsOnly) {
    auto key = std::make_shared<int>(0);
    const std::weak_ptr<light_t> light = Add(key, Light(), 1.0, 1.0);
    EXPECT_EQ(light.lock()->slot(), 0);
    // The slot is switched on while its colours are still zero, so it is claimed from the start of
    // the fade-in.
    EXPECT_EQ(Switch(0), 1);
    ExpectColours(Slot(0), Scaled(Light(), 0.0f));
    harness.step(0.25);
    ExpectColours(Slot(0), Scaled(Light(), 0.25f));
    // A paused step counts nothing.
    harness.step(0.25, false);
    ExpectColours(Slot(0), Scaled(Light(), 0.25f));
    // Only running time counts: 0.25 + 0.5 gives 0.75 of the one-second fade-in, with the paused
    // 0.25 left out.
    harness.step(0.5);
    ExpectColours(Slot(0), Scaled(Light(), 0.75f));
    harness.step(0.25);
    ExpectColours(Slot(0), Colours(Light()));
    EXPECT_EQ(light.lock()->fade_state(), light_t::kSteady);
}

TEST_F(FacadeLights, AKeyReleasedMidFadeInFadesOutFromThePartialColours) {
    auto key = std::make_shared<int>(0);
    const std::weak_ptr<light_t> light = Add(key, Light(), 1.0, 2.0);
    harness.step(0.5);
    ExpectColours(Slot(0), Scaled(Light(), 0.5f));
    key.reset();
    // From half strength: a quarter of the fade-out leaves 0.5 x 0.75.
    harness.step(0.5);
    EXPECT_EQ(light.lock()->fade_state(), light_t::kFadingOut);
    ExpectColours(Slot(0), Scaled(Light(), 0.375f));
    // Now 1.5 of the 2 seconds have passed, which leaves 0.5 x 0.25 = 0.125. The slot stays
    // switched on until the fade-out is complete.
    harness.step(1.0);
    ExpectColours(Slot(0), Scaled(Light(), 0.125f));
    EXPECT_EQ(Switch(0), 1);
    // The fade-out ends: the slot is off and the light gone.
    harness.step(0.5);
    EXPECT_EQ(Switch(0), 0);
    EXPECT_TRUE(light.expired());
    // The freed slot is the next light's.
    auto next = std::make_shared<int>(0);
    EXPECT_EQ(Add(next, Light(), 0.0, 0.0)->slot(), 0);
}

TEST_F(FacadeLights, ANinthLightIsNotShown) {
    std::vector<std::shared_ptr<void>> keys;
    for (std::int32_t i = 0; i < 8; ++i) {
        keys.push_back(std::make_shared<int>(i));
        // The returned pointer is dropped at once, yet the light stays lit: a light that got a
        // slot is held by its registration, and its key is held by the vector.
        EXPECT_EQ(Add(keys.back(), Light(), 0.0, 0.0)->slot(), i);
    }
    D3DLIGHT9 ninth = Light();
    // A green that differs from the other eight makes it visible below if the ninth light
    // overwrote one of the slots.
    ninth.Diffuse = D3DCOLORVALUE{0.0f, 1.0f, 0.0f, 1.0f};
    auto key = std::make_shared<int>(9);
    std::shared_ptr<light_t> light = Add(key, ninth, 0.0, 0.0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->slot(), -1);
    EXPECT_FALSE(light->has_slot());
    // Not registered: nothing but the caller holds it.
    const std::weak_ptr<light_t> weak = light;
    light.reset();
    EXPECT_TRUE(weak.expired());
    harness.step(0.25);
    for (std::int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Switch(i), 1);
        ExpectColours(Slot(i), Colours(Light()));
    }
}

TEST_F(FacadeLights, APointLightTakesZeroForItsMissingPosition) {
    constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
    D3DLIGHT9 point = Light(D3DLIGHT_POINT);
    // NaN marks a missing component. Only x and z are missing, so the given y of 3 has to survive
    // the replacement.
    point.Position = D3DVECTOR{kNaNf, 3.0f, kNaNf};
    auto key = std::make_shared<int>(0);
    Add(key, point, 0.5, 0.5);
    EXPECT_EQ(Slot(0).Position.x, 0.0f);
    EXPECT_EQ(Slot(0).Position.y, 3.0f);
    EXPECT_EQ(Slot(0).Position.z, 0.0f);
    // Three steps make 0.75 s, past the 0.5 s fade-in, so the colours are full and the check shows
    // that stepping does not bring the NaN position back.
    harness.steps(3, 0.25);
    EXPECT_EQ(Slot(0).Position.x, 0.0f);
    EXPECT_EQ(Slot(0).Position.z, 0.0f);
    ExpectColours(Slot(0), Colours(point));
    // Other kinds of light keep their position as given.
    D3DLIGHT9 spot = Light(D3DLIGHT_SPOT);
    spot.Position = D3DVECTOR{kNaNf, 3.0f, 4.0f};
    auto spot_key = std::make_shared<int>(0);
    Add(spot_key, spot, 0.0, 0.0);
    // The point light still holds slot 0, so the spot light lands in slot 1. NaN never compares
    // equal to itself, hence isnan instead of an equality check.
    EXPECT_TRUE(std::isnan(Slot(1).Position.x));
}

TEST_F(FacadeLights, ANaNFadeOutEndsTheLightAtTheNextStep) {
    auto key = std::make_shared<int>(0);
    const std::weak_ptr<light_t> light = Add(key, Light(), kNaN, kNaN);
    ExpectColours(Slot(0), Colours(Light()));
    key.reset();
    // Paused: the light waits.
    harness.step(0.25, false);
    EXPECT_EQ(Switch(0), 1);
    // A running step of zero length is enough: with a NaN fade-out the end does not depend on any
    // time passing.
    harness.step(0.0);
    EXPECT_EQ(Switch(0), 0);
    EXPECT_TRUE(light.expired());
    // NaN in a fade calculation would spread to every colour it touches, so the values left in the
    // switched-off slot are checked too.
    for (float v : Colours(Slot(0))) {
        EXPECT_FALSE(std::isnan(v));
    }
}

TEST_F(FacadeLights, TheCallbackAddsTheLightWhenItRunsAndNotForAnEmptyKey) {
    implement_t* state = &harness.state();
    auto key = std::make_shared<int>(0);
    const node_ptr empty = make_light_node(state, nullptr, Light(), 0.0, 0.0);
    node_ptr lit = make_light_node(state, key, Light(), 0.0, 0.0);
    // Making the nodes changes nothing in the scene; the slot is lit only when the container's
    // drive runs the node.
    EXPECT_EQ(Switch(0), 0);
    state->main_container()->push(empty);
    harness.step(0.25);
    EXPECT_EQ(Switch(0), 0);
    state->main_container()->push(lit);
    harness.step(0.25);
    EXPECT_EQ(Switch(0), 1);
    ExpectColours(Slot(0), Colours(Light()));
    // The node holds the key it was made with; once both are released the
    // light goes.
    key.reset();
    harness.step(0.25);
    EXPECT_EQ(Switch(0), 1);
    lit.reset();
    // Releasing the test's handle frees the key only because the container no longer holds the
    // node after running it. The fade-out is 0, so this single step also switches the slot off.
    harness.step(0.25);
    EXPECT_EQ(Switch(0), 0);
}

}  // namespace facade_lights_test
