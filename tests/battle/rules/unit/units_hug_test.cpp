// The hug relation: beginning and ending hugs, where the held unit lands,
// the queries about it, the effective footprint of a warped unit and the
// restore of hugs after a load.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/printers.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/warping.h"
#include "battle/state/data/state.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace unit = tavrin::battle::unit;
using battle_kit::test_unit_t;
using tavrin::battle::logic::warping_t;

// Fixture for the hug tests. The make method builds a unit and files it in state_ under its
// serial, and the tests then begin, end, drop or restore hugs between such units and read the
// links back. The holder owns the hug through its hug field, while the held unit only points back
// weakly through hugged_by, so many checks come down to who still keeps the hug alive. Each test
// starts from a fresh state_ and no rows.
class Hugs : public testing::Test {
protected:
    // A unit of `size` cells a side at {x, y} with serial 0x20000000 + n.
    std::shared_ptr<test_unit_t> make(std::uint32_t n, std::int32_t x, std::int32_t y,
                                      std::int32_t size = 1) {
        // The record below takes a raw pointer to this row, so each row has its own allocation:
        // growing rows_ moves the owning pointers but not the rows they point to.
        rows_.push_back(std::make_unique<tavrin::info::unitinf_t>(
            battle_kit::unit_row({.id = 100 + static_cast<std::int32_t>(n), .size = size})));
        unit::init_record_t record;
        record.system = &state_;
        record.serial = unit::serial_of(n);
        record.record = rows_.back().get();
        record.x = x;
        record.y = y;
        auto made = battle_kit::make_test_unit(record);
        // Filing by serial replaces a unit already made with the same n, which is why loops can
        // reuse numbers 1 and 2. The map also shares ownership of the unit, so a test that wants a
        // unit gone must clear this entry as well as its own pointer.
        state_.units[static_cast<std::int32_t>(made->serial)] = made;
        return made;
    }

    tavrin::battle::state_t state_;
    std::vector<std::unique_ptr<tavrin::info::unitinf_t>> rows_;
};

TEST_F(Hugs, ABeginningHugLinksBothUnitsAndNotesWhereTheyStand) {
    const auto holder = make(1, 2, 3);
    const auto held = make(2, 4, 3, 2);
    const auto hug = unit::begin_hug(holder, held);
    ASSERT_NE(hug, nullptr);
    EXPECT_EQ(holder->hug, hug);
    // The back link is weak and has to be locked before it can be compared; the strong reference
    // sits in the holder.
    EXPECT_EQ(held->hugged_by.lock(), hug);
    EXPECT_EQ(hug->holder_serial, holder->serial);
    EXPECT_EQ(hug->held_serial, held->serial);
    EXPECT_EQ(hug->holder_unit(), holder);
    EXPECT_EQ(hug->held_unit(), held);
    // pos and start both begin as the holder's cell. Only a later difference between them makes
    // the release cell depend on the direction.
    EXPECT_EQ(hug->pos_x, 2);
    EXPECT_EQ(hug->pos_y, 3);
    EXPECT_EQ(hug->start_x, 2);
    EXPECT_EQ(hug->start_y, 3);
    // The held cell is the corner of the footprint, not its centre: the 2 x 2 unit notes (4, 3)
    // although the direction is measured to (4.5, 3.5).
    EXPECT_EQ(hug->held_x, 4);
    EXPECT_EQ(hug->held_y, 3);
    // From (2, 3) to the 2 x 2 centre (4.5, 3.5): atan2(0.5, 2.5) + pi / 2
    // = 1.768 rad, x 8 / 2 pi = 2.25, rounded 2 (east).
    EXPECT_EQ(hug->dir, 2);
}

TEST_F(Hugs, TheDirectionPointsFromTheHolderToTheHeldUnit) {
    // Neighbours of (5, 5) in direction order: N, NE, E, SE, S, SW, W, NW.
    const unit::cell_pos_t cells[] = {{5, 4}, {6, 4}, {6, 5}, {6, 6},
                                      {5, 6}, {4, 6}, {4, 5}, {4, 4}};
    for (std::int32_t d = 0; d < 8; ++d) {
        const auto holder = make(1, 5, 5);
        const auto held = make(2, cells[d].x, cells[d].y);
        const unit::facing_hug_t begun = unit::begin_hug_facing(holder, held);
        ASSERT_NE(begun.hug, nullptr);
        // The angle has to wrap into 0..7. For the last neighbour, (4, 4), atan2(-1, -1) + pi / 2
        // is -pi / 4, which rounds to -1 and must come out as 7.
        EXPECT_EQ(begun.hug->dir, d);
        // The held unit turns to face its holder, so its facing is the opposite direction: held to
        // the west (6) it faces east, (6 + 4) % 8 = 2.
        EXPECT_EQ(begun.facing, (d + 4) % 8) << d;
    }
}

TEST_F(Hugs, EqualCentresGiveDirectionZeroAndFacingFour) {
    // The 3 x 3 holder at (0, 0) and the one cell (1, 1) share the centre.
    const auto holder = make(1, 0, 0, 3);
    const auto held = make(2, 1, 1);
    const unit::facing_hug_t begun = unit::begin_hug_facing(holder, held);
    ASSERT_NE(begun.hug, nullptr);
    // Equal centres are a case of their own: atan2(0, 0) is 0, so the usual formula would give pi
    // / 2 and direction 2 instead of 0.
    EXPECT_EQ(begun.hug->dir, 0);
    EXPECT_EQ(begun.facing, 4);

    // Centres half a cell apart on both axes still give a direction:
    // (0.5, 0.5) to (1, 0) is north-east.
    const auto big = make(3, 0, 0, 2);
    // This cell lies inside the footprint of the 2 x 2 unit, so overlapping units can still begin
    // a hug.
    const auto corner = make(4, 1, 0);
    EXPECT_EQ(unit::begin_hug(big, corner)->dir, 1);
}

TEST_F(Hugs, AUnitCannotHoldItself) {
    const auto a = make(1, 0, 0);
    EXPECT_EQ(unit::begin_hug(a, a), nullptr);
    EXPECT_EQ(unit::begin_hug(a, nullptr), nullptr);
    // A refused hug has facing -1, which cannot be mistaken for a real direction, as 0 is north.
    EXPECT_EQ(unit::begin_hug_facing(a, a).facing, -1);
    EXPECT_EQ(a->hug_state(), 0);
}

TEST_F(Hugs, AnUnmovedHolderReleasesWhereTheHeldUnitStood) {
    const auto holder = make(1, 5, 5);
    const auto held = make(2, 6, 6, 2);
    const auto hug = unit::begin_hug(holder, held);
    // Footprints are left, top, right, bottom with the last two exclusive, so this is again a 2 x
    // 2 unit. The release must ignore it and use the cell noted when the hug began.
    held->footprint = {20, 20, 22, 22};  // carried elsewhere meanwhile
    EXPECT_EQ(hug->release_cell(), (unit::cell_pos_t{6, 6}));
    EXPECT_EQ(hug->release_rect(), (unit::cell_rect_t{6, 6, 8, 8}));

    const unit::hug_end_t ended = unit::end_hug(*holder);
    EXPECT_EQ(ended.x, 6);
    EXPECT_EQ(ended.y, 6);
    EXPECT_EQ(ended.holder, holder);
    EXPECT_EQ(ended.held, held);
    EXPECT_EQ(holder->hug, nullptr);
    // The local hug pointer still keeps the object alive here, so the link is expired only because
    // end_hug clears it; letting go of the holder's reference alone would not be enough.
    EXPECT_TRUE(held->hugged_by.expired());
    EXPECT_EQ(holder->hug_state(), 0);
    EXPECT_EQ(held->hug_state(), 0);
}

TEST_F(Hugs, AMovedHolderReleasesBesideItselfInTheHugDirection) {
    const auto holder = make(1, 5, 5);
    const auto held = make(2, 6, 6);
    const auto hug = unit::begin_hug(holder, held);
    ASSERT_EQ(hug->dir, 3);
    // The carrying action refreshes pos from the holder's footprint.
    hug->pos_x = 9;
    hug->pos_y = 2;
    // pos (9, 2) now differs from start (5, 5), so the noted held cell (6, 6) no longer counts.
    // Direction 3 steps (+1, +1) from pos, which gives (10, 3).
    EXPECT_EQ(hug->release_cell(), (unit::cell_pos_t{10, 3}));
    EXPECT_EQ(hug->release_rect(), (unit::cell_rect_t{10, 3, 11, 4}));
    // A direction outside 0..7 steps nowhere.
    hug->dir = 8;
    EXPECT_EQ(hug->release_cell(), (unit::cell_pos_t{9, 2}));
    hug->dir = -1;
    EXPECT_EQ(hug->release_cell(), (unit::cell_pos_t{9, 2}));
}

TEST_F(Hugs, AGoneHeldUnitReleasesAOneCellRectangle) {
    const auto holder = make(1, 5, 5);
    auto held = make(2, 6, 5, 3);
    const auto hug = unit::begin_hug(holder, held);
    // The hug does not keep its units alive. Once the map and the local pointer let go, the held
    // unit is gone, while the holder survives through its own local pointer.
    state_.units.clear();
    held.reset();
    // The holder has not moved, so the corner is still the noted (6, 5). The size 3 went with the
    // unit, and the rectangle falls back to one cell.
    EXPECT_EQ(hug->release_rect(), (unit::cell_rect_t{6, 5, 7, 6}));
    const unit::hug_end_t ended = unit::end_hug(*holder);
    EXPECT_EQ(ended.held, nullptr);
    EXPECT_EQ(ended.holder, holder);
    EXPECT_EQ(holder->hug, nullptr);
}

TEST_F(Hugs, EndingWithoutAHugGivesAnEmptyResult) {
    const auto lone = make(1, 5, 5);
    const unit::hug_end_t ended = unit::end_hug(*lone);
    // (0, 0) is also a real cell, so the null holder is what tells an empty result from a release
    // there.
    EXPECT_EQ(ended.x, 0);
    EXPECT_EQ(ended.y, 0);
    EXPECT_EQ(ended.holder, nullptr);
    EXPECT_EQ(ended.held, nullptr);
}

TEST_F(Hugs, QueriesOfHolderHeldAndBystander) {
    const auto holder = make(1, 0, 0);
    const auto held = make(2, 1, 0);
    const auto bystander = make(3, 5, 5);
    const auto hug = unit::begin_hug(holder, held);
    EXPECT_TRUE(holder->in_hug());
    // The sign gives the role: -1 for the holder, 1 for the held unit, 0 for neither.
    EXPECT_EQ(holder->hug_state(), -1);
    // Both holding_hug and hugger answer for the held side only. The holder gets null from them,
    // although it has the hug in its own hug field.
    EXPECT_EQ(holder->holding_hug(), nullptr);
    EXPECT_EQ(holder->hugger(), nullptr);
    EXPECT_TRUE(held->in_hug());
    EXPECT_EQ(held->hug_state(), 1);
    EXPECT_EQ(held->holding_hug(), hug);
    EXPECT_EQ(held->hugger(), holder);
    EXPECT_FALSE(bystander->in_hug());
    EXPECT_EQ(bystander->hug_state(), 0);
}

TEST_F(Hugs, DroppingEndsOnlyTheOwnSide) {
    const auto holder = make(1, 0, 0);
    const auto held = make(2, 1, 0);
    unit::begin_hug(holder, held);
    unit::drop_hug(*held);
    EXPECT_EQ(held->hug_state(), 0);
    // The holder still owns the hug object, so its side stays until it is dropped, ended or
    // replaced by a new hug.
    EXPECT_EQ(holder->hug_state(), -1);

    // Dropping the holder's side ends the hug, and the held side expires.
    unit::begin_hug(holder, held);
    unit::drop_hug(*holder);
    EXPECT_EQ(holder->hug_state(), 0);
    EXPECT_EQ(held->hug_state(), 0);
}

TEST_F(Hugs, ANewHugEndsTheHugsBothUnitsWereIn) {
    const auto a = make(1, 0, 0);
    const auto b = make(2, 1, 0);
    const auto c = make(3, 2, 0);
    unit::begin_hug(a, b);  // a holds b
    unit::begin_hug(c, a);  // c takes a: a lets b go
    EXPECT_EQ(a->hug, nullptr);
    // Nothing else owns the first hug, so b is free as soon as a lets go of it.
    EXPECT_EQ(b->hug_state(), 0);
    EXPECT_EQ(a->hug_state(), 1);
    EXPECT_EQ(a->hugger(), c);
}

TEST_F(Hugs, EndingAnOldHugKeepsTheHeldUnitsNewerHug) {
    const auto a = make(1, 0, 0);
    const auto b = make(2, 1, 0);
    const auto c = make(3, 2, 0);
    unit::begin_hug(a, b);
    const auto newer = unit::begin_hug(c, b);  // b's old side dropped, a keeps its own
    // The old hug is now one-sided: a still owns it, but b's back link names the newer one.
    EXPECT_EQ(a->hug_state(), -1);
    const unit::hug_end_t ended = unit::end_hug(*a);
    EXPECT_EQ(ended.held, b);
    // Ending must clear the held unit's link only if it still points to the hug being ended.
    // Otherwise ending a's stale hug would also free b from c.
    EXPECT_EQ(b->holding_hug(), newer);
    EXPECT_EQ(b->hugger(), c);
}

TEST_F(Hugs, ALiveWarpMovesTheEffectiveFootprintAndAnExpiredOneIsPruned) {
    const auto u = make(1, 3, 4, 2);
    EXPECT_EQ(u->effective_footprint(), (unit::cell_rect_t{3, 4, 5, 6}));

    const auto live = std::make_shared<warping_t>(warping_t::home_t{10, 11, 2});
    u->warps.push_back(live);
    EXPECT_EQ(u->effective_footprint(), (unit::cell_rect_t{10, 11, 12, 13}));

    {
        const auto gone = std::make_shared<warping_t>(warping_t::home_t{20, 20, 0});
        u->warps.push_back(gone);
        // The last warp in the list decides the place, and the unit's own size 2 decides the
        // extent: (20, 20) to (22, 22).
        EXPECT_EQ(u->effective_footprint(), (unit::cell_rect_t{20, 20, 22, 22}));
    }
    // The unit holds its warps weakly, so leaving the block expired the last one. The query itself
    // removes it and falls back to the warp before it.
    EXPECT_EQ(u->effective_footprint(), (unit::cell_rect_t{10, 11, 12, 13}));
    EXPECT_EQ(u->warps.size(), 1u);

    // Only the back is pruned: an expired entry before a live one stays.
    const auto later = std::make_shared<warping_t>(warping_t::home_t{7, 7, 0});
    {
        const auto front = std::make_shared<warping_t>(warping_t::home_t{1, 1, 0});
        u->warps.insert(u->warps.begin(), front);
    }
    u->warps.push_back(later);
    EXPECT_EQ(u->effective_footprint(), (unit::cell_rect_t{7, 7, 9, 9}));
    // The live back entry stops the pruning, so the expired front entry still counts: front, live
    // and later make three.
    EXPECT_EQ(u->warps.size(), 3u);
}

TEST_F(Hugs, AHugNotesTheHeldUnitsEffectiveFootprint) {
    const auto holder = make(1, 0, 0);
    const auto held = make(2, 1, 0);
    const auto warp = std::make_shared<warping_t>(warping_t::home_t{0, 3, 0});
    held->warps.push_back(warp);
    const auto hug = unit::begin_hug(holder, held);
    // The unit's own footprint is at (1, 0), yet the hug notes the home of the warp, which the
    // local pointer keeps alive.
    EXPECT_EQ(hug->held_x, 0);
    EXPECT_EQ(hug->held_y, 3);
    EXPECT_EQ(hug->dir, 4);  // south, towards the warp's home
}

TEST_F(Hugs, RehugCopiesTheSavedFields) {
    const auto holder = make(1, 0, 0);
    const auto held = make(2, 1, 0);
    auto saved = std::make_shared<unit::hug_t>();
    *saved = {0, {}, 0, {}, 11, 12, 13, 14, 15, 16, 5};
    // rehug reads the saved fields from the holder's own hug, so the saved hug has to be in place
    // before the call.
    holder->hug = saved;
    // The held unit comes first here, the reverse of begin_hug.
    const auto hug = unit::rehug(held, holder);
    ASSERT_NE(hug, nullptr);
    // The result is a new object that replaces the saved one in the holder; it is not the saved
    // hug linked up again.
    EXPECT_NE(hug, saved);
    EXPECT_EQ(hug->holder_serial, holder->serial);
    EXPECT_EQ(hug->held_serial, held->serial);
    EXPECT_EQ(hug->holder_unit(), holder);
    EXPECT_EQ(hug->held_unit(), held);
    EXPECT_EQ((std::vector<std::int32_t>{hug->pos_x, hug->pos_y, hug->start_x, hug->start_y,
                                         hug->held_x, hug->held_y, hug->dir}),
              (std::vector<std::int32_t>{11, 12, 13, 14, 15, 16, 5}));
    EXPECT_EQ(held->hugged_by.lock(), hug);
    EXPECT_EQ(holder->hug, hug);
}

// A restored holder's hug as read from its record: serials of the save,
// fields, no links.
std::shared_ptr<unit::hug_t> saved_hug(std::uint32_t holder, std::uint32_t held) {
    auto hug = std::make_shared<unit::hug_t>();
    hug->holder_serial = holder;
    hug->held_serial = held;
    hug->pos_x = 4;
    hug->pos_y = 5;
    hug->start_x = 4;
    hug->start_y = 5;
    hug->held_x = 6;
    hug->held_y = 7;
    hug->dir = 3;
    return hug;
}

TEST_F(Hugs, RelinkRestoresTheHugThroughTheSerialMap) {
    const auto holder = make(1, 4, 5);
    const auto held = make(2, 5, 6);
    holder->hug = saved_hug(0x20000070, 0x20000071);
    const unit::serial_map_t old_to_new{{0x20000070, 0x20000001}, {0x20000071, 0x20000002}};
    // relink translates both saved serials. 0x20000070 becomes 0x20000001, which must be the unit
    // being relinked, and 0x20000071 becomes 0x20000002, which is looked up as the held unit.
    holder->relink(old_to_new, {});
    ASSERT_NE(holder->hug, nullptr);
    EXPECT_EQ(holder->hug->holder_unit(), holder);
    EXPECT_EQ(holder->hug->held_unit(), held);
    EXPECT_EQ(held->hugger(), holder);
    // The held unit stands at (5, 6), so (6, 7) can only come from the save: the restore does not
    // measure the footprints again.
    EXPECT_EQ(holder->hug->held_x, 6);
    EXPECT_EQ(holder->hug->held_y, 7);
    EXPECT_EQ(holder->hug->dir, 3);
    // The held unit relinks after it: it holds nothing and stays held.
    held->relink(old_to_new, {});
    EXPECT_EQ(held->hugger(), holder);
}

TEST_F(Hugs, RelinkDropsHugsItCannotRestore) {
    struct case_t {
        const char* what;
        std::uint32_t holder;
        std::uint32_t held;
        bool held_by_another;
    };
    // Under the map below, 0x20000070 is the holder, 0x20000071 the third unit and 0x20000072 the
    // held unit, while 0x20000099 has no entry. Each row therefore fails for one reason; the last
    // has valid serials and fails only because of the live hug.
    const case_t cases[] = {
        {"the holder maps to another unit", 0x20000071, 0x20000072, false},
        {"the held unit is not in the battle", 0x20000070, 0x20000099, false},
        // Mended: a hug over the unit itself, and a hug over a unit that a
        // live hug already holds, are dropped.
        {"the held serial maps to the holder", 0x20000070, 0x20000070, false},
        {"the held unit already has a holder", 0x20000070, 0x20000072, true},
    };
    for (const case_t& c : cases) {
        state_.units.clear();
        const auto holder = make(1, 4, 5);
        const auto held = make(2, 5, 6);
        const auto other = make(3, 0, 0);
        if (c.held_by_another) {
            unit::begin_hug(other, held);
        }
        holder->hug = saved_hug(c.holder, c.held);
        const unit::serial_map_t old_to_new{
            {0x20000070, 0x20000001}, {0x20000071, 0x20000003}, {0x20000072, 0x20000002}};
        holder->relink(old_to_new, {});
        // A hug that cannot be restored is removed, not left without links, since a leftover would
        // still make the unit count as a holder.
        EXPECT_EQ(holder->hug, nullptr) << c.what;
        EXPECT_EQ(holder->hug_state(), 0) << c.what;
        if (c.held_by_another) {
            EXPECT_EQ(held->hugger(), other) << c.what;
        } else {
            EXPECT_EQ(held->hug_state(), 0) << c.what;
        }
    }
}

TEST_F(Hugs, RelinkLeavesAHeldUnitAndAUnitWithoutAHugAlone) {
    const auto holder = make(1, 0, 0);
    const auto held = make(2, 1, 0);
    const auto hug = unit::begin_hug(holder, held);
    // A held unit that also carries a saved hug keeps it untouched.
    const auto stray = saved_hug(0x20000070, 0x20000071);
    held->hug = stray;
    // The map would let the stray hug be restored, as its holder serial leads to this very unit.
    // Being held already is what stops it.
    held->relink({{0x20000070, 0x20000002}, {0x20000071, 0x20000001}}, {});
    EXPECT_EQ(held->hug, stray);
    // The serials also stay as saved, so the stray hug is not even partly translated.
    EXPECT_EQ(stray->holder_serial, 0x20000070u);
    EXPECT_EQ(held->holding_hug(), hug);

    const auto lone = make(3, 5, 5);
    lone->relink({{0x20000070, 0x20000003}}, {});
    EXPECT_EQ(lone->hug_state(), 0);
}

}  // namespace
