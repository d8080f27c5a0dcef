// The actors' auras over a recording effect runtime: the kind table, the
// pulse timing, the opacity gate, sizes from the single-effect rows, the
// group-2 flag of pre-warmed and other actors, the pre-warm list, the
// resident effect and the angry mark.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "aura_world.h"
#include "battle/presentation/interface/implement.h"
#include "puppet/implement.h"
#include "puppet/puppet.h"

namespace aura_pulse_test {

using namespace aura_testing;

// Drives auras through set_aura({kind, a, b}, on) and checks what they leave in a recording
// runtime: named spawns for the pulsing kinds, effect requests and a call log for the resident
// one, and a mark for the angry one. Time moves either through w.Steps, which runs the whole
// interface, or through a direct update call that isolates one aura's countdown. The helper below
// finds an aura by using its kind as the slot index. Its pointer does not own the aura, so it
// dangles once that slot is switched again.
pulse_aura_t* Pulse(const battle_actor_t& actor, std::int32_t kind) {
    return dynamic_cast<pulse_aura_t*>(actor.auras[static_cast<std::size_t>(kind)].get());
}

TEST(AuraPulse, SwitchedOnTwiceANewAuraPulsesAtOnce) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    actor->set_aura({5, 1.0f, 1.0f}, true);
    const std::weak_ptr<aura_i> first = actor->auras[5];
    EXPECT_EQ(w.SpawnSteps(3), (std::vector<int>{1}));
    actor->set_aura({5, 1.0f, 1.0f}, true);
    // The actor's slot was the sole owner, so replacing the aura destroys the old one at once.
    EXPECT_TRUE(first.expired());
    // The count starts again here. Had the old countdown survived, its next pulse would fall on
    // world step 6 and this would read 3 instead of 1.
    EXPECT_EQ(w.SpawnSteps(3), (std::vector<int>{1}));
}

TEST(AuraPulse, TheRedAuraAtOneSixtiethPulsesOnStepsOneSixAndEleven) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    // The overshoot is not carried over: after a pulse the countdown restarts at the full period.
    // With carrying, the third pulse would be due at step 10, not 11.
    actor->set_aura({5, 1.0f, 1.0f}, true);
    // Period 0.075 s: 4.5 steps of 1/60 s, so every fifth step.
    EXPECT_EQ(w.SpawnSteps(11), (std::vector<int>{1, 6, 11}));
}

// One expected row per pulsing kind. The spawner's name and index are compared exactly, and the
// parameter is the factor applied to b.
struct kind_case_t {
    std::int32_t kind;
    const char* spawner;
    std::int32_t index;
    float parameter;  // times b
    // Added to the z of the puppet's origin; only kind 3 shifts it.
    float dz;
    // Compared without tolerance, so the aura must hold exactly this double.
    double period;
};

// Lets SCOPED_TRACE print the row, so a failure inside the loop names its kind.
std::ostream& operator<<(std::ostream& out, const kind_case_t& c) {
    return out << "kind " << c.kind;
}

TEST(AuraPulse, EachPulseKindCallsItsSpawnerWithItsIndexAndParameters) {
    // Kinds 0, 4 and 8 are left out because they do not pulse: 0 makes no aura, 4 holds a resident
    // effect and 8 shows a mark.
    const std::vector<kind_case_t> cases = {
        {1, "SpawnSparkleRing", 0, 0.7f, 0.0f, 0.1},
        {2, "SpawnSparkleRingBlue", 0, 1.2f, 0.0f, 0.1},
        {3, "SpawnSparkleRing", 0, 0.7f, -1.0f, 0.1},
        {5, "SpawnSparkleRingOrange", 0, 1.2f, 0.0f, 0.075},
        {6, "SpawnElementSparkleRing", 4, 1.2f, 0.0f, 0.3},
        {7, "SpawnElementSparkleRing", 1, 1.2f, 0.0f, 0.3},
        {9, "SpawnElementSparkleRing", 3, 1.2f, 0.0f, 0.3},
        {10, "SpawnElementSparkleRing", 2, 1.2f, 0.0f, 0.3},
        {11, "SpawnElementSparkleRing", 6, 1.2f, 0.0f, 0.3},
        // Index 7 is past the element colours: the ring spawner makes
        // nothing of it.
        {12, "SpawnElementSparkleRing", 7, 1.2f, 0.0f, 0.3},
        {13, "SpawnSparkleRingWhite", 0, 1.2f, 0.0f, 0.15},
        {14, "SpawnTypedSparkleRing", 0, 1.2f, 0.0f, 0.1},
        {15, "SpawnTypedSparkleRing", 1, 1.2f, 0.0f, 0.1},
        {16, "SpawnTypedSparkleRing", 2, 1.2f, 0.0f, 0.1},
        {17, "SpawnTypedSparkleRing", 3, 1.2f, 0.0f, 0.1},
        {18, "SpawnTypedSparkleRing", 4, 1.2f, 0.0f, 0.1},
        {19, "SpawnTypedSparkleRing", 5, 1.2f, 0.0f, 0.1},
        {20, "SpawnTypedSparkleRing", 6, 1.2f, 0.0f, 0.1},
        {21, "SpawnTypedSparkleRing", 12, 1.2f, 0.0f, 0.1},
    };
    for (const kind_case_t& c : cases) {
        SCOPED_TRACE(c);
        // A new world for each row keeps the spawn list empty, which the count of exactly one
        // below relies on.
        AuraWorld w;
        const auto actor = w.Add(1, 1);
        ASSERT_NE(actor, nullptr);
        // a and b differ so that swapping them would show: a scales the size and b the parameter.
        // Kind 1 gives size 5 / 1.75 x 2 = 5.71 and parameter 0.5 x 0.7 = 0.35.
        actor->set_aura({c.kind, 2.0f, 0.5f}, true);
        const pulse_aura_t* aura = Pulse(*actor, c.kind);
        ASSERT_NE(aura, nullptr);
        EXPECT_EQ(aura->period, c.period);
        // One step is enough, since a new aura pulses on its first step whatever its period.
        w.Steps(1);
        ASSERT_EQ(w.runtime.spawns.size(), 1u);
        const spawn_t& s = w.runtime.spawns[0];
        EXPECT_EQ(s.name, c.spawner);
        EXPECT_EQ(s.args.index, c.index);
        // No row: the actor's radius (half width 1 cell: 5), scale value 1.
        const float scale = 1.0f * 5.0f / 1.75f;
        EXPECT_FLOAT_EQ(s.args.size, scale * 2.0f);
        EXPECT_FLOAT_EQ(s.args.parameter, 0.5f * c.parameter);
        const float* origin = actor->puppet->implement().origin;
        EXPECT_EQ(s.args.position[0], origin[0]);
        EXPECT_EQ(s.args.position[1], origin[1]);
        EXPECT_EQ(s.args.position[2], origin[2] + c.dz);
    }
}

TEST(AuraPulse, KindZeroAndKindsOutsideTheSlotsMakeNothing) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_aura({0, 3.0f, 4.0f}, true);
    EXPECT_EQ(actor->auras[0], nullptr);
    // Kind 0 still takes the parameters.
    EXPECT_EQ(actor->aura_params.a, 3.0f);
    // Mended: kinds from the data outside 0..21 are ignored.
    actor->set_aura({22, 5.0f, 5.0f}, true);
    // A negative kind cast to an unsigned index would land far past the slots, so the range check
    // has to come before any slot is touched. The parameters staying at 3 show that it also comes
    // before they are stored.
    actor->set_aura({-1, 5.0f, 5.0f}, true);
    EXPECT_EQ(actor->aura_params.a, 3.0f);
    w.Steps(3);
    EXPECT_TRUE(w.runtime.spawns.empty());
    for (const auto& slot : actor->auras)
        EXPECT_EQ(slot, nullptr);
}

TEST(AuraPulse, AtOpacityQuarterOrBelowNothingSpawnsButTheCountdownStartsAgain) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_aura({5, 1.0f, 1.0f}, true);
    pulse_aura_t* aura = Pulse(*actor, 5);
    tavrin::puppet::implement_t& figure = actor->puppet->implement();
    // The limit is inclusive: exactly 0.25 is still silent, and 0.26 below is enough to spawn.
    figure.alpha = 0.25f;
    aura->update(kStep);
    EXPECT_TRUE(w.runtime.spawns.empty());
    // The silent pulse is used up, not held back, so a figure that fades in again waits out the
    // rest of a period.
    EXPECT_EQ(aura->countdown, 0.075);
    figure.alpha = 0.26f;
    // The step equals the countdown exactly, so this also shows that a countdown reaching zero
    // counts as due.
    aura->update(0.075);
    EXPECT_EQ(w.runtime.spawns.size(), 1u);
    EXPECT_EQ(aura->countdown, 0.075);
}

TEST(AuraPulse, AnAuraWhoseActorIsGoneFallsSilentForGood) {
    AuraWorld w;
    auto actor = w.Add(1, 1);
    actor->set_aura({1, 1.0f, 1.0f}, true);
    // Holds the aura past its actor, so that update can still be called on it.
    const std::shared_ptr<aura_i> kept = actor->auras[1];
    w.state().remove_actor(1);
    // The state's reference and this local one must both go, or the actor would still be alive
    // when the aura looks for it.
    actor.reset();
    auto* aura = dynamic_cast<pulse_aura_t*>(kept.get());
    aura->update(1.0);
    // Infinity less any finite step is still infinity, so the aura never comes due again.
    EXPECT_EQ(aura->countdown, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(w.runtime.spawns.empty());
}

TEST(AuraPulse, SizeAndForwardComeFromTheRowOrTheActorsRadius) {
    AuraWorld w;
    // Row 90 serves kind 5 and row 33 serves kind 1; kind 2 finds no row here. Row 33 gives both
    // scales to show which one is used: 0.5 x radius 5 = 2.5, not 9.
    w.SinglyRows(
        {{.id = 90, .effect = 1, .scale = 3.0f, .aura_forward = 2.0f},
         {.id = 33, .effect = 1, .scale = 9.0f, .relative_scale = 0.5f, .aura_forward = -1.0f}});
    const auto small = w.Add(1, 1);
    const auto wide = w.Add(2, 2);
    // The three kinds sit in separate slots, so switching one on leaves the others in place.
    small->set_aura({5, 1.0f, 1.0f}, true);
    small->set_aura({1, 1.0f, 1.0f}, true);
    small->set_aura({2, 1.0f, 1.0f}, true);
    wide->set_aura({2, 1.0f, 1.0f}, true);
    // The absolute scale when the relative one is not given.
    EXPECT_EQ(Pulse(*small, 5)->size, 3.0f);
    EXPECT_EQ(Pulse(*small, 5)->forward, 2.0f);
    // The relative scale times the radius wins.
    EXPECT_EQ(Pulse(*small, 1)->size, 2.5f);
    EXPECT_EQ(Pulse(*small, 1)->forward, -1.0f);
    // No row: the actor's radius, no forward offset.
    EXPECT_EQ(Pulse(*small, 2)->size, 5.0f);
    EXPECT_EQ(Pulse(*small, 2)->forward, 0.0f);
    // The second actor row has a half width of 2 cells, hence twice the radius.
    EXPECT_EQ(Pulse(*wide, 2)->size, 10.0f);
}

TEST(AuraPulse, ThePlaceIsPulledTowardTheCameraByTheValueAndTheForwardOffset) {
    AuraWorld w;
    w.SinglyRows({{.id = 90, .effect = 1, .scale = 3.5f, .aura_forward = 2.0f}});
    std::vector<float> distances;
    // This pull changes both of its outputs, the place and the scale factor, so that each can be
    // traced into the spawn. The environment looks it up at call time, so it may be set after the
    // world is built.
    w.pull = [&](D3DXVECTOR3& p, float& f, float d) {
        distances.push_back(d);
        p.y += 1.0f;
        f *= 0.5f;
        return true;
    };
    const auto actor = w.Add(1, 1);
    actor->set_aura({5, 2.0f, 1.0f}, true);
    w.Steps(1);
    ASSERT_EQ(distances.size(), 1u);
    // The aura's forward offset of 2 lengthens the pull and is not added to the position directly.
    EXPECT_EQ(distances[0], actor->puppet_value() + 2.0f);
    ASSERT_EQ(w.runtime.spawns.size(), 1u);
    // s = 1 x 3.5 / 1.75 = 2, halved by the pull; r = s x a.
    EXPECT_FLOAT_EQ(w.runtime.spawns[0].args.size, 2.0f);
    EXPECT_EQ(w.runtime.spawns[0].args.position[1], actor->puppet->implement().origin[1] + 1.0f);
}

TEST(AuraPulse, PrewarmedActorsSpawnOutsideGroupTwoOthersInsideAndTheFlagIsRestored) {
    AuraWorld w;
    const auto warm = w.Add(1, 1, true);
    const auto cold = w.Add(2, 1, false);
    warm->set_aura({5, 1.0f, 1.0f}, true);
    cold->set_aura({5, 1.0f, 1.0f}, true);
    // Both starting values are tried, because an update that always left the flag at one fixed
    // value would pass with only one of them.
    for (const std::uint8_t before : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(before);
        w.runtime.spawns.clear();
        w.runtime.set_spawn_group2(before);
        for (const auto& actor : {warm, cold})
            Pulse(*actor, 5)->update(1.0);
        // A step of 1 s is far past the 0.075 s period, yet each update spawns once. The spawns
        // follow the loop order, pre-warmed actor first.
        ASSERT_EQ(w.runtime.spawns.size(), 2u);
        EXPECT_EQ(w.runtime.spawns[0].group2, 0);
        EXPECT_EQ(w.runtime.spawns[1].group2, 1);
        EXPECT_EQ(w.runtime.spawn_group2(), before);
    }
}

TEST(AuraPulse, ThePrewarmListHoldsOnlyPrewarmedAurasAndDropsExpiredOnes) {
    AuraWorld w;
    const auto warm = w.Add(1, 1, true);
    const auto cold = w.Add(2, 1, false);
    warm->set_aura({1, 1.0f, 1.0f}, true);
    cold->set_aura({1, 1.0f, 1.0f}, true);
    ASSERT_EQ(w.state().prewarm_auras.size(), 1u);
    EXPECT_EQ(w.state().prewarm_auras[0].lock(), warm->auras[1]);
    // Thirty thirtieths move the pre-warmed aura only: a pulse every 0.1 s.
    for (int i = 0; i < 30; ++i)
        w.state().step_prewarm_auras(1.0 / 30.0);
    // One second at 0.1 s per pulse is nominally ten pulses, on every third step. If rounding
    // delays each to a fourth step, they fall on steps 1, 5, 9 up to 29, which makes eight.
    EXPECT_GE(w.runtime.spawns.size(), 8u);
    for (const spawn_t& s : w.runtime.spawns)
        EXPECT_EQ(s.group2, 0);
    // A new aura replaces the old one, which still lived when the new one
    // joined: it expires in the list and goes at the next append.
    warm->set_aura({1, 1.0f, 1.0f}, true);
    ASSERT_EQ(w.state().prewarm_auras.size(), 2u);
    EXPECT_TRUE(w.state().prewarm_auras[0].expired());
    EXPECT_EQ(w.state().prewarm_auras[1].lock(), warm->auras[1]);
    // Another kind leaves slot 1 alone, so this append only clears out the entry that had already
    // expired.
    warm->set_aura({2, 1.0f, 1.0f}, true);
    ASSERT_EQ(w.state().prewarm_auras.size(), 2u);
    EXPECT_EQ(w.state().prewarm_auras[0].lock(), warm->auras[1]);
    EXPECT_EQ(w.state().prewarm_auras[1].lock(), warm->auras[2]);
}

// ---- The resident aura.

class AuraResident : public ::testing::Test {
protected:
    // Row 38 is the one the resident aura, kind 4, reads. It must be written before a test
    // switches the aura on, since the effect is requested at that moment.
    void SetUp() override {
        w.SinglyRows({{.id = 38, .effect = 321, .relative_scale = 0.5f, .aura_forward = 0.0f}});
    }
    AuraWorld w;
    // The runtime shares this log with the effect it hands out, so entries written by the effect's
    // destructor can still be read afterwards.
    std::vector<std::string>& Log() { return w.runtime.effect->log; }
};

TEST_F(AuraResident, TheRowsEffectIsRequestedAtTheActorWithTheMeasuredScale) {
    const auto actor = w.Add(1, 1);
    actor->set_aura({4, 2.0f, 1.0f}, true);
    ASSERT_EQ(w.runtime.requests.size(), 1u);
    const auto& r = w.runtime.requests[0];
    EXPECT_EQ(r.number, 321);
    const float* origin = actor->puppet->implement().origin;
    EXPECT_EQ(r.position[0], origin[0]);
    EXPECT_EQ(r.position[2], origin[2]);
    // Radius 5 x 0.5 = 2.5; s = 2.5 / 1.75; times a.
    EXPECT_FLOAT_EQ(r.scale[0], 2.5f / 1.75f * 2.0f);
    EXPECT_EQ(r.target[0], 0.0f);
    EXPECT_EQ(r.param2, 0.0f);
    EXPECT_EQ(w.runtime.request_group2[0], 0);  // pre-warmed
    auto* aura = dynamic_cast<resident_aura_t*>(actor->auras[4].get());
    ASSERT_NE(aura, nullptr);
    EXPECT_TRUE(aura->registry_owned);
    // The opacity is set when the aura is made, before any step, so the effect does not start with
    // a stale one.
    EXPECT_EQ(Log(), (std::vector<std::string>{"alpha 255"}));
}

TEST_F(AuraResident, ARegistryEffectFollowsTheActorAndIsNotSteppedHere) {
    const auto actor = w.Add(1, 1);
    actor->set_aura({4, 1.0f, 1.0f}, true);
    Log().clear();
    actor->puppet->implement().alpha = 0.5f;
    w.Steps(1);
    // Three entries and no "step" among them: an effect listed by the registry is moved here but
    // not advanced.
    ASSERT_EQ(Log().size(), 3u);
    // The opacity is cut, not rounded: 0.5 x 255 = 127.5 gives 127, and 0.25 x 255 = 63.75 gives
    // 63 below.
    EXPECT_EQ(Log()[0], "alpha 127");
    EXPECT_EQ(Log()[1].rfind("position ", 0), 0u);
    EXPECT_EQ(Log()[2].rfind("scale ", 0), 0u);
    // At a quarter only the opacity follows.
    Log().clear();
    actor->puppet->implement().alpha = 0.25f;
    w.Steps(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"alpha 63"}));
}

TEST_F(AuraResident, AnEffectTheRegistryEndedIsForgottenNotDeleted) {
    const auto actor = w.Add(1, 1);
    actor->set_aura({4, 1.0f, 1.0f}, true);
    auto* aura = dynamic_cast<resident_aura_t*>(actor->auras[4].get());
    Log().clear();
    // The aura learns of the end by asking the effect on its next step.
    w.runtime.effect->registered = false;
    w.Steps(1);
    EXPECT_EQ(aura->effect, nullptr);
    // The recorded effect writes "dropped" when it is destroyed with its keep flag off, and
    // "deleted" when the flag is still on.
    EXPECT_EQ(Log(), (std::vector<std::string>{"dropped"}));
    // Later steps and the aura's end touch nothing more.
    w.Steps(2);
    actor->set_aura({4, 1.0f, 1.0f}, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"dropped"}));
}

TEST_F(AuraResident, AnAuraSwitchedOffDeletesItsLiveEffect) {
    const auto actor = w.Add(1, 1);
    actor->set_aura({4, 1.0f, 1.0f}, true);
    Log().clear();
    actor->set_aura({4, 1.0f, 1.0f}, false);
    // Unlike an effect the registry has ended, this one goes while its keep flag is still on.
    EXPECT_EQ(Log(), (std::vector<std::string>{"deleted"}));
}

TEST_F(AuraResident, AnEffectTheRegistryDidNotTakeIsSteppedHereUntilItEnds) {
    // Must be set before the aura is switched on, because the runtime copies it into the effect's
    // state when it spawns.
    w.runtime.registry_takes = false;
    const auto actor = w.Add(1, 1);
    actor->set_aura({4, 1.0f, 1.0f}, true);
    auto* aura = dynamic_cast<resident_aura_t*>(actor->auras[4].get());
    ASSERT_FALSE(aura->registry_owned);
    // With 1 left, the first step returns true and the second false, so the effect outlives one
    // step and ends on the next.
    dynamic_cast<RecordedEffect&>(*aura->effect).steps_left_ = 1;
    Log().clear();
    w.Steps(1);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back(), "step " + std::to_string(kStep));
    EXPECT_NE(aura->effect, nullptr);
    w.Steps(1);
    EXPECT_EQ(aura->effect, nullptr);
    EXPECT_EQ(Log().back(), "dropped");
}

TEST_F(AuraResident, WithoutItsRowNoEffectIsMade) {
    // Replaces the table written in SetUp and invalidates the loaded rows.
    w.SinglyRows({});
    const auto actor = w.Add(1, 1);
    actor->set_aura({4, 1.0f, 1.0f}, true);
    EXPECT_TRUE(w.runtime.requests.empty());
    // The aura still takes its slot without an effect, so the steps below must cope with an empty
    // one.
    EXPECT_NE(actor->auras[4], nullptr);
    w.Steps(2);
}

// ---- The angry aura.

TEST(AuraAngry, TheAngryAuraShowsItsTwoImagesAtSizeAAndResizesOnlyWhenItsParametersChange) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_aura({8, 1.5f, 1.0f}, true);
    auto* aura = dynamic_cast<angry_aura_t*>(actor->auras[8].get());
    ASSERT_NE(aura, nullptr);
    // Without a row this size is 1, not the actor's radius as for the pulsing kinds. The mark's
    // own size comes from a.
    EXPECT_EQ(aura->size, 1.0f);
    EXPECT_EQ(aura->forward, 0.0f);
    ASSERT_NE(aura->mark, nullptr);
    EXPECT_EQ(aura->mark->images, (std::vector<std::int32_t>{1019, 1020}));
    EXPECT_EQ(aura->mark->current, 1019);
    EXPECT_EQ(aura->mark->size, 1.5f);
    // A value set_params would never choose here: if it survives the next call, equal parameters
    // caused no resize.
    aura->mark->size = 9.0f;
    aura->set_params({1.5f, 1.0f});
    EXPECT_EQ(aura->mark->size, 9.0f);
    // A change of b alone sizes the mark by a again.
    aura->set_params({1.5f, 2.0f});
    EXPECT_EQ(aura->mark->size, 1.5f);
    aura->set_params({2.0f, 2.0f});
    EXPECT_EQ(aura->mark->size, 2.0f);
    // The mark flips by itself.
    w.world.harness.step(0.5, true);
    // A single step of half a second is enough to reach the second image, with no call on the aura
    // itself.
    EXPECT_EQ(aura->mark->current, 1020);
    EXPECT_TRUE(w.runtime.spawns.empty());
}

}  // namespace aura_pulse_test
