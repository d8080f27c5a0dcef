// The act's list routines, suborder makers, action factories, item
// identification and callbacks.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/show_consumed.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/action/action_classes.h"
#include "battle/rules/logic/action/calls/scatter.h"
#include "battle/rules/logic/action/defeat/defeat_support.h"
#include "battle/rules/logic/action/execute/act_callbacks.h"
#include "battle/rules/logic/action/execute/act_lists.h"
#include "battle/rules/logic/action/execute/identify.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/item_entry.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_act_lists {

namespace act = tavrin::battle::act;
namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
namespace data = tavrin::data;
using rect_t = logic::cell_rect_t;

constexpr std::int32_t hero = 10;
constexpr std::int32_t slime = 500;
constexpr std::int32_t shade = 501;  // byte 70 bit 1: not a real unit
constexpr std::int32_t trap = 600;   // a trap record of kind 4
// This row goes through trap_at like a real trap, but its kind is 12 and not 4. The walk step test
// uses it to show that an object in plain sight can still be stepped over.
constexpr std::int32_t passable = 1014;
constexpr std::int32_t herb = 700;  // an item record, identified by default
constexpr std::int32_t gem = 701;   // an item record, not identified by default

// Fixture for the list routines: a floor with the hero at (2, 2), plus helpers that lay traps and
// items on it and make a bare act. Most tests call one routine directly and then read what it left
// behind: the act's suborders, the system's lists and counters, or the iterator it returned.
class ActLists : public testing::Test {
protected:
    // The rows come first because units, traps and items are all made from a record looked up by
    // id. An id that a test passes to enemy, trap_at or item_at needs its row here.
    void SetUp() override {
        battle_.units({{.id = hero, .bases = {50, 5, 5, 5}},
                       {.id = slime, .bases = {30, 1, 1, 1}},
                       {.id = shade, .bases = {30, 1, 1, 1}, .flags_70 = 0x02},
                       {.id = trap, .kind = 4},
                       {.id = passable, .kind = 12},
                       {.id = herb, .kind = 6, .flags_68 = 0x01},
                       {.id = gem, .kind = 6}});
        battle_.system().init_token.reset();
        hero_ = battle_.player(2, 2);
    }

    // Builds a lower object from the record of `id` and adds it to the system's lowers, where the
    // reveal and count routines look for it. The hidden mark is set on the finished object, as the
    // init record is given none here.
    std::shared_ptr<unit::ltrap_t> trap_at(std::int32_t id, std::int32_t x, std::int32_t y,
                                           bool hidden) {
        unit::trap_init_record_t record;
        record.system = &battle_.system();
        record.serial = next_serial_++;
        record.record = info::find_unitinf(id);
        record.x = x;
        record.y = y;
        auto made = std::make_shared<unit::ltrap_t>(record);
        made->hidden = hidden;
        battle_.system().lowers->add(made);
        return made;
    }
    // Lays an item on the floor with its flags exactly as given, so a caller can set up an
    // identified, an unidentified or an unmarked item. The id and the record pointer are filled
    // separately; a test can later clear the id and leave the record in place.
    std::shared_ptr<unit::litem_t> item_at(std::int32_t id, std::int32_t x, std::int32_t y,
                                           std::uint32_t flags) {
        unit::item_init_record_t record;
        record.system = &battle_.system();
        record.serial = next_serial_++;
        record.record = info::find_unitinf(id);
        record.x = x;
        record.y = y;
        record.item.id = id;
        record.item.info = info::find_unitinf(id);
        record.item.flags = flags;
        auto made = std::make_shared<unit::litem_t>(record);
        battle_.system().lowers->add(made);
        return made;
    }
    // An act of the hero with a blank skill row. It joins no order list, so its suborders start
    // empty and hold only what the routine under test pushes.
    std::unique_ptr<act::action_t> new_act() {
        return std::make_unique<act::action_t>(*hero_, info::skillinf_t{},
                                               act::action_t::creation_t{});
    }

    battle_kit::floor_battle_t battle_;
    std::shared_ptr<unit::player_unit_t> hero_;
    // Serials for the traps and items, counted here and not taken from the system's counter: the
    // first gets 0x20000100, the next 0x20000101. Each test has its own fixture, so the count
    // starts again every time.
    std::uint32_t next_serial_ = 0x20000100;
};

// ---- Searches and compaction.

TEST_F(ActLists, ATouchingFootprintDoesNotOverlap) {
    auto a = battle_.enemy(3, 2, slime);
    // The leading null checks that the search steps over empty entries; a hit must therefore be
    // reported at index 1, not 0.
    const logic::unit_list_t units{nullptr, a};
    // F = {3, 2, 4, 3}; R ending at x 3 only touches it.
    EXPECT_EQ(logic::first_unit_overlapping(units.cbegin(), units.cend(), {1, 2, 3, 3}),
              units.cend());
    // One column wider, the rectangle covers x 1 to 3 and shares column 3 with the footprint.
    // Right and bottom edges are exclusive.
    EXPECT_EQ(logic::first_unit_overlapping(units.cbegin(), units.cend(), {1, 2, 4, 3}),
              units.cbegin() + 1);
}

TEST_F(ActLists, TheFirstOfTheLargestGroupsWins) {
    auto a = battle_.enemy(3, 2, slime);
    std::vector<logic::outcome_entry_t> groups(3);
    groups[0].targets = {a};
    // The sizes are 1, 2 and 2. The null counts towards the size, so this group ties with the next
    // one and wins by coming first; a search that let equal sizes replace the best would return
    // index 2.
    groups[1].targets = {a, nullptr};
    groups[2].targets = {a, a};
    EXPECT_EQ(logic::largest_group(groups.begin(), groups.end()), groups.begin() + 1);
    std::vector<logic::outcome_entry_t> none;
    // An empty range has no largest group, so the end comes back and a caller must compare before
    // reading through it.
    EXPECT_EQ(logic::largest_group(none.begin(), none.end()), none.end());
}

TEST_F(ActLists, GroupsWithoutARealUnitAreCompactedAwayInOrder) {
    auto real_a = battle_.enemy(3, 2, slime);
    auto ghost = battle_.enemy(4, 2, shade);
    auto real_c = battle_.enemy(3, 3, slime);
    std::vector<logic::outcome_entry_t> groups(3);
    groups[0].targets = {real_a};
    // Neither entry counts as real: one is null, the other is a unit whose record has byte 70 bit
    // 1. One real unit would be enough to keep the group.
    groups[1].targets = {nullptr, ghost};
    groups[2].targets = {real_c};
    EXPECT_EQ(logic::find_group_without_real_unit(groups.begin(), groups.end()),
              groups.begin() + 1);
    EXPECT_EQ(logic::find_group_with_real_unit(groups.begin(), groups.end()), groups.begin());
    // Works like std::remove: kept groups move forward in order and the new end is returned, while
    // the vector still has three elements. Here the group of real_c moves from index 2 to index 1,
    // and a caller has to erase from the returned end itself.
    const auto end = logic::remove_groups_without_real_unit(groups.begin(), groups.end());
    ASSERT_EQ(end, groups.begin() + 2);
    EXPECT_EQ(groups[0].targets.front(), real_a);
    EXPECT_EQ(groups[1].targets.front(), real_c);
    // An empty group has no real unit either.
    std::vector<logic::outcome_entry_t> empty(1);
    EXPECT_EQ(logic::find_group_without_real_unit(empty.begin(), empty.end()), empty.begin());
}

TEST_F(ActLists, AShuffleOfTwoValuesDrawsOnce) {
    tavrin::Xorshift::xorshift_t<32> generator(2463534242u);
    // The copy is taken before the shuffle, so it can make the same draw on its own. Equal states
    // afterwards prove that the shuffle drew exactly once.
    tavrin::Xorshift::xorshift_t<32> expected = generator;
    const std::uint32_t j = expected.uniform_below(2);
    std::vector<std::int32_t> values{10, 20};
    logic::shuffle_values(generator, values);
    EXPECT_EQ(generator.state(), expected.state());
    // The last value trades places with the one at index j: j = 0 gives 20, 10, and j = 1 swaps
    // the value with itself and leaves 10, 20.
    EXPECT_EQ(values,
              j == 0 ? (std::vector<std::int32_t>{20, 10}) : (std::vector<std::int32_t>{10, 20}));
    // A single value has nothing to trade with and must not touch the generator. A needless draw
    // would shift every later result from the same generator.
    std::vector<std::int32_t> one{5};
    const std::uint32_t before = generator.state();
    logic::shuffle_values(generator, one);
    EXPECT_EQ(generator.state(), before);
}

TEST_F(ActLists, TheLastRecordOfAUnitIsFoundFromTheEnd) {
    auto a = battle_.enemy(3, 2, slime);
    auto b = battle_.enemy(4, 2, slime);
    std::vector<act::subject_t> subjects;
    subjects.emplace_back(*a);
    subjects.emplace_back(*b);
    subjects.emplace_back(*a);
    subjects.emplace_back(*b);
    const logic::target_t ta(a);
    // The result points one past the match, as the base of a reverse iterator does. The last
    // record of a is at index 2, so begin + 3 is returned and the record itself is the element
    // before it.
    EXPECT_EQ(logic::last_record_of_unit(subjects.begin(), subjects.end(), ta),
              subjects.begin() + 3);
    auto c = battle_.enemy(3, 3, slime);
    const logic::target_t tc(c);
    // A unit without a record gives begin. That can't be confused with a match, because a match at
    // index 0 would give begin + 1.
    EXPECT_EQ(logic::last_record_of_unit(subjects.begin(), subjects.end(), tc), subjects.begin());
}

TEST_F(ActLists, OutcomeRecordsFollowTheUnitList) {
    auto a = battle_.enemy(3, 2, slime);
    const logic::unit_list_t units{a, hero_};
    logic::target_list_t records;
    // One record is made for each unit, in list order, so the two lists can be read side by side
    // by index.
    logic::make_outcome_records(units.cbegin(), units.cend(), records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->unit, a.get());
    EXPECT_EQ(records[1]->unit, hero_.get());
}

TEST_F(ActLists, PendingActsAreReactionRecordsWithTheirCode) {
    const std::weak_ptr<unit::unit_t> empty;
    const std::weak_ptr<unit::unit_t> second = hero_;
    // An expired user is accepted and stays expired in the record. Without a skill or a code, the
    // remaining fields keep their zero and null values.
    auto made = logic::make_pending_act(empty, second);
    EXPECT_TRUE(made->user.expired());
    EXPECT_EQ(made->target.lock(), hero_);
    EXPECT_EQ(made->partner_id, 0);
    EXPECT_EQ(made->skill, nullptr);
    EXPECT_EQ(made->use_flags, 0u);
    const info::skillinf_t skill{};
    auto self = logic::make_pending_self_act_shared(hero_, &skill, logic::pending_act_code);
    EXPECT_EQ(self->user.lock(), hero_);
    EXPECT_EQ(self->target.lock(), hero_);
    // The record keeps the address of the skill row and not a copy, so the row has to outlive the
    // pending act.
    EXPECT_EQ(self->skill, &skill);
    // The code passed to the maker ends up in use_flags; pending_act_code is 123.
    EXPECT_EQ(self->use_flags, 123u);
}

// ---- Suborder makers.

TEST_F(ActLists, NullPushesChangeNothingAndFrontPushesGoFirst) {
    auto a = new_act();
    // A null suborder is dropped at either end, so the list never gains an empty entry that later
    // readers would have to guard against.
    a->push_suborder(nullptr);
    a->push_suborder_front(nullptr);
    EXPECT_TRUE(a->suborders.empty());
    for (const gameid::UNIT_ID id : {1, 2, 3}) {
        a->push_erase_actor(id);
    }
    auto front = std::make_unique<act::erase_actor_t>();
    front->unit = 9;
    // Ownership passes to the act and the local pointer is left null. The order becomes 9, 1, 2,
    // 3: the front push goes ahead of the three already appended.
    a->push_suborder_front(std::move(front));
    EXPECT_EQ(front, nullptr);
    ASSERT_EQ(a->suborders.size(), 4u);
    std::vector<gameid::UNIT_ID> order;
    for (const auto& s : a->suborders) {
        order.push_back(dynamic_cast<const act::erase_actor_t&>(*s).unit);
    }
    EXPECT_EQ(order, (std::vector<gameid::UNIT_ID>{9, 1, 2, 3}));
}

TEST_F(ActLists, ANewConsumptionSuborderIsUnset) {
    const auto shown = act::make_show_consumed(7);
    for (const act::show_consumed_t::status_t* s : {&shown->current, &shown->maximum}) {
        // Unset floats are NaN and unset integers are the lowest 32-bit value, so a real 0 can
        // still be told from "not given". NaN is unequal even to itself, hence isnan and not a
        // comparison.
        EXPECT_TRUE(std::isnan(s->hp));
        EXPECT_TRUE(std::isnan(s->dp));
        EXPECT_EQ(s->mp, static_cast<std::int32_t>(0x80000000u));
        EXPECT_EQ(s->fullness, static_cast<std::int32_t>(0x80000000u));
    }
    EXPECT_EQ(shown->handle, nullptr);
}

TEST_F(ActLists, MakersMoveTheirInputsAndTheCountedMoveRepeatsTheSecondCell) {
    std::shared_ptr<void> held = std::make_shared<int>(1);
    auto discard = act::make_discard_object3(std::move(held));
    // The handle is moved, not shared: if the caller kept a reference, the object would live on
    // after the suborder let go of it.
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(discard->moment, 3);
    // The two makers differ here in the moment they set, 2 or 3. A null handle is accepted.
    EXPECT_EQ(act::make_discard_object2(nullptr)->moment, 2);
    auto a = new_act();
    std::vector<std::int32_t> cells{4, 5};
    a->add_touch_ladar_so(std::move(cells));
    EXPECT_TRUE(cells.empty());
    // The counted form takes only two cells and uses the second, (2, 3), as the third as well. The
    // plain maker below is given its third cell and leaves the count at 0.
    const auto info =
        act::make_move_info_counted(1, 2.0f, {1, 1}, {2, 3}, 3, nullptr, 0.5f, 1.0f, 0.25, 1);
    EXPECT_EQ(info->third.x, 2);
    EXPECT_EQ(info->third.y, 3);
    EXPECT_EQ(info->count, 3);
    EXPECT_EQ(act::make_move_info(1, 0.0f, {}, {}, {}, nullptr, 0, 0, 0, 0)->count, 0);
}

TEST_F(ActLists, TheActActionLeavesTheWarpHandlesCountAsItWas) {
    const std::shared_ptr<void> warp = std::make_shared<int>(0);
    // One holder at this point, so the count must read 2 while the act lives and 1 again after the
    // reset. A copy left over from the construction would show up as 3.
    const long before = warp.use_count();
    const std::uint8_t options = 1;
    auto made = act::make_act_action(*hero_, 20, this, warp, info::skillinf_t{}, &options, nullptr);
    // The only new holder is the act's warp record; the copy made for the
    // construction is gone.
    ASSERT_NE(made->warp, nullptr);
    EXPECT_EQ(warp.use_count(), before + 1);
    EXPECT_EQ(made->speaker, 20);
    EXPECT_EQ(made->flag, 1);
    EXPECT_EQ(made->options, 1);
    made.reset();
    EXPECT_EQ(warp.use_count(), before);
}

TEST_F(ActLists, APreUnitCopyIsSharedThroughTheSlot) {
    const act::detail::pre_unit_t taken(*hero_);
    auto copy = act::copy_pre_unit(taken);
    EXPECT_EQ(copy->id, taken.id);
    std::shared_ptr<act::detail::pre_unit_t> slot = std::make_shared<act::detail::pre_unit_t>();
    // The weak pointer watches the slot's first object. The slot is its only owner, so it must
    // expire as soon as the slot is set.
    const std::weak_ptr<act::detail::pre_unit_t> old = slot;
    act::detail::pre_unit_t* raw = copy.get();
    act::set_pre_unit(slot, std::move(copy));
    EXPECT_EQ(copy, nullptr);
    // The slot holds the very object that was handed in, so setting it makes no second copy.
    EXPECT_EQ(slot.get(), raw);
    EXPECT_TRUE(old.expired());
}

// ---- Factories.

TEST_F(ActLists, ActionSerialsFollowEachOtherAndSkipZero) {
    auto a = new_act();
    logic::target_t user(hero_);
    logic::identified_set_t identified;
    const info::skillinf_t skill{};
    logic::use_context_t use(skill, 0, std::weak_ptr<unit::object_t>{}, false);
    // Different factories draw from one counter, so a hug condition made right after a bad
    // condition gets the next serial.
    auto first = logic::make_bad_condition(*a, user, identified, use, logic::make_synthetic_row(60),
                                           nullptr);
    auto second = logic::make_hug_condition(*a, user, identified, use,
                                            logic::make_synthetic_row(64), nullptr);
    EXPECT_EQ(second->serial, first->serial + 1);
    // Adding 1 to the highest 32-bit value wraps to 0. The counter steps over it, and the action
    // gets serial 1.
    battle_.system().globals->kept.action_serial = 0xFFFFFFFFu;
    auto wrapped = logic::make_auto_capture(*a, user, identified, use,
                                            logic::make_synthetic_row(74), nullptr, true);
    EXPECT_EQ(wrapped->serial, 1);
}

TEST_F(ActLists, AScatterOfRecord1014IsLaidOnItsOwnLayer) {
    auto a = new_act();
    logic::target_t user(hero_);
    logic::identified_set_t identified;
    const info::skillinf_t skill{};
    logic::use_context_t use(skill, 0, std::weak_ptr<unit::object_t>{}, false);
    for (const std::int32_t record : {1014, 1015}) {
        info::skillinf_t row{};
        // Word 28 is the row's kind and word 32 names the record to scatter. Record 1015 is the
        // control: it differs from 1014 by one and must get layer 0 and no merging.
        row.set_i32_at(28, 93);
        row.set_i32_at(32, record);
        auto made = logic::make_scatter_foot(*a, user, identified, use, row, nullptr);
        const auto& foot = dynamic_cast<const logic::scatter_foot_t&>(*made);
        EXPECT_EQ(foot.effect_layer, record == 1014 ? 3 : 0);
        EXPECT_EQ(foot.merge, record == 1014 ? 1 : 0);
    }
}

// ---- Identification.

TEST_F(ActLists, IdentificationAsksOnlyUnidentifiedItemsAndLeavesOneFooterEach) {
    // bits 2: skipped; bits 1 on a known-by-default record: asked; bits 0
    // on a known-by-default record: skipped; id 0: asked, footer, flags
    // kept.
    auto known = item_at(gem, 1, 1, data::item_identified);
    auto forced = item_at(herb, 2, 1, data::item_unidentified);
    auto plain = item_at(herb, 3, 1, 0);
    auto nothing = item_at(gem, 4, 1, 0x20);
    // Only the id is cleared; the record is still that of the gem, which isn't known by default.
    // The item is therefore still asked about, with id 0.
    nothing->item.id = 0;
    std::vector<gameid::ITEM_ID> asked;
    auto a = new_act();
    logic::identify_items_into_action(battle_.system(), *a, [&asked](gameid::ITEM_ID id) {
        asked.push_back(id);
        return true;
    });
    EXPECT_EQ(asked, (std::vector<gameid::ITEM_ID>{herb, 0}));
    // A true answer replaces the unidentified mark with the identified one. The id 0 item gets the
    // same answer, yet its 0x20 stays as it was.
    EXPECT_EQ(forced->item.flags, data::item_identified);
    EXPECT_EQ(nothing->item.flags, 0x20u);
    EXPECT_EQ(known->item.flags, data::item_identified);
    EXPECT_EQ(plain->item.flags, 0u);
    ASSERT_EQ(a->suborders.size(), 2u);
    EXPECT_EQ(dynamic_cast<const act::footer_so&>(*a->suborders[0]).unit, forced->serial);
    EXPECT_EQ(dynamic_cast<const act::footer_so&>(*a->suborders[1]).unit, nothing->serial);
    // The id 0 item still has no identified mark, so this second pass again has something to ask
    // about, and calling an empty std::function throws.
    EXPECT_THROW(logic::identify_items_into_action(battle_.system(), *a, {}),
                 std::bad_function_call);
}

// ---- Callbacks.

TEST_F(ActLists, TheWalkStepIgnoresHiddenTrapsAndPassableObjects) {
    auto hidden = trap_at(trap, 3, 3, true);
    auto open = trap_at(trap, 1, 1, false);
    auto grass = trap_at(passable, 3, 1, false);
    // The step is tested around (2, 2). The first three objects all stand on diagonal neighbours,
    // so distance can't explain why the hidden trap and the grass are refused while the open trap
    // is accepted.
    const auto test = logic::make_walk_step_test({2, 2});
    EXPECT_FALSE(test(*hidden));
    EXPECT_FALSE(test(*grass));
    EXPECT_TRUE(test(*open));
    // Visible and of the trap kind, but two columns away: only the distance rules it out.
    auto far = trap_at(trap, 4, 2, false);
    EXPECT_FALSE(test(*far));
}

TEST_F(ActLists, ATrapRevealedTwiceIsLoggedOnce) {
    battle_kit::floor_data_t(battle_.tree)
        .texts({{1, {{trap, "Pit"}}}, {2, {{128, "<trap> found"}}}});
    auto pit = trap_at(trap, 3, 2, true);
    auto a = new_act();
    // The rectangle covers the single cell (3, 2). The first call clears the hidden mark and adds
    // two suborders, the ignition and the log line; the second finds the trap already open and
    // adds none.
    logic::reveal_traps_in(battle_.system(), *a, {3, 2, 4, 3});
    logic::reveal_traps_in(battle_.system(), *a, {3, 2, 4, 3});
    EXPECT_FALSE(pit->hidden);
    ASSERT_EQ(a->suborders.size(), 2u);
    const auto& ignite = dynamic_cast<const act::ignite_actor_t&>(*a->suborders[0]);
    EXPECT_EQ(ignite.unit, pit->serial);
    EXPECT_TRUE(ignite.first_flag && ignite.second_flag);
    EXPECT_EQ(logic::ignited_trap_count(battle_.system()), 1u);
    EXPECT_EQ(logic::trap_count(battle_.system()), 1u);
}

TEST_F(ActLists, FriendlyUnitsCountTheActingSideAndNoSideCountsNone) {
    auto a = battle_.enemy(10, 2, slime);
    auto b = battle_.enemy(11, 2, slime);
    // The unit itself is counted: a and b make 2, and the hero, alone on its side, gets 1.
    EXPECT_EQ(logic::friendly_unit_count(*a), 2u);
    EXPECT_EQ(logic::friendly_unit_count(*hero_), 1u);
    // With both side bytes at 0 the unit belongs to no side, and not even the unit itself is
    // counted.
    a->side.foe = 0;
    a->side.ally = 0;
    EXPECT_EQ(logic::friendly_unit_count(*a), 0u);
    // Chebyshev distance from the hero at (2, 2) to (11, 2).
    EXPECT_EQ(logic::formula_variable(*b, "distance"), 9u);
    // Depends on the change above: a has left the side, so b counts only itself.
    EXPECT_EQ(logic::formula_variable(*b, "friendly-unit"), 1u);
}

TEST_F(ActLists, TheSubjectsHandlerKeepsACellAnotherSubjectCovers) {
    auto user = battle_.enemy(10, 2, slime);
    auto other = battle_.enemy(11, 2, slime);
    logic::ai_t* ai = logic::ai_of(*user);
    ASSERT_NE(ai, nullptr);
    // Cell (11, 2) on the 14-wide floor.
    ai->remembered_cell = 2 * 14 + 11;
    ai->word_r = 5;
    std::vector<act::subject_t> subjects;
    subjects.emplace_back(*other);
    // The other unit stands on the remembered cell, so both the cell and word_r survive the call.
    logic::make_subjects_handler(*user, true, false, 0)(subjects);
    EXPECT_EQ(ai->remembered_cell, 2u * 14 + 11);
    EXPECT_EQ(ai->word_r, 5);
    // Cell 40 is (12, 2), one column past the other unit. No subject covers it, so the memory is
    // cleared to the unset values checked below.
    ai->remembered_cell = 2 * 14 + 12;
    logic::make_subjects_handler(*user, true, true, 77)(subjects);
    EXPECT_EQ(ai->remembered_cell, 0xFFFFFFFFu);
    EXPECT_EQ(ai->word_r, -1);
    EXPECT_EQ(ai->word_s, 0xFFFFFFFEu);
    // Another unit among the subjects: no copy.
    EXPECT_EQ(ai->word_t, 0u);
    // With no subjects at all there is no other unit in the way, and the 77 is copied.
    logic::make_subjects_handler(*user, false, true, 77)({});
    EXPECT_EQ(ai->word_t, 77u);
}

// ---- Deaths, areas and log lines.

namespace {

// True when at least one line contains `part` as a substring; an empty list gives false.
bool has_line(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(ActLists, AFallenBogeyFadesOnceAndAnEnemyIsReportedAsADefeat) {
    unit::init_record_t init;
    unit::make_init_record(init, &battle_.system(), *battle_.system().serial_counter,
                           info::find_unitinf(hero), {5, 2}, 4, {}, battle_.system().state().seeds,
                           nullptr);
    std::shared_ptr<unit::bogey_unit_t> bogey = tavrin::battle::make_bogey_unit(init);
    ASSERT_NE(bogey, nullptr);
    // The unit has to be in the system's map before it falls, because a death is taken only for a
    // unit found there.
    battle_.system().add_unit(bogey);
    auto enemy = battle_.enemy(6, 2, slime);
    auto a = new_act();
    const info::skillinf_t blow{};
    logic::use_context_t use(blow, 0, std::weak_ptr<unit::object_t>{}, false);
    logic::defeat_context_t defeats;
    // The handler reaches the unit map through this pointer, so it is set before the first call.
    defeats.system = &battle_.system();

    auto double_entry = logic::make_outcome_record(bogey);
    // No killer: not a fall this act takes.
    EXPECT_FALSE(logic::handle_act_death(defeats, *a, *double_entry, use));
    EXPECT_EQ(battle_.system().units.count(bogey->serial), 1u);
    // The killer's serial is what turns the record into a fall of this act. The same record was
    // refused a moment ago without it.
    double_entry->killer = hero_->serial;
    EXPECT_TRUE(logic::handle_act_death(defeats, *a, *double_entry, use));
    EXPECT_EQ(battle_.system().units.count(bogey->serial), 0u);
    // Out of the unit map: a second fall is not taken again.
    EXPECT_FALSE(logic::handle_act_death(defeats, *a, *double_entry, use));
    ASSERT_EQ(a->suborders.size(), 1u);
    const auto* erase = dynamic_cast<const act::erase_actor_t*>(a->suborders[0].get());
    ASSERT_NE(erase, nullptr);
    EXPECT_EQ(erase->unit, static_cast<gameid::UNIT_ID>(bogey->serial));
    EXPECT_FLOAT_EQ(static_cast<float>(erase->fade_time), 0.5f);
    EXPECT_TRUE(erase->late);
    ASSERT_EQ(defeats.fallen.size(), 1u);
    EXPECT_EQ(defeats.fallen[0], bogey);

    auto enemy_entry = logic::make_outcome_record(enemy);
    enemy_entry->killer = hero_->serial;
    EXPECT_TRUE(logic::handle_act_death(defeats, *a, *enemy_entry, use));
    EXPECT_EQ(battle_.system().units.count(enemy->serial), 0u);
    EXPECT_EQ(a->defeated_serials.count(enemy->serial), 1u);
    // An enemy is reported through the act's defeated serials and gets no erase order of its own.
    // Suborders of other types make the cast give null and pass.
    for (const auto& suborder : a->suborders) {
        const auto* other = dynamic_cast<const act::erase_actor_t*>(suborder.get());
        EXPECT_TRUE(other == nullptr || other->unit != static_cast<gameid::UNIT_ID>(enemy->serial));
    }
}

TEST_F(ActLists, AnAreaEntryIsRecordedAndTheUnitAwaitsTheFollowUp) {
    std::vector<logic::area_entry_t> entries;
    auto& moved = battle_.system().globals->per_battle.moved_units;
    // Only the growth is checked, so the test doesn't depend on whether the setup already left
    // units in the list.
    const std::size_t before = moved.size();
    // The callback writes into the caller's vector, which must outlive it. The unit is noted
    // twice: with its area in the entries, and in the battle's moved units.
    logic::make_area_callback(entries)(*hero_, {1, 1, 4, 4});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].unit.lock(), hero_);
    EXPECT_EQ(entries[0].area.x0, 1);
    EXPECT_EQ(entries[0].area.y1, 4);
    ASSERT_EQ(moved.size(), before + 1);
    EXPECT_EQ(moved.back().lock(), hero_);
}

TEST_F(ActLists, TheLogCallbackNamesItsUnitAndAMissingTextWritesNothing) {
    battle_kit::floor_data_t(battle_.tree)
        .texts({{1, {{hero, "Hero"}}}, {2, {{400, "<unit> staggers"}}}});
    auto a = new_act();
    // Text 401 isn't in the table, so nothing is pushed, not even an empty line. It runs before
    // the valid text so that the empty list can be checked.
    logic::make_unit_log_callback(*a, *hero_, 401)();
    EXPECT_TRUE(a->suborders.empty());
    logic::make_unit_log_callback(*a, *hero_, 400)();
    ASSERT_EQ(a->suborders.size(), 1u);
    // The dump shows the finished line: the name from group 1 has taken the place of <unit> in the
    // text from group 2.
    const std::vector<std::string> lines = battle_kit::dump_act(*a).lines;
    EXPECT_TRUE(has_line(lines, "show_log_t<4>"));
    EXPECT_TRUE(has_line(lines, "Hero"));
    EXPECT_TRUE(has_line(lines, "staggers"));
}

TEST_F(ActLists, TheMarkerLineHandlerAppendsOneLogOrderForTheUnitAndItsPartner) {
    auto partner = battle_.enemy(6, 2, slime);
    act::order_list_t orders;
    // An empty text adds no order, and a null partner is accepted.
    logic::make_marker_line_handler(orders, *hero_, nullptr)(tavrin::basic_string_t<char16_t>());
    EXPECT_TRUE(orders.empty());
    logic::make_marker_line_handler(
        orders, *hero_, partner.get())(tavrin::basic_string_t<char16_t>(u"Sleep wore off"));
    // Unit and partner share one order; there isn't one for each of them.
    ASSERT_EQ(orders.size(), 1u);
    const auto* line = dynamic_cast<const act::log_t*>(orders[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::u16string(line->log_text.data(), line->log_text.size()), u"Sleep wore off");
}

}  // namespace battle_act_lists
