/*
 * Runs an effect runtime with one model and one automatic light, then turns its state into text
 * and checks the fields on the resulting lines. The trace writes into a text buffer that keeps one
 * line per traced effect, models first because they are asked for first. The effects have to be
 * updated before they are traced, since position, time and light level are read as they stand
 * after the last step.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/runtime/effect_light.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"
#include "effect/runtime/tracks.h"
#include "tools/screen_kit/effect_trace.h"
#include "tools/screen_kit/trace_text.h"

using namespace tavrin::effect;

namespace effect_model_trace_test {

// Matches a whole field: it needs a space before it and a space or the end of the line after it.
// Searching for "time=0.25" therefore does not hit "lifetime=0.25" or "time=0.255". A field at the
// very start of a line is not found.
bool has_field(const std::string& line, const std::string& field) {
    return line.find(" " + field + " ") != std::string::npos || line.ends_with(" " + field);
}

}  // namespace effect_model_trace_test

using namespace effect_model_trace_test;

// A model without a device (no buffers: segments and rings 0) rising at 2
// units per second and a light of strength 2 fading in over 0.5 s, after
// 0.25 s: the model at y 0.5; the light at level 0.5, f = 1, range
// 9.869605.
TEST(EffectModelTrace, ModelAndLightLinesCarryTheirValues) {
    runtime_t runtime(nullptr, sound_env_t{}, effect_testing::kTestSeed);
    EffectModelParam param;
    param.first_colour = 0xFF00FF00u;
    auto* model = new CEffectModel(runtime, &param, 1.0, 2);
    model->position_track.function = TrackRate3;
    model->position_track.argument = curve_t(CurveLinear);
    model->position_track.first = {0.0f, 2.0f, 0.0f};
    model->cull = 1;
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SpawnAutoLight(runtime, position, colour, 2.0f, 0.5, 1.0, 0.5);
    UpdateAllEffects(runtime, 0.0);
    UpdateAllEffects(runtime, 0.25);

    screen_kit::trace_text_t out;
    screen_kit::effect_trace_t trace(out);
    trace.models(runtime);
    trace.lights(runtime);
    ASSERT_EQ(out.lines().size(), 2u);
    const std::string& m = out.lines()[0];
    EXPECT_TRUE(m.starts_with("model ")) << m;
    for (const char* field :
         {"slot=0", "class=\"CEffectModel\"", "category=2", "lifetime=1", "time=0.25",
          "pos=(0,0.5,0)", "base_pos=(0,0,0)", "base_first=0xFF00FF00", "cull=1", "depth_test=1",
          "texture=\"none\"", "segments=0", "position_track=\"TrackRate3\"",
          "position_curve=\"CurveLinear\"", "alpha_track=\"TrackDefault\""})
        EXPECT_TRUE(has_field(m, field)) << field << " in " << m;
    const std::string& l = out.lines()[1];
    for (const char* field : {"index=-1", "level=0.5"})
        EXPECT_TRUE(has_field(l, field)) << field << " in " << l;
    // 9.869605 as a float, widened.
    EXPECT_NE(l.find(" range=9.8696050"), std::string::npos) << l;
}
