// The use context's constructor forms, the partner pairing, its release
// order and invariants; the shared queries and small records.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "action_board.h"
#include "battle/rules/logic/action/act_small_records.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/lower.h"
#include "gamedata/state/item_entry.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/test_unit.h"

namespace battle_action_protocol_context {

using namespace action_board;

// Differs from the skill ids used below, so a wrong source for item_id is visible: a bag use takes
// the skill's id 0x22000010, a floor use this one.
constexpr std::int32_t item_kind = 0x21000042;

// Every field a constructor form does not set holds its default.
struct expected_t {
    // A test names just the fields its constructor form changes and leaves the others at these
    // defaults. Designated initializers must follow the declaration order, so moving a field here
    // can break the calls.
    const info::skillinf_t* shown = nullptr;
    std::int32_t item_id = 0;
    bool floor = false;
    // The lowest 32-bit value stands for no bag slot, since 0 would be a usable index. A context
    // that holds it does not count as a bag use.
    std::int32_t bag_index = static_cast<std::int32_t>(0x80000000u);
    bool item = false;
    std::int32_t source_serial = 0;
    const info::unitinf_t* source_record = nullptr;
    bool automatic = false;
    // The one flag that is true by default: a use rolls for the hit unless an object's use says
    // otherwise.
    bool hit_roll = true;
    bool target = false;
    bool presentation = false;
    std::int32_t value = 0;
};

// Goes over the fields of the context, including those that no constructor form sets, such as
// partner_id and announce_key. Weak pointers and handles are checked only for being present; the
// tests compare their identity where it matters.
void expect_fields(const logic::use_context_t& use, const info::skillinf_t& skill,
                   const expected_t& e) {
    EXPECT_EQ(use.skill, &skill);
    EXPECT_EQ(use.shown_skill, e.shown);
    EXPECT_EQ(use.governing_skill, nullptr);
    EXPECT_EQ(use.item_id, e.item_id);
    EXPECT_EQ(!use.floor_item.expired(), e.floor);
    EXPECT_EQ(use.bag_index, e.bag_index);
    EXPECT_EQ(use.item != nullptr, e.item);
    EXPECT_EQ(use.source_serial, e.source_serial);
    EXPECT_EQ(use.source_record, e.source_record);
    EXPECT_EQ(use.automatic, e.automatic);
    EXPECT_EQ(use.partner_id, 0);
    EXPECT_EQ(use.hit_roll, e.hit_roll);
    EXPECT_FALSE(use.live);
    EXPECT_EQ(!use.target.expired(), e.target);
    EXPECT_EQ(use.presentation_handle != nullptr, e.presentation);
    EXPECT_EQ(use.value, e.value);
    EXPECT_EQ(use.target_item_id, 0);
    EXPECT_EQ(use.target_bag_index, 0);
    EXPECT_EQ(use.announce_key, 0);
    EXPECT_TRUE(use.invariants_hold());
}

class UseContext : public Board {
protected:
    // The context refers to a floor item weakly, so the caller has to hold the returned pointer
    // for as long as the item should count as present. The flags are set to 0x20 so that a copy
    // which loses them differs from a default item.
    std::shared_ptr<unit::litem_t> floor_item(std::int32_t id = item_kind) {
        unit::item_init_record_t record;
        record.system = system_;
        record.serial = 0x20000010;
        record.record = &records_[1];
        record.item.id = id;
        record.item.flags = 0x20;
        return std::make_shared<unit::litem_t>(record);
    }
    // The two skills differ in id and address. The context stores pointers to them, so they are
    // members of the fixture and outlive the contexts built in the tests.
    const info::skillinf_t skill_ = effect_row(1, 0, 0, 0, 0, 0x22000010);
    const info::skillinf_t shown_ = effect_row(1, 0, 0, 0, 0, 0x22000011);
};

TEST_F(UseContext, ASkillUseSetsItsFourFields) {
    auto target = unit_at(0x20000002, side_of(0, 1));
    const logic::use_context_t use(skill_, 17, target, true);
    expect_fields(use, skill_, {.automatic = true, .target = true, .value = 17});
    EXPECT_EQ(use.target.lock(), target);
    // With an empty target, value 0 and automatic off, this form leaves the other fields at their
    // defaults, so the expectation is empty.
    const logic::use_context_t untargeted(skill_, 0, {}, false);
    expect_fields(untargeted, skill_, {});
}

TEST_F(UseContext, ABagUseTakesTheSkillIdAsItsItem) {
    // The type of the first argument selects the form: an integer is a bag index, a shared pointer
    // a floor item, a skill row a plain skill use.
    const logic::use_context_t use(3, skill_, 5);
    expect_fields(use, skill_, {.item_id = 0x22000010, .bag_index = 3, .value = 5});
    EXPECT_TRUE(use.is_bag_use());
}

TEST_F(UseContext, AFloorUseTakesTheFloorItemsIdWithoutACopy) {
    const auto item = floor_item();
    // The item pointer stays null in this form, so the item's data can be reached only while the
    // floor object lives. The form with a copy below covers the case in which it goes away first.
    const logic::use_context_t use(item, skill_, 9);
    expect_fields(use, skill_, {.item_id = item_kind, .floor = true, .value = 9});
    EXPECT_FALSE(use.is_bag_use());
}

TEST_F(UseContext, TheFloorUseWithACopyKeepsTheItemAfterTheObjectIsGone) {
    auto item = floor_item();
    // A second owner is kept here so that the address can still be compared after the handle has
    // been moved into the context.
    auto presentation = std::make_shared<int>(4);
    std::shared_ptr<void> handle = presentation;
    const logic::use_context_t use =
        logic::use_context_t::from_floor_item(item, skill_, &shown_, std::move(handle));
    EXPECT_EQ(handle, nullptr) << "moved in";
    expect_fields(use, skill_,
                  {.shown = &shown_,
                   .item_id = item_kind,
                   .floor = true,
                   .item = true,
                   .presentation = true});
    // The address must differ, because a pointer into the floor object would dangle once that
    // object is destroyed. Id and flags show that the content was copied.
    EXPECT_NE(use.item.get(), &item->item);
    EXPECT_EQ(use.item->id, item_kind);
    EXPECT_EQ(use.item->flags, item->item.flags);
    EXPECT_EQ(use.presentation_handle.get(), presentation.get());
    // Drops the last strong reference: the weak floor pointer expires while the copy keeps its id.
    // The invariants still hold, so they must not demand that the floor object is alive.
    item.reset();
    EXPECT_TRUE(use.floor_item.expired());
    EXPECT_EQ(use.item->id, item_kind);
    EXPECT_TRUE(use.invariants_hold());
    EXPECT_EQ(&use.shown(), &shown_);
    // The field governing_skill is null here, so governing() falls back to the shown skill. When
    // there is no shown skill either, both queries return the skill itself, as the next test
    // checks.
    EXPECT_EQ(&use.governing(), &shown_);
}

TEST_F(UseContext, AnObjectsUseCarriesItsSourceAndHitFlag) {
    const logic::use_context_t use(0x20000044, &records_[1], skill_, false);
    // The hit flag is the last argument and is passed as false because the default is true;
    // passing true would not show that it is stored.
    expect_fields(use, skill_,
                  {.source_serial = 0x20000044, .source_record = &records_[1], .hit_roll = false});
    EXPECT_EQ(&use.shown(), &skill_);
    EXPECT_EQ(&use.governing(), &skill_);
}

TEST_F(UseContext, TheHandlesAreReleasedPresentationFirstThenTheItemCopy) {
    // Declared outside the inner block because the deleters write to it while the context is being
    // destroyed at the end of that block.
    std::vector<std::string> released;
    {
        auto item = floor_item();
        std::shared_ptr<void> handle(new int(1), [&released](void* p) {
            released.push_back("presentation");
            delete static_cast<int*>(p);
        });
        logic::use_context_t use =
            logic::use_context_t::from_floor_item(item, skill_, nullptr, std::move(handle));
        // Replaces the copy made by from_floor_item with one whose deleter reports its release.
        // The first copy goes away here without an entry, so each name appears once in the list.
        use.item = std::shared_ptr<tavrin::data::item_t>(new tavrin::data::item_t(item->item),
                                                         [&released](tavrin::data::item_t* p) {
                                                             released.push_back("item");
                                                             delete p;
                                                         });
    }
    // Both entries come from the destruction of the context: the local handle was moved from and
    // owns nothing, and the floor item has no reporting deleter.
    EXPECT_EQ(released, (std::vector<std::string>{"presentation", "item"}));
}

TEST_F(UseContext, TheInvariantsRefuseABagUseWithAFloorItem) {
    const auto item = floor_item();
    logic::use_context_t use(3, skill_, 0);
    EXPECT_TRUE(use.invariants_hold());
    // Either source is valid alone, but a use comes from the bag or from the floor and not both,
    // so adding a floor item to bag slot 3 breaks the rule.
    use.floor_item = item;
    EXPECT_FALSE(use.invariants_hold());
    // This context was built without a floor item, so a copy has nothing it could come from. It
    // differs from the earlier case, in which the floor item had been given and only later
    // expired.
    logic::use_context_t copy_only(skill_, 0, {}, false);
    copy_only.item = std::make_shared<tavrin::data::item_t>();
    EXPECT_FALSE(copy_only.invariants_hold()) << "a copy needs its floor item";
}

TEST_F(UseContext, APairSkillPairsTenAndTwentyOnlyWithTwoPlayers) {
    const info::skillinf_t pair = effect_row(1, 0, 0, 0, 0, 0x14000003);
    struct case_t {
        const info::skillinf_t* skill;
        std::int32_t preset;
        std::int32_t user;
        std::size_t players;
        std::int32_t partner;
    };
    // The pair works in both directions, 10 with 20 and 20 with 10, and user 30 gets no partner.
    // One player is too few, while three pair just as two do. A partner set beforehand stays:
    // preset 30 is not replaced by 20. The last case has a skill that is no pair skill.
    const case_t cases[] = {
        {&pair, 0, 10, 2, 20}, {&pair, 0, 20, 2, 10},  {&pair, 0, 30, 2, 0},   {&pair, 0, 10, 1, 0},
        {&pair, 0, 10, 3, 20}, {&pair, 30, 10, 2, 30}, {&skill_, 0, 10, 2, 0},
    };
    for (const case_t& c : cases) {
        logic::use_context_t use(*c.skill, 0, {}, false);
        use.partner_id = c.preset;
        use.pair_partner(c.user, c.players);
        EXPECT_EQ(use.partner_id, c.partner)
            << "user " << c.user << " players " << c.players << " preset " << c.preset;
    }
}

// ---- Shared queries and small records.

info::unitinf_t unit_record(std::int32_t id) {
    info::unitinf_t row{};
    row.set_i32_at(0, id);
    return row;
}

TEST(SharedQueries, ListingUnitsExceptOneIdRemovesEveryEntryOfIt) {
    const info::unitinf_t a = unit_record(501), b = unit_record(502), c = unit_record(503);
    // Builds a new list for each case because the removal edits its argument. The weights are
    // different powers of two, so the remaining total shows exactly which entries went: dropping
    // 501 takes away 1 and 4 and leaves 10 of 15.
    const auto list = [&] {
        info::unit_candidates_t out;
        out.entries = {{1.0, &a}, {2.0, &b}, {4.0, &a}, {8.0, &c}};
        out.total = 15.0;
        return out;
    };
    // Collects the ids in list order, so the comparison also shows that the entries left over keep
    // their order.
    const auto ids = [](const info::unit_candidates_t& l) {
        std::vector<std::int32_t> out;
        for (const auto& entry : l.entries) {
            out.push_back(entry.unit->id());
        }
        return out;
    };
    struct case_t {
        std::int32_t id;
        std::vector<std::int32_t> left;
        double total;
    };
    // Ids 0 and 999 match no entry and must leave list and total as they were. Id 501 is listed
    // twice, so stopping after the first match would leave 501 in the list and a total of 14.
    const case_t cases[] = {
        {0, {501, 502, 501, 503}, 15.0},
        {999, {501, 502, 501, 503}, 15.0},
        {501, {502, 503}, 10.0},
        {503, {501, 502, 501}, 7.0},
    };
    for (const case_t& k : cases) {
        info::unit_candidates_t l = list();
        logic::remove_unit_entries(l, k.id);
        EXPECT_EQ(ids(l), k.left) << k.id;
        EXPECT_EQ(l.total, k.total) << k.id;
    }
}

TEST(SharedQueries, APassiveValueSumsTheFirstRealsOfTheRowsItsGroupsLetThrough) {
    // 1.5 + 0.25 + 0.25 (a row held twice counts twice); the row whose p1
    // names a held group and the one whose value names a lacked group are
    // left out; a kind without rows gives 0.
    constexpr std::int32_t held = 0x24000060;
    constexpr std::int32_t lacked = 0x24000061;
    auto unit = battle_kit::make_test_unit(nullptr);
    unit->grant_group(held);
    battle_kit::passive_rows_t rows;
    rows.give(*unit, {{.kind = 90, .r1 = 1.5f},
                      {.kind = 90, .r1 = 0.25f},
                      {.kind = 90, .r1 = 0.25f},
                      {.kind = 90, .value = held, .r1 = 0.0f},
                      {.kind = 90, .p1 = held, .r1 = 8.0f},
                      {.kind = 90, .value = lacked, .r1 = 16.0f}});
    // The left out rows carry 8 and 16, far more than the expected 2, so counting either by
    // mistake is plain in the sum. The values are exact in binary and add up without rounding.
    EXPECT_DOUBLE_EQ(logic::passive_value(*unit, 90), 2.0);
    EXPECT_DOUBLE_EQ(logic::passive_value(*unit, 91), 0.0);
}

TEST(SharedQueries, TheSignedLimitOfAnInfoRecord) {
    // A negative limit acts as a minimum for the second argument: the result is the larger of its
    // magnitude and the value, so -3 gives 3 for value 1 and 7 for value 7. A limit of zero or
    // more is returned as it is. The -128 case gives 128, which no longer fits a signed byte.
    EXPECT_EQ(info::resolve_signed_limit(-3, 1), 3);
    EXPECT_EQ(info::resolve_signed_limit(-3, 7), 7);
    EXPECT_EQ(info::resolve_signed_limit(-128, 0), 128);
    for (const std::int32_t value : {-50, 0, 5, 1000}) {
        EXPECT_EQ(info::resolve_signed_limit(5, value), 5);
        EXPECT_EQ(info::resolve_signed_limit(0, value), 0);
    }
}

TEST(SharedQueries, TheSkillRowTests) {
    info::skillinf_t row{};
    struct case_t {
        std::uint8_t byte_80;
        std::uint8_t byte_84;
        bool far;
        std::int32_t mode;
    };
    // Far sight comes from bit 6 of byte 80 or bit 7 of byte 84, and the mode is the number in
    // bits 4 and 5 of byte 84. The last case sets nearly all the other bits: 0xBF lacks bit 6, and
    // 0x5F lacks bit 7 but has bit 4, so the result is not far and mode 1.
    const case_t cases[] = {{0x00, 0x00, false, 0}, {0x40, 0x00, true, 0},  {0x00, 0x80, true, 0},
                            {0x00, 0x10, false, 1}, {0x00, 0x20, false, 2}, {0x00, 0x30, false, 3},
                            {0xBF, 0x5F, false, 1}};
    for (const case_t& c : cases) {
        row.set_u8_at(0x50, c.byte_80);
        row.set_u8_at(0x54, c.byte_84);
        EXPECT_EQ(logic::is_far_sighted(row), c.far) << int(c.byte_80) << " " << int(c.byte_84);
        EXPECT_EQ(logic::view_mode(row), c.mode) << int(c.byte_84);
    }
    // The id at byte 16 is folded for certain values and not by masking low bits: 0xFD goes back
    // to 0xF0, but 0xF8 between them stays itself. A row links to another skill when this field is
    // not zero.
    for (const std::uint32_t folded : {0x220000F6u, 0x220000F7u, 0x220000FDu, 0x220000F0u}) {
        row.set_u32_at(16, folded);
        EXPECT_EQ(logic::base_skill_id(row), static_cast<std::int32_t>(0x220000F0u));
        EXPECT_TRUE(logic::has_link(row));
    }
    row.set_u32_at(16, 0x220000F8u);
    EXPECT_EQ(logic::base_skill_id(row), static_cast<std::int32_t>(0x220000F8u));
    row.set_u32_at(16, 0);
    EXPECT_FALSE(logic::has_link(row));
}

TEST(SharedQueries, TheSignedTallyRestartsWhenTheSignTurns) {
    struct case_t {
        std::int32_t before;
        std::int32_t delta;
        std::int32_t after;
    };
    // A step with the opposite sign replaces the total, so 3 and -5 give -5 and not -2. The same
    // sign adds, a step of zero changes nothing, and at either end of the 32-bit range the total
    // stays at the limit instead of overflowing.
    const case_t cases[] = {
        {-3, 5, 5},
        {3, 5, 8},
        {3, -5, -5},
        {0, -5, -5},
        {7, 0, 7},
        {2147483647, 1, 2147483647},
        {static_cast<std::int32_t>(0x80000000u), -1, static_cast<std::int32_t>(0x80000000u)},
    };
    for (const case_t& c : cases) {
        std::int32_t total = c.before;
        // The total is updated through the reference, while the return value is a separate number
        // that does not depend on the step.
        EXPECT_EQ(logic::signed_tally(total, c.delta), 10000) << "cell 115's default";
        EXPECT_EQ(total, c.after) << c.before << " + " << c.delta;
    }
}

TEST(SharedQueries, TheUseFlagByte) {
    // Bit 0 is set in each result, bit 1 follows the first flag and bit 2 the second. The flags
    // also clear: 0xF6 with both false becomes 0xF1, which drops bits 1 and 2 and keeps the upper
    // four.
    EXPECT_EQ(logic::use_flag_byte(0x00, false, false), 0x01);
    EXPECT_EQ(logic::use_flag_byte(0x00, true, false), 0x03);
    EXPECT_EQ(logic::use_flag_byte(0x00, false, true), 0x05);
    EXPECT_EQ(logic::use_flag_byte(0xF6, false, false), 0xF1);
    EXPECT_EQ(logic::use_flag_byte(0xF0, true, true), 0xF7);
}

TEST(SharedQueries, TheGeometry) {
    // The lengths are exact here, a 3-4-5 triangle and a vector along one axis. The angle is in
    // radians, so a vector straight along y gives half of pi and needs the tolerant comparison.
    EXPECT_EQ(logic::vector_length2d({3.0f, 4.0f}), 5.0f);
    const logic::polar_t polar = logic::polar_form({0.0f, 2.0f});
    EXPECT_FLOAT_EQ(polar.angle, 1.5707964f);
    EXPECT_EQ(polar.length, 2.0f);
    // Unset coordinates hold the lowest 32-bit value, because 0 and small negative numbers can be
    // real cell coordinates. The count starts at a plain zero.
    const logic::cell_pair_t pair;
    EXPECT_EQ(pair.first_x, static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(pair.second_y, static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(pair.first_count, 0);
}

TEST(SharedQueries, TheResultAndBookkeepingRecords) {
    const logic::three_words_t words{1, 2, 3};
    EXPECT_EQ(words.c, 3);
    const logic::result5_t five = logic::make_result5(1.5, 2.5, 3.5, 4.5, 5.5);
    EXPECT_EQ(five.values[0], 1.5);
    EXPECT_EQ(five.values[4], 5.5);
    EXPECT_EQ(five.zero, 0);
    const logic::result6_t six = logic::make_result6(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(six.values[5], 6.0);
    EXPECT_EQ(six.zero, 0);
    const logic::scoped_result_t scoped = logic::make_scoped_result(77);
    EXPECT_EQ(scoped.word, 77);
    EXPECT_TRUE(scoped.entries.empty());
    // Joining the words with a bitwise or lets one comparison show that they are all zero.
    EXPECT_EQ(scoped.header[0] | scoped.header[1], 0);
    EXPECT_EQ(scoped.tail[0] | scoped.tail[1] | scoped.tail[2] | scoped.tail[3], 0);

    // The tag tells which of three states the value is in: 255 for empty, 0 for a word and 1 for a
    // handle. Asking for the form that is not held gives zero or null, as the last two checks
    // show, so a caller that must tell a real 0 from a missing word reads the tag.
    const logic::effect_value_t empty;
    const logic::effect_value_t word(42);
    auto shared = std::make_shared<int>(5);
    const logic::effect_value_t handle(shared);
    EXPECT_EQ(empty.tag(), 255);
    EXPECT_EQ(word.tag(), 0);
    EXPECT_EQ(word.word(), 42);
    EXPECT_EQ(handle.tag(), 1);
    EXPECT_EQ(handle.handle(), shared);
    // Copying a value that holds a handle shares the object: the copy returns the same pointer and
    // not a duplicate of the integer.
    const logic::effect_value_t copy = handle;
    EXPECT_EQ(copy.tag(), 1);
    EXPECT_EQ(copy.handle(), shared);
    EXPECT_EQ(empty.handle(), nullptr);
    EXPECT_EQ(handle.word(), 0);
}

class SmallRecords : public Board {};

TEST_F(SmallRecords, APositionMemoAndAReactionRecord) {
    auto unit = unit_at(0x20000002, side_of(0, 1), 4, 3);
    // The cell is taken from the unit at the time of the call, and the unit itself is held weakly.
    // Without a unit the whole record stays at its defaults, so even the direction 6 that was
    // passed is dropped.
    const logic::position_memo_t memo = logic::make_position_memo(unit, 6);
    EXPECT_EQ(memo.object.lock(), unit);
    EXPECT_EQ(memo.x, 4);
    EXPECT_EQ(memo.y, 3);
    EXPECT_EQ(memo.direction, 6);
    const logic::position_memo_t empty = logic::make_position_memo(nullptr, 6);
    EXPECT_EQ(empty.direction, 0);
    EXPECT_EQ(empty.x, 0);

    const info::skillinf_t skill = effect_row(1);
    // One unit is passed and fills both the user and the target of the record. The skill is kept
    // by address, which is why it is a named local here.
    const auto reaction = logic::make_reaction_record(unit, 20, &skill, 265);
    EXPECT_EQ(reaction->user.lock(), unit);
    EXPECT_EQ(reaction->target.lock(), unit);
    EXPECT_EQ(reaction->partner_id, 20);
    EXPECT_EQ(reaction->skill, &skill);
    EXPECT_EQ(reaction->announce_key, 265);
}

TEST_F(SmallRecords, ASharedRouteIsACellTreatmentOverACopy) {
    std::deque<std::int32_t> route{5, 6, 7};
    const auto shared = logic::shared_route(globals(), route);
    // The route grows after the call, and the treatment still has its three cells, which shows
    // that it owns a copy of the deque.
    route.push_back(8);
    EXPECT_EQ(shared->treatment, logic::IS_MEDDLING_UNIT::on_cells);
    EXPECT_EQ(shared->cells, (logic::treatment_cells_t{5, 6, 7}));
    // The call also makes the new treatment the current one of the battle: the query returns the
    // same object that the caller holds, not an equal one.
    EXPECT_EQ(&logic::current_treatment(globals()), shared.get());
}

TEST_F(SmallRecords, TheUnitsSightAndTheDefaultCell) {
    auto unit = unit_at(0x20000002, side_of(0, 1), 4, 3);
    unit->sight_value = {5, false};
    EXPECT_EQ(logic::sight_radius(*unit), 5);
    // There are three states to tell apart: no list at all, an existing but empty list, and a list
    // with an entry. Only the last means that acts are pending, so the query has to check the
    // pointer before it looks inside.
    EXPECT_FALSE(logic::has_pending_acts(battle()));
    battle().pending_serials = std::make_unique<std::deque<std::int32_t>>();
    EXPECT_FALSE(logic::has_pending_acts(battle()));
    battle().pending_serials->push_back(0x20000002);
    EXPECT_TRUE(logic::has_pending_acts(battle()));
    // No floor: every cell is the outside default.
    EXPECT_TRUE(logic::is_default_cell(battle(), 0, 0));
    // A negative coordinate must get the same answer and must not be used as an index.
    EXPECT_TRUE(logic::is_default_cell(battle(), -1, 2));
}

}  // namespace battle_action_protocol_context
