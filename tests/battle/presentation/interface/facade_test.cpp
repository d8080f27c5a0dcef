// The facade and its state: how they are made and unmade, the order of the
// root containers within a step, the ports, the adventure-request callback
// and the node searches.

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor_binding.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/flow_callbacks.h"
#include "battle/presentation/interface/geometry.h"
#include "battle/presentation/interface/host/core_host.h"
#include "battle/presentation/interface/motion_table.h"
#include "battle/presentation/interface/waits.h"
#include "core/core.h"
#include "core/scene.h"
#include "facade_fixture.h"

namespace facade_testing {
namespace {

// A command that notes each drive its container gives it.
class drive_note_t : public command_t, public tavrin::driver::has_on_drive_t {
public:
    // The vector is borrowed, not owned: it must outlive the last drive of this command, since
    // on_drive writes through the pointer.
    drive_note_t(std::vector<std::string>* notes, std::string name)
        : command_t(nullptr), notes_(notes), name_(std::move(name)) {}
    void on_drive() override { notes_->push_back(name_); }

private:
    std::vector<std::string>* notes_;
    std::string name_;
};

// The live advancer nodes of the core, in walking order, by priority.
std::vector<std::int32_t> LivePriorities(tavrin::core::core_t& core) {
    // Sorting comes first because entries added since the last sort need not stand in their
    // walking place yet.
    core.advancers().sort_if_changed();
    std::vector<std::int32_t> out;
    for (const auto& weak : core.advancers().entries())
        if (const auto node = weak.lock())
            out.push_back(node->priority());
    return out;
}

using Facade = FacadeFixture;

TEST_F(Facade, TheStateJoinsTheCoreWithItsContainersAndItsOwnAdvance) {
    step_harness_t& h = Make();
    const std::vector<std::int32_t> priorities = LivePriorities(h.core());
    // Priorities are signed. The two values with the top bit set become -2147483646 and
    // -2147483645, so they sort ahead of the two large positive ones; compared as unsigned they
    // would come last.
    const std::vector<std::int32_t> expected = {static_cast<std::int32_t>(0x80000002u),
                                                static_cast<std::int32_t>(0x80000003u), 0x7FFFFFFD,
                                                0x7FFFFFFE /* the 3D scene */};
    EXPECT_EQ(priorities, expected);
    EXPECT_EQ(F().sub_container()->detail()->priority(), implement_t::kSubPriority);
    EXPECT_EQ(F().container()->detail()->priority(), implement_t::kMainPriority);
    EXPECT_EQ(h.state().priority(), implement_t::kAdvancePriority);
    EXPECT_EQ(h.state().owner(), &F());
    EXPECT_EQ(h.state().core(), &h.core());
    EXPECT_EQ(h.state().adventure(), &h.adventure());
    EXPECT_EQ(h.state().display_flags, 0);
    // `made` counts the ports the makers have built, `alive` those not yet destroyed. They agree
    // here because no port has gone while the facade lives.
    EXPECT_EQ(h.kit().made, 5);
    EXPECT_EQ(h.kit().alive, 5);
}

TEST_F(Facade, DroppingTheFacadeReleasesItsPortsAndContainers) {
    step_harness_t& h = Make();
    // Held weakly so that the test itself doesn't keep the container alive past the facade.
    std::weak_ptr<tavrin::driver::container_t> sub = F().sub_container();
    h.drop_facade();
    EXPECT_EQ(h.kit().alive, 0);
    EXPECT_TRUE(sub.expired());
    // What remains is the 3D scene's advancer, which belongs to the harness's scene and not to the
    // facade.
    const std::vector<std::int32_t> left = {0x7FFFFFFE};
    EXPECT_EQ(LivePriorities(h.core()), left);
}

TEST_F(Facade, TheSubContainerDrivesBeforeTheMainContainerInOneStep) {
    std::vector<std::string> notes;
    // Pushed in the opposite order to the one expected, so the result can come only from the
    // containers' priorities and not from the order of the pushes.
    F().container()->push(node_ptr(std::make_shared<drive_note_t>(&notes, "main")));
    F().sub_container()->push(node_ptr(std::make_shared<drive_note_t>(&notes, "sub")));
    H().step(0.125);
    const std::vector<std::string> expected = {"sub", "main"};
    EXPECT_EQ(notes, expected);
}

TEST_F(Facade, AnAbsentPortIsLoggedOnceWhenTheFacadeIsMade) {
    kit_options_t none;
    none.hud = none.actors = none.camera = none.effects = none.sound = false;
    Make(none);
    const std::vector<std::u16string> lines = {
        u"error: interface_t: the HUD port is not installed",
        u"error: interface_t: the actors port is not installed",
        u"error: interface_t: the camera port is not installed",
        u"error: interface_t: the effects port is not installed",
        u"error: interface_t: the sound port is not installed",
    };
    for (const std::u16string& line : lines)
        EXPECT_EQ(LogCount(line), 1);

    // Their operations answer nodes that do nothing, and plain answers.
    for (const node_ptr& node : {F().play_motion(5, 8), F().log(1, u"x"), F().follow(5),
                                 F().singly(1, {}, 5, {}), F().se(u"se001", 1.0f)}) {
        ASSERT_NE(node, nullptr);
        // A push into a root container starts the node at once. A node that does nothing is
        // therefore already stopped when the push returns, without a step.
        F().container()->push(node);
        EXPECT_TRUE(node->stopped());
    }
    // The queries must answer without a port behind them: not busy, zero time, zero extent, not on
    // screen, no actor.
    EXPECT_FALSE(F().is_actor_busy(5));
    EXPECT_EQ(F().motion_time_of(5, 8), 0.0);
    EXPECT_EQ(F().actor_extent(5).height, 0.0f);
    EXPECT_FALSE(F().on_screen({1, 1}));
    EXPECT_EQ(H().state().find_actor(5), nullptr);
    for (const std::u16string& line : lines)
        EXPECT_EQ(LogCount(line), 1) << "logged when made, not when used";
}

TEST_F(Facade, OnlyTheMissingPortIsLogged) {
    kit_options_t options;
    options.camera = false;
    Make(options);
    EXPECT_EQ(LogCount(u"error: interface_t: the camera port is not installed"), 1);
    EXPECT_EQ(LogCount(u"error: interface_t: the actors port is not installed"), 0);
    EXPECT_EQ(H().kit().made, 4);
}

TEST_F(Facade, AThrowingStateConstructorFreesTheBlockUnrun) {
    kit_options_t options;
    options.actors_throw = true;
    // Built without a facade, so that the construction that throws happens inside EXPECT_THROW
    // below and not in Make.
    step_harness_t& h = Make(options, /*build=*/false);
    EXPECT_THROW(h.build_facade(), std::runtime_error);
    EXPECT_FALSE(h.has_facade());
    EXPECT_EQ(h.kit().made, 1) << "the HUD port was made before the actors maker threw";
    EXPECT_EQ(h.kit().alive, 0) << "and went with the half-built state";
    // Nothing of the state is left in the core: its containers and its own
    // advance were registered weakly and the block is gone.
    const std::vector<std::int32_t> left = {0x7FFFFFFE};
    EXPECT_EQ(LivePriorities(h.core()), left);
    // One more walk over the advancers after the failed build: an entry still leading to the dead
    // state would be reached here.
    h.step(0.125);
}

TEST_F(Facade, AFacadeNeedsASceneAttachedToACore) {
    tavrin::core::has_3d_t unattached;
    battle_kit::idle_script_host_t host;
    tavrin::core::has_adv_t adventure(&host);
    battle_kit::kit_t kit;
    EXPECT_THROW(interface_t(tavrin::Interface::make_core_host(&unattached, &adventure), nullptr,
                             kit.makers()),
                 std::invalid_argument);
    // The missing core is noticed before any maker is called, so a refused construction leaves no
    // port behind.
    EXPECT_EQ(kit.made, 0);
}

TEST_F(Facade, DestructionRunsNoQueuedCommand) {
    step_harness_t& h = Make();
    bool ran = false;
    // Watches the callback without owning it. The inner block ends the life of the local
    // `callback`, leaving the containers' chain as its owner; otherwise it could not expire with
    // the facade.
    std::weak_ptr<tavrin::driver::node_t> queued;
    {
        node_ptr callback = make_callback(&h.state(), [&ran] { ran = true; });
        queued = callback;
        F().container()->push(F().wait_time(0.25))->push(callback);
        F().sub_container()
            ->push(F().wait_time(0.25))
            ->push(node_ptr(make_callback(&h.state(), [&ran] { ran = true; })));
    }
    // Half of each 0.25 s wait has passed, so both callbacks are still queued when the facade
    // goes.
    h.step(0.125);
    h.drop_facade();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(queued.expired()) << "released with its container";
    // 4 x 0.125 = 0.5 s, well past the time at which the waits would have released their
    // callbacks.
    h.steps(4, 0.125);
    EXPECT_FALSE(ran);
}

TEST_F(Facade, TwoEnqueuesKeepTheirOrder) {
    int before = 0;
    int after = 0;
    // Pushed into a root, the enqueue runs during the push, so its request can be read without a
    // step.
    F().container()->push(F().enqueue(
        u"first", [&before] { before += 1; }, [&after] { after += 1; }));
    F().container()->push(F().enqueue(u"second", [&before] { before += 10; }, {}));
    const auto& requests = H().adventure().requests;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].script.empty());
    EXPECT_EQ(requests[0].label, u"first");
    EXPECT_EQ(requests[1].label, u"second");
    // The test calls the stored functions itself in place of the adventure. The two `before`
    // functions add 1 and 10, giving 11, so a function stored with the wrong request or called
    // twice would show in the sum.
    requests[0].before();
    requests[0].after();
    requests[1].before();
    EXPECT_EQ(before, 11);
    EXPECT_EQ(after, 1);
    // An empty function passed to enqueue stays empty in the request, so whoever serves requests
    // has to test it before the call.
    EXPECT_FALSE(requests[1].after);
}

TEST_F(Facade, AnEnqueueAppendsOnlyWhenItRuns) {
    const node_ptr node = F().enqueue(u"later", {}, {});
    EXPECT_TRUE(H().adventure().requests.empty());
    // Behind an unfinished wait the enqueue is queued and not run, unlike one pushed straight into
    // the root.
    F().container()->push(F().wait_time(0.125))->push(node);
    EXPECT_TRUE(H().adventure().requests.empty());
    // This step ends the 0.125 s wait, and the node behind it starts within the same step.
    H().step(0.125);
    EXPECT_EQ(H().adventure().requests.size(), 1u);
}

TEST_F(Facade, AWaitAdvBehindTwoEnqueuesEndsWhenBothAreServed) {
    bool done = false;
    F().container()
        ->push(F().enqueue(u"one", {}, {}))
        ->push(F().enqueue(u"two", {}, {}))
        ->push(node_ptr(make_wait_adv(&H().state())))
        ->push(node_ptr(make_callback(&H().state(), [&done] { done = true; })));
    // Taken by non-const reference because removing the front request is how the test plays the
    // part of the adventure serving it.
    auto& requests = H().adventure().requests;
    ASSERT_EQ(requests.size(), 2u);
    H().step(0.125);
    requests.pop_front();
    H().step(0.125);
    // One request of the two is left, so the wait holds on: it watches for the whole queue to be
    // served, not for the first one to go.
    EXPECT_FALSE(done);
    requests.pop_front();
    H().step(0.125);
    EXPECT_TRUE(done);
}

TEST_F(Facade, NodeSearchesChainAfterTheUnitsCommandsInTheirContainer) {
    // fly of unit 5 for 0.25 s in the sub container, of unit 9 in the main.
    F().sub_container()->push(F().fly(5, {1, 1}, 0.25));
    F().container()->push(F().fly(9, {1, 1}, 0.25));
    std::vector<std::string> order;
    auto note = [&](const char* what) {
        return node_ptr(make_callback(&H().state(), [&order, what] { order.push_back(what); }));
    };
    // Unit 9 flies in the main container, so in the sub container the match is the fly of unit 5.
    F().find_actors_node(9, 5)->push(note("sub 5 or 9"));
    // Zero names no unit, and unit 9 has no command in the sub container, so nothing matches and
    // the note does not wait for a fly.
    F().find_actors_node(0, 9)->push(note("sub 9"));
    F().find_main_actor_node(9)->push(note("main 9"));
    // The reverse case: unit 5 is busy in the sub container, which a search of the main one does
    // not see.
    F().find_main_actors_node(5, 0)->push(note("main 5"));
    F().find_actors_node(std::vector<unit_t>{7, 5, 5})->push(note("sub 5 or 7"));
    H().step(0.125);
    const std::vector<std::string> first = {"sub 9", "main 5"};
    EXPECT_EQ(order, first) << "nothing matched: a node started at once ends at the next drive";
    H().step(0.125);  // both flies end
    H().step(0.125);
    // Once the flies have ended, the sub container's notes precede the main one's because it
    // drives first, and the two notes behind the same fly keep the order of their pushes.
    const std::vector<std::string> all = {"sub 9", "main 5", "sub 5 or 9", "sub 5 or 7", "main 9"};
    EXPECT_EQ(order, all);
}

TEST_F(Facade, PredicatesMatchLiveNodesOfTheirUnitsAndEveryOdd) {
    struct one_t : command_t, has_actor_t {
        explicit one_t(unit_t u) : command_t(nullptr), has_actor_t(u) {}
    };
    struct several_t : command_t, has_actors_t {
        explicit several_t(std::vector<unit_t> u)
            : command_t(nullptr), has_actors_t(std::move(u)) {}
    };
    one_t five(5);
    // Given unsorted and with a duplicate: {9, 3, 9} is kept as {3, 9}.
    several_t three_and_nine({9, 3, 9});
    odd_t odd(nullptr, {});
    command_t plain(nullptr);
    EXPECT_EQ(three_and_nine.units(), (std::vector<unit_t>{3, 9}));

    EXPECT_TRUE(is_actor_t(5)(five));
    EXPECT_FALSE(is_actor_t(6)(five));
    EXPECT_TRUE(is_actor_t(9)(three_and_nine));
    EXPECT_FALSE(is_actor_t(4)(three_and_nine));
    // An odd node carries no unit, yet it matches whichever unit is asked for, even an empty list
    // as below. A plain command has no unit either but matches none.
    EXPECT_TRUE(is_actor_t(123)(odd));
    EXPECT_FALSE(is_actor_t(5)(plain));
    EXPECT_TRUE(is_actors_t({4, 5})(five));
    EXPECT_TRUE(is_actors_t({1, 9})(three_and_nine));
    EXPECT_FALSE(is_actors_t({1, 4, 10})(three_and_nine));
    EXPECT_TRUE(is_actors_t(std::vector<unit_t>{})(odd));

    const std::vector<unit_t> borrowed = {5};
    // A borrowing predicate keeps a pointer to the caller's list, and so do its copies, hence the
    // equal addresses. The list must outlive them.
    const is_actors_t copy = is_actors_t::borrowing(borrowed);
    const is_actors_t copy_of_copy = copy;
    EXPECT_EQ(&copy_of_copy.units(), &borrowed);
    const is_actors_t own({5});
    const is_actors_t copy_of_own = own;
    // A predicate that owns its list gives a copy a list of its own, so the copy does not depend
    // on the original's lifetime.
    EXPECT_NE(&copy_of_own.units(), &own.units());
    EXPECT_TRUE(copy_of_own(five));
}

TEST_F(Facade, AStoppedNodeNeverMatches) {
    const node_ptr node = F().turn(5, 2);  // a moment node of unit 5
    EXPECT_TRUE(is_actor_t(5)(*node));
    // The turn is over within the push. The same node matched just before it, so being stopped is
    // what rules it out, not its unit.
    F().container()->push(node);
    EXPECT_FALSE(is_actor_t(5)(*node));
}

TEST_F(Facade, UnitListsAreSortedWithoutDuplicatesOrZeros) {
    const unit_t ids[] = {7, 0, 3, 7};
    // Four ids read one unit_t apart, plus the extra units 5 and 0: {7, 0, 3, 7, 5, 0} loses its
    // zeros and the second 7 and is sorted to {3, 5, 7}.
    EXPECT_EQ(sorted_units(ids, 4, sizeof(unit_t), 5, 0), (std::vector<unit_t>{3, 5, 7}));
    struct record_t {
        unit_t id;
        std::int32_t other;
    } records[] = {{9, 1}, {2, 1}};
    // The stride is the size of the record, so the read goes from 9 to 2 and steps over `other`; a
    // stride of one unit would read 9 and 1.
    EXPECT_EQ(sorted_units(&records[0].id, 2, sizeof(record_t)), (std::vector<unit_t>{2, 9}));
    // With a null pointer the count of 3 is disregarded and nothing is read; the extra units still
    // count, and the repeated 4 is kept once.
    EXPECT_EQ(sorted_units(nullptr, 3, 4, 4, 4), (std::vector<unit_t>{4}));
}

struct motion_case_t {
    std::int32_t id;
    const char* name;
    std::int32_t play_mode;
    bool one_shot;
};

TEST_F(Facade, TheMotionTableNamesEveryMotion) {
    // Ids are not contiguous: after 12 the table resumes at 110. The ids 112 and -1 lie outside it
    // and must give the same blank entry as 0, not a read out of bounds. Names may repeat with
    // another play mode, as for 2 and 3.
    const motion_case_t cases[] = {
        {0, "", 0, false},       {1, "STAND", 6, false},   {2, "HUNGRY", 7, false},
        {3, "HUNGRY", 6, false}, {4, "FREEZE", 1, false},  {5, "HUG", 5, false},
        {6, "DAMAGE", 0, true},  {7, "DEAD", 2, true},     {8, "READY", 3, true},
        {9, "CHARGE", 3, true},  {10, "CAST", 3, true},    {11, "DAMAGE", 0, true},
        {12, "DAMAGE", 0, true}, {110, "DAMAGE", 0, true}, {111, "RUN", 5, false},
        {112, "", 0, false},     {-1, "", 0, false},
    };
    for (const motion_case_t& c : cases) {
        SCOPED_TRACE(c.id);
        const motion_t& m = motion_of(c.id);
        // Compared as strings, since comparing the two character pointers would test addresses and
        // not text.
        EXPECT_EQ(std::string(m.name.c_str()), c.name);
        EXPECT_EQ(m.play_mode, c.play_mode);
        EXPECT_EQ(m.one_shot, c.one_shot);
    }
}

TEST_F(Facade, ASatelliteStandsBesideOrAcrossAtLength3_75) {
    // The offset lies in the ground plane: x = 3.75 sin(angle), z = 3.75 cos(angle), about (2.60,
    // -2.70) here.
    const D3DXVECTOR3 beside = satellite_offset(0.0f, false);
    EXPECT_FLOAT_EQ(beside.x, 3.75f * std::sin(2.3736477f));
    EXPECT_FLOAT_EQ(beside.y, 0.0f);
    EXPECT_FLOAT_EQ(beside.z, 3.75f * std::cos(2.3736477f));
    // The first argument is added to the fixed angle, here 1 + 3.9095376 = 4.9095376 radians. The
    // two fixed angles add up to a full turn, so at equal facing the two places mirror each other
    // in x.
    const D3DXVECTOR3 across = satellite_offset(1.0f, true);
    EXPECT_FLOAT_EQ(across.x, 3.75f * std::sin(1.0f + 3.9095376f));
    EXPECT_FLOAT_EQ(across.z, 3.75f * std::cos(1.0f + 3.9095376f));
    EXPECT_NEAR(std::hypot(across.x, across.z), 3.75f, 1e-5f);
}

}  // namespace
}  // namespace facade_testing
