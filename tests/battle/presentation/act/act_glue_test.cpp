// The small services under the acting layer: the single effect over a
// target list, the stopper of one node, the recorded place of the add-actor
// orders, the performer's defeat entries, the level record a companion
// without a valet record reads, and the end of a mode's holder whose body
// lives on elsewhere. On the battle kit and the real driver.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "act_snapshots_fixture.h"
#include "app/process.h"
#include "base/driver/driver.h"
#include "battle/presentation/act/presence.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "core/process_body.h"
#include "gamedata/sections/level_exp.h"
#include "support/log_capture.h"
#include "tools/battle_kit/recording/recording_effects.h"
#include "tools/battle_kit/step_harness.h"

namespace act_testing {
namespace act_glue {

using tavrin::Interface::grid_rect_t;
using tavrin::Interface::rs_volume_t;
using tavrin::Interface::singly_target_t;
using tavrin::Interface::volume_of_t;

// ---------------------------------------------------------------- single effect

// What the effect player was handed, and the volume its callback found.
struct singly_call_t {
    std::int32_t id = 0;
    grid_rect_t source;
    std::size_t count = 0;
    // Held only for comparing addresses: a test checks that the pointer leads into its own target
    // list. The values behind it are copied into units and areas during the call, so nothing is
    // read through this pointer afterwards.
    const void* keys = nullptr;
    std::size_t key_stride = 0;
    const void* rects = nullptr;
    std::size_t rect_stride = 0;
    std::vector<tavrin::Interface::unit_t> units;
    std::vector<grid_rect_t> areas;
    // Stays false in two cases: the callback answered no, or it was not asked at all because the
    // call had no targets.
    bool volume_known = false;
    rs_volume_t volume;
};

// The kit's effects port, recording the single effect's raw arguments. As
// the effect player does, a call without targets gives an empty result; a
// call with targets asks the volume of the first one through the callback.
class capturing_effects_t : public battle_kit::recording_effects_t {
public:
    // Keeps a reference to the caller's list, so the list has to outlive the port. ActGlueSingly
    // ensures this by declaring calls_ before the harness.
    capturing_effects_t(tavrin::Interface::implement_t& state, battle_kit::recorder_t& recorder,
                        std::vector<singly_call_t>& calls)
        : recording_effects_t(state, recorder), calls_(calls) {}

    node_ptr play_singly(std::int32_t id, const grid_rect_t& source, std::size_t count,
                         const tavrin::Interface::unit_t* keys, std::size_t key_stride,
                         const grid_rect_t* rects, std::size_t rect_stride,
                         const volume_of_t& volume_of) override {
        singly_call_t call;
        call.id = id;
        call.source = source;
        call.count = count;
        call.keys = keys;
        call.key_stride = key_stride;
        call.rects = rects;
        call.rect_stride = rect_stride;
        // Both strides are in bytes, hence the walk over unsigned char. With a stride of 20 the
        // second key is read 20 bytes after the first. The null checks keep a call without arrays
        // from reading anything, whatever its count.
        for (std::size_t i = 0; i < count && keys != nullptr && rects != nullptr; ++i) {
            const auto* key_at = reinterpret_cast<const unsigned char*>(keys) + i * key_stride;
            const auto* rect_at = reinterpret_cast<const unsigned char*>(rects) + i * rect_stride;
            call.units.push_back(*reinterpret_cast<const tavrin::Interface::unit_t*>(key_at));
            call.areas.push_back(*reinterpret_cast<const grid_rect_t*>(rect_at));
        }
        // Only the first target is asked about, so the order of the list decides the answer: {7,
        // 9} finds a volume and {9, 7} does not.
        if (!call.units.empty()) {
            call.volume_known = volume_of(call.volume, call.units.front());
        }
        // Recorded before the early return below, so that a call without targets still leaves its
        // one entry for the test to inspect.
        calls_.push_back(call);
        // Returning here skips the base class, which is why an empty call leaves no build line in
        // the facade trace.
        if (count == 0 || rects == nullptr) {
            return {};
        }
        return recording_effects_t::play_singly(id, source, count, keys, key_stride, rects,
                                                rect_stride, volume_of);
    }
    // Unit 7 has a volume of its own.
    bool query_unit_volume(rs_volume_t& volume, tavrin::Interface::unit_t unit) override {
        // A refusal leaves the caller's volume untouched and reports it only through the return
        // value.
        if (unit != 7) {
            return false;
        }
        volume.radius = 1.25f;
        volume.height = 3.0f;
        return true;
    }

private:
    std::vector<singly_call_t>& calls_;
};

class capturing_maker_t
    : public tavrin::Interface::port_maker_t<tavrin::Interface::effects_port_t> {
public:
    capturing_maker_t(battle_kit::recorder_t& recorder, std::vector<singly_call_t>& calls)
        : recorder_(recorder), calls_(calls) {}
    std::unique_ptr<tavrin::Interface::effects_port_t> make(
        tavrin::Interface::implement_t& state) override {
        // The port made here writes into the list the maker was given, so the test sees the calls
        // without having to reach the port itself.
        return std::make_unique<capturing_effects_t>(state, recorder_, calls_);
    }

private:
    battle_kit::recorder_t& recorder_;
    std::vector<singly_call_t>& calls_;
};

// A facade whose effects port is the capturing one (the kit's for the
// rest): one harness per test.
class ActGlueSingly : public testing::Test {
protected:
    // The facade is built in the body because it needs maker_, and maker_ in turn needs the
    // recorder of harness_. Only the effects entry of the kit's makers is replaced.
    ActGlueSingly() : harness_({}, false), maker_(harness_.recorder(), calls_) {
        tavrin::Interface::port_makers_t makers = harness_.kit().makers();
        makers.effects = &maker_;
        harness_.build_facade(makers);
    }

    // The built calls of play_singly in the facade trace.
    std::vector<std::string> Built() {
        std::vector<std::string> out;
        // The prefix match includes the opening bracket, so only this operation counts. Cutting
        // six characters removes "build " and leaves text such as "play_singly(80, ...".
        for (const std::string& line : harness_.recorder().lines)
            if (line.rfind("build play_singly(", 0) == 0)
                out.push_back(line.substr(6));
        return out;
    }

    // The order of these three members matters. Construction runs calls_, harness_, maker_, as
    // each later one uses an earlier one. Destruction runs backwards, so the list is still there
    // when the harness and its facade go.
    std::vector<singly_call_t> calls_;
    battle_kit::step_harness_t harness_;
    capturing_maker_t maker_;
};

TEST_F(ActGlueSingly, AnEmptyListPassesCountZeroAndNoArraysAndGivesAnEmptyResult) {
    const grid_rect_t source{1, 2, 2, 3};
    const node_ptr made = harness_.facade().singly(80, source, std::span<const singly_target_t>());
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].id, 80);
    EXPECT_EQ(calls_[0].source, source);
    EXPECT_EQ(calls_[0].count, 0u);
    EXPECT_EQ(calls_[0].keys, nullptr);
    EXPECT_EQ(calls_[0].rects, nullptr);
    EXPECT_TRUE(Built().empty());
}

TEST_F(ActGlueSingly, AListPassesItsRecordsAtStrideTwentyFromTheSourceArea) {
    const std::vector<singly_target_t> targets = {{7, {3, 4, 4, 5}}, {9, {6, 6, 8, 8}}};
    const grid_rect_t source{1, 1, 2, 2};
    const node_ptr made = harness_.facade().singly(80, source, targets);
    EXPECT_NE(made, nullptr);
    ASSERT_EQ(calls_.size(), 1u);
    const singly_call_t& call = calls_[0];
    EXPECT_EQ(call.source, source);
    EXPECT_EQ(call.count, 2u);
    EXPECT_EQ(call.key_stride, 20u);
    EXPECT_EQ(call.rect_stride, 20u);
    // Equal addresses show that the list is handed on in place and not copied. Keys and areas
    // share the stride because both walk the same records, one from the unit field and the other
    // from the area field.
    EXPECT_EQ(call.keys, static_cast<const void*>(&targets[0].unit));
    EXPECT_EQ(call.rects, static_cast<const void*>(&targets[0].area));
    EXPECT_EQ(call.units, (std::vector<tavrin::Interface::unit_t>{7, 9}));
    EXPECT_EQ(call.areas, (std::vector<grid_rect_t>{{3, 4, 4, 5}, {6, 6, 8, 8}}));
    // The callback runs the facade's own volume query.
    EXPECT_TRUE(call.volume_known);
    EXPECT_EQ(call.volume.radius, 1.25f);
    EXPECT_EQ(call.volume.height, 3.0f);
    // Both targets in the facade trace.
    EXPECT_EQ(Built(), (std::vector<std::string>{
                           "play_singly(80, [1, 1, 2, 2), [7, 9], [[3, 4, 4, 5), [6, 6, 8, 8)])"}));
}

TEST_F(ActGlueSingly, TheFixedFormPassesItsTwoTargetsFromTheSourceRecordsArea) {
    // Unit 5 is the source's own key. It appears nowhere in the recorded units, since only the
    // area of the source record is passed on.
    const singly_target_t source{5, {0, 0, 1, 1}};
    const std::array<singly_target_t, 2> targets = {{{9, {2, 2, 3, 3}}, {7, {4, 4, 6, 6}}}};
    harness_.facade().singly(33, source, targets);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].id, 33);
    EXPECT_EQ(calls_[0].source, source.area);
    EXPECT_EQ(calls_[0].count, 2u);
    EXPECT_EQ(calls_[0].key_stride, 20u);
    EXPECT_EQ(calls_[0].rect_stride, 20u);
    EXPECT_EQ(calls_[0].units, (std::vector<tavrin::Interface::unit_t>{9, 7}));
    EXPECT_FALSE(calls_[0].volume_known) << "unit 9 has none";
}

// ---------------------------------------------------------------- stopper

TEST(ActGlueStopper, AStopperOwnsItselfAndWatchesItsOneNode) {
    const auto watched = std::make_shared<tavrin::driver::node_t>();
    const auto stopper = tavrin::driver::make_stopper(watched);
    // Exactly one share: the weak link checked next adds none, so dropping this pointer would end
    // the stopper.
    EXPECT_EQ(stopper.use_count(), 1);
    EXPECT_EQ(stopper->weak_from_this().lock(), stopper) << "its shared-from-this link";
    EXPECT_EQ(stopper->leaf_count(), 1u);
    EXPECT_EQ(watched.use_count(), 1) << "a weak reference only";
    EXPECT_FALSE(stopper->started());
}

TEST(ActGlueStopper, AStopperOfAnEmptyPointerEndsOnItsFirstRun) {
    // The stopper hangs below a gate node that does not end by itself. This lets the test hold it
    // back for one drive and then choose the moment of its first run.
    tavrin::driver::container_t web;
    const std::shared_ptr<tavrin::driver::node_t> gate =
        web.push(std::make_shared<tavrin::driver::node_t>());
    const auto stopper = tavrin::driver::make_stopper(std::shared_ptr<tavrin::driver::node_t>());
    EXPECT_EQ(stopper->leaf_count(), 1u) << "one empty reference";
    bool after = false;
    gate->push(std::shared_ptr<tavrin::driver::node_t>(stopper))
        ->push(node_ptr(tavrin::Interface::make_callback(nullptr, [&after] { after = true; })));
    web.drive(1.0 / 60.0);
    EXPECT_FALSE(stopper->started());
    // Ending the gate lets the stopper run within this very call: it is already stopped before the
    // web is driven again.
    gate->stop();
    EXPECT_TRUE(stopper->stopped()) << "ended the first time it ran";
    EXPECT_EQ(stopper->leaf_count(), 0u);
    web.drive(1.0 / 60.0);
    EXPECT_TRUE(after);
}

// ---------------------------------------------------------------- recorded place

class ActGlueRecordedPlace : public ActSnapshotFixture {};

TEST_F(ActGlueRecordedPlace, AnOrderWhoseUnitIsGoneAddsNothing) {
    auto unit = Unit(0x20000011, 0, 1, 3, 4);
    unit->dir = 2;
    add_unit_actor_t order(0x20000011, 0, unit, 1);
    // The battle's list and the local pointer are the two owners here, and both must let go. The
    // weak pointer then proves that the order built from the unit kept no share of its own.
    system_.units.erase(unit->serial);
    const std::weak_ptr<unit_ns::unit_t> watched = unit;
    unit.reset();
    ASSERT_TRUE(watched.expired()) << "removed from the battle, so gone";
    bool ran = false;
    order.at_recorded_place([&](unit_ns::unit_t&) { ran = true; });
    EXPECT_FALSE(ran);
    const push_ptr after = F().container()->push(F().wait_time(0.0));
    // The wait is built before the line count is taken, so that its own build line is not mistaken
    // for one made by the order's body.
    const std::size_t before = H().recorder().lines.size();
    push_ptr out;
    order.body(out, F(), after);
    // Even with nothing to add, the body answers the node it was given, so whatever follows in the
    // chain still has something to wait on.
    EXPECT_EQ(out, after);
    EXPECT_EQ(H().recorder().lines.size(), before) << "nothing built";
}

TEST_F(ActGlueRecordedPlace, AThrowingOperationLeavesTheUnitWhereItStandsAndIsLogged) {
    testing_support::log_capture log;
    auto unit = Unit(0x20000012, 0, 1, 1, 1);
    unit->dir = 6;
    // The place is taken at construction: cell (1, 1) and direction 6. The unit is moved and
    // turned right after, so the operation must see the recorded values and the unit must get its
    // present ones back.
    const base_add_unit_actor_t place(unit);
    unit->footprint = {5, 2, 6, 3};
    unit->dir = 3;
    tavrin::h_rect_t<std::int32_t> lent{};
    EXPECT_NO_THROW(place.at_recorded_place([&](unit_ns::unit_t& u) {
        lent = u.footprint;
        u.size = 2;  // the size is read again on the way back
        throw std::runtime_error("no actor record");
    }));
    EXPECT_EQ(lent, (tavrin::h_rect_t<std::int32_t>{1, 1, 2, 2}));
    // The corner (5, 2) comes back, but the extent follows the new size 2, giving {5, 2, 7, 4} and
    // not the earlier {5, 2, 6, 3}. The restore happens although the operation threw.
    EXPECT_EQ(unit->footprint, (tavrin::h_rect_t<std::int32_t>{5, 2, 7, 4}));
    EXPECT_EQ(unit->dir, 3);
    // The log prints the serial in decimal: 0x20000012 is 536870930.
    EXPECT_TRUE(
        log.has("act: the actor of unit 536870930 was not added at its recorded place: "
                "no actor record"))
        << log.text();

    // A throw of anything else is logged too.
    place.at_recorded_place([](unit_ns::unit_t&) { throw 5; });
    EXPECT_TRUE(log.has("recorded place: unknown exception")) << log.text();
    EXPECT_EQ(unit->footprint, (tavrin::h_rect_t<std::int32_t>{5, 2, 7, 4}));
}

// ---------------------------------------------------------------- defeat entries

class ActGlueTargets : public ActSnapshotFixture {};

TEST_F(ActGlueTargets, OnlyTheUsersEntrySharesAHandle) {
    const auto user_unit = Unit(0x20000001, 0, 1);
    const auto target = Unit(0x20000002, 1, 0);
    auto act = Act(*user_unit, skill_with(1));
    act->user.killer = std::make_shared<unit_t>(*target);
    act->subjects.emplace_back(*target);
    // The count is taken as a baseline and compared by difference, so the test does not depend on
    // how many shares the act itself holds.
    const long count = act->user.killer.use_count();

    const defeat_entry_t from_user(act->user);
    EXPECT_EQ(act->user.killer.use_count(), count + 1);
    EXPECT_EQ(from_user.killer, act->user.killer);
    EXPECT_EQ(from_user.snapshot, &act->user);
    EXPECT_FALSE(from_user.involved);

    const defeat_entry_t from_subject(act->subjects[0], false);
    crash_record_t record;
    record.unit = 9;
    const defeat_entry_t from_part(record);
    // Still one more than the baseline: the entries made from the subject and from the record
    // added no share, and the extra one belongs to from_user.
    EXPECT_EQ(act->user.killer.use_count(), count + 1);
    EXPECT_EQ(from_subject.killer, nullptr);
    EXPECT_EQ(from_part.killer, nullptr);
    EXPECT_EQ(from_subject.snapshot, &act->subjects[0]);
    EXPECT_EQ(from_part.snapshot, nullptr);
}

TEST_F(ActGlueTargets, ASubjectIsLateWhenAskedOrWhenAChainedResultExists) {
    const auto user_unit = Unit(0x20000001, 0, 1);
    const auto target = Unit(0x20000002, 1, 0);
    auto act = Act(*user_unit, skill_with(1));
    act->subjects.emplace_back(*target);
    subject_t& subject = act->subjects[0];
    subject.state = 1;
    subject.cause = 3;
    subject.defeat_kind = 4;
    EXPECT_FALSE(defeat_entry_t(subject, false).involved);
    EXPECT_TRUE(defeat_entry_t(subject, true).involved);
    subject.pile = std::make_shared<pileup_t>(*target);
    EXPECT_TRUE(defeat_entry_t(subject, false).involved) << "a pile-up";
    // The pile-up is dropped first, so that the knock-back alone has to make the next entry late.
    subject.pile.reset();
    subject.knockback = std::make_unique<crash_record_t>();
    EXPECT_TRUE(defeat_entry_t(subject, false).involved) << "a knock-back";
    const defeat_entry_t entry(subject, false);
    EXPECT_EQ(entry.state, 1);
    EXPECT_EQ(entry.cause, 3);
    EXPECT_EQ(entry.defeat_kind, 4);

    // A motion-part target: always late, no third outcome word.
    crash_record_t record;
    record.unit = 12;
    record.record_id = 712;
    record.sides = 0x100;
    record.to = {4, 4, 5, 5};
    record.state = 1;
    record.cause = 2;
    const defeat_entry_t pushed(record);
    EXPECT_TRUE(pushed.involved);
    EXPECT_EQ(pushed.id, 12);
    EXPECT_EQ(pushed.record_id, 712);
    EXPECT_EQ(pushed.to_cell, (cell_rect{4, 4, 5, 5}));
    EXPECT_EQ(pushed.state, 1);
    EXPECT_EQ(pushed.cause, 2);
    EXPECT_EQ(pushed.defeat_kind, 0);
}

TEST_F(ActGlueTargets, AppendingPastTheCapacityKeepsTheOrder) {
    // One subject (room for two entries) that pushes a chain of eight units
    // into their fall: the list grows while the entries go in.
    const auto user_unit = Unit(0x20000001, 0, 1);
    const auto target = Unit(0x20000002, 1, 0);
    auto act = Act(*user_unit, skill_with(1));
    act->subjects.emplace_back(*target);
    subject_t& subject = act->subjects[0];
    subject.id = 2;
    subject.state = 1;
    // Points at the slot where the next pile-up goes. Each turn fills that slot, gives the new
    // link a knock-back for its unit, and moves on to the link's own slot, which nests units 10 to
    // 17 in one chain.
    std::shared_ptr<pileup_t>* link = &subject.pile;
    for (std::int32_t unit = 10; unit < 18; ++unit) {
        *link = std::make_shared<pileup_t>(*target);
        (*link)->knockback = std::make_unique<crash_record_t>();
        (*link)->knockback->unit = unit;
        (*link)->knockback->state = 1;
        link = &(*link)->pile;
    }
    act->user.state = 1;
    act->user.killer = std::make_shared<unit_t>(*target);
    act->build_defeats();
    std::vector<gameid::UNIT_ID> ids;
    for (const defeat_entry_t& entry : act->defeats)
        ids.push_back(entry.id);
    // The subject comes first, then its chain from the nearest link outwards, and the user last: 1
    // + 8 + 1 = 10 entries, well past the room for two.
    EXPECT_EQ(ids, (std::vector<gameid::UNIT_ID>{2, 10, 11, 12, 13, 14, 15, 16, 17, 0x20000001}));
    EXPECT_EQ(act->defeats.front().snapshot, &subject);
    EXPECT_EQ(act->defeats.back().killer, act->user.killer);
    // The two shares are the user's own handle and the last entry. A copy left behind while the
    // list grew would raise the count.
    EXPECT_EQ(act->user.killer.use_count(), 2) << "the moves kept one share";
}

// ---------------------------------------------------------------- levels

class ActGlueLevels : public ActSnapshotFixture {};

TEST_F(ActGlueLevels, AValetWithoutARecordReadsLevelOneAndBestLevelOne) {
    // The default record is pinned first, because the levels expected below are those of a record
    // that was never filled in.
    EXPECT_EQ(tavrin::data::level_exp_t(), (tavrin::data::level_exp_t{1, 1, 0}));
    unit_ns::valet_init_record_t init;
    init.system = &system_;
    init.serial = 0x20000021;
    init.record = &row_;
    init.side.ally = unit_ns::side_t::ally_valet;
    const auto valet = tavrin::battle::make_valet_unit(init);
    ASSERT_NE(valet, nullptr);
    // Confirms the premise: the game holds no record for this valet, so the levels cannot have
    // come from one.
    EXPECT_EQ(game_.valet_record(valet->valet_id()), nullptr);
    EXPECT_EQ(valet->level(), 1);
    EXPECT_EQ(valet->best_level(), 1);
}

// ---------------------------------------------------------------- mode holders

bool on_stack(const CProcess* process) {
    // Compares addresses and never looks behind the pointer, so it may also be asked about a
    // process that has already been deleted.
    const CProcess::Stack& stack = CProcess::GetStack();
    return std::find(stack.begin(), stack.end(), process) != stack.end();
}

TEST(ActGlueHolder, EndingAHolderWhoseBodyIsHeldElsewhereLeavesItAliveWithOneReferenceLess) {
    using holder_t = tavrin::process::immediate::process_t;
    auto holder = std::make_unique<holder_t>("Camp");
    // Creating the body is enough to put it on the process stack. The test keeps the raw pointer
    // because it has to read the body after the holder is gone.
    auto* body = new holder_t::body_t(holder.get(), nullptr);
    holder->body = body;
    body->ref_count = 2;  // one share held elsewhere
    // Ending the holder gives up one share, 2 - 1 = 1, so the body must survive and can still be
    // read in the checks below.
    holder.reset();
    ASSERT_TRUE(on_stack(body));
    EXPECT_EQ(body->ref_count, 1);
    EXPECT_EQ(body->owner, nullptr) << "no longer pointing at the ended holder";
    // The last share ends the body, which leaves the stack.
    if (--body->ref_count == 0)
        delete body;
    EXPECT_FALSE(on_stack(body));
}

TEST(ActGlueHolder, EndingTheOnlyHolderOfABodyEndsTheBody) {
    using holder_t = tavrin::process::immediate::process_t;
    auto holder = std::make_unique<holder_t>("Camp");
    // Here the count is left as the constructor set it, so the holder's share is the last one and
    // no delete is needed in the test.
    const CProcess* body = holder->body = new holder_t::body_t(holder.get(), nullptr);
    ASSERT_TRUE(on_stack(body));
    holder.reset();
    EXPECT_FALSE(on_stack(body));
}

}  // namespace act_glue
}  // namespace act_testing
