// The actor's fades, timed opacity, timed scale and floating at steps of
// 1/60 s.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "battle/presentation/interface/actor/floating.h"
#include "battle/presentation/interface/actor/footer/fades.h"
#include "core/core.h"
#include "footer_world.h"

namespace fades_test {

using namespace footer_testing;
namespace iface = tavrin::Interface;

// The product of the figure's live opacity factors.
double Opacity(const battle_actor_t& actor) {
    // The product of no factors is 1, so a figure without a factor list, or with expired entries
    // alone, counts as fully opaque.
    double product = 1.0;
    const auto& factors = actor.puppet->implement().alpha_factors;
    if (factors == nullptr)
        return product;
    // The list holds weak pointers. An expired entry is skipped, so releasing a factor restores
    // the opacity even while its entry is still in the list.
    for (const auto& weak : factors->values) {
        if (const auto live = weak.lock())
            product *= *live;
    }
    return product;
}

// Fifteen steps are 0.25 s, half of the 0.5 s fade, so the factor is 1 - 0.25 / 0.5 = 0.5.
TEST(Fades, AFadeOutFromFullTakesHalfASecondAndKeepsTheFactor) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    w.Run(w.port().fade_actor(1, false, false));
    ASSERT_NE(actor->fade_factor, nullptr);
    EXPECT_EQ(*actor->fade_factor, 1.0);
    EXPECT_FALSE(actor->fade_node.expired());
    w.Steps(15);
    EXPECT_NEAR(*actor->fade_factor, 0.5, 1e-9);
    w.Steps(15);
    EXPECT_NEAR(*actor->fade_factor, 0.0, 1e-9);
    // Thirty steps of 1/60 add up to 0.5 s only within rounding, hence the tolerance above. One
    // more step lands on exactly 0 and ends the node, while the actor keeps the factor and so
    // stays invisible.
    w.Steps(1);
    EXPECT_EQ(*actor->fade_factor, 0.0);
    EXPECT_TRUE(actor->fade_node.expired());
    EXPECT_EQ(Opacity(*actor), 0.0);
}

TEST(Fades, AFadeInFromZeroTakesHalfASecondAndReleasesTheFactor) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    // The fade-in needs a factor held by the actor, so the actor is first hidden at once.
    w.Run(w.port().fade_actor(1, false, true));
    ASSERT_NE(actor->fade_factor, nullptr);
    EXPECT_EQ(*actor->fade_factor, 0.0);
    // A weak pointer, because a shared one in the test would keep the factor alive and the expiry
    // check below would fail.
    const std::weak_ptr<double> factor = actor->fade_factor;
    w.Run(w.port().fade_actor(1, true, false));
    // The actor lets go of the factor as the fade-in starts. From then on the running node keeps
    // it alive, and the factor goes when the node ends.
    EXPECT_EQ(actor->fade_factor, nullptr);
    EXPECT_FALSE(factor.expired());
    w.Steps(15);
    EXPECT_NEAR(*factor.lock(), 0.5, 1e-9);
    w.Steps(16);
    EXPECT_TRUE(factor.expired());
    EXPECT_TRUE(actor->fade_node.expired());
    EXPECT_EQ(Opacity(*actor), 1.0);
}

TEST(Fades, AFadeOutDuringAFadeInStartsANewFactorAtFull) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    w.Run(w.port().fade_actor(1, false, true));
    w.Run(w.port().fade_actor(1, true, false));
    w.Steps(6);
    // Locking yields a shared pointer that keeps the node alive. It is reset before the fade-out
    // starts, or in_node could not expire.
    auto fading_in = std::dynamic_pointer_cast<iface::fadein_t>(actor->fade_node.lock());
    ASSERT_NE(fading_in, nullptr);
    const std::weak_ptr<double> in_factor = fading_in->factor;
    // Six steps are 0.1 s, and 0.1 / 0.5 = 0.2.
    EXPECT_NEAR(*in_factor.lock(), 0.2, 1e-9);
    const std::weak_ptr<iface::fadein_t> in_node = fading_in;
    fading_in.reset();
    w.Run(w.port().fade_actor(1, false, false));
    ASSERT_NE(actor->fade_factor, nullptr);
    EXPECT_NE(actor->fade_factor, in_factor.lock());
    EXPECT_EQ(*actor->fade_factor, 1.0);
    // The stopped fade-in is gone with its factor.
    EXPECT_TRUE(in_node.expired());
    EXPECT_TRUE(in_factor.expired());
    w.Steps(1);
    // One step lowers the factor by (1/60) / 0.5 = 2/60. It counts down from 1 and not from the
    // 0.2 that the fade-in had reached.
    EXPECT_NEAR(*actor->fade_factor, 1.0 - 2.0 / 60.0, 1e-12);
}

TEST(Fades, AFadeInDoesNotStopARunningFadeOut) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    w.Run(w.port().fade_actor(1, false, false));
    const auto fading_out = std::dynamic_pointer_cast<iface::fadeout_t>(actor->fade_node.lock());
    ASSERT_NE(fading_out, nullptr);
    w.Steps(6);
    w.Run(w.port().fade_actor(1, true, false));
    // The node still has an owner, so it keeps running although fade_node now points to the
    // fade-in.
    EXPECT_NE(fading_out->owner(), nullptr);
    const auto fading_in = std::dynamic_pointer_cast<iface::fadein_t>(actor->fade_node.lock());
    ASSERT_NE(fading_in, nullptr);
    EXPECT_EQ(fading_in->factor, fading_out->factor);
    // Both change the one factor: it stands still.
    const double before = *fading_in->factor;
    // After six steps the factor is near 0.8. Each further step takes 2/60 away and adds 2/60
    // back, and three steps bring neither fade to its end.
    w.Steps(3);
    EXPECT_NEAR(*fading_in->factor, before, 1e-12);
}

TEST(Fades, OnlyActorsWithFlagAFadeOutAndOnlyHeldFactorsFadeIn) {
    FooterWorld w;
    const auto actor = w.Add(1, 7, false);
    w.Run(w.port().fade_actor(1, false, false));
    w.Run(w.port().fade_actor(1, false, true));
    EXPECT_EQ(actor->fade_factor, nullptr);
    EXPECT_TRUE(actor->fade_node.expired());
    // The refused fade-outs left no factor on the actor, so this fade-in has nothing to raise and
    // starts no node.
    w.Run(w.port().fade_actor(1, true, false));
    EXPECT_TRUE(actor->fade_node.expired());
}

TEST(Fades, AtOnceFadesHideAtOnceAndRelease) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    w.Run(w.port().fade_actor(1, false, true));
    EXPECT_EQ(Opacity(*actor), 0.0);
    ASSERT_EQ(actor->marker.hide_handles.size(), 1u);
    // The marker's handle watches the same factor the actor holds. Releasing that factor ends the
    // hiding of the marker and of the figure together.
    EXPECT_EQ(actor->marker.hide_handles.back().lock(), actor->fade_factor);
    w.Run(w.port().fade_actor(1, true, true));
    EXPECT_EQ(actor->fade_factor, nullptr);
    EXPECT_TRUE(actor->marker.hide_handles.back().expired());
    EXPECT_EQ(Opacity(*actor), 1.0);
}

TEST(Fades, TimedOpacityRisesHoldsAndFallsBack) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    // The target is 0.5 and the whole run 2 s, with 0.25 s to reach the target and 0.5 s to
    // return. The return therefore starts at 2 - 0.5 = 1.5 s and is halfway, at 0.75, after 1.75
    // s.
    w.Run(w.port().alpha(1, 0.5, 2.0, 0.25, 0.5));
    const auto& factors = actor->puppet->implement().alpha_factors;
    ASSERT_NE(factors, nullptr);
    const std::weak_ptr<double> factor = factors->values.back();
    ASSERT_FALSE(factor.expired());
    EXPECT_EQ(*factor.lock(), 1.0);
    w.Steps(6);  // 0.1 s: 1 - 0.5 x 0.4
    EXPECT_NEAR(*factor.lock(), 0.8, 1e-9);
    w.Steps(9);  // 0.25 s
    EXPECT_NEAR(*factor.lock(), 0.5, 1e-9);
    w.Steps(60);  // 1.25 s
    // During the hold the factor equals the target exactly. On the slopes it depends on a sum of
    // rounded steps, so those checks allow a tolerance.
    EXPECT_EQ(*factor.lock(), 0.5);
    w.Steps(15);  // 1.5 s
    EXPECT_NEAR(*factor.lock(), 0.5, 1e-9);
    w.Steps(15);  // 1.75 s
    EXPECT_NEAR(*factor.lock(), 0.75, 1e-9);
    w.Steps(15);  // 2.0 s
    EXPECT_NEAR(*factor.lock(), 1.0, 1e-9);
    w.Steps(2);
    EXPECT_TRUE(factor.expired());
}

TEST(Fades, ATimerCountsOnlyPositiveSteps) {
    iface::alpha_timer_t timer(std::make_shared<double>(1.0), 0.0, 1.0, 0.5, 0.5);
    timer.step(0.0);
    timer.step(-1.0);
    EXPECT_EQ(timer.elapsed, 0.0);
    // Halfway through the 0.5 s approach from 1 to the target 0, the factor is 0.5.
    timer.step(0.25);
    EXPECT_EQ(*timer.factor, 0.5);
}

TEST(Fades, ScaleWithNoTimeSetsTheTargetOnItsFirstStep) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    tavrin::core::core_t& core = w.world.harness.core();
    // The free function hands its node to the core, so the count of owned nodes shows the node
    // being added and then removed once it is done.
    const std::size_t before = core.owned_nodes.size();
    iface::scale(*actor, 2.0f, 0.0);
    EXPECT_EQ(core.owned_nodes.size(), before + 1);
    // The call itself changes no scale, even with a time of 0. The target is set on the next step.
    EXPECT_EQ(actor->base_scale, 1.0f);
    w.Steps(1);
    EXPECT_EQ(actor->base_scale, 2.0f);
    EXPECT_EQ(actor->puppet->implement().vscale, 2.0f);
    EXPECT_EQ(core.owned_nodes.size(), before);
}

TEST(Fades, ATimedScaleRunsFromTheFiguresScale) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    w.Run(w.port().scale_actor(1, 3.0f, 0.5));
    // The scale runs from 1 to 3 in 0.5 s, so it is 2 after 0.25 s.
    w.Steps(15);
    EXPECT_NEAR(actor->base_scale, 2.0f, 1e-5);
    w.Steps(15);
    EXPECT_EQ(actor->base_scale, 3.0f);
    EXPECT_EQ(actor->puppet->implement().hscale, 3.0f);
}

TEST(Fades, FloatingBobsFromItsLowestPointAndStandsStillWhileInverted) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    actor->set_floating(true);
    auto* node = static_cast<iface::floating_t*>(actor->floating.get());
    ASSERT_NE(node, nullptr);
    w.Steps(1);
    // The offset is 0.1 + (1 - cos(phase)), and after one step the phase is 1/60.
    EXPECT_NEAR(actor->offset.y, 0.1f + (1.0f - std::cos(1.0f / 60.0f)), 1e-6);
    tavrin::advancer::state_t step;
    step.running = true;
    // This brings the phase to pi, the highest point: 0.1 + 1 - (-1) = 2.1.
    step.step_time = std::numbers::pi - 1.0 / 60.0;
    node->advance(step);
    EXPECT_NEAR(actor->offset.y, 2.1f, 1e-6);
    EXPECT_NEAR(actor->drawn_position.y, actor->base_position.y + 2.1f, 1e-5);
    // A live inversion request freezes it.
    auto invert = std::make_shared<bool>(true);
    actor->puppet->implement().add_invert(invert);
    step.step_time = 1.0;
    node->advance(step);
    // Without the freeze the phase would be pi + 1 and the offset about 1.64.
    EXPECT_NEAR(actor->offset.y, 2.1f, 1e-6);
    // Floating again starts anew.
    invert.reset();
    actor->set_floating(true);
    // The node is fetched again because set_floating has replaced it. The earlier raw pointer must
    // not be used after that call.
    EXPECT_EQ(static_cast<iface::floating_t*>(actor->floating.get())->phase(), 0.0);
    actor->set_floating(false);
    EXPECT_EQ(actor->floating, nullptr);
}

}  // namespace fades_test
