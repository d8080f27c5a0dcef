// The trap presentation of an act: the token the placed objects keep, its
// release at the act's follow, the floor objects placed on a list of cells
// and the log line naming the unit.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "base/text_convert.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/traps_zones/trap_presentation.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/recording/call_text.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace act = tavrin::battle::act;
namespace logic = tavrin::battle::logic;
using cell_t = tavrin::horizontal_t<std::int32_t>;

constexpr std::int32_t scatter_hero_id = 10;
constexpr std::int32_t scatter_spike_id = 0x01000007;
// Key into text group 2. The next key, 513, is deliberately not defined by SetUp, and the missing
// text test relies on that.
constexpr std::int32_t placed_text = 512;

// Copies the converted text into a std::string, so expectations compare contents and not pointers.
std::string utf8(const act::log_text_t& text) {
    return reinterpret_cast<const char*>(WideToUtf8(text.c_str()));
}

// Sets up one floor battle with a hero at (2, 2) and a bare act made for him. The presentation
// calls leave results in two places, which the tests read back separately: suborders appended to
// action_, and objects put on the battle's floor. Nothing clears either between calls within a
// test, so a second call adds to what the first one left.
class EmitTraps : public testing::Test {
protected:
    void SetUp() override {
        tavrin::info::unitinf_t spike = battle_kit::unit_row({.id = scatter_spike_id, .kind = 3});
        battle_.unit_records({battle_kit::unit_row({.id = scatter_hero_id}), spike});
        // Group 1 holds names by unit id, group 2 the log lines by key. In the line, <unit> gives
        // way to the hero's name and <d> is dropped, so it reads "Hero sets traps." apart from the
        // colour tags.
        data_.texts(
            {{1, {{scatter_hero_id, "Hero"}}}, {2, {{placed_text, "<unit> sets <d>traps."}}}});
        hero_ = battle_.player(2, 2, scatter_hero_id);
        // A value unlikely to arise by itself, so that finding it in the log line shows the serial
        // was taken from the globals.
        battle_.system().globals->kept.act_serial = 77;
        action_ = std::make_unique<act::action_t>(*hero_, tavrin::info::skillinf_t{},
                                                  act::action_t::creation_t{});
    }

    // The context borrows the act, the system and the unit as raw pointers, so it must not outlive
    // the fixture. The footprint is half open: x 1 and 2, y 1 and 2 are inside.
    logic::trap_presentation_t Context(std::vector<cell_t> cells) {
        logic::trap_presentation_t c;
        c.action = action_.get();
        c.system = &battle_.system();
        // Finds the spike by id, which works only after SetUp has registered the unit records.
        c.record = tavrin::info::find_unitinf(scatter_spike_id);
        c.cells = std::move(cells);
        c.footprint = {1, 1, 3, 3};
        c.unit = hero_.get();
        return c;
    }

    // The floor objects by serial: their cells.
    std::vector<cell_t> Placed() {
        std::vector<std::shared_ptr<tavrin::battle::unit::lower_t>> all =
            battle_.system().lowers->objects_in_rect({0, 0, 14, 5});
        // Serials stand for the order of placement here, so the newest objects end up at the back
        // of the list.
        std::sort(all.begin(), all.end(),
                  [](const auto& a, const auto& b) { return a->serial < b->serial; });
        std::vector<cell_t> cells;
        for (const auto& o : all)
            cells.push_back({o->x, o->y});
        return cells;
    }

    // A suborder of another type gives null, but an index past the end throws, so tests check the
    // list's size first.
    const act::discard_object_t<4>* Discard(std::size_t k) const {
        return dynamic_cast<const act::discard_object_t<4>*>(action_->suborders.at(k).get());
    }
    const act::show_log_t<5>* Line(std::size_t k) const {
        return dynamic_cast<const act::show_log_t<5>*>(action_->suborders.at(k).get());
    }

    // Declaration order matters: data_ is built on battle_.tree, and destruction runs backwards,
    // so the act goes before the hero and both before the battle.
    battle_kit::floor_battle_t battle_;
    battle_kit::floor_data_t data_{battle_.tree};
    std::shared_ptr<tavrin::battle::unit::player_unit_t> hero_;
    std::unique_ptr<act::action_t> action_;
};

TEST_F(EmitTraps, TheScatterStepGetsTheTokenTheActReleasesAtTheFollow) {
    std::shared_ptr<void> seen;
    // The step keeps a copy of the token in seen, so it can be compared after the call has
    // returned. Without a text key no log line is added, which leaves one suborder.
    logic::present_trap_scatter(
        Context({}), [&](const std::shared_ptr<void>& token) { seen = token; }, std::nullopt);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t*>(seen.get()), 0);
    ASSERT_EQ(action_->suborders.size(), 1u);
    const auto* discard = Discard(0);
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(discard->moment, 4);
    EXPECT_EQ(discard->object, seen);
    // The act and the step's copy hold it, nobody else.
    EXPECT_EQ(seen.use_count(), 2);
}

TEST_F(EmitTraps, AKeyAddsTheLineWithTheUnitsNameAtTheResult) {
    // An empty step is accepted: the discard is still appended first and the line second.
    logic::present_trap_scatter(Context({}), nullptr, placed_text);
    ASSERT_EQ(action_->suborders.size(), 2u);
    ASSERT_NE(Discard(0), nullptr);
    const auto* line = Line(1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->moment, 5);
    EXPECT_EQ(line->serial, 77u);
    // Group 2's text without its short tags; the player's name in the
    // party colour.
    EXPECT_EQ(utf8(line->text), "[80ffff]Hero[] sets traps.");
}

TEST_F(EmitTraps, FloorObjectsArePlacedOnTheCellsInOrderHoldingTheToken) {
    const std::size_t before = Placed().size();
    // Marks the end of the recording so far, so operations from the set-up are not counted below.
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    // The cells are in neither row nor column order, so a sorted placement would fail the
    // comparison.
    logic::present_floor_objects(Context({{4, 3}, {1, 1}, {2, 3}}), placed_text);
    const std::vector<cell_t> placed = Placed();
    // Must stop the test on a shortfall, since the next check steps back three places from the
    // end.
    ASSERT_EQ(placed.size(), before + 3);
    EXPECT_EQ(std::vector<cell_t>(placed.end() - 3, placed.end()),
              (std::vector<cell_t>{{4, 3}, {1, 1}, {2, 3}}));
    ASSERT_EQ(action_->suborders.size(), 2u);
    const auto* discard = Discard(0);
    ASSERT_NE(discard, nullptr);
    ASSERT_NE(discard->object, nullptr);
    // Each placed actor is hidden and held on the token until it is
    // released: one hide and one wait per object.
    const std::vector<std::string> names = battle_kit::op_names(battle_.built(from));
    EXPECT_EQ(std::count(names.begin(), names.end(), "hide_actor"), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), "unit_wait"), 3);
    ASSERT_NE(Line(1), nullptr);
}

// Inside the footprint (x0 <= x < x1, y0 <= y < y1 of [1,1,3,3)) an object
// is placed with the presentation flag: its actor is made behind a join over
// the work the container holds (here a 1 s wait); outside it starts at once.
TEST_F(EmitTraps, ACellInsideTheFootprintWaitsBehindTheWorkUnderWay) {
    tavrin::battle::system_t& system = battle_.system();
    system.init_token.reset();
    ASSERT_NE(system.interface_view, nullptr);
    const auto container = system.interface_view->container();
    // The wait has to be in the container before the objects are presented, otherwise there is no
    // work for the join to wait on.
    container->push(system.interface_view->wait_time(1.0));
    const std::size_t before = Placed().size();
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    logic::present_floor_objects(Context({{2, 2}, {3, 2}, {1, 3}, {0, 1}}), std::nullopt);
    ASSERT_EQ(Placed().size(), before + 4);
    // Lists the cells whose actors have really been made, in order of creation, by matching each
    // object's serial against the recorded create_actor calls.
    const auto created = [&] {
        std::vector<cell_t> cells;
        const auto all = battle_.system().lowers->objects_in_rect({0, 0, 14, 5});
        for (std::size_t k = from; k < battle_.rig.kit.recorder.lines.size(); ++k) {
            const std::string& line = battle_.rig.kit.recorder.lines[k];
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (line.rfind("t=", 0) != 0)
                continue;  // built, not yet run
            for (const auto& o : all)
                if (line.find("create_actor(" + std::to_string(o->serial)) != std::string::npos)
                    cells.push_back({o->x, o->y});
        }
        return cells;
    };
    // One frame of 1/60 s is far short of the 1 s wait, so the actor for (2, 2) is still held
    // back, although its object is already on the floor.
    container->drive(1.0 / 60.0);
    // (3, 2) is past x1 = 3; (0, 1) before x0 = 1; (1, 3) past y1 = 3.
    EXPECT_EQ(created(), (std::vector<cell_t>{{3, 2}, {1, 3}, {0, 1}}));
}

TEST_F(EmitTraps, NoCellsStillAppendTheDiscardAndTheLine) {
    const std::size_t before = Placed().size();
    logic::present_floor_objects(Context({}), placed_text);
    EXPECT_EQ(Placed().size(), before);
    ASSERT_EQ(action_->suborders.size(), 2u);
    ASSERT_NE(Discard(0), nullptr);
    // With no object placed, no actor shares the token and the discard is its sole owner.
    EXPECT_EQ(Discard(0)->object.use_count(), 1);
    ASSERT_NE(Line(1), nullptr);
    EXPECT_EQ(utf8(Line(1)->text), "[80ffff]Hero[] sets traps.");

    // Appends to the same act: two suborders from the first call plus one discard make three, with
    // the new one at index 2.
    logic::present_floor_objects(Context({}), std::nullopt);
    EXPECT_EQ(action_->suborders.size(), 3u);
    EXPECT_NE(Discard(2), nullptr);
}

TEST_F(EmitTraps, AMissingTextGivesAnEmptyLine) {
    // Key 513 has no text in group 2. The line is still appended, so the act keeps two suborders,
    // but its text is empty.
    logic::present_trap_scatter(Context({}), nullptr, placed_text + 1);
    ASSERT_EQ(action_->suborders.size(), 2u);
    ASSERT_NE(Line(1), nullptr);
    EXPECT_TRUE(Line(1)->text.empty());
}

}  // namespace
