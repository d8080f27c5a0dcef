// Floor objects and items put on the floor: refused item records, trap
// codes, counts and exposure, the kind-1015 cell cache, identification by
// drop mode, the hold token's hide and hold, and the exit search.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/recording/call_text.h"

namespace {

namespace unit = tavrin::battle::unit;
using battle_kit::op_names;
using cell_t = tavrin::horizontal_t<std::int32_t>;
using tavrin::battle::floor_exit_t;

// SetUp registers a record for each id below and the tests look them up through record(), so a new
// id needs a row there as well.
constexpr std::int32_t plain_id = 0x01000000;
constexpr std::int32_t trap_id = 0x01000001;          // default code 77, flag byte 71 bit 0
constexpr std::int32_t hidden_trap_id = 0x01000002;   // default code 78, no flag
constexpr std::int32_t counted_trap_id = 0x01000003;  // sub-kind 5, count 4
constexpr std::int32_t exit_id = 0x01000004;          // sub-kind 2
constexpr std::int32_t known_item_id = 0x02000001;
constexpr std::int32_t unknown_item_id = 0x02000002;
constexpr std::int32_t mark_id = 1015;

// Starts from the kit's generic row and writes three more fields by byte offset: 0x14 is the
// sub-kind, 0x20 the default code and 0x28 the count. The offsets have to agree with the layout
// the spawn code reads, since nothing here checks them by name.
tavrin::info::unitinf_t trap_row(std::int32_t id, std::int32_t kind, std::int32_t sub_kind,
                                 std::int32_t code, std::int32_t count, std::uint8_t flags_71) {
    tavrin::info::unitinf_t row =
        battle_kit::unit_row({.id = id, .kind = kind, .flags_71 = flags_71});
    row.set_i32_at(0x14, sub_kind);
    row.set_i32_at(0x20, code);
    row.set_i32_at(0x28, count);
    return row;
}

class FloorObjects : public testing::Test {
protected:
    // The count of 9 in the rows of sub-kind 0 is bait: a trap made from such a row must still
    // come out with unlimited uses, while the sub-kind 5 row has to hand on its 4.
    void SetUp() override {
        battle_.unit_records({
            battle_kit::unit_row({.id = 10}),
            battle_kit::unit_row({.id = mark_id}),
            battle_kit::unit_row({.id = plain_id}),
            trap_row(trap_id, 3, 0, 77, 9, 0x01),
            trap_row(hidden_trap_id, 12, 0, 78, 9, 0x00),
            trap_row(counted_trap_id, 4, 5, 0, 4, 0x00),
            trap_row(exit_id, 5, 2, 0, 0, 0x00),
            battle_kit::unit_row({.id = known_item_id, .kind = 6, .flags_68 = 0x01}),
            battle_kit::unit_row({.id = unknown_item_id, .kind = 10}),
        });
    }
    tavrin::battle::system_t& system() { return battle_.system(); }
    const tavrin::info::unitinf_t* record(std::int32_t id) {
        return tavrin::info::find_unitinf(id);
    }
    // Gives null both when nothing was placed and when the placed object is not a trap, so a
    // non-null result proves both points at once. Repeated calls use the same default cell (2, 2);
    // the object list takes several objects on one cell.
    std::shared_ptr<unit::ltrap_t> trap(std::int32_t id, std::int32_t code, std::int32_t exposure,
                                        cell_t cell = {2, 2}) {
        auto placed = system().add_floor_object(record(id), cell, code, exposure, nullptr, false);
        return std::dynamic_pointer_cast<unit::ltrap_t>(placed.object);
    }

    battle_kit::floor_battle_t battle_;
};

// The row is handed over directly and needs no entry in the record table. An unchanged counter
// matters because serials are given out in sequence: a refused item that used one up would shift
// the serial of whatever is spawned next.
TEST_F(FloorObjects, ItemRecordsAreRefusedBeforeASerialIsTaken) {
    for (const std::int32_t kind : {6, 7, 8, 9, 10, 11}) {
        const tavrin::info::unitinf_t row = battle_kit::unit_row({.id = 0x02000009, .kind = kind});
        const std::uint32_t counter = *system().serial_counter;
        const auto placed = system().add_floor_object(&row, {2, 2}, 0, 0, nullptr, true);
        EXPECT_EQ(placed.object, nullptr) << kind;
        EXPECT_EQ(placed.chain, nullptr) << kind;
        EXPECT_EQ(*system().serial_counter, counter) << kind;
    }
    EXPECT_TRUE(system().lowers->entries().empty());
}

// A code of 0 means "use the record's": 0 gives 77 for trap_id, while 5 stays 5. For
// counted_trap_id the record's own code is 0 too, so the trap keeps 0.
TEST_F(FloorObjects, ATrapTakesTheRecordsCodeForZeroAndItsCountBySubKind) {
    const auto by_record = trap(trap_id, 0, 0);
    ASSERT_NE(by_record, nullptr);
    EXPECT_EQ(by_record->no, 77);
    EXPECT_EQ(by_record->rem, unit::unlimited_uses);
    const auto given = trap(trap_id, 5, 0);
    EXPECT_EQ(given->no, 5);
    const auto counted = trap(counted_trap_id, 0, 0);
    EXPECT_EQ(counted->no, 0);
    EXPECT_EQ(counted->rem, 4);
    // Kinds 3, 4, 5 and 12 are traps; others plain objects.
    EXPECT_NE(trap(hidden_trap_id, 0, 0), nullptr);
    const auto plain = system().add_floor_object(record(plain_id), {3, 3}, 0, 0, nullptr, false);
    ASSERT_NE(plain.object, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<unit::ltrap_t>(plain.object), nullptr);
    // Two from trap_id, then the counted, the hidden and the plain object make five: traps and
    // plain objects share one list.
    EXPECT_EQ(system().lowers->entries().size(), 5u);
}

// Only a positive exposure departs from the record's flag. For trap_id the values 0, 1 and -1 give
// true, false and true; for hidden_trap_id a negative value is not enough to set the flag, as the
// record has none.
TEST_F(FloorObjects, TheExposureValueSetsTheTrapFlag) {
    struct case_t {
        std::int32_t id;
        std::int32_t exposure;
        bool flag;
    };
    const case_t cases[] = {
        {trap_id, 0, true},                                // the record's flag kept
        {hidden_trap_id, 0, false},  {trap_id, 1, false},  // a positive exposure clears it
        {trap_id, -1, true},          // a negative one sets it with the record's flag
        {hidden_trap_id, -1, false},  // and only then
    };
    for (const case_t& c : cases) {
        const auto made = trap(c.id, 0, c.exposure);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ext, c.flag) << c.id << " " << c.exposure;
    }
}

TEST_F(FloorObjects, ANewMarkObjectIsFoundAtOnce) {
    // Asking before the object exists fills the cell cache with an empty answer. Without this
    // first question the test would pass even if placing the object left an old cache standing.
    EXPECT_FALSE(system().rect_has_kind1015_object({3, 1, 4, 2}));
    EXPECT_TRUE(system().kind1015_cells().empty());
    system().add_floor_object(record(mark_id), {3, 1}, 0, 0, nullptr, false);
    EXPECT_TRUE(system().rect_has_kind1015_object({3, 1, 4, 2}));
    EXPECT_TRUE(system().rect_has_kind1015_object({1, 1, 5, 4}));
    // Rectangles are left, top, right, bottom. This one starts at row 2 and misses the object on
    // row 1; the next has its right edge at 3, which is exclusive, so it covers no column at all.
    EXPECT_FALSE(system().rect_has_kind1015_object({1, 2, 5, 4}));
    EXPECT_FALSE(system().rect_has_kind1015_object({3, 1, 3, 2}));
    // Cells are kept as y * 14 + x, so (3, 1) becomes 17.
    EXPECT_EQ(system().kind1015_cells(), (std::vector<std::int32_t>{1 * 14 + 3}));
}

TEST_F(FloorObjects, ItemsLieIdentifiedByDropModeAndTheDungeonsKnowledge) {
    // Only unknown_item_id is claimed. That is why mode 3 identifies it in the first row yet
    // leaves known_item_id unidentified in the last one, where the mark is the same.
    battle_.rig.game.dungeon_record.claim(unknown_item_id);
    struct case_t {
        std::int32_t id;
        std::uint32_t flags;
        std::int32_t mode;
        bool identified;
    };
    const std::uint32_t forced = tavrin::data::item_unidentified;
    const case_t cases[] = {
        {unknown_item_id, forced, 3, true},  // rewards and drops identify
        {unknown_item_id, forced, 0, true},
        {unknown_item_id, forced, 2, true},
        {unknown_item_id, forced, 4, true},
        {unknown_item_id, forced, 6, false},  // throws do not
        {unknown_item_id, forced, 1, false},
        {unknown_item_id, forced, 5, false},  // mode 5 only for unmarked items
        {unknown_item_id, 0, 5, true},
        {known_item_id, forced, 3, false},  // the dungeon does not know it
    };
    for (const case_t& c : cases) {
        // Both identification bits are cleared before the row's own are set, so whatever the
        // item's constructor chose cannot affect the outcome.
        tavrin::data::item_t item(record(c.id), 0);
        item.flags =
            (item.flags & ~(tavrin::data::item_unidentified | tavrin::data::item_identified)) |
            c.flags;
        const auto placed = system().add_floor_item(record(c.id), {2, 2}, c.mode, item, nullptr);
        // The result is read from the object on the floor, not from the local item passed in. The
        // raw pointer stays good because placed still owns the object.
        const auto* lying = dynamic_cast<unit::litem_t*>(placed.object.get());
        ASSERT_NE(lying, nullptr);
        EXPECT_EQ((lying->item.flags & tavrin::data::item_identified) != 0, c.identified)
            << c.id << " mode " << c.mode;
        // Identifying an item also takes the unidentified mark off; an item left alone keeps the
        // mark it came with. The two bits are therefore not expected together.
        EXPECT_EQ((lying->item.flags & tavrin::data::item_unidentified) != 0,
                  !c.identified && c.flags != 0)
            << c.id << " mode " << c.mode;
    }
}

TEST_F(FloorObjects, AHoldTokenHidesAndHoldsTheNewActor) {
    // The recorder's length is noted first, so built(from) covers just the calls this spawn adds.
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    auto hold = std::make_shared<int>(1);
    const auto placed = system().add_floor_object(record(trap_id), {2, 2}, 0, 0, hold, false);
    ASSERT_NE(placed.chain, nullptr);
    // The trap fades (record byte 71 bit 0), then footer, hide and hold.
    const auto names = op_names(battle_.built(from));
    EXPECT_EQ(names, (std::vector<std::string>{"create_actor", "fade_actor", "set_footer",
                                               "hide_actor", "unit_wait"}));
}

// The counterpart of the test above: the record's flag is off and the hold token is null, so the
// fade, the hide and the wait all drop out and two calls remain.
TEST_F(FloorObjects, ATrapWithoutTheFlagGetsNoFade) {
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    system().add_floor_object(record(hidden_trap_id), {2, 2}, 0, 0, nullptr, false);
    EXPECT_EQ(op_names(battle_.built(from)),
              (std::vector<std::string>{"create_actor", "set_footer"}));
}

TEST_F(FloorObjects, TheExitSearchPrefersTheStrongestCode) {
    struct case_t {
        std::vector<std::uint32_t> codes;
        std::uint32_t code;
        std::size_t object;
    };
    // The greatest code wins wherever it stands, and a tie goes to the later exit: two exits with
    // 0x80000001 yield index 1. The high bit makes the codes negative as signed numbers, but their
    // order among themselves stays the same.
    const case_t cases[] = {
        {{0x80000001u, 0x80000002u}, 0x80000002u, 1},
        {{0x80000002u, 0x80000001u}, 0x80000002u, 0},
        {{0x80000001u, 0x80000005u, 0x80000002u}, 0x80000005u, 1},
        {{0x80000001u, 0x80000001u}, 0x80000001u, 1},
        {{0x80000002u, 0x80000007u, 0x80000003u}, 0x80000007u, 1},
    };
    for (const case_t& c : cases) {
        // Each case gets its own battle, so exits placed for an earlier case cannot win a later
        // one. The records go in before find_unitinf is asked for them.
        battle_kit::floor_battle_t battle;
        battle.unit_records({trap_row(exit_id, 5, 2, 0, 0, 0), trap_row(trap_id, 3, 0, 0, 0, 0)});
        std::vector<std::shared_ptr<unit::lower_t>> exits;
        // Each exit on a cell further right (the list keeps cells in order);
        // a trap of another sub-kind with a winning code never counts.
        battle.system().add_floor_object(tavrin::info::find_unitinf(trap_id), {1, 3},
                                         static_cast<std::int32_t>(0x80000005u), 0, nullptr, false);
        // Exits go to x = 2, 3, 4 in turn, so an index into exits is also the position from left
        // to right, which is what the tie case relies on.
        std::int32_t x = 2;
        for (const std::uint32_t code : c.codes) {
            exits.push_back(battle.system()
                                .add_floor_object(tavrin::info::find_unitinf(exit_id), {x++, 3},
                                                  static_cast<std::int32_t>(code), 0, nullptr,
                                                  false)
                                .object);
        }
        // The 42 and the true come back as value and flag, whereas kind 4 is set by the search
        // itself.
        const floor_exit_t found = battle.system().floor_exit_result({nullptr, 9, 1, 42, true});
        EXPECT_EQ(found.kind, 4);
        EXPECT_EQ(static_cast<std::uint32_t>(found.code), c.code);
        EXPECT_EQ(found.object, exits[c.object]);
        EXPECT_EQ(found.value, 42);
        EXPECT_TRUE(found.flag);
    }
}

TEST_F(FloorObjects, WithoutExitsTheDefaultResultHasKindMinusOne) {
    // A trap with a high-bit code lies on the floor but is no exit, and the default result must
    // not pick it up.
    trap(trap_id, static_cast<std::int32_t>(0x80000001u), 0);
    const floor_exit_t none = system().default_floor_exit_result();
    EXPECT_EQ(none.kind, -1);
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.object, nullptr);
    EXPECT_FALSE(none.flag);
}

}  // namespace
