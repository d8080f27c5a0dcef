// Golden traces of every spawn helper: one call on a runtime seeded 1, 2,
// 3, 4, then 60 frames of 1/60 s; the billboards and models after steps 1,
// 30 and 60 and the presentation's random words at the end, so that a
// draw taken more or less, or in another order, shows. The creation values
// of every golden were checked against the formulas by an independent
// replay of the draws (fixtures/spawn_helpers_seed_1_2_3_4.md).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_fixture.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/registry.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_trace.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/trace_text.h"

using namespace tavrin::effect;

namespace spawn_trace_test {

// Runs each spawn helper alone on a fresh, fixed-seed runtime, writes the state of 60 frames as
// text and compares it with a stored golden file. The table in helpers() pairs a name with a call,
// and the suite at the end turns each row into one test. That test gets its text from trace_of and
// finds its golden by the row's name. The vectors here are shared arguments of those calls, so
// changing one changes the trace of every helper that takes it.
constexpr float P[3] = {0.5f, 1.0f, -0.25f};
// Where the flicker ball and the cross streak travel to; the distance from P has a part along each
// axis.
constexpr float kEnd[3] = {-1.5f, 2.0f, 0.75f};
// Of unit length, since 0.36 + 0.64 = 1, but along no axis.
constexpr float kTilted[3] = {0.0f, 0.6f, 0.8f};
constexpr float kAlongX[3] = {1.0f, 0.0f, 0.0f};
constexpr float kDrift[3] = {0.0f, 0.5f, 0.0f};
constexpr float kPush[3] = {0.5f, 0.0f, 0.0f};

// One row of the table: a helper and the arguments it is traced with.
struct helper_t {
    // Serves both as the test's name and as the stem of its golden file, so it must be unique and
    // hold only letters, digits and underscores, as GoogleTest asks of parameter names.
    const char* name;
    // Discards whatever the helper returns; the trace reads the effects from the runtime instead.
    std::function<void(runtime_t&)> spawn;
};

// Every helper with arguments of its own.
const std::vector<helper_t>& helpers() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and does not depend on the order in which static objects are initialised.
    static const std::vector<helper_t> list{
        {"SpawnBillboard",
         [](runtime_t& rt) { SpawnBillboard(rt, u"ball_02", P, 0.5, 1.5f, 0xC8FF8040u, 5); }},
        {"SpawnBillboardRoot4",
         [](runtime_t& rt) { SpawnBillboardRoot4(rt, u"hit1", P, 0.6, 2.0f, 0xFF4080C0u, 6); }},
        {"SpawnPrimitiveRoot4",
         [](runtime_t& rt) {
             SpawnPrimitiveRoot4(rt, u"circle_11", P, 0.7, 1.0f, 0x80FFFFFFu, 3);
         }},
        {"SpawnGlowPrimitive",
         [](runtime_t& rt) {
             SpawnGlowPrimitive(rt, u"ball_03", P, 0.4, 1.2f, 0xFFC86432u, kTilted);
         }},
        {"SpawnCylinderModel",
         [](runtime_t& rt) {
             // Both colours share their RGB and differ in alpha, 0xFF against 0x00.
             SpawnCylinderModel(rt, P, 0xFF6464C8u, 2.0f, 0x006464C8u, 0.5f, 0.6);
         }},
        {"SpawnCylinderModelFade",
         [](runtime_t& rt) {
             SpawnCylinderModelFade(rt, P, 0xC8C85032u, 3.0f, 0x00C85032u, 1.0f, 0.8);
         }},
        {"SpawnStreakPrimitive",
         [](runtime_t& rt) {
             SpawnStreakPrimitive(rt, P, 0xFFFFC080u, 2.0f, 0.3f, kAlongX, 1.5f, 0.4);
         }},
        {"SpawnSparkBallBillboard",
         [](runtime_t& rt) {
             SpawnSparkBallBillboard(rt, P, 0xFFFFFFFFu, 0.4, 1.5f, 0.2f, 0.7f, 2.7f);
         }},
        {"SpawnSparkBallInward",
         [](runtime_t& rt) {
             SpawnSparkBallInward(rt, P, 0xFF80C0FFu, 1.5f, 0.2f, 1.1f, 3.0f, 0.5);
         }},
        {"SpawnRingPrimitive",
         [](runtime_t& rt) { SpawnRingPrimitive(rt, P, 0.5, 0.5f, 2.5f, 0xC8FFFFFFu, 5, 1); }},
        {"SpawnShine",
         [](runtime_t& rt) { SpawnShine(rt, P, 0xFFC86432u, 1.0f, 0x00C83232u, 0.3, 0.05); }},
        {"SpawnImpactRings",
         [](runtime_t& rt) { SpawnImpactRings(rt, P, 0xF0C85032u, 1.0f, 2, 1.0f, 0.1); }},
        {"SpawnWindSwirl",
         [](runtime_t& rt) { SpawnWindSwirl(rt, 1.5f, 0.3f, 5, 0.8, P, 0xC0E0FFFFu, 0.8f, 1.6f); }},
        {"SpawnWindSpin",
         [](runtime_t& rt) { SpawnWindSpin(rt, P, 0.5f, 1.5f, 0xC0E0FFFFu, 5, 0.7); }},
        {"SpawnHitFlash",
         [](runtime_t& rt) {
             SpawnHitFlash(rt, 0xFFFF8040u, 1.5f, 1, 0.05, P, 0xFFFFFFFFu, 1.0f, 0.4f);
         }},
        {"SpawnHitBurst", [](runtime_t& rt) { SpawnHitBurst(rt, P, 0xFFFFC864u, 1.2f, 0.0); }},
        {"SpawnSmokeBillboard",
         [](runtime_t& rt) { SpawnSmokeBillboard(rt, P, 0x80C0C0C0u, 1.0f, kDrift); }},
        {"SpawnSmokePuff",
         [](runtime_t& rt) { SpawnSmokePuff(rt, nullptr, -0.1, P, 0x80A0A0A0u, 1.2f); }},
        {"SpawnSmokeBillboardAt",
         [](runtime_t& rt) { SpawnSmokeBillboardAt(rt, P, 0x90B0B0B0u, 1.0f, kPush, 0.8); }},
        {"SpawnSmokePuffTrio",
         [](runtime_t& rt) { SpawnSmokePuffTrio(rt, P, 0xA0A0A0A0u, 1.0f, nullptr, 0.0, 1.5); }},
        {"SpawnSparkFountain",
         [](runtime_t& rt) { SpawnSparkFountain(rt, P, 0xFFFFE0A0u, 1.0f, 0.05); }},
        {"SpawnBallBurst", [](runtime_t& rt) { SpawnBallBurst(rt, P, 0xFFFFC080u, 2.0f); }},
        {"SpawnHitSparks",
         [](runtime_t& rt) { SpawnHitSparks(rt, P, 0xFFFFFFFFu, 0.3f, 1.0f, 1.0, 0.0); }},
        {"SpawnHitSparksN",
         [](runtime_t& rt) { SpawnHitSparksN(rt, P, 0xFFFF8040u, 1.0f, 5, 0.3f, 1.0, 0.02); }},
        {"SpawnHitSparksAt",
         [](runtime_t& rt) { SpawnHitSparksAt(rt, P, 0xFF40FF80u, 1.0f, 5, 0.3f, 1.0, 0.0); }},
        {"SpawnBallStreaks",
         [](runtime_t& rt) { SpawnBallStreaks(rt, P, 0xFFFFFFFFu, 0.3f, 1.0f, 6, 1.0, 0.0); }},
        {"SpawnBallSpark",
         [](runtime_t& rt) { SpawnBallSpark(rt, 0xFF6464C8u, 0x32000000u, 5, 1.0, P, 1.0f); }},
        {"SpawnSparkleRingOrange",
         [](runtime_t& rt) { SpawnSparkleRingOrange(rt, P, 1.5f, 0.5f); }},
        {"SpawnSparkleRing", [](runtime_t& rt) { SpawnSparkleRing(rt, P, 2.0f, 0.5f); }},
        {"SpawnSparkleRingBlue", [](runtime_t& rt) { SpawnSparkleRingBlue(rt, P, 1.5f, 0.5f); }},
        {"SpawnSparkleRingDeepBlue",
         [](runtime_t& rt) { SpawnSparkleRingDeepBlue(rt, P, 1.5f, 0.5f); }},
        {"SpawnElementSparkleRing",
         [](runtime_t& rt) { SpawnElementSparkleRing(rt, P, 4, 1.5f, 0.5f); }},
        {"SpawnTypedSparkleRing",
         [](runtime_t& rt) { SpawnTypedSparkleRing(rt, P, 12, 1.5f, 0.5f); }},
        {"SpawnWindPuff",
         [](runtime_t& rt) { SpawnWindPuff(rt, P, 0xC0E0FFFFu, 0.9, 0.6f, 1.8f, 5); }},
        {"SpawnFlickerBall",
         [](runtime_t& rt) { SpawnFlickerBall(rt, P, kEnd, 0xC0FFE0A0u, 0.5, 0.6f); }},
        {"SpawnCrossStreak",
         [](runtime_t& rt) { SpawnCrossStreak(rt, P, kEnd, 0xFFC0E0FFu, 0.5, 0.8f); }},
    };
    return list;
}

// Reads in binary so that line endings reach the comparison unchanged. A file that cannot be
// opened gives an empty string, which the caller treats as a missing golden.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The second base supplies GetParam. The helpers run on a runtime made in trace_of and not on the
// fixture's own, so nothing the fixture did to its random state reaches a trace.
class SpawnHelperTrace : public spawn_testing::spawn_test,
                         public ::testing::WithParamInterface<helper_t> {
protected:
    // The helper's trace on a fresh runtime.
    std::string trace_of(const helper_t& helper) {
        screen_kit::driver_options_t options;
        options.dt = 1.0 / 60.0;
        options.steps = 60;
        // Every draw follows from these words, so another seed would make the stored goldens out
        // of date.
        options.seed = RandomState128{1u, 2u, 3u, 4u};
        screen_kit::frame_driver_t driver(options);
        // The seed is taken back from the driver, so the runtime and the driver work from the same
        // options.
        runtime_t rt(&device, sound_env_t{}, driver.options().seed);
        rt.file_kinds = &GetReadKindTable();
        rt.view.Refresh(device);
        screen_kit::trace_text_t trace;
        // Keeps the driver's address and writes into trace, so both are declared before it and
        // outlive it.
        screen_kit::effect_trace_t effects(trace, &driver);
        // Spawning comes before the first advance, so step 1 shows the new effects after one
        // update of 1/60 s.
        helper.spawn(rt);
        while (driver.step() < options.steps) {
            const screen_kit::step_t step = driver.advance();
            UpdateAllEffects(rt, step.dt);
            // These are 1/60 s, half a second and one second after the call: the start, the middle
            // and the end of the run.
            if (step.index == 1 || step.index == 30 || step.index == 60) {
                effects.billboards(rt);
                effects.models(rt);
            }
        }
        // Written after the last update, so draws taken while effects run count as well as those
        // at creation. The flickering ball, for one, takes a raw step at each update.
        effects.random_words(rt);
        // Empties the runtime while it is still whole; the trace text is already collected and
        // does not change.
        ClearAllEffects(rt);
        return trace.text();
    }
};

}  // namespace spawn_trace_test

using namespace spawn_trace_test;

// The fresh trace is written out before the golden is read, so a helper that has no golden yet
// still leaves a file to store as one.
TEST_P(SpawnHelperTrace, MatchesItsGolden) {
    const helper_t& helper = GetParam();
    const std::string actual = trace_of(helper);
    // SPAWN_HELPERS_TRACE_OUT=DIR writes the traces there for review.
    if (const char* out = std::getenv("SPAWN_HELPERS_TRACE_OUT")) {
        // The folder has to exist already. An ofstream does not create it, and a failed open
        // writes nothing without stopping the test.
        std::ofstream file(std::filesystem::path(out) / (std::string(helper.name) + ".trace"),
                           std::ios::binary);
        file << actual;
    }
    const std::filesystem::path golden = testing_support::test_source_dir() / "effect" /
                                         "catalogue" / "shared" / "fixtures" /
                                         (std::string(helper.name) + ".trace");
    const std::string expected = read_file(golden);
    // Stops here with the path when the golden is missing or empty, instead of printing the whole
    // trace as a difference.
    ASSERT_FALSE(expected.empty()) << golden;
    // The texts are compared whole, so a single changed digit or line fails the helper.
    EXPECT_EQ(actual, expected) << helper.name;
}

INSTANTIATE_TEST_SUITE_P(EveryHelper, SpawnHelperTrace, ::testing::ValuesIn(helpers()),
                         [](const ::testing::TestParamInfo<helper_t>& info) {
                             // Names each case after its helper instead of by index, as in
                             // EveryHelper/SpawnHelperTrace.MatchesItsGolden/SpawnShine, so one
                             // helper can be picked with a test filter and adding a row renames no
                             // other.
                             return std::string(info.param.name);
                         });
