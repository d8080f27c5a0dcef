// When the actors' radar markers are shown: the categories that always or
// never show, the display-flag table, a marked actor that waits for its
// fades to end and is then first-marked for good, the marker-blind switch
// and its watcher, the reset of the first mark, and the marks that a
// battle's save keeps and its restore hands back.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor/footer/marker.h"
#include "footer_world.h"
#include "gamedata/sections/lazy_ids.h"

namespace marker_test {

using namespace footer_testing;
namespace iface = tavrin::Interface;

// Recomputes an actor's marker from its category, its marks and the battle's state, which the
// tests change by hand beforehand. Port commands that fade an actor or hide its marker update the
// marker themselves. When a marked actor cannot be shown yet, a watcher is left behind; it runs
// with the world's steps and shows the marker once the obstacle is gone. A first mark also enters
// the unit in the state's marked_units, the set that goes into a save, and keeps the marker shown
// until it is reset.
void Refresh(FooterWorld& w, battle_actor_t& actor) {
    iface::refresh_marker(actor, w.state());
}

TEST(Marker, CategoryThirteenIsAlwaysShownAndCategoryZeroNever) {
    FooterWorld w;
    const auto boss = w.Add(1, 13);
    const auto none = w.Add(2, 0);
    // Adding the actor is enough for category 13 to be first-marked; no refresh has been called
    // yet.
    EXPECT_TRUE(boss->marker.first_marked);
    // No flag at all and all seven flags: neither category looks at them.
    for (const std::int32_t flags : {0, 0x7F}) {
        w.state().display_flags = flags;
        Refresh(w, *boss);
        Refresh(w, *none);
        EXPECT_TRUE(boss->marker.shown) << flags;
        EXPECT_FALSE(none->marker.shown) << flags;
    }
}

TEST(Marker, TheDisplayFlagsShowOneBitPerCategoryGroup) {
    struct row_t {
        std::int32_t category;
        std::int32_t bit;
    };
    // Categories 5 and 6 share a bit, as do 7, 9 and 12. Categories 14 and -1 have no bit, so no
    // flags can show them.
    const std::vector<row_t> rows = {{1, 0x04},  {2, 0x20},  {3, 0x10}, {4, 0x08},
                                     {5, 0x40},  {6, 0x40},  {7, 0x02}, {9, 0x02},
                                     {12, 0x02}, {14, 0x00}, {-1, 0x00}};
    for (const row_t& r : rows) {
        EXPECT_EQ(iface::marker_flag_bit(r.category), r.bit) << r.category;
        FooterWorld w;
        const auto actor = w.Add(1, r.category);
        w.state().display_flags = 0;
        Refresh(w, *actor);
        EXPECT_FALSE(actor->marker.shown) << r.category;
        // Tries each bit alone, from 0x01 to 0x40. 0x01 belongs to no row, and for a row whose bit
        // is 0 the comparison expects a hidden marker every time.
        for (std::int32_t bit = 1; bit <= 0x40; bit <<= 1) {
            w.state().display_flags = bit;
            Refresh(w, *actor);
            EXPECT_EQ(actor->marker.shown, bit == r.bit) << r.category << " " << bit;
        }
        // Every bit but the actor's own: for category 2 this is 0x7F & ~0x20 = 0x5F. With a bit of
        // 0 all seven flags stay set.
        w.state().display_flags = 0x7F & ~r.bit;
        Refresh(w, *actor);
        EXPECT_FALSE(actor->marker.shown) << r.category;
    }
}

TEST(Marker, AMarkedActorFadingOutIsShownOnceItsFactorIsReleased) {
    FooterWorld w;
    const auto actor = w.Add(1, 1);
    actor->marker.marked = true;
    w.Run(w.port().fade_actor(1, false, false));
    EXPECT_FALSE(actor->marker.shown);
    EXPECT_FALSE(actor->marker.first_marked);
    // The marker was held back, and a watcher now waits in the container for the fade.
    EXPECT_FALSE(actor->marker.watcher.expired());
    // 40 steps are about 0.67 s, and the end of the fade alone does not show the marker.
    w.Steps(40);
    // Faded out: the actor still holds the factor.
    EXPECT_FALSE(actor->marker.shown);
    EXPECT_TRUE(w.state().marked_units.get().empty());
    w.Run(w.port().fade_actor(1, true, true));
    // The watcher needs a step to notice that the factor is free.
    w.Steps(1);
    EXPECT_TRUE(actor->marker.shown);
    EXPECT_TRUE(actor->marker.first_marked);
    EXPECT_EQ(w.state().marked_units.get(), (std::set<std::int32_t>{1}));
    EXPECT_TRUE(actor->marker.watcher.expired());
    // For good, whatever the flags say.
    w.state().display_flags = 0x02;
    // Category 1 answers to 0x04, so 0x02 alone would hide it; the first mark overrides the flags.
    Refresh(w, *actor);
    EXPECT_TRUE(actor->marker.shown);
}

TEST(Marker, AMarkedActorOfCategorySevenIsShownButNotFirstMarked) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    actor->marker.marked = true;
    Refresh(w, *actor);
    EXPECT_TRUE(actor->marker.shown);
    EXPECT_FALSE(actor->marker.first_marked);
    // Without a first mark nothing is recorded, which is why clearing `marked` below can hide the
    // marker again, unlike for category 1.
    EXPECT_TRUE(w.state().marked_units.get().empty());
    // Unmarked, with flags 0, it is hidden.
    actor->marker.marked = false;
    Refresh(w, *actor);
    EXPECT_FALSE(actor->marker.shown);
}

TEST(Marker, TheMarkerBlindSwitchDefersToAWatcher) {
    FooterWorld w;
    const auto actor = w.Add(1, 2);
    actor->marker.marked = true;
    w.state().sight_unlimited = true;
    // With the switch on, even a marked actor is not shown at once; the refresh leaves a watcher
    // to do it on the next step.
    Refresh(w, *actor);
    EXPECT_FALSE(actor->marker.shown);
    ASSERT_FALSE(actor->marker.watcher.expired());
    w.Steps(1);
    // The watcher refreshed with the switch off and put it back.
    EXPECT_TRUE(actor->marker.shown);
    EXPECT_TRUE(actor->marker.first_marked);
    // The watcher must restore the switch, because it belongs to the whole battle and not to this
    // marker.
    EXPECT_TRUE(w.state().sight_unlimited);
    EXPECT_TRUE(actor->marker.watcher.expired());
}

TEST(Marker, OneWatcherAtATime) {
    FooterWorld w;
    const auto actor = w.Add(1, 3);
    actor->marker.marked = true;
    auto hider = std::make_shared<int>(0);
    w.Run(w.port().hide_marker(1, hider));
    // Locked to compare identity: while the test holds this pointer, a new watcher cannot reuse
    // the same address.
    const auto watcher = actor->marker.watcher.lock();
    ASSERT_NE(watcher, nullptr);
    Refresh(w, *actor);
    // A refresh that finds a live watcher keeps it instead of adding a second one.
    EXPECT_EQ(actor->marker.watcher.lock(), watcher);
    // However many steps pass, the marker waits as long as the hider lives.
    w.Steps(3);
    EXPECT_FALSE(actor->marker.shown);
    hider.reset();
    w.Steps(1);
    EXPECT_TRUE(actor->marker.shown);
}

TEST(Marker, AnExpiredHiderIsNotTaken) {
    FooterWorld w;
    const auto actor = w.Add(1, 3);
    std::weak_ptr<const void> gone = std::make_shared<int>(0);
    // `gone` expired when its temporary was destroyed, and a dead handle must not enter the list.
    w.Run(w.port().hide_marker(1, gone));
    EXPECT_TRUE(actor->marker.hide_handles.empty());
}

TEST(Marker, ResettingTheFirstMarkRemovesTheUnit) {
    FooterWorld w;
    const auto actor = w.Add(4, 5);
    actor->marker.marked = true;
    Refresh(w, *actor);
    ASSERT_TRUE(actor->marker.first_marked);
    ASSERT_EQ(w.state().marked_units.get().count(4), 1u);
    (void)w.state().marked_units.blob();
    w.Run(w.port().fade_actor(4, true, true));
    // Checked before any step. In the fade test above, the same command followed by a step ends in
    // a new first mark.
    EXPECT_FALSE(actor->marker.first_marked);
    EXPECT_FALSE(actor->marker.shown);
    EXPECT_EQ(w.state().marked_units.get().count(4), 0u);
    // Category 13 is first-marked again at once.
    const auto boss = w.Add(5, 13);
    // Cleared by hand, so that a true value afterwards can only come from the reset command.
    boss->marker.first_marked = false;
    w.Run(w.port().reset_markers(std::make_shared<const std::set<unit_t>>(std::set<unit_t>{5})));
    EXPECT_TRUE(boss->marker.first_marked);
    // Being first-marked and being shown are separate: the reset gives back the mark without
    // showing the marker.
    EXPECT_FALSE(boss->marker.shown);
}

TEST(Marker, SavedMarksComeBackAndMarkExactlyTheirActors) {
    FooterWorld w;
    const auto one = w.Add(1, 1);
    const auto two = w.Add(2, 4);
    const auto three = w.Add(3, 6);
    one->marker.marked = true;
    three->marker.marked = true;
    Refresh(w, *one);
    // Unit 2 is refreshed without a mark and must stay out of the saved set, which is {1, 3}.
    Refresh(w, *two);
    Refresh(w, *three);
    // The save's bytes are those of the same set written directly.
    tavrin::data::lazy_set_t direct{u"marker"};
    direct.get_for_change() = {1, 3};
    const auto saved = w.state().marked_units.blob();
    // Compares bytes, not just members, so the way the set was filled must not affect what is
    // saved.
    EXPECT_EQ(saved, direct.blob());
    // The restore reads them back.
    tavrin::data::lazy_set_t restored{u"marker"};
    restored.set_blob(saved);
    const std::set<std::int32_t> marks = restored.get();
    EXPECT_EQ(marks, (std::set<std::int32_t>{1, 3}));

    FooterWorld again;
    const auto a = again.Add(1, 1);
    const auto b = again.Add(2, 4);
    const auto c = again.Add(3, 6);
    b->marker.marked = true;
    // The second battle starts from wrong marks on purpose: unit 2 is marked and 7 has no actor.
    // Applying {1, 3} must clear both and not merge with them.
    again.state().marked_units.get_for_change() = {2, 7};
    iface::apply_marks(again.state(), marks);
    EXPECT_TRUE(a->marker.marked);
    EXPECT_FALSE(b->marker.marked);
    EXPECT_TRUE(c->marker.marked);
    // The test calls no refresh here, so apply_marks has done it.
    EXPECT_TRUE(a->marker.shown);
    EXPECT_TRUE(c->marker.shown);
    // Their first marks make the set again.
    EXPECT_EQ(again.state().marked_units.get(), marks);
}

}  // namespace marker_test
