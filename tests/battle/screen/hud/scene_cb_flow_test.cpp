// The flow callbacks of the program's HUD port and the sound port's sound
// effects, run by the facade's drive: plain functions, fast-forward
// blockers under the player's setting, dropping references, skipping a
// frame's time, and the empty sound name.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/flow_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/speech/program_sound.h"
#include "battle/presentation/interface/speech/sound_layer.h"
#include "core/core.h"
#include "core/frame_clock.h"
#include "hud_fixture.h"

namespace {

using namespace hud_testing;

// Puts each callback node into the harness with Run and lets a hand-made step drive it, so a test
// can separate what happens when a node is built from what happens when it is reached. The tests
// share the core's clock, whose blocker list and skip flag outlast a single step, so they set or
// clear that state themselves.
class SceneFlow : public HudFixture {
protected:
    // Runs before the base fixture is torn down, so the clock has no blocker entries left while
    // the harness goes away.
    ~SceneFlow() override { Clock().blockers.clear(); }

    tavrin::core::state_maker_t& Clock() { return harness.core().clock(); }
    // Compares owners by address, not by the integer they hold. An expired entry locks to null, so
    // a null holder would match any dead blocker: pass a live one.
    bool Blocked(const std::shared_ptr<int>& holder) {
        for (const std::weak_ptr<void>& blocker : Clock().blockers) {
            if (blocker.lock() == holder)
                return true;
        }
        return false;
    }
};

TEST_F(SceneFlow, CallRunsItsFunctionOnceWhenReachedAndAnEmptyOneIsSkipped) {
    int calls = 0;
    const node_ptr call = harness.facade().call([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    Run(call);
    // The empty function sits behind the counting one, and the same step has to get past both.
    Run(harness.facade().call({}));
    harness.step(kStep);
    EXPECT_EQ(calls, 1);
    harness.step(kStep);
    EXPECT_EQ(calls, 1);
}

TEST_F(SceneFlow, BlockersAreIgnoredWhileThePlayerAllowsSkipping) {
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    // The setting is fixed before each node is built and stays put through its step, so the test
    // does not tell which of the two moments reads it.
    skip_enable = 1;
    Run(harness.facade().block_fast_forward(first));
    harness.step(kStep);
    EXPECT_FALSE(Blocked(first));
    skip_enable = 0;
    Run(harness.facade().block_fast_forward(second));
    harness.step(kStep);
    EXPECT_TRUE(Blocked(second));
    EXPECT_TRUE(Clock().blocked());
    // The list holds weak references, so dropping the last owner lifts the block at once, with no
    // step and no removal call.
    second.reset();
    EXPECT_FALSE(Clock().blocked());
}

TEST_F(SceneFlow, TheFlaggedBlockerRegistersOnlyWithoutItsFlag) {
    auto flagged = std::make_shared<int>(1);
    auto plain = std::make_shared<int>(2);
    skip_enable = 1;
    // Both nodes run with skipping allowed, so the flag alone decides: with true the setting keeps
    // the blocker out, with false it registers regardless.
    Run(make_blocker_callback(&harness.state(), true, flagged));
    Run(make_blocker_callback(&harness.state(), false, plain));
    harness.step(kStep);
    EXPECT_FALSE(Blocked(flagged));
    EXPECT_TRUE(Blocked(plain));
}

TEST_F(SceneFlow, ClearNodesDestroysTheLastOwnersDuringTheDrive) {
    auto node = std::make_shared<int>(5);
    const std::weak_ptr<int> weak = node;
    // The initializer list's temporary copies die with this statement, which leaves the vector as
    // sole owner; otherwise the weak pointer could not expire later.
    std::vector<std::shared_ptr<void>> nodes{std::move(node), std::make_shared<double>(1.0)};
    const node_ptr clear = harness.facade().clear_nodes(std::move(nodes));
    EXPECT_FALSE(weak.expired());
    Run(clear);
    harness.step(kStep);
    // The test still holds the node; its elements are gone.
    EXPECT_TRUE(weak.expired());
}

TEST_F(SceneFlow, HoldingTheGaugesReachesTheBattlesFooters) {
    auto holder = std::make_shared<int>(1);
    const node_ptr hold = harness.state().hud()->hold_gauges(holder);
    // Still zero after the node is built: the hold is taken when the node is driven.
    EXPECT_EQ(harness.state().footer_holders.holds, 0u);
    Run(hold);
    harness.step(kStep);
    EXPECT_EQ(harness.state().footer_holders.holds, 1u);
    ASSERT_EQ(harness.state().footer_holders.hide.size(), 1u);
    EXPECT_EQ(harness.state().footer_holders.hide[0].lock(), holder);
}

TEST_F(SceneFlow, SkipFrameMakesTheNextStepsTimeZero) {
    // Cleared first, so a true value after the step can only come from the callback.
    Clock().skip_next = false;
    Run(make_skip_frame_callback(&harness.state()));
    harness.step(kStep);
    EXPECT_TRUE(Clock().skip_next);
    Clock().skip_next = false;
}

// --- Sound effects -----------------------------------------------------------

class played_layer_t final : public sound_layer_t {
public:
    bool voices_heard() override { return true; }
    bool say(const result_entry_t&) override { return false; }
    std::optional<chosen_line_t> say_one_of(const std::vector<result_entry_t>&) override {
        return std::nullopt;
    }
    void play(const char16_t* name, float volume) override {
        // A string can't be built from a null pointer, so null is recorded as its own text and
        // stays distinct from an empty name.
        played.emplace_back(name == nullptr ? u"(null)" : name, volume);
    }
    std::vector<std::pair<std::u16string, float>> played;
};

class sound_maker_t final : public port_maker_t<sound_port_t> {
public:
    explicit sound_maker_t(sound_layer_t& layer) : layer_(layer) {}
    std::unique_ptr<sound_port_t> make(implement_t& state) override {
        return std::make_unique<program_sound_t>(state, layer_, [] { return 0.0; });
    }

private:
    sound_layer_t& layer_;
};

// Member order matters: the harness is declared last and so destroyed first, while the layer and
// maker its sound port was built from still exist.
class SceneSound : public ::testing::Test {
protected:
    SceneSound() {
        port_makers_t makers = harness.kit().makers();
        makers.sound = &maker;
        // The harness's existing facade is dropped before one is built with the replaced sound
        // maker.
        harness.drop_facade();
        harness.build_facade(makers);
    }

    played_layer_t layer;
    sound_maker_t maker{layer};
    battle_kit::step_harness_t harness;
};

TEST_F(SceneSound, BothFormsPlayTheirNameAndTheEmptyNameIsHandedOn) {
    harness.state().main()->push(harness.facade().se(u"se001", 0.5f));
    harness.state().main()->push(make_se_callback(&harness.state(), u"ef026", 1.0f));
    harness.state().main()->push(make_se_string_callback(&harness.state(), {}, 0.25f));
    // One step drives all three nodes, and the recorded order is the order of pushing.
    harness.step(kStep);
    ASSERT_EQ(layer.played.size(), 3u);
    EXPECT_EQ(layer.played[0], (std::pair<std::u16string, float>{u"se001", 0.5f}));
    EXPECT_EQ(layer.played[1], (std::pair<std::u16string, float>{u"ef026", 1.0f}));
    EXPECT_EQ(layer.played[2], (std::pair<std::u16string, float>{u"", 0.25f}));
}

}  // namespace
