// The handles of the effects the factory hands back, directly and through
// the effect port: inactive effects belong to the handle until activated,
// active ones to the registry.

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "base/ports.h"
#include "device/effect_runtime_port.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/factory/effect_factory_install.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_fixture.h"
#include "effect/factory/factory_spawner.h"
#include "effect/runtime/effect_runtime_install.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime_service.h"
#include "support/log_capture.h"

using namespace tavrin::effect;
using factory_testing::probe_effect_t;

namespace effect_factory_handle_test {

// These tests pin down who must delete an effect: the handle while it is inactive, the registry
// once it is registered. The first group drives EffectHandle directly, with probes that report
// their deletion through a bool and with effects from SpawnEffect. The second puts a service and a
// spawner on the fixture's runtime and repeats the question for the holders that spawn returns,
// then covers spawning by name and the group 2 scope. Results are read back from that runtime
// through its live counts, effects_of and keyed. The last test uses the process-wide port instead,
// so it has to clean up after itself.
class EffectFactoryHandle : public factory_testing::factory_test {
protected:
    // Sets just the number and the first scale component; everything else, the position included,
    // keeps EffectRequest's defaults.
    EffectRequest request(std::int32_t number) const {
        EffectRequest r;
        r.number = number;
        r.scale[0] = 1.0f;
        return r;
    }
};

TEST_F(EffectFactoryHandle, AnInactiveEffectIsDeletedWithItsHandle) {
    bool deleted = false;
    {
        EffectHandle handle = EffectHandle::Inactive(new probe_effect_t(runtime, 0, &deleted));
        EXPECT_TRUE(handle.owned());
    }
    EXPECT_TRUE(deleted);
}

TEST_F(EffectFactoryHandle, AnActiveEffectIsNamedNotOwned) {
    bool deleted = false;
    // Built with 1, the probe is in the registry without any call to Activate; the probes built
    // with 0 are the ones handed to Inactive.
    auto* const probe = new probe_effect_t(runtime, 1, &deleted);
    {
        EffectHandle handle = EffectHandle::Active(probe);
        EXPECT_FALSE(handle.owned());
        EXPECT_EQ(handle.get(), probe);
    }
    EXPECT_FALSE(deleted);
    // Still registered after the handle's block has ended, so the probe must not be deleted by
    // hand here.
    EXPECT_TRUE(IsEffectRegistered(runtime, probe));
}

TEST_F(EffectFactoryHandle, MovingHandsOwnershipOnAndAssignmentDeletesWhatWasHeld) {
    bool first = false;
    bool second = false;
    EffectHandle a = EffectHandle::Inactive(new probe_effect_t(runtime, 0, &first));
    EffectHandle b = std::move(a);
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_FALSE(a.owned());
    EXPECT_TRUE(b.owned());
    b = EffectHandle::Inactive(new probe_effect_t(runtime, 0, &second));
    // The assignment itself deletes the first probe; b is still alive at this point and holds the
    // second.
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    // release empties the handle without deleting, so from here the raw pointer is the test's to
    // delete.
    CEffect* const taken = b.release();
    EXPECT_FALSE(b);
    EXPECT_FALSE(second);
    delete taken;
    EXPECT_TRUE(second);
}

TEST_F(EffectFactoryHandle, ActivatingRegistersTheEffectAndEmptiesTheHandle) {
    EffectHandle barrier = SpawnEffect(runtime, request(715));
    // Read after the spawn and before activation, so the rise by one below can come from Activate
    // alone.
    const std::int32_t before = runtime.EffectLiveCount[16];
    CEffect* const effect = barrier.Activate(1);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(barrier);
    EXPECT_TRUE(IsEffectRegistered(runtime, effect));
    EXPECT_EQ(runtime.EffectLiveCount[16], before + 1);
    // A mode that registers nothing leaves the effect with the handle.
    EffectHandle encount = SpawnEffect(runtime, request(716));
    // A null result does not mean the effect is gone: the handle still owns it and deletes it at
    // the end of the test.
    EXPECT_EQ(encount.Activate(0), nullptr);
    EXPECT_TRUE(encount.owned());
}

// Dropped unactivated, the barrier is deleted (the sanitizers see no leak)
// and the registry never hears of it.
TEST_F(EffectFactoryHandle, ADroppedBarrierHandleDeletesTheBarrier) {
    { EffectHandle dropped = SpawnEffect(runtime, request(715)); }
    { EffectHandle dropped = SpawnEffect(runtime, request(716)); }
    // Slot 16 is the count that activating a barrier raises by one in the test above.
    EXPECT_EQ(runtime.EffectLiveCount[16], 0);
    EXPECT_TRUE(effects_of<efEffect::CMagicBarrier>().empty());
    // Its shells live on in their batch manager.
    EXPECT_EQ(keyed("mag_deff").size(), 60u);
}

class EffectFactoryPort : public EffectFactoryHandle {
protected:
    // The body runs after both members are constructed, so the address of spawner is already that
    // of a finished object although it is declared after service.
    EffectFactoryPort() { service.set_spawner(&spawner); }

    // Both members share the base fixture's runtime, which is why effects spawned through the
    // service show up in effects_of and keyed.
    runtime_service_t service{runtime, nullptr};
    factory_spawner_t spawner{runtime};
};

TEST_F(EffectFactoryPort, ADroppedPortHandleDeletesAnInactiveEffect) {
    spawned_effect_t barrier = service.spawn(request(715));
    ASSERT_NE(barrier, nullptr);
    EXPECT_FALSE(barrier->registered());
    barrier.reset();
    EXPECT_EQ(runtime.EffectLiveCount[16], 0);
    EXPECT_TRUE(effects_of<efEffect::CMagicBarrier>().empty());
}

TEST_F(EffectFactoryPort, AnActivatedKeptEffectLeavesTheRegistryWhenItsHolderDropsIt) {
    spawned_effect_t barrier = service.spawn(request(715));
    ASSERT_NE(barrier, nullptr);
    barrier->activate(1);
    // Keeping is what separates this case from the trap in the next test, which is registered but
    // not marked kept and survives its holder's reset.
    barrier->set_keep(true);
    EXPECT_TRUE(barrier->registered());
    EXPECT_EQ(runtime.EffectLiveCount[16], 1);
    const float to[3] = {1.0f, 2.0f, 3.0f};
    barrier->set_position(to);
    barrier->set_scale(2.0f);
    barrier->set_alpha(0);
    // A borrowed pointer to the registered effect, used to see that the setters reached it; it
    // must not be read after the reset below.
    const auto* const b = effects_of<efEffect::CMagicBarrier>().at(0);
    EXPECT_EQ(b->position[1], 2.0f);
    EXPECT_EQ(b->scale, 2.0f);
    EXPECT_EQ(b->alpha, 0);
    EXPECT_NE(b->flags & CEffect::kKeep, 0u);
    barrier.reset();
    EXPECT_EQ(runtime.EffectLiveCount[16], 0);
    EXPECT_TRUE(effects_of<efEffect::CMagicBarrier>().empty());
}

TEST_F(EffectFactoryPort, AnActiveEffectStaysWithTheRegistryWhenDropped) {
    spawned_effect_t trap = service.spawn(request(714));
    ASSERT_NE(trap, nullptr);
    // Number 714 comes back already registered, so there is no activate call and the holder has
    // nothing to delete.
    EXPECT_TRUE(trap->registered());
    trap.reset();
    EXPECT_EQ(effects_of<efEffect::CCircleTrap>().size(), 1u);
}

TEST_F(EffectFactoryPort, OnlyAnEffectItsHolderOwnsIsSteppedByTheHolder) {
    spawned_effect_t trap = service.spawn(request(714));
    ASSERT_NE(trap, nullptr);
    // A new trap starts at time 1.0, so the comparison after the refused step can be exact.
    const double before = effects_of<efEffect::CCircleTrap>().at(0)->time;
    // The registry's effect: not the holder's to step.
    EXPECT_FALSE(trap->step(0.25));
    EXPECT_EQ(effects_of<efEffect::CCircleTrap>().at(0)->time, before);
    spawned_effect_t barrier = service.spawn(request(715));
    ASSERT_NE(barrier, nullptr);
    ASSERT_FALSE(barrier->registered());
    (void)barrier->step(1.0 / 60.0);
    // Stepping an inactive effect must not register it as a side effect, whatever step returned.
    EXPECT_FALSE(barrier->registered());
    barrier.reset();
    EXPECT_TRUE(effects_of<efEffect::CMagicBarrier>().empty());
}

TEST_F(EffectFactoryPort, AnEffectClearedByTheRegistryIsNotTakenForANewOneInItsPlace) {
    spawned_effect_t trap = service.spawn(request(714));
    ASSERT_NE(trap, nullptr);
    // Clears the registry while trap still refers to its effect; the holder has to notice this by
    // itself.
    service.clear_all();
    EXPECT_FALSE(trap->registered());
    // A new effect may take the freed memory; the holder still sees its own
    // effect gone and leaves the new one alone.
    spawned_effect_t next = service.spawn(request(714));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->registered());
    EXPECT_FALSE(trap->registered());
    const float to[3] = {9.0f, 9.0f, 9.0f};
    trap->set_position(to);
    // The request left the position at its default, so 9 here would mean the stale holder had
    // written to the new effect.
    EXPECT_NE(effects_of<efEffect::CCircleTrap>().at(0)->position[0], 9.0f);
    // Dropping the stale holder must not take the new trap out either, hence the count of one
    // below.
    trap.reset();
    EXPECT_EQ(effects_of<efEffect::CCircleTrap>().size(), 1u);
}

TEST_F(EffectFactoryPort, TheElementRingOfIndexSevenMakesNothingAndTheOtherAuraRingsTheirSparks) {
    named_spawn_t args;
    args.size = 2.0f;
    args.parameter = 1.2f;
    // The twelfth aura kind's element index lies past the seven colours.
    args.index = 7;
    // True says that the name was found, not that anything was made: the count stays at zero.
    EXPECT_TRUE(service.spawn_named("SpawnElementSparkleRing", args));
    EXPECT_TRUE(keyed("ball_02").empty());
    args.index = 6;
    EXPECT_TRUE(service.spawn_named("SpawnElementSparkleRing", args));
    // The counts add up because no frame is stepped in between: 0 for index 7, 10 after index 6,
    // 20 after the typed ring, more after the white one.
    EXPECT_EQ(keyed("ball_02").size(), 10u);
    args.index = 12;
    EXPECT_TRUE(service.spawn_named("SpawnTypedSparkleRing", args));
    EXPECT_EQ(keyed("ball_02").size(), 20u);
    EXPECT_TRUE(service.spawn_named("SpawnSparkleRingWhite", args));
    EXPECT_GT(keyed("ball_02").size(), 20u);
}

TEST_F(EffectFactoryPort, NumbersWithoutAnEffectGiveNullAndStillMarkTheSpot) {
    EXPECT_EQ(service.spawn(request(0)), nullptr);
    // The null result still leaves one CSmokeTest in the registry as the visible mark.
    EXPECT_EQ(effects_of<efEffect::CSmokeTest>().size(), 1u);
}

TEST_F(EffectFactoryPort, SpawnsByNameReachTheSpawnersAndRefuseOtherNames) {
    named_spawn_t args;
    args.size = 1.0f;
    args.parameter = 0.5f;
    args.index = 2;
    EXPECT_TRUE(service.spawn_named("SpawnSparkleRing", args));
    EXPECT_EQ(keyed("ball_02").size(), 20u);
    EXPECT_TRUE(service.spawn_named("SpawnElementSparkleRing", args));
    // Running total: 20 from the plain ring plus 10 from the element ring, index 2 being within
    // the seven colours.
    EXPECT_EQ(keyed("ball_02").size(), 30u);
    EXPECT_TRUE(service.spawn_named("SpawnGreySmoke", args));
    EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 1u);
    EXPECT_TRUE(service.spawn_named("SpawnGreySmokePuff", args));
    // Both pieces come from the puff; the cloud spawned just before has emitted none, as no frame
    // has run.
    EXPECT_EQ(keyed("smoke").size(), 2u);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
    testing_support::log_capture log;
    EXPECT_FALSE(service.spawn_named("SpawnNothing", args));
    EXPECT_FALSE(service.spawn_named("SpawnNothing", args));
    const std::string text = log.text();
    const std::string note = "effects: no spawner named \"SpawnNothing\"";
    EXPECT_NE(text.find(note), std::string::npos) << text;
    // Equal first and last positions mean the note was logged once for two calls. A missing note
    // would also compare equal, so the check before this one is needed.
    EXPECT_EQ(text.find(note), text.rfind(note)) << text;
}

TEST_F(EffectFactoryPort, TheGroupTwoScopeRestoresTheCallersValue) {
    // Both outer values are tried, since a scope that merely reset the value to 0 would pass with
    // the first.
    for (std::uint8_t outer : {std::uint8_t{0}, std::uint8_t{1}}) {
        service.set_spawn_group2(outer);
        {
            group2_scope_t scope(service, true);
            EXPECT_EQ(runtime.spawn_scope, 1);
            spawned_effect_t trap = service.spawn(request(714));
            // back() picks the newest trap: on the second pass the first pass's trap is still
            // registered, because dropping its holder did not remove it.
            EXPECT_EQ(effects_of<efEffect::CCircleTrap>().back()->updateMask, 2u);
        }
        EXPECT_EQ(service.spawn_group2(), outer);
    }
}

TEST_F(EffectFactoryPort, AServiceWithoutAFactoryMakesNothingAndSaysSoOnce) {
    service.set_spawner(nullptr);
    testing_support::log_capture log;
    EXPECT_EQ(service.spawn(request(714)), nullptr);
    EXPECT_FALSE(service.spawn_named("SpawnSparkleRing", named_spawn_t{}));
    // Not even the smoke mark of an unknown number is left, as no spawner was there to make it.
    EXPECT_EQ(runtime.effect_count, 0);
    const std::string text = log.text();
    EXPECT_NE(text.find("effects: no effect factory"), std::string::npos);
    // One note covers both refused calls, the one by number and the one by name.
    EXPECT_EQ(text.find("effects: no effect factory"), text.rfind("effects: no effect factory"));
}

// The process's port spawns through the factory once it is installed; a
// dropped inactive result is deleted there too.
TEST(EffectFactoryInstall, TheProcessPortSpawnsThroughTheFactory) {
    install_effect_runtime();
    install_effect_factory();
    // The repeated install checks that a second call does no harm.
    install_effect_factory();
    runtime_port_t* const port = FindPort<runtime_port_t>();
    ASSERT_NE(port, nullptr);
    EffectRequest r;
    r.number = 716;
    r.scale[0] = 1.0f;
    {
        spawned_effect_t encount = port->spawn(r);
        ASSERT_NE(encount, nullptr);
        EXPECT_FALSE(encount->registered());
    }
    // Read after the block has ended, so the holder has already deleted its inactive effect.
    EXPECT_EQ(process_runtime().EffectLiveCount[16], 0);
    // The process runtime and the ports outlive this test, so both are cleared for the tests that
    // follow.
    ClearAllEffects(process_runtime());
    ResetPortsForTesting();
}

}  // namespace effect_factory_handle_test
