// The dump orderings, the per-turn flow's category and distance sorts and
// the offset writer, NaN and unset cells included.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/screen/screen_dump_order.h"
#include "battle/state/data/state.h"
#include "gamedata/state/item_entry.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;
namespace unit = tavrin::battle::unit;
using tavrin::horizontal_t;

// Builds units and objects over one shared state, puts them in a scrambled order, sorts them with
// the predicate under test and compares the result with the order wanted. Several cases mix in NaN
// values or unset cells, because a predicate that treats them carelessly is not a strict weak
// ordering and makes std::sort undefined. The sorted vectors hold raw pointers or entries, so the
// shared pointers made first have to stay alive until the checks are done. The offset tests at the
// end need no state and check text and rounding only.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
// The lowest 32-bit integer, -2147483648, marks a coordinate as not set; one such coordinate is
// enough to make the distance NaN.
constexpr std::int32_t unset = static_cast<std::int32_t>(0x80000000u);

// Members are destroyed in reverse order: the state goes before the game attached to it, and both
// go before the rows that the units' records point to.
class DumpOrder : public ::testing::Test {
protected:
    DumpOrder() { state_.attach_game(&game_); }

    // The chain key is no part of the init record, so it is set once the unit exists. The unit is
    // not added to the state; the caller's pointer is what keeps it alive.
    template <class Unit>
    std::shared_ptr<Unit> make_unit(std::uint32_t serial, const tavrin::info::unitinf_t* row,
                                    std::uint8_t ally, battle::chain_key_t key = {}) {
        unit::init_record_t init;
        init.system = &state_;
        init.serial = serial;
        init.record = row;
        init.side.ally = ally;
        auto made = std::make_shared<Unit>(init);
        made->chain_key = key;
        return made;
    }

    std::shared_ptr<unit::litem_t> item(std::uint32_t serial, const tavrin::info::unitinf_t* row,
                                        std::int32_t id, std::uint32_t flags, std::int32_t stack,
                                        float rot, std::int32_t owner = 0, std::int32_t x = 0,
                                        std::int32_t y = 0) {
        unit::item_init_record_t init;
        init.system = &state_;
        init.serial = serial;
        init.record = row;
        init.x = x;
        init.y = y;
        init.item.id = id;
        init.item.flags = flags;
        // The unique flag decides which fields the init record carries: the owner for a unique
        // item, the stack and rot for others.
        if ((flags & tavrin::data::item_unique) != 0) {
            init.item.owner = owner;
        } else {
            init.item.stack = stack;
            init.item.rot = rot;
        }
        auto made = std::make_shared<unit::litem_t>(init);
        // The copy into the object keeps only the part bit 0 names.
        made->item.rot = rot;
        made->item.stack = stack;
        made->item.owner = owner;
        return made;
    }

    // The ids 100 and 200 give units with equal keys an order by record.
    tavrin::info::unitinf_t row_a_ = battle_kit::unit_row({.id = 100});
    tavrin::info::unitinf_t row_b_ = battle_kit::unit_row({.id = 200});
    tavrin::info::unitinf_t item_row_ = battle_kit::unit_row({.id = 0x02000007, .kind = 6});
    // Used for the category test alone; the object ordering test builds its trap on row_a_.
    tavrin::info::unitinf_t trap_row_ = battle_kit::unit_row({.id = 0x01000003, .kind = 4});
    battle_kit::game_seeder_t game_;
    battle::state_t state_;
};

// The key is a position and a flag. The player gets -1, a companion gets its own chain key, and
// another unit gets the largest 32-bit integer.
TEST_F(DumpOrder, UnitKeysNameThePlayerCompanionsAndTheRest) {
    auto player = make_unit<unit::player_unit_t>(0x20000001, &row_a_, unit::side_t::ally_player);
    auto valet = make_unit<battle_kit::test_valet_t>(0x20000002, &row_a_, unit::side_t::ally_valet,
                                                     {3, true});
    auto npc = make_unit<battle_kit::test_npc_t>(0x20000003, &row_a_, 0);
    EXPECT_EQ(battle::unit_dump_key(*player), (std::pair<std::int32_t, bool>{-1, false}));
    EXPECT_EQ(battle::unit_dump_key(*valet), (std::pair<std::int32_t, bool>{3, true}));
    EXPECT_EQ(battle::unit_dump_key(*npc), (std::pair<std::int32_t, bool>{0x7FFFFFFF, false}));
}

TEST_F(DumpOrder, UnitsGoPlayerCompanionsOthersThenFlaggedCompanionsByRecordOnTies) {
    auto player = make_unit<unit::player_unit_t>(0x20000001, &row_b_, unit::side_t::ally_player);
    auto first = make_unit<battle_kit::test_valet_t>(0x20000002, &row_a_, unit::side_t::ally_valet,
                                                     {1, false});
    auto second = make_unit<battle_kit::test_valet_t>(0x20000003, &row_a_, unit::side_t::ally_valet,
                                                      {2, false});
    // Position 0 would put this one ahead of the other companions, but the flag is compared first
    // and sends it behind even the units keyed 0x7FFFFFFF.
    auto devil = make_unit<battle_kit::test_valet_t>(0x20000004, &row_a_, unit::side_t::ally_valet,
                                                     {0, true});
    // The serials run against the rows here, 5 with id 200 and 6 with id 100, so the expected
    // order shows that the record breaks the tie and not the serial.
    auto npc_b = make_unit<battle_kit::test_npc_t>(0x20000005, &row_b_, 0);
    auto npc_a = make_unit<battle_kit::test_npc_t>(0x20000006, &row_a_, 0);
    std::vector<const unit::unit_t*> units{devil.get(),  npc_b.get(), second.get(),
                                           player.get(), npc_a.get(), first.get()};
    std::sort(units.begin(), units.end(), battle::unit_dump_before);
    const std::vector<const unit::unit_t*> expected{player.get(), first.get(), second.get(),
                                                    npc_a.get(),  npc_b.get(), devil.get()};
    EXPECT_EQ(units, expected);
}

TEST_F(DumpOrder, ObjectsGoByRecordThenItemFieldsThenSerial) {
    // Record id 100 is below the item row's 0x02000007, so this object leads before any item field
    // is looked at.
    auto trap = item(0x20000010, &row_a_, 0, 0, 0, 0.0f);
    auto low_id = item(0x20000011, &item_row_, 5, 0, 1, 0.0f);
    auto high_id = item(0x20000012, &item_row_, 6, 0, 1, 0.0f);
    // Its rot of 2.0 is above the 0.0 of the larger stack, yet it goes first: the stack is
    // compared before the rot.
    auto small_stack = item(0x20000013, &item_row_, 7, 0, 1, 2.0f);
    auto large_stack = item(0x20000014, &item_row_, 7, 0, 3, 0.0f);
    auto fresh = item(0x20000015, &item_row_, 7, 0, 3, 1.0f);
    // This one and the next differ in their serials alone, so two NaN rots have to count as equal
    // for the serial to decide.
    auto nan_rot = item(0x20000016, &item_row_, 7, 0, 3, nan_f);
    auto nan_rot_later = item(0x20000017, &item_row_, 7, 0, 3, nan_f);
    // Unique items go last among those of id 7 although their stack of 0 is the smallest, so the
    // flag weighs more than the stack. Between the two, owner 10 goes before owner 20.
    auto owned_low = item(0x20000018, &item_row_, 7, tavrin::data::item_unique, 0, 0.0f, 10);
    auto owned_high = item(0x20000019, &item_row_, 7, tavrin::data::item_unique, 0, 0.0f, 20);
    std::vector<const unit::lower_t*> objects{
        nan_rot_later.get(), owned_high.get(), fresh.get(),       nan_rot.get(), high_id.get(),
        owned_low.get(),     trap.get(),       large_stack.get(), low_id.get(),  small_stack.get()};
    std::sort(objects.begin(), objects.end(), battle::lower_dump_before);
    const std::vector<const unit::lower_t*> expected{
        trap.get(),  low_id.get(),  high_id.get(),       small_stack.get(), large_stack.get(),
        fresh.get(), nan_rot.get(), nan_rot_later.get(), owned_low.get(),   owned_high.get()};
    EXPECT_EQ(objects, expected);
}

TEST_F(DumpOrder, ManyNaNRotsKeepTheSortWellDefined) {
    std::vector<std::shared_ptr<unit::litem_t>> made;
    std::vector<const unit::lower_t*> objects;
    for (std::uint32_t i = 0; i < 64; ++i) {
        // Every third entry is NaN, 22 of the 64. The rest repeat the numbers 0 to 6, so there are
        // also many ties for the serial to settle.
        const float rot = i % 3 == 0 ? nan_f : static_cast<float>(i % 7);
        made.push_back(item(0x20000100 + i, &item_row_, 7, 0, 2, rot));
        // The raw pointer stays valid while `made` grows, since only the shared pointers move and
        // not the objects.
        objects.push_back(made.back().get());
    }
    // A bare `<` is false both ways against NaN, which would make NaN equal to every number while
    // the numbers differ among themselves. std::sort may not be given such an ordering, so the
    // predicate has to rank NaN explicitly.
    std::sort(objects.begin(), objects.end(), battle::lower_dump_before);
    // Numbers ascending, then every NaN, each group by serial.
    bool seen_nan = false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const float rot = static_cast<const unit::litem_t*>(objects[i])->item.rot;
        // Stays true from the first NaN on, so a later number shows up as a mismatch in the next
        // check.
        seen_nan = seen_nan || std::isnan(rot);
        EXPECT_EQ(std::isnan(rot), seen_nan) << "a number after a NaN at " << i;
        if (i > 0) {
            EXPECT_FALSE(battle::lower_dump_before(objects[i], objects[i - 1]));
        }
    }
}

TEST_F(DumpOrder, CategoriesGoLargestFirstAndExpiredCountAsZero) {
    auto stored = item(0x20000020, &item_row_, 5, 0, 1, 0.0f);
    auto trap = item(0x20000021, &trap_row_, 0, 0, 0, 0.0f);
    // A default weak_ptr counts as expired from the start. The flags label the entries against the
    // wanted order, so a correct sort reads 3, 2, 1.
    std::vector<battle::weak_lower_entry_t> entries{
        {std::weak_ptr<unit::lower_t>{}, 1}, {trap, 2}, {stored, 3}};
    std::sort(entries.begin(), entries.end(), battle::lower_category_before);
    EXPECT_EQ(entries[0].flag, 3);
    EXPECT_EQ(entries[1].flag, 2);
    EXPECT_EQ(entries[2].flag, 1);
    // The per-turn flow's list of bare references, in the stable order it
    // keeps for equal categories.
    auto second = item(0x20000022, &item_row_, 5, 0, 1, 0.0f);
    std::vector<std::weak_ptr<unit::lower_t>> objects{std::weak_ptr<unit::lower_t>{}, trap, stored,
                                                      second};
    std::stable_sort(objects.begin(), objects.end(), battle::object_category_before);
    // `stored` and `second` share a row, so neither goes before the other, and stable_sort keeps
    // their input order where std::sort could swap them.
    EXPECT_EQ(objects[0].lock(), stored);
    EXPECT_EQ(objects[1].lock(), second);
    EXPECT_EQ(objects[2].lock(), trap);
    EXPECT_TRUE(objects[3].expired());
}

TEST_F(DumpOrder, DistancesGoFarthestFirstWithUnsetCellsLast) {
    std::vector<battle::shared_lower_entry_t> entries;
    const std::vector<horizontal_t<std::int32_t>> cells{{1, 0}, {unset, 2},     {4, 0}, {2, unset},
                                                        {0, 3}, {unset, unset}, {0, 0}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The flag records the cell's index, which identifies the entry after sorting.
        entries.push_back({item(0x20000030 + static_cast<std::uint32_t>(i), &item_row_, 5, 0, 1,
                                0.0f, 0, cells[i].x, cells[i].y),
                           static_cast<std::uint8_t>(i)});
    }
    // A few dozen copies make sure the sort's inner loops meet NaN often.
    std::vector<battle::shared_lower_entry_t> many;
    for (int copy = 0; copy < 20; ++copy) {
        many.insert(many.end(), entries.begin(), entries.end());
    }
    std::sort(many.begin(), many.end(), battle::farther_from_t{{0.0f, 0.0f}});
    ASSERT_EQ(many.size(), 140u);
    // Indexes of the cells at distances 4, 3, 1 and 0.
    const std::vector<std::uint8_t> finite_order{2, 4, 0, 6};
    // Twenty copies of four finite cells fill the first 80 places, and i / 20 picks the cell for
    // each run: place 45 gives 2, the cell at distance 1.
    for (std::size_t i = 0; i < 80; ++i) {
        EXPECT_EQ(many[i].flag, finite_order[i / 20]) << i;
    }
    // The other 60 entries have an unset coordinate and tie with each other, so their order is
    // open and only the NaN is checked.
    for (std::size_t i = 80; i < many.size(); ++i) {
        EXPECT_TRUE(std::isnan(battle::distance_from(many[i].object.get(), {0.0f, 0.0f}))) << i;
    }
}

struct offset_case_t {
    double dx;
    double dy;
    std::u16string written;
};

TEST(CellOffset, WritesStepAwayFromZeroTruncatedWithSignsAndNothingForZero) {
    // 1.9999999999999998 is the last double before 2; one step away from zero makes it 2, where
    // plain truncation would print 1. NaN counts as 0, and values past the 32-bit range stop at
    // its limits. A part of zero is still written as "+0" when the other part is not zero.
    const std::vector<offset_case_t> cases{
        {0.5, -0.5, u""},
        {0.0, -0.0, u""},
        {1.9999999999999998, -3.0, u" L:+2-3"},
        {-1.9999999999999998, 0.0, u" L:-2+0"},
        {0.9999999999999999, 0.25, u" L:+1+0"},
        {2.5, -2.5, u" L:+2-2"},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, u" L:+0+1"},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), u""},
        {1e300, -1e300, u" L:+2147483647-2147483648"},
        {std::numeric_limits<double>::infinity(), 0.0, u" L:+2147483647+0"},
    };
    for (const offset_case_t& c : cases) {
        // The text already in `out` must survive, which shows that the writer appends, and that it
        // adds nothing at all for a zero offset.
        std::u16string out = u"<";
        tavrin::battle::write_cell_offset(out, u"L", c.dx, c.dy);
        EXPECT_EQ(out, u"<" + c.written) << c.dx << ", " << c.dy;
    }
}

// For a negative number the next double up lies closer to zero, so -2 gives -1.9999999999999998.
// From 0 the step leads to the smallest positive denormal.
TEST(CellOffset, NextUpIsTheNextDoubleTowardsPlusInfinity) {
    EXPECT_EQ(tavrin::battle::next_up(1.9999999999999998), 2.0);
    EXPECT_EQ(tavrin::battle::next_up(-2.0), -1.9999999999999998);
    EXPECT_EQ(tavrin::battle::next_up(0.0), std::numeric_limits<double>::denorm_min());
}

}  // namespace
