/*
 * Checks the registry that keeps a runtime's effects in numbered slots and steps them once a
 * frame. An effect enters through its constructor's mode or through Activate; UpdateAllEffects
 * then walks the slots, counts start delays down, applies the run mask and takes out effects that
 * have ended. Many tests use probe_t, which logs its updates and can run a callback inside them to
 * spawn, leave or clear in mid-walk. Whatever is inserted, freed or moved, a registered effect's
 * index must go on naming its slot.
 */
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"

using namespace tavrin::effect;
using effect_testing::probe_t;
using effect_testing::updates_of;

namespace effect_runtime_registry_test {

// Every registered effect's index names its own slot.
void expect_indexes_name_their_slots(const runtime_t& runtime) {
    for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
        // A freed slot stays in the table as null, so effect_count is the number of slots and not
        // of live effects.
        if (const CEffect* effect = runtime.effects[slot]) {
            EXPECT_EQ(effect->index, slot);
        }
    }
}

std::vector<const CEffect*> slots_of(const runtime_t& runtime) {
    // Holes are copied as null, so one comparison covers the order and the gaps together.
    return std::vector<const CEffect*>(runtime.effects.get(),
                                       runtime.effects.get() + runtime.effect_count);
}

// A probe that always lands at one address: its storage is one static
// block, so a second one made after the first is deleted takes its place.
class same_place_t final : public CEffect {
public:
    explicit same_place_t(runtime_t& runtime) : CEffect(runtime, 0, 1, 1, 0.0, 1) {}
    bool Update(double) override { return true; }

    // Hands out the same block every time, so at most one object of this type may exist at once.
    // The check reports a class grown past 256 bytes.
    static void* operator new(std::size_t size) {
        EXPECT_LE(size, sizeof(storage_));
        return storage_;
    }
    // There is nothing to give back for static storage. The destructor has already run by now and
    // has taken the effect out of the registry.
    static void operator delete(void*) {}

private:
    alignas(std::max_align_t) static inline unsigned char storage_[256];
};

// Records what the base's forwarders hand to slots 2 to 5.
class setter_probe_t final : public CEffect {
public:
    // Mode 0 keeps the probe out of the registry, so it can live on the stack.
    explicit setter_probe_t(runtime_t& runtime) : CEffect(runtime, 0, 1, 1, 0.0, 0) {}
    bool Update(double) override { return true; }
    void SetParam1(std::uint32_t value) override { param1 = value; }
    void SetParam2(std::uint32_t value) override { param2 = value; }
    void SetParam3(std::uint32_t value) override { param3 = value; }
    void SetOption1(std::uint32_t first, std::uint32_t second) override {
        option_first = first;
        option_second = second;
    }

    std::uint32_t param1 = 0, param2 = 0, param3 = 0;
    // SetVisible hands over only 0 and 1, so 99 would show an option that was never set.
    std::uint32_t option_first = 99, option_second = 99;
};

// Counts the steps that pass its mark, on a clock that its update advances
// `rate - 1` more times by dt (rate 2: twice the real rate).
class mark_probe_t final : public CEffect {
public:
    mark_probe_t(runtime_t& runtime, int rate, double mark, double startTime)
        : CEffect(runtime, 16, 1, 1, startTime, 1), rate(rate), mark(mark) {}
    bool Update(double dt) override {
        // The base has already added dt once before calling Update, so the loop starts at 1 and
        // adds the rest; at rate 1 it does nothing.
        for (int i = 1; i < rate; ++i)
            time += dt;
        // Tested after the extra advance, so that the whole step counts. Before it, a mark in the
        // second half of a rate 2 step would be judged too early.
        fired += PassedMark(mark) ? 1 : 0;
        return true;
    }

    int rate;
    double mark;
    int fired = 0;
};

}  // namespace effect_runtime_registry_test

using namespace effect_runtime_registry_test;

class EffectRegistry : public effect_testing::runtime_test {};

TEST_F(EffectRegistry, AStartDelayRunsOutBeforeTheFirstUpdateWithTimeAndDtZero) {
    // A negative start time is a delay. The first step takes -0.5 to -0.2; the second would reach
    // 0.1, so the effect starts there, with its clock set to 0 instead.
    new probe_t(runtime, log, "late", 0, 1, -0.5, 1);
    UpdateAllEffects(runtime, 0.3);
    EXPECT_TRUE(log.empty()) << "step 1 only counts the delay down";
    UpdateAllEffects(runtime, 0.3);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].time, 0.0);
    EXPECT_EQ(log[0].dt, 0.0) << "the rest of the frame's dt is dropped";
    UpdateAllEffects(runtime, 0.3);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].dt, 0.3);
    EXPECT_EQ(log[1].time, 0.3);
}

TEST_F(EffectRegistry, OutsideTheRunMaskEffectsStepWithDtZeroAndDelaysStay) {
    probe_t* waiting = new probe_t(runtime, log, "waiting", 0, 1, -0.5, 1);
    new probe_t(runtime, log, "running", 0, 1, 0.0, 1);
    // Clears bits 0 and 1. 0xFFFFFFFD alone would still let effects with mask 1 run.
    runtime.run_mask = 0xFFFFFFFDu & ~1u;
    for (int i = 0; i < 3; ++i)
        UpdateAllEffects(runtime, 0.3);
    EXPECT_EQ(waiting->time, -0.5);
    EXPECT_TRUE(updates_of(log, "waiting").empty());
    const auto running = updates_of(log, "running");
    ASSERT_EQ(running.size(), 3u);
    for (const auto& seen : running) {
        EXPECT_EQ(seen.dt, 0.0);
        EXPECT_EQ(seen.time, 0.0);
    }
    runtime.run_mask = 0xFFFFFFFFu;
    UpdateAllEffects(runtime, 0.3);
    EXPECT_EQ(updates_of(log, "running").back().dt, 0.3);
    // One step of 0.3 from -0.5: the three masked steps took nothing off the delay.
    EXPECT_DOUBLE_EQ(waiting->time, -0.2);
}

TEST_F(EffectRegistry, TheFrameDtIsSetOnlyDuringTheUpdate) {
    double seen = -1.0;
    probe_t* probe = new probe_t(runtime, log, "p", 0, 1, 0.0, 1);
    probe->on_update = [&](probe_t& self, double) { seen = self.runtime().frame_dt; };
    UpdateAllEffects(runtime, 0.25);
    EXPECT_EQ(seen, 0.25);
    EXPECT_EQ(runtime.frame_dt, 0.0);
    EXPECT_TRUE(UpdateAllEffects(runtime, 0.0));
    // A null effect, which is what a hole holds, is answered with false.
    EXPECT_FALSE(StepEffect(runtime, nullptr));
}

TEST_F(EffectRegistry, AFourthEffectTakesTheFreedSlotOrTheEndByMode) {
    struct mode_case_t {
        std::int32_t mode;
        std::int32_t slot;
    };
    // Mode 1 refills the hole at slot 1 and the count stays 3. Mode 3 appends at slot 3 although
    // slot 1 is free, so the count becomes 4.
    for (const mode_case_t c : {mode_case_t{1, 1}, mode_case_t{3, 3}}) {
        // Both rounds share the fixture's runtime, so it is emptied to make the slots start from 0
        // again.
        ClearAllEffects(runtime);
        new probe_t(runtime, log, "a", 0, 1, 0.0, 1);
        probe_t* middle = new probe_t(runtime, log, "b", 0, 1, 0.0, 1);
        new probe_t(runtime, log, "c", 0, 1, 0.0, 1);
        delete middle;
        EXPECT_EQ(runtime.effects[1], nullptr);
        EXPECT_EQ(runtime.free_slots, std::vector<std::int32_t>{1});
        probe_t* fourth = new probe_t(runtime, log, "d", 0, 1, 0.0, c.mode);
        EXPECT_EQ(fourth->index, c.slot) << "mode " << c.mode;
        EXPECT_EQ(runtime.effects[c.slot], fourth) << "mode " << c.mode;
        EXPECT_EQ(runtime.effect_count, c.mode == 1 ? 3 : 4) << "mode " << c.mode;
        expect_indexes_name_their_slots(runtime);
    }
}

TEST_F(EffectRegistry, FreedSlotsAreReusedMostRecentFirst) {
    probe_t* a = new probe_t(runtime, log, "a", 0, 1, 0.0, 1);
    probe_t* b = new probe_t(runtime, log, "b", 0, 1, 0.0, 1);
    probe_t* c = new probe_t(runtime, log, "c", 0, 1, 0.0, 1);
    delete a;
    delete c;
    // The free list works as a stack: deletions push at the back, and registration takes from the
    // back, here 2 before 0.
    EXPECT_EQ(runtime.free_slots, (std::vector<std::int32_t>{0, 2}));
    // Null may be registered too. It takes up a slot but leaves the live counts alone, so b is
    // still the one effect counted below.
    EXPECT_EQ(RegisterEffect(runtime, nullptr), 2);
    EXPECT_EQ(RegisterEffect(runtime, nullptr), 0);
    EXPECT_EQ(RegisterEffect(runtime, nullptr), 3) << "then a new slot at the end";
    EXPECT_EQ(runtime.effect_count, 4);
    // The reset drops the slots without deleting the effects, so b lives on and has to be deleted
    // by hand.
    ResetEffectRegistry(runtime);
    EXPECT_EQ(runtime.effect_count, 0);
    EXPECT_EQ(runtime.EffectLiveCount[0], 1) << "live counts are not touched";
    delete b;  // registered before the reset: no slot to free now
    EXPECT_TRUE(runtime.free_slots.empty());
    EXPECT_EQ(runtime.EffectLiveCount[0], 0);
}

TEST_F(EffectRegistry, CategoryOneInModeFiveKeepsCreationOrderAcrossHoles) {
    probe_t* hole = new probe_t(runtime, log, "hole", 0, 1, 0.0, 1);
    new probe_t(runtime, log, "other", 0, 1, 0.0, 1);
    delete hole;
    // Slot order is stepping order. In the hole at slot 0 this effect would run ahead of `other`,
    // which is older, so it goes to the end; `filler`, of another category, takes the hole.
    probe_t* first = new probe_t(runtime, log, "first", 1, 1, 0.0, 5);
    probe_t* second = new probe_t(runtime, log, "second", 1, 1, 0.0, 5);
    probe_t* filler = new probe_t(runtime, log, "filler", 3, 1, 0.0, 5);
    EXPECT_EQ(first->index, 2);
    EXPECT_EQ(second->index, 3);
    EXPECT_EQ(filler->index, 0) << "other categories fill holes";
    EXPECT_EQ(runtime.EffectLiveCount[1], 2);
    EXPECT_EQ(runtime.EffectLiveCount[3], 1);
}

TEST_F(EffectRegistry, ModeFourPutsTheNewestFirstAndEveryIndexStillNamesItsEffect) {
    probe_t* x = new probe_t(runtime, log, "x", 0, 1, 0.0, 1);
    probe_t* gone = new probe_t(runtime, log, "gone", 0, 1, 0.0, 1);
    // Mode 4 puts this category at the front: y takes slot 0, and x and `gone` move on to slots 1
    // and 2.
    probe_t* y = new probe_t(runtime, log, "y", 2, 1, 0.0, 4);
    delete gone;  // slot 2 after y moved everything on
    EXPECT_EQ(runtime.free_slots, std::vector<std::int32_t>{2});
    // z moves y, x and the hole on by one, which takes the hole from slot 2 to 3. If the free list
    // still said 2, the next refill would overwrite x.
    probe_t* z = new probe_t(runtime, log, "z", 1, 1, 0.0, 4);
    EXPECT_EQ(slots_of(runtime), (std::vector<const CEffect*>{z, y, x, nullptr}));
    EXPECT_EQ(runtime.free_slots, std::vector<std::int32_t>{3})
        << "free slots move with the entries";
    expect_indexes_name_their_slots(runtime);
    // Category 0 does not go to the front in mode 4; it takes the hole at slot 3 and nothing
    // moves.
    probe_t* refill = new probe_t(runtime, log, "refill", 0, 1, 0.0, 4);
    EXPECT_EQ(refill->index, 3);
    expect_indexes_name_their_slots(runtime);
    // Mode 2 goes to the front for category 0 as well, so every other entry moves on by one and x
    // goes from 2 to 3.
    probe_t* front = new probe_t(runtime, log, "front", 0, 1, 0.0, 2);
    EXPECT_EQ(front->index, 0);
    EXPECT_EQ(x->index, 3);
    expect_indexes_name_their_slots(runtime);
}

TEST_F(EffectRegistry, OtherModesLeaveTheEffectOutAndActivateOnlyOnce) {
    for (const std::int32_t mode : {0, 6, -1}) {
        // The probe can be a local here because these modes never put it in the registry.
        probe_t probe(runtime, log, "out", 0, 1, 0.0, mode);
        EXPECT_EQ(probe.index, -1) << mode;
        EXPECT_EQ(probe.flags, 0u) << mode;
        probe.Activate(mode);
        EXPECT_EQ(probe.index, -1) << mode;
    }
    EXPECT_EQ(runtime.effect_count, 0);
    // Mode 0 leaves the probe unregistered until Activate. The second Activate must do nothing,
    // since mode 3 would otherwise append the same effect a second time.
    probe_t probe(runtime, log, "in", 4, 1, 0.0, 0);
    probe.Activate(1);
    probe.Activate(3);
    EXPECT_EQ(runtime.effect_count, 1);
    EXPECT_EQ(runtime.EffectLiveCount[4], 1);
    // Deactivate gives up the slot and the live count but does not delete the effect, so the same
    // object can be activated again and gets slot 0 back.
    probe.Deactivate();
    EXPECT_EQ(runtime.EffectLiveCount[4], 0);
    EXPECT_EQ(runtime.effects[0], nullptr);
    probe.Activate(1);
    EXPECT_EQ(probe.index, 0);
    EXPECT_EQ(runtime.effects[0], &probe);
}

TEST_F(EffectRegistry, AKeptEffectLeavesTheRegistryAliveAndIsDeletedLaterUntouched) {
    // The extra last argument makes this probe end with its first update. Because of kKeep the
    // registry then lets go of it without deleting it, and the test has to do so.
    probe_t* kept = new probe_t(runtime, log, "kept", 5, 1, 0.0, 1, 0.0);
    kept->flags |= CEffect::kKeep;
    new probe_t(runtime, log, "other", 5, 1, 0.0, 1);
    UpdateAllEffects(runtime, 0.1);
    EXPECT_FALSE(IsEffectRegistered(runtime, kept));
    EXPECT_EQ(kept->flags & (CEffect::kRegistered | CEffect::kUpdated), CEffect::kUpdated);
    EXPECT_EQ(runtime.EffectLiveCount[5], 1);
    EXPECT_EQ(runtime.free_slots, std::vector<std::int32_t>{0});
    EXPECT_EQ(updates_of(log, "kept").size(), 1u);
    UpdateAllEffects(runtime, 0.1);
    EXPECT_EQ(updates_of(log, "kept").size(), 1u) << "out of the registry, it is not stepped";

    ClearAllEffects(runtime);
    EXPECT_EQ(kept->time, 0.0) << "the kept effect still lives";
    // The clear has already emptied the table, so deleting `kept` may lower its live count but
    // must not free a slot it no longer holds.
    const std::int32_t count = runtime.effect_count;
    delete kept;
    EXPECT_EQ(runtime.effect_count, count);
    EXPECT_TRUE(runtime.free_slots.empty());
    EXPECT_EQ(runtime.EffectLiveCount[5], 0);
}

TEST_F(EffectRegistry, ChildrenOfAGroupTwoUpdateLandInGroupTwoUnlessTheyAskForEveryGroup) {
    std::vector<std::uint32_t> masks;
    auto spawn_children = [&](probe_t& parent, double) {
        // The flag is not yet set during the first update, so the children are made once and not
        // again in every frame.
        if (parent.flags & CEffect::kUpdated)
            return;
        for (const std::uint32_t asked : {1u, 4u, 0xFFFFFFFFu}) {
            probe_t* child = new probe_t(parent.runtime(), log, "child", 0, asked, 0.0, 1);
            masks.push_back(child->updateMask);
        }
    };
    // Mask 2 turns the spawn scope on for the length of this effect's step. Children that ask for
    // 1 or 4 get 2 instead, while the full mask passes unchanged.
    probe_t* group2 = new probe_t(runtime, log, "group2", 0, 2, 0.0, 1);
    group2->on_update = spawn_children;
    UpdateAllEffects(runtime, 0.1);
    EXPECT_EQ(masks, (std::vector<std::uint32_t>{2u, 2u, 0xFFFFFFFFu}));
    EXPECT_EQ(updates_of(log, "group2").front().spawn_scope, 1u);
    EXPECT_EQ(runtime.spawn_scope, 0) << "cleared after the step";

    // group2 is still registered and steps again, but it has been updated before and spawns
    // nothing, so the new list comes from group1 alone.
    masks.clear();
    probe_t* group1 = new probe_t(runtime, log, "group1", 0, 1, 0.0, 1);
    group1->on_update = spawn_children;
    UpdateAllEffects(runtime, 0.1);
    EXPECT_EQ(masks, (std::vector<std::uint32_t>{1u, 4u, 0xFFFFFFFFu}));

    runtime.spawn_scope = 1;
    // The scope acts in the constructor, so it changes the mask even with mode 0, which registers
    // nothing.
    probe_t scoped(runtime, log, "scoped", 0, 1, 0.0, 0);
    EXPECT_EQ(scoped.updateMask, 2u);
}

TEST_F(EffectRegistry, AChildInAFreedSlotAheadStepsThisFrameAnAppendedOneNextFrame) {
    probe_t* parent = new probe_t(runtime, log, "parent", 0, 1, 0.0, 1);
    probe_t* freed = new probe_t(runtime, log, "freed", 0, 1, 0.0, 1);
    new probe_t(runtime, log, "last", 0, 1, 0.0, 1);
    delete freed;
    // The parent runs from slot 0. `reused` goes into slot 1, which the walk has yet to reach, and
    // so steps in this frame; `appended` lands in slot 3, past the three slots the frame began
    // with, and waits for the next.
    parent->on_update = [&](probe_t& self, double) {
        if (self.flags & CEffect::kUpdated)
            return;
        new probe_t(self.runtime(), log, "reused", 0, 1, 0.0, 1);
        new probe_t(self.runtime(), log, "appended", 0, 1, 0.0, 3);
    };
    UpdateAllEffects(runtime, 0.1);
    EXPECT_EQ(updates_of(log, "reused").size(), 1u);
    EXPECT_TRUE(updates_of(log, "appended").empty());
    UpdateAllEffects(runtime, 0.1);
    EXPECT_EQ(updates_of(log, "appended").size(), 1u);
    EXPECT_EQ(updates_of(log, "appended").front().dt, 0.0);
}

TEST_F(EffectRegistry, AnUpdateThatClearsEveryEffectEndsTheWalk) {
    probe_t* clearer = new probe_t(runtime, log, "clearer", 0, 1, 0.0, 1);
    new probe_t(runtime, log, "after", 0, 1, 0.0, 1);
    clearer->on_update = [](probe_t& self, double) {
        runtime_t& owner = self.runtime();
        // The order matters. The probe first leaves the registry, so that ClearAllEffects does not
        // delete the object whose update is still running. The clear then drops the slot table,
        // and the walk has to notice that and stop before it reads another slot.
        self.flags |= CEffect::kKeep;
        self.Deactivate();
        ClearAllEffects(owner);
    };
    UpdateAllEffects(runtime, 0.1);
    EXPECT_TRUE(updates_of(log, "after").empty());
    EXPECT_EQ(runtime.effect_count, 0);
    // The probe took itself out of the registry, so the clear did not delete it.
    delete clearer;
}

TEST_F(EffectRegistry, ClearAllEffectsEmptiesTheRegistryAndPutsThePercentBack) {
    for (int category = 0; category < EFFECT_CATEGORY_COUNT; ++category)
        new probe_t(runtime, log, "p", category, 1, -1.0, 5);
    // Leaves a hole, so the clear also meets a null slot.
    delete runtime.effects[3];
    // The clear also resets state kept beside the slots. The percent goes back to 100 and not to
    // 0, which would silence the sounds that follow.
    runtime.se_percent = 40;
    runtime.se_repeat_guard[u"se001"] = 0.05;
    runtime.camera.users = 1;
    runtime.camera.keys.resize(2);
    ClearAllEffects(runtime);
    EXPECT_EQ(runtime.effect_count, 0);
    EXPECT_EQ(runtime.effects, nullptr);
    EXPECT_TRUE(runtime.free_slots.empty());
    for (const std::int32_t count : runtime.EffectLiveCount)
        EXPECT_EQ(count, 0);
    EXPECT_EQ(runtime.se_percent, 100);
    EXPECT_TRUE(runtime.se_repeat_guard.empty());
    EXPECT_EQ(runtime.camera.users, 0);
    EXPECT_TRUE(runtime.camera.keys.empty());
}

TEST_F(EffectRegistry, EffectsCopyTheSePercentAndStepWithTheirOwn) {
    runtime.se_percent = 50;
    // The percent is copied at construction, so setting the runtime back to 100 on the next line
    // does not reach this effect.
    probe_t* quiet = new probe_t(runtime, log, "quiet", 0, 1, 0.0, 1);
    runtime.se_percent = 100;
    std::int32_t child_percent = 0;
    // For the length of this step the runtime carries the effect's own 50, which the child copies
    // in its turn; afterwards the runtime has its 100 back.
    quiet->on_update = [&](probe_t& self, double) {
        if (self.flags & CEffect::kUpdated)
            return;
        probe_t* child = new probe_t(self.runtime(), log, "child", 0, 1, 0.0, 1);
        child_percent = child->sePercent;
    };
    UpdateAllEffects(runtime, 0.1);
    EXPECT_EQ(quiet->sePercent, 50);
    EXPECT_EQ(updates_of(log, "quiet").front().se_percent, 50);
    EXPECT_EQ(child_percent, 50) << "children keep their ancestor's percent";
    EXPECT_EQ(runtime.se_percent, 100);
}

TEST_F(EffectRegistry, ACategoryOutsideTheTableIsRegisteredButNotCounted) {
    // 40 and -1 are no index into the table of live counts, so neither registering nor deleting
    // such an effect may touch that table.
    probe_t* odd = new probe_t(runtime, log, "odd", 40, 1, 0.0, 4);
    probe_t* negative = new probe_t(runtime, log, "negative", -1, 1, 0.0, 1);
    EXPECT_TRUE(IsEffectRegistered(runtime, odd));
    EXPECT_TRUE(IsEffectRegistered(runtime, negative));
    for (const std::int32_t count : runtime.EffectLiveCount)
        EXPECT_EQ(count, 0);
    delete odd;
    EXPECT_FALSE(IsEffectRegistered(runtime, odd));
}

TEST_F(EffectRegistry, AHandleTellsANewEffectAtAFreedAddressFromTheOldOne) {
    same_place_t* first = new same_place_t(runtime);
    // A handle is the address together with a serial number. The second effect gets the same
    // address, so the serial alone tells the two apart, and a bare pointer kept across frames
    // could name the wrong effect.
    const effect_handle_t first_handle = first->handle();
    EXPECT_TRUE(IsEffectAlive(runtime, first_handle));
    delete first;
    EXPECT_FALSE(IsEffectAlive(runtime, first_handle));
    same_place_t* second = new same_place_t(runtime);
    ASSERT_EQ(static_cast<const CEffect*>(second), first_handle.effect);
    EXPECT_TRUE(IsEffectRegistered(runtime, first_handle.effect))
        << "the address alone passes for the new effect";
    EXPECT_FALSE(IsEffectAlive(runtime, first_handle));
    EXPECT_TRUE(IsEffectAlive(runtime, second->handle()));
    EXPECT_NE(second->serial(), first_handle.serial);
    // A default-made handle names no effect and counts as not alive.
    EXPECT_FALSE(IsEffectAlive(runtime, effect_handle_t{}));
    delete second;
}

TEST_F(EffectRegistry, TheNamedSettersForwardToSlotsTwoToFive) {
    setter_probe_t probe(runtime);
    probe.SetScale(1.5f);
    probe.SetColour(0x80FF4020u);
    probe.SetAlpha(200);
    probe.SetVisible(true);
    // The scale travels as the bits of the float: 1.5f is 0x3FC00000. Converting the number
    // instead would give 1.
    EXPECT_EQ(probe.param1, 0x3FC00000u);
    EXPECT_EQ(probe.param2, 0x80FF4020u);
    EXPECT_EQ(probe.param3, 200u);
    EXPECT_EQ(probe.option_first, 1u);
    EXPECT_EQ(probe.option_second, 0u);
    probe.SetVisible(false);
    EXPECT_EQ(probe.option_first, 0u);

    // The probe overrides none of the functions called from here on, so the answers are the base's
    // defaults.
    EXPECT_TRUE(probe.Draw());
    EXPECT_EQ(probe.Query(7), 1);
    std::vector<screen_rect_t> rects;
    probe.CollectScreenRects(rects);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(probe.prerun(), 0.0f);
    probe.set_prerun(0.25f);
    EXPECT_EQ(probe.prerun(), 0.25f);
    EXPECT_EQ(probe.trailing[0], 0u);
    EXPECT_EQ(probe.trailing[2], 0u);
}

// Marks whose step start, recomputed as time - dt, rounds to the mark
// itself at 60 steps a second, so a test of t - dt < mark <= t passes them
// in no step; the kept start passes each in exactly one.
TEST_F(EffectRegistry, EveryMarkFiresOnceAtSixtyStepsASecond) {
    struct row_t {
        int rate;
        double mark;
        double start;
    };
    // Both rates are covered, and the last row adds a start delay, after which the clock begins at
    // 0 like the others.
    const row_t rows[] = {
        {2, 0.5, 0.0},        {2, 0.1, 0.0}, {2, 7.0 / 30.0, 0.0}, {1, 0.25, 0.0},
        {1, 7.0 / 60.0, 0.0}, {1, 0.5, 0.0}, {2, 0.5, -0.1},
    };
    for (const row_t& row : rows) {
        auto* const probe = new mark_probe_t(runtime, row.rate, row.mark, row.start);
        // 90 steps make 1.5 seconds, well past the largest mark even at rate 1, so a mark that is
        // missed and one that fires twice both show in the count.
        for (int step = 0; step < 90; ++step)
            UpdateAllEffects(runtime, 1.0 / 60.0);
        EXPECT_EQ(probe->fired, 1)
            << "rate " << row.rate << ", mark " << row.mark << ", start " << row.start;
        delete probe;
    }
}

TEST_F(EffectRegistry, AStepKeepsTheTimeItBeganAt) {
    // The delay goes from -0.25 to -0.05 in the first step and runs out in the second. Update is
    // not called while the effect waits, so rate 2 does not shorten the delay.
    auto* const probe = new mark_probe_t(runtime, 2, 0.0, -0.25);
    UpdateAllEffects(runtime, 0.2);
    EXPECT_EQ(probe->previousTime, -0.25) << "a step inside the start delay leaves it";
    UpdateAllEffects(runtime, 0.2);
    EXPECT_EQ(probe->previousTime, 0.0) << "the delay ran out: the effect starts at 0";
    EXPECT_EQ(probe->time, 0.0) << "and its first update gets dt 0";
    UpdateAllEffects(runtime, 0.2);
    EXPECT_EQ(probe->previousTime, 0.0);
    EXPECT_DOUBLE_EQ(probe->time, 0.4) << "the update's own advance counts into the step";
    // With no bit set every effect is paused. The step's start then catches up with the clock, so
    // a mark passed in the last step cannot fire again during the pause.
    runtime.run_mask = 0;
    UpdateAllEffects(runtime, 0.2);
    EXPECT_EQ(probe->previousTime, probe->time) << "a paused effect takes a step of no length";
    delete probe;
}
