// The order factories, the unit display emitters and the act's suborder
// pushers: the keying of every order made with one unit and with two, the
// fields each puts in, and a golden order dump of their output.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "act_snapshots_fixture.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/timed_suborders.h"
#include "tools/battle_kit/state/order_dump.h"

namespace act_testing {
namespace battle_emit_factories {

namespace logic = tavrin::battle::logic;
using strings = std::vector<std::string>;
using text_t = order_text_t;
using unit_ptr = const tavrin::battle::unit::unit_t*;

// Supplies three units that differ in id, side bytes and cells, so an order built from the wrong
// one shows a wrong number. The tests hand them to factories, which answer one order, and to
// emitters, which append to a list that Only then opens. The keying table comes first, then tests
// of single fields, then a dump that compares whole orders as text. The pushers' class further
// down derives from this one to use the same units on an act's suborders.
class EmitFactories : public ActSnapshotFixture {
protected:
    // The arguments are the id, the ally byte, the foe byte and the cell. A footprint is
    // half-open, so the single cell (2, 3) is [2,3,3,4). v_ has 0x02 rather than 0x01 in its ally
    // byte, which the dumps show as is_valet=1 and is_player=0.
    EmitFactories() {
        a_ = Unit(7, 0x01, 0, 2, 3);   // footprint [2,3,3,4)
        b_ = Unit(9, 0, 0x01, 5, 5);   // footprint [5,5,6,6)
        v_ = Unit(11, 0x02, 0, 0, 1);  // footprint [0,1,1,2)
    }

    // The one order an emitter appended.
    static std::shared_ptr<toppable_t> Only(const order_list_t& orders) {
        // A googletest ASSERT cannot be used in a function that returns a value, so a wrong count
        // is only recorded and the code goes on. The empty check below keeps back() off an empty
        // list.
        EXPECT_EQ(orders.size(), 1u);
        // Null also comes back when the last order is null or not a toppable_t, so callers test
        // the result before they read through it.
        return orders.empty() ? nullptr : std::dynamic_pointer_cast<toppable_t>(orders.back());
    }

    std::shared_ptr<battle_kit::test_unit_t> a_;
    std::shared_ptr<battle_kit::test_unit_t> b_;
    std::shared_ptr<battle_kit::test_unit_t> v_;
};

// ---- Keying.

// How a factory keys its order: `key` (kSelf = the unit's id), the key list
// and the two chaining flags.
constexpr std::int32_t kSelf = -100;
// kSelf is only a marker: check replaces it with 7, the id of a_. Other values, such as the 0 of
// the unkeyed forms, are compared as they stand.
struct keying_t {
    std::int32_t key;
    std::vector<std::int32_t> keys;
    bool chain_in_stage;
    bool wait_in_main;
};

// One row of the table. The same callable makes both forms: a null second gives the order keyed by
// one unit, a real second the one keyed by two. Factories without a partner leave that parameter
// unnamed and set takes_second to false, so they are called once.
struct keying_case_t {
    const char* name;
    // Makes the order of `unit`, with `second` when not null.
    std::function<std::shared_ptr<toppable_t>(unit_ptr unit, unit_ptr second)> make;
    keying_t alone;
    // Unused for the factories that take no second unit.
    bool takes_second;
};

TEST_F(EmitFactories, EveryFactoryKeysOneUnitAndTwoUnitsAsTabled) {
    const tavrin::battle::battle_globals_t* g = &globals_;
    const text_t text(u"t");
    const auto scope = std::make_shared<std::uint32_t>(3);
    // Gives an emitter the shape of a factory. The list is new on each call, so the count that
    // Only checks is what this one emitter appended, and an emitter that adds two orders fails
    // here.
    auto emitted = [](auto&& emit) {
        order_list_t orders;
        emit(orders);
        return Only(orders);
    };
    // The unit these orders are about is b_, id 9, while the acting unit is a_, id 7. An expected
    // key of 7 thus shows that the key comes from the acting unit and not from the target.
    const tavrin::battle::unit::unit_t& target = *b_;
    // Expectations from the factory tables: one unit keys by the unit with
    // the flags tabled; a second unit gives key 0, keys {unit, second} and
    // neither flag.
    const std::vector<keying_case_t> cases = {
        {"make_log_order_for",
         [&](unit_ptr u, unit_ptr s) { return make_log_order_for(u, text, s); },
         {kSelf, {}, false, true},
         true},
        {"make_log_order_delayed",
         [&](unit_ptr u, unit_ptr s) { return make_log_order_delayed(u, s, text, 0.5); },
         {kSelf, {}, false, true},
         true},
        {"make_change_valet_turn",
         [&](unit_ptr u, unit_ptr s) { return make_change_valet_turn(u, s, 1, 2, 3); },
         {kSelf, {}, false, true},
         true},
        {"make_change_lv",
         [&](unit_ptr u, unit_ptr s) { return make_change_lv(u, s, 2, 1.0, 2.0, 0, false, 0); },
         {kSelf, {}, false, true},
         true},
        {"make_singly_od_for",
         [&](unit_ptr u, unit_ptr s) { return make_singly_od_for(u, s, 81, 9, {}); },
         {kSelf, {}, false, false},
         true},
        {"emit_footer",
         [&](unit_ptr u, unit_ptr s) {
             return emitted([&](order_list_t& o) { emit_footer(o, u, s, 9, text); });
         },
         {kSelf, {}, false, true},
         true},
        {"emit_actor_condition",
         [&](unit_ptr u, unit_ptr s) {
             return emitted([&](order_list_t& o) { emit_actor_condition(o, u, s, 9, {1}, {2}); });
         },
         {kSelf, {}, false, true},
         true},
        {"emit_se_speak",
         [&](unit_ptr u, unit_ptr s) {
             return emitted([&](order_list_t& o) { emit_se_speak(o, u, s, target, {}, u"se"); });
         },
         {kSelf, {}, false, true},
         true},
        {"emit_change_hp",
         [&](unit_ptr u, unit_ptr s) {
             return emitted([&](order_list_t& o) { emit_change_hp(o, u, s, target, {}, 1, 0.0); });
         },
         {kSelf, {}, false, true},
         true},
        {"emit_pop_hp",
         [&](unit_ptr u, unit_ptr s) {
             return emitted([&](order_list_t& o) { emit_pop_hp(o, u, s, target, {}, 0, 0.0); });
         },
         {kSelf, {}, false, true},
         true},
        {"make_log_order_unkeyed",
         [&](unit_ptr, unit_ptr) { return make_log_order_unkeyed(g, text); },
         {0, {}, false, false},
         false},
        {"make_log_order_quiet",
         [&](unit_ptr u, unit_ptr) { return make_log_order_quiet(u, text); },
         {kSelf, {}, false, false},
         false},
        {"logic::make_singly_od",
         [&](unit_ptr u, unit_ptr) { return logic::make_singly_od(u, 25, 9, {}, 0.5); },
         {kSelf, {}, false, true},
         false},
        {"make_del_unit_actor",
         [&](unit_ptr u, unit_ptr) { return make_del_unit_actor(u, 9, 0.5); },
         {kSelf, {}, false, true},
         false},
        {"make_del_unit_actor_unkeyed",
         [&](unit_ptr, unit_ptr) { return make_del_unit_actor_unkeyed(9); },
         {0, {}, false, true},
         false},
        {"make_discard",
         [&](unit_ptr u, unit_ptr) { return make_discard(u, std::make_shared<int>(0)); },
         {kSelf, {}, false, true},
         false},
        {"logic::make_actor_condition",
         [&](unit_ptr u, unit_ptr) { return logic::make_actor_condition(u, 9, {}, {}); },
         {kSelf, {}, false, true},
         false},
        {"make_change_lv_logged",
         [&](unit_ptr u, unit_ptr) {
             return make_change_lv_logged(u, target, 1, 1.0, 1.0, 0, false, 0, text, nullptr, 0);
         },
         {kSelf, {}, false, true},
         false},
        {"make_log_order",
         [&](unit_ptr, unit_ptr) { return make_log_order(g, text); },
         {0, {}, false, true},
         false},
        {"make_scope_order with flag true",
         [&](unit_ptr u, unit_ptr) { return make_scope_order(u, 4, scope, true); },
         {kSelf, {}, false, false},
         false},
        {"make_scope_order with flag false",
         [&](unit_ptr u, unit_ptr) { return make_scope_order(u, 4, scope, false); },
         {kSelf, {}, false, false},
         false},
        {"logic::emit_scope_order with flag true",
         [&](unit_ptr u, unit_ptr) {
             return emitted(
                 [&](order_list_t& o) { logic::emit_scope_order(o, u, 4, scope, true); });
         },
         {kSelf, {}, false, false},
         false},
        {"logic::emit_scope_order with flag false",
         [&](unit_ptr u, unit_ptr) {
             // In this emitter the flag changes the keying: false sets wait_in_main and true
             // leaves it clear. In make_scope_order it stays clear with either value.
             return emitted(
                 [&](order_list_t& o) { logic::emit_scope_order(o, u, 4, scope, false); });
         },
         {kSelf, {}, false, true},
         false},
    };
    // An ASSERT is allowed here because the lambda returns nothing. It leaves only the lambda, so
    // a factory that answers null fails its own row and the loop goes on to the next.
    const auto check = [](const toppable_t* o, const keying_t& want) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->key, want.key == kSelf ? 7 : want.key);
        EXPECT_EQ(o->keys, want.keys);
        EXPECT_EQ(o->chain_in_stage, want.chain_in_stage);
        EXPECT_EQ(o->wait_in_main, want.wait_in_main);
        EXPECT_EQ(o->wait_mode, 0);
        EXPECT_EQ(o->stage, nullptr);
        EXPECT_TRUE(o->unperformed);
    };
    for (const keying_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared pointer from make is a temporary that lives to the end of this full
        // expression, so the raw pointer stays valid for the whole call of check.
        check(c.make(a_.get(), nullptr).get(), c.alone);
        if (c.takes_second) {
            SCOPED_TRACE("with a second unit");
            // The key list has the acting unit first and the partner second, {7, 9}, and the key
            // drops to 0. wait_in_main is expected false here even for factories that set it for
            // one unit.
            check(c.make(a_.get(), b_.get()).get(), {0, {7, 9}, false, false});
        }
    }
}

TEST_F(EmitFactories, TheSharedFormsOwnTheirOrderAlone) {
    const auto order = make_log_order_for(a_.get(), text_t(u"x"));
    EXPECT_EQ(order.use_count(), 1);
    const auto entry = make_pileup(*a_, 2, {1, 1, 2, 2}, {2, 1, 3, 2}, 12);
    EXPECT_EQ(entry.use_count(), 1);
}

// ---- Own fields.

TEST_F(EmitFactories, ASinglyEffectWaitsASecondAloneAndNotAtAllWithTwoUnits) {
    const cell_rect rect{5, 5, 6, 6};
    // The factory picks the delay itself: 1.0 for one unit and 0.0 when a partner is given.
    // make_singly_od takes it from the caller, 0.3 here, and unlike the one-unit form sets
    // wait_in_main.
    const auto alone = make_singly_od_for(a_.get(), nullptr, 81, 9, rect);
    EXPECT_EQ(alone->delay, 1.0);
    EXPECT_FALSE(alone->wait_in_main);
    const auto two = make_singly_od_for(a_.get(), b_.get(), 81, 9, rect);
    EXPECT_EQ(two->delay, 0.0);
    const auto own = logic::make_singly_od(a_.get(), 81, 9, rect, 0.3);
    EXPECT_EQ(own->delay, 0.3);
    EXPECT_TRUE(own->wait_in_main);
    for (const singly_od* o : {alone.get(), two.get(), own.get()}) {
        EXPECT_EQ(o->subject.unit, 9);
        EXPECT_EQ(o->object.unit, 9);
        EXPECT_EQ(o->subject.rect, rect);
        EXPECT_EQ(o->object.rect, rect);
    }
}

TEST_F(EmitFactories, ConditionOrdersTakeTheCallersListsAndLeaveThemEmpty) {
    std::vector<std::int32_t> added{3, 1};
    std::vector<std::int32_t> removed{5};
    // std::move is only a cast, so the two lists end up empty only if their contents are really
    // taken. A parameter changed to a const reference would still compile and copy, and the empty
    // checks would catch it.
    const auto order =
        logic::make_actor_condition(a_.get(), 9, std::move(added), std::move(removed));
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(order->added, (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(order->removed, (std::vector<std::int32_t>{5}));

    // The emitter without a partner builds the same content.
    std::vector<std::int32_t> again{4};
    std::vector<std::int32_t> none;
    order_list_t orders;
    emit_actor_condition(orders, a_.get(), nullptr, 9, std::move(again), std::move(none));
    EXPECT_TRUE(again.empty());
    const auto emitted = std::dynamic_pointer_cast<actor_condition_t>(Only(orders));
    ASSERT_NE(emitted, nullptr);
    EXPECT_EQ(emitted->added, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(emitted->key, 7);
    EXPECT_TRUE(emitted->wait_in_main);
}

TEST_F(EmitFactories, APileUpEntryHoldsItsVoiceKindOnlyWhenOneIsGiven) {
    const cell_rect before{1, 1, 2, 2};
    const cell_rect after{2, 1, 3, 2};
    // The last argument is the voice kind. 0 stands for none and leaves the list empty instead of
    // holding a 0; 12 below gives a list of one. The id comes from the unit passed in, 9 for b_.
    const auto quiet = make_pileup(*b_, 2, before, after, 0);
    EXPECT_TRUE(quiet->voice_kinds.empty());
    EXPECT_EQ(quiet->id, 9);
    EXPECT_EQ(quiet->cell, before);
    EXPECT_EQ(quiet->to_cell, after);
    EXPECT_EQ(quiet->direction_index, 2);
    // The subject and timing parts stay at their defaults.
    EXPECT_EQ(quiet->knockback, nullptr);
    EXPECT_EQ(quiet->pile, nullptr);
    EXPECT_EQ(quiet->duration, 0.0);
    EXPECT_EQ(quiet->second, nullptr);
    const auto speaking = make_pileup(*b_, 2, before, after, 12);
    EXPECT_EQ(speaking->voice_kinds, (std::vector<std::int32_t>{12}));
}

TEST_F(EmitFactories, LogLinesCarryTheActCounterWhenMadeAndShareTheirText) {
    const text_t text(u"line");
    // This factory gets no globals argument, yet it stamps the counter of the fixture's globals_:
    // 41 now, and 57 once that field is changed below.
    const auto first = make_log_order_for(a_.get(), text);
    EXPECT_EQ(first->serial, 41u);
    // Both sides are plain pointers, so this compares addresses and not letters; equal text in a
    // second buffer would fail.
    EXPECT_EQ(first->log_text.c_str(), text.c_str());  // shared, not copied
    globals_.kept.act_serial = 57;
    EXPECT_EQ(make_log_order_for(a_.get(), text)->serial, 57u);
    EXPECT_EQ(make_log_order(&globals_, text)->serial, 57u);
    EXPECT_EQ(make_log_order_unkeyed(&globals_, text)->serial, 57u);
    EXPECT_EQ(make_log_order_quiet(a_.get(), text)->serial, 57u);
    // Null globals are accepted by this form and give serial 0 instead of a counter.
    EXPECT_EQ(make_log_order_unkeyed(nullptr, text)->serial, 0u);
    const auto logged =
        make_change_lv_logged(a_.get(), *v_, 1, 1.0, 1.0, 0, false, 0, text, nullptr, 0);
    EXPECT_EQ(logged->serial, 57u);
    // The earlier line keeps its stamp.
    EXPECT_EQ(first->serial, 41u);
}

TEST_F(EmitFactories, AnEmptyTextStillMakesTheLine) {
    const auto order = make_log_order_for(a_.get(), text_t());
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->log_text.empty());
    EXPECT_EQ(order->delay, 0.0);
    EXPECT_TRUE(order->link.expired());
}

TEST_F(EmitFactories, ASoundWithoutSpeechItemsIsStillEmittedWithItsName) {
    order_list_t orders;
    std::u16string name = u"se042";
    emit_se_speak(orders, a_.get(), nullptr, *b_, {}, name);
    name[0] = u'X';  // the order holds a text of its own
    const auto order = std::dynamic_pointer_cast<se_speak_t>(Only(orders));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(std::u16string(order->se_key.c_str()), u"se042");
    EXPECT_TRUE(order->voices.empty());
    EXPECT_EQ(order->target, 9);
}

TEST_F(EmitFactories, EmittersAppendBehindWhatTheListHolds) {
    order_list_t orders;
    // The null entry marks what was there before. It must still be at index 0 afterwards, so an
    // emitter may neither clear the list nor insert at its front.
    orders.push_back(nullptr);
    emit_footer(orders, a_.get(), b_.get(), 9, text_t(u"f"));
    emit_pop_hp(orders, a_.get(), nullptr, *b_, {}, 1, 0.0);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0], nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<footer_t>(orders[1]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<pop_hp_t>(orders[2]), nullptr);
}

TEST_F(EmitFactories, TheHudOrdersPushTheirNodesWhenPerformed) {
    // The footer, the gauges, the conditions, the level pop (change_lv_t
    // of the player with pop_count 1) and the scope each build their node;
    // the companion's turn change shows nothing.
    order_list_t orders;
    emit_footer(orders, a_.get(), nullptr, 7, text_t(u"f"));
    emit_change_hp(orders, a_.get(), nullptr, *a_, {}, 1, 0.5);
    emit_pop_hp(orders, a_.get(), nullptr, *a_, {}, 1, 0.5);
    emit_actor_condition(orders, a_.get(), nullptr, 7, {1}, {});
    orders.push_back(make_change_lv(a_.get(), nullptr, 1, 1.0, 1.0, 0, true, 1));
    orders.push_back(make_change_valet_turn(a_.get(), nullptr, 1, 2, 3));
    logic::emit_scope_order(orders, a_.get(), 1, nullptr, true);
    const std::size_t before = H().recorder().lines.size();
    perform_orders(F(), orders);
    Step(3);
    // The entries are searched as substrings, so those ending in an open bracket match with any
    // values. The test shows that each node appears, not when or in which order.
    for (const char* op :
         {"set_footer(7, \"f\")", "update_conditions(7, [1], [])", "pop_signed_mark(", "set_pc_hp(",
          "pop_level(", "animate_footer_hp(", "scope("}) {
        bool seen = false;
        for (std::size_t k = before; k < H().recorder().lines.size(); ++k)
            seen = seen || H().recorder().lines[k].find(op) != std::string::npos;
        EXPECT_TRUE(seen) << op;
    }
    // The turn change has no node to look for, so this flag is what shows that it too was
    // performed.
    for (const order_ptr& o : orders)
        EXPECT_FALSE(std::dynamic_pointer_cast<toppable_t>(o)->unperformed);
}

// A null unit is outside the factories' contract: debug builds stop on
// it; other builds make no order and the emitters append nothing.
TEST(EmitFactoriesDeathTest, ANullUnitIsRefusedRatherThanReadThrough) {
    // The threadsafe style runs the death test's child from a fresh start of the test program
    // instead of carrying on from a bare fork, which matters when other threads exist.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    order_list_t orders;
    // In a debug build the statement runs in a child process and must die with this message; with
    // NDEBUG it simply runs here. The final check on orders therefore tests the emitter only in
    // builds of the second kind, as a child's changes never reach this list.
    EXPECT_DEBUG_DEATH(emit_footer(orders, nullptr, nullptr, 9, text_t(u"f")), "unit != nullptr");
    // A factory appends nothing by itself, so the block pushes a null entry if an order was made.
    // That turns a wrong answer into a list that is not empty, which the last check sees.
    EXPECT_DEBUG_DEATH(
        {
            if (make_log_order_for(nullptr, text_t(u"x")) != nullptr)
                orders.push_back(nullptr);
        },
        "unit != nullptr");
    EXPECT_TRUE(orders.empty());
}

// ---- Suborder pushers.

class EmitPushers : public EmitFactories {
protected:
    // This Act hides the base's, which takes a unit and a skill, so the base call has to be
    // qualified; the bare name would find only this function, which takes no arguments.
    std::unique_ptr<action_t> Act() { return ActSnapshotFixture::Act(*a_, skill_with(0x21000001)); }
};

TEST_F(EmitPushers, EraseActorsTakesTheListEvenWhenEmpty) {
    auto act = Act();
    std::vector<gameid::UNIT_ID> none;
    // The pusher answers a plain pointer to the suborder that the act now owns, so it is valid
    // only while that entry stays in act->suborders.
    erase_actors_t* pushed = act->add_erase_actors(std::move(none));
    ASSERT_EQ(act->suborders.size(), 1u);
    EXPECT_EQ(pushed, act->suborders.back().get());
    EXPECT_TRUE(pushed->units.empty());
    std::vector<gameid::UNIT_ID> two{9, 11};
    act->add_erase_actors(std::move(two));
    EXPECT_TRUE(two.empty());
    EXPECT_EQ(act->suborders.size(), 2u);
}

TEST_F(EmitPushers, TheMarkerUpdateAlwaysCarriesNaN) {
    auto act = Act();
    // 0xfe is not zero but has bit 0 clear, 0xfe & 1 = 0, so refresh_all must stay false: a plain
    // non-zero test would get this value wrong.
    for (const std::uint8_t second : {0x00, 0x01, 0xfe}) {
        update_marker_t* pushed = act->add_update_marker(9, 0, second);
        // NaN is unequal to itself, so an equality check could not pass here.
        EXPECT_TRUE(std::isnan(pushed->delay));
        // set_mode is true with 0 as the middle argument here and with 0xff in the dump test
        // below, so it does not follow that byte.
        EXPECT_TRUE(pushed->set_mode);
        EXPECT_EQ(pushed->refresh_all, (second & 1) != 0) << int(second);
    }
}

TEST_F(EmitPushers, HeldObjectsMoveIntoTheirDiscards) {
    auto act = Act();
    auto token = std::make_shared<std::int32_t>(0);
    // held and token share one object, count 2. The push leaves held null and the count at 2: the
    // reference moved into the suborder, where a copy left behind in held would make 3.
    std::shared_ptr<void> held = token;
    act->add_discard_object4(std::move(held));
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(token.use_count(), 2);
    std::vector<std::int32_t> added{4};
    std::vector<std::int32_t> removed{6};
    act->add_actor_condition(9, std::move(added), std::move(removed), 0);
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(removed.empty());
    std::vector<show_entry_t> entries{{9, token}};
    act->add_shows(std::move(entries), 0, 0, 1);
    EXPECT_TRUE(entries.empty());
}

// ---- The golden dump. Each line is worked out from the factory tables
// with A = unit 7 (ally byte 1, footprint [2,3,3,4)), B = unit 9 (foe byte
// 1, [5,5,6,6)), V = unit 11 (ally byte 2, [0,1,1,2)) and the act counter
// at 41. Key lists and flags follow the keying rules above; "B=" is
// wait_in_main, "A=" chain_in_stage.

TEST_F(EmitFactories, EveryFactoryDumpsTheFieldsItWasGiven) {
    // token, scope and payload stay alive to the end of the test, so the orders' references to
    // them print as live whether they own the object or only watch it.
    const auto token = std::make_shared<std::int32_t>(0);
    const auto scope = std::make_shared<std::uint32_t>(2);
    const auto payload = std::make_shared<int>(5);
    const cell_rect rb{5, 5, 6, 6};
    const cell_rect ra{2, 3, 3, 4};
    // old 50 -> new 30 of 60, asked -20, not bounded, footer style 1.
    const hp_ex change{50.0, 30.0, 60.0, -20.0, false, 1};
    order_list_t o;
    // The want list below is matched by position, so an order added or moved here needs its line
    // at the same place there.
    o.push_back(make_log_order_for(a_.get(), text_t(u"a line")));
    o.push_back(make_log_order_for(a_.get(), text_t(u"both"), b_.get()));
    o.push_back(make_log_order_delayed(a_.get(), nullptr, text_t(u"later"), 0.25));
    o.push_back(make_log_order_unkeyed(&globals_, text_t(u"free")));
    o.push_back(make_log_order_quiet(a_.get(), text_t(u"quiet")));
    // v_ is passed first and a_ second, so the keys come out as [11,7]: they keep the order of the
    // arguments and are not sorted.
    o.push_back(make_change_valet_turn(v_.get(), a_.get(), 3, 4, 5));
    o.push_back(make_change_lv(v_.get(), nullptr, 6, 40.5, 60.0, 1, true, 2));
    o.push_back(make_singly_od_for(a_.get(), nullptr, 81, 9, rb));
    o.push_back(make_singly_od_for(a_.get(), b_.get(), 82, 9, rb));
    o.push_back(logic::make_singly_od(a_.get(), 25, 7, ra, 0.5));
    o.push_back(make_del_unit_actor(a_.get(), 9, 0.75));
    // Without a unit the key is 0, but wait_in_main stays set, unlike in make_log_order_unkeyed,
    // where it is clear. This form takes no fade time, and the dump shows 0.
    o.push_back(make_del_unit_actor_unkeyed(9));
    o.push_back(make_discard(a_.get(), token));
    o.push_back(logic::make_actor_condition(a_.get(), 9, {3, 1}, {5}));
    emit_footer(o, a_.get(), b_.get(), 9, text_t(u"foot"));
    emit_actor_condition(o, a_.get(), b_.get(), 9, {2}, {});
    emit_se_speak(o, a_.get(), nullptr, *b_, {{1, 2, 3}}, u"se01");
    // The same change goes to both hp orders, and the 1 after it means pop in change_hp_t but
    // negative in pop_hp_t. This order is keyed by A, id 7, while target, rectangle and side bits
    // are read from V.
    emit_change_hp(o, a_.get(), nullptr, *v_, change, 1, 0.0);
    emit_pop_hp(o, a_.get(), b_.get(), *b_, change, 1, 0.125);
    // Here the 9 becomes other_unit and the closing 1 becomes pop_count. The 0 and false before
    // the 9 give footer_arg=0 and pop_flag=0.
    o.push_back(make_change_lv_logged(a_.get(), *v_, 7, 45.0, 60.0, 0, false, 9, text_t(u"up"),
                                      payload, 1));
    o.push_back(make_log_order(&globals_, text_t(u"all")));
    o.push_back(make_scope_order(a_.get(), 4, scope, true));
    logic::emit_scope_order(o, a_.get(), 4, scope, false);

    const battle_kit::order_dump_t dump = battle_kit::dump_orders(o);
    EXPECT_TRUE(dump.missing.empty());
    const strings want = {
        // One unit: key 7, waits in the main container.
        "log_t key=7 keys=[] A=0 B=1 mode=0 act=41 text=\"a line\" link=gone delay=0",
        // Two units: key 0, keys {7, 9}, no flag.
        "log_t key=0 keys=[7,9] A=0 B=0 mode=0 act=41 text=\"both\" link=gone delay=0",
        "log_t key=7 keys=[] A=0 B=1 mode=0 act=41 text=\"later\" link=gone delay=0.25",
        // Unkeyed: no key, no flag.
        "log_t key=0 keys=[] A=0 B=0 mode=0 act=41 text=\"free\" link=gone delay=0",
        // Quiet: the unit's key without wait_in_main.
        "log_t key=7 keys=[] A=0 B=0 mode=0 act=41 text=\"quiet\" link=gone delay=0",
        // {a, 0, b, c} with V and A as the two units.
        "change_valet_turn_t key=0 keys=[11,7] A=0 B=0 mode=0 race=3 zero=0 first=4 second=5",
        // V alone: target and camera V, its footprint, the valet bit, the
        // pop value as pop_count, no line.
        "change_lv_t key=11 keys=[] A=0 B=1 mode=0 target=11 level=6 hp=40.5 max_hp=60 "
        "pop_count=2 rect=[0,1,1,2) footer_arg=1 is_player=0 is_valet=1 pop_flag=1 "
        "camera_arg=11 other_unit=0 act=0 log_text=\"\" payload=null",
        // Alone: 1 s late, never its own branch.
        "singly_od key=7 keys=[] A=0 B=0 mode=0 singly_id=81 subject={9 [5,5,6,6)} "
        "object={9 [5,5,6,6)} delay=1",
        "singly_od key=0 keys=[7,9] A=0 B=0 mode=0 singly_id=82 subject={9 [5,5,6,6)} "
        "object={9 [5,5,6,6)} delay=0",
        // The rules' own form: waits in the main container with its delay.
        "singly_od key=7 keys=[] A=0 B=1 mode=0 singly_id=25 subject={7 [2,3,3,4)} "
        "object={7 [2,3,3,4)} delay=0.5",
        "del_unit_actor_t key=7 keys=[] A=0 B=1 mode=0 target=9 fade_time=0.75",
        "del_unit_actor_t key=0 keys=[] A=0 B=1 mode=0 target=9 fade_time=0",
        "discard_t key=7 keys=[] A=0 B=1 mode=0 tokens=[live]",
        "actor_condition_t key=7 keys=[] A=0 B=1 mode=0 target=9 added=[3,1] removed=[5]",
        // Partner B: no key.
        "footer_t key=0 keys=[7,9] A=0 B=0 mode=0 target=9 footer=\"foot\"",
        "actor_condition_t key=0 keys=[7,9] A=0 B=0 mode=0 target=9 added=[2] removed=[]",
        "se_speak_t key=7 keys=[] A=0 B=1 mode=0 target=9 se_key=\"se01\" voices=[{1 2 3}]",
        // The whole record; V's footprint and side bits.
        "change_hp_t key=7 keys=[] A=0 B=1 mode=0 target=11 change={50 30 60 -20 0 1} "
        "rect=[0,1,1,2) is_player=0 is_valet=1 pop=1 delay=0",
        "pop_hp_t key=0 keys=[7,9] A=0 B=0 mode=0 target=9 change={50 30 60 -20 0 1} "
        "rect=[5,5,6,6) negative=1 delay=0.125",
        // Keyed by A about V: pop_count is the last argument, the serial
        // the counter now.
        "change_lv_t key=7 keys=[] A=0 B=1 mode=0 target=11 level=7 hp=45 max_hp=60 "
        "pop_count=1 rect=[0,1,1,2) footer_arg=0 is_player=0 is_valet=1 pop_flag=0 "
        "camera_arg=11 other_unit=9 act=41 log_text=\"up\" payload=live",
        "log_t key=0 keys=[] A=0 B=1 mode=0 act=41 text=\"all\" link=gone delay=0",
        // Flag true: no flag; flag false: waits in the main container.
        "scope_t key=7 keys=[] A=0 B=0 mode=0 scope_id=4 scope=live flag=1",
        "scope_t key=7 keys=[] A=0 B=1 mode=0 scope_id=4 scope=live flag=0",
    };
    ASSERT_EQ(dump.lines.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(dump.lines[k], want[k]) << "line " << k;
}

TEST_F(EmitPushers, EveryPusherDumpsTheFieldsItWasGiven) {
    auto act = Act();
    const auto token = std::make_shared<std::int32_t>(0);
    act->add_erase_actors({9, 11});
    act->add_erase_actor(9, token, 1);
    act->add_shake(2.5, 0.5, 1, 0.25);
    act->add_show_hp(*v_, 45.0, 60.0, 3, 1);
    act->add_shows({{9, token}}, 1, 0, 2);
    act->add_actor_condition(9, {4}, {6}, 1);
    act->add_discard_object4(std::shared_ptr<void>(token));
    // A null object is still pushed as a suborder of its own and dumps as object=null.
    act->add_discard_object6(nullptr);
    act->add_discard_object7(std::shared_ptr<void>(token));
    act->add_update_marker(9, 0xff, 0x03);

    const battle_kit::order_dump_t dump = battle_kit::dump_act(*act);
    EXPECT_TRUE(dump.missing.empty());
    const strings want = {
        // The list moved in; no held object, flag 0, value 0.
        "  erase_actors_t units=[9,11] held=null late=0 vanish_size=0",
        // One id, a shared copy of the object, the flag.
        "  erase_actors_t units=[9] held=live late=1 vanish_size=0",
        "  shake_so strength=2.5 duration=0.5 at_anchor=1 lead=0.25",
        // Snapshot part default (id 0); role = V's ally byte 2; valet = V.
        "  show_hp_t id=0 role=2 valet=11 hp=45 hp_max=60 value=3 at_zero=1",
        "  shows_so<3> moment=3 entries=[{9 live}] hold_in=1 hold_out=0 mode=2",
        "  actor_condition_so unit=9 at_finish=1 at_end=0 added=[4] removed=[6]",
        "  discard_object_t<4> moment=4 object=live",
        "  discard_object_t<6> moment=6 object=null",
        "  discard_object_t<7> moment=7 object=live",
        // First flag 1; bit 0 of the second byte 0x03; NaN.
        "  update_marker_t set_mode=1 request=9 refresh_all=1 delay=nan",
    };
    // The dump opens with one line besides those of the suborders, so ten pushes give eleven lines
    // and want[k] is compared with line k + 1.
    ASSERT_EQ(dump.lines.size(), want.size() + 1);
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(dump.lines[k + 1], want[k]) << "line " << k;
}

}  // namespace battle_emit_factories
}  // namespace act_testing
