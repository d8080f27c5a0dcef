// Companions leaving and joining: the dismissal inside an act (quiet or
// not, hit levels), the release orders between acts, the arrival texts,
// on the 7 x 7 kit room.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/relocate/arrivals.h"
#include "battle/rules/logic/action/relocate/battle_rules_logic_action_relocate_install.h"
#include "battle/rules/logic/action/relocate/departures.h"
#include "battle/state/data/hooks.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/params.h"
#include "relocate_board.h"
#include "tlib/tdl_writer.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

// Group 1: the unit names; group 2: the texts these routines use, each
// naming its key and tags so a test sees which text was taken.
std::string arrival_texts() {
    // The table is one object with the group number as key, each group being an object from text
    // key to text. The inner braces bound the lifetime of each group variable, so the key "2" is
    // written after the first group has ended.
    auto w = tavrin::tdl::writer_t::open_object();
    w.put_string("1");
    {
        auto group = w.begin_object();
        for (const auto& [id, name] :
             std::vector<std::pair<int, std::string>>{{relocate_board::valet_id, "Kit"},
                                                      {relocate_board::enemy_id, "Wolf"},
                                                      {relocate_board::player_id, "Hero"}}) {
            // Keys and values go through the same put_string call, so their order matters: the
            // decimal id first, then its text.
            w.put_string(std::to_string(id).c_str());
            w.put_string(name.c_str(), static_cast<int>(name.size()));
        }
    }
    w.put_string("2");
    {
        auto group = w.begin_object();
        for (const auto& [key, text] :
             std::vector<std::pair<int, std::string>>{{93, "t93 <unit>"},
                                                      {243, "t243 <unit> <col>"},
                                                      {248, "t248 <unit> <col>"},
                                                      {238, "t238 <unit>"},
                                                      {239, "t239 <unit>"},
                                                      {241, "t241 <unit>"}}) {
            w.put_string(std::to_string(key).c_str());
            w.put_string(text.c_str(), static_cast<int>(text.size()));
        }
    }
    const std::vector<std::uint8_t> bytes = w.finish();
    // The bytes are copied by range, not as a C string, so a zero byte in the table would not cut
    // it short.
    return std::string(bytes.begin(), bytes.end());
}

// Narrows UTF-16 text for comparison with plain literals. A code unit from 0x80 up becomes '?', so
// a surrogate pair gives two of them, and expected texts have to stay in ASCII.
std::string utf8(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        out += static_cast<char>(c < 0x80 ? c : '?');
    }
    return out;
}

// Fixture for leaving and joining. It replaces the battle texts with the table above, so an
// expected string such as "t238 ..." proves which key was looked up, and its helpers read results
// back from an act or an order list.
class Arrivals : public relocate_board::Board {
protected:
    void SetUp() override {
        // The file is written before the reset so that lookups made after it find this table. The
        // text state lives outside the fixture, which is why TearDown resets it again for the
        // tests that follow.
        battle_.tree.Write("data/btText.dat", arrival_texts());
        tavrin::bttext::reset();
    }
    void TearDown() override { tavrin::bttext::reset(); }

    // Counts the log lines of moment type 3. The cast yields null for a suborder of another class,
    // show_log_t<4> included, and such a suborder adds 0.
    static std::size_t log3_lines(const act::action_t& a) {
        std::size_t n = 0;
        for (const auto& s : a.suborders) {
            n += dynamic_cast<const act::show_log_t<3>*>(s.get()) != nullptr ? 1 : 0;
        }
        return n;
    }
    // Finds the act's entry for a unit by serial, or null when the act has none. The pointer goes
    // into the act's own subjects vector, so adding a subject may invalidate it.
    static const act::subject_t* subject_of(const act::action_t& a, const unit::unit_t& u) {
        for (const act::subject_t& s : a.subjects) {
            if (s.id == static_cast<gameid::UNIT_ID>(u.serial)) {
                return &s;
            }
        }
        return nullptr;
    }
    // Reduces each dumped order to its class name, the text before the first space. For a line
    // without a space, find returns npos and substr keeps the whole line.
    std::vector<std::string> order_classes(const act::order_list_t& orders) {
        std::vector<std::string> out;
        for (const std::string& line : dump(orders)) {
            out.push_back(line.substr(0, line.find(' ')));
        }
        return out;
    }
};

struct leave_case_t {
    const char* name;
    bool quiet;
    // Hit level given to the companion's subject before the call; 0 means that the act has no
    // subject for it yet.
    std::int32_t hit;
    // Expected.
    bool left;
    std::int32_t hit_after;
    std::size_t lines;
};

std::ostream& operator<<(std::ostream& os, const leave_case_t& c) {
    return os << c.name;
}

// A companion leaves unless its subject has hit level 1; hit level 0
// becomes 2; the line (text 238) is written unless quiet.
const leave_case_t leave_cases[] = {
    {"loud, new subject", false, 0, true, 2, 1},
    {"quiet, new subject", true, 0, true, 2, 0},
    {"hit level 2 kept", false, 2, true, 2, 1},
    {"hit level 1 untouched", false, 1, false, 1, 0},
};

class ValetsLeaveAct : public Arrivals, public ::testing::WithParamInterface<leave_case_t> {
protected:
    void SetUp() override { Arrivals::SetUp(); }
    void TearDown() override { Arrivals::TearDown(); }
};

TEST_P(ValetsLeaveAct, FollowsTheHitLevelAndTheQuietFlag) {
    const leave_case_t& c = GetParam();
    auto p = player(3, 3);
    auto v = valet(4, 3);
    auto a = act_of(*p);
    // With hit 0 the companion is deliberately not added, so the subject found after the call must
    // have been created by valets_leave_act itself.
    if (c.hit != 0) {
        a->subjects.emplace_back(*v);
        a->subjects.back().hit() = c.hit;
    }
    // The list takes a second reference and v keeps its own. The unit therefore outlives its
    // removal from the unit map, and its HP can still be read below.
    std::vector<std::shared_ptr<unit::unit_t>> leaving{v};
    logic::valets_leave_act(system(), *a, leaving, c.quiet);
    EXPECT_EQ(system().units.count(v->serial), c.left ? 0u : 1u);
    // Leaving also puts the HP under 1.0, while a companion that stays keeps its HP at 1.0 or
    // more.
    EXPECT_EQ(v->raw_hp() < 1.0, c.left);
    const act::subject_t* s = subject_of(*a, *v);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->hit(), c.hit_after);
    // Result 3 marks a unit as sent back. captured_departure_orders ignores that value, so this
    // departure is not handled a second time as a capture.
    EXPECT_EQ(s->capture_result, c.left ? 3 : 0);
    EXPECT_EQ(log3_lines(*a), c.lines);
    // The caller's list is changed in place: the entry of a companion that left becomes null, and
    // one held back by hit level 1 stays in the list.
    EXPECT_EQ(leaving[0] == nullptr, c.left);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValetsLeaveAct, ::testing::ValuesIn(leave_cases));

TEST_F(Arrivals, TheDepartureLineNamesTheCompanion) {
    auto p = player(3, 3);
    auto v = valet(4, 3);
    auto a = act_of(*p);
    std::vector<std::shared_ptr<unit::unit_t>> leaving{v};
    logic::valets_leave_act(system(), *a, leaving, false);
    // The line has to be the last suborder of the departure; one pushed after it would make this
    // cast fail.
    const auto* line = dynamic_cast<const act::show_log_t<3>*>(a->suborders.back().get());
    ASSERT_NE(line, nullptr);
    // <unit> expands to the name inside a colour tag, so "t238 <unit>" becomes "t238
    // [80ffff]Kit[]".
    EXPECT_EQ(utf8(std::u16string(line->text.c_str())), "t238 [80ffff]Kit[]");
}

TEST_F(Arrivals, AReleasedCompanionLeavesWithItsLineEffectRemovalAndDarkness) {
    auto p = player(3, 3);
    auto v = valet(4, 3);
    act::order_list_t orders;
    battle_.rig.hook_calls.clear();
    // The same companion is passed for both unit arguments, so the orders are keyed to the one
    // that leaves.
    EXPECT_TRUE(logic::valet_departure_orders(orders, *v, *v, p.get()));
    EXPECT_EQ(system().units.count(v->serial), 0u);
    EXPECT_LT(v->raw_hp(), 1.0);
    // The line, the departure effect 31 keyed to the key unit, the removal
    // (style 3), then the darkness order through its hook.
    const std::vector<std::string> classes = order_classes(orders);
    // A lower bound, since the test fixes the first two orders and the last one but leaves room
    // for others between them.
    ASSERT_GE(classes.size(), 3u);
    EXPECT_EQ(classes[0], "log_t");
    EXPECT_EQ(classes[1], "singly_od");
    // The space after the serial is part of the search, so that serial 5 does not match "key=51".
    EXPECT_NE(dump(orders)[1].find("key=" + std::to_string(v->serial) + " "), std::string::npos);
    EXPECT_NE(dump(orders)[1].find("singly_id=31"), std::string::npos);
    EXPECT_EQ(classes.back(), "dead_to_hide_t");
    EXPECT_EQ(battle_.rig.hook_calls.back(), "push_show_dark " + std::to_string(p->serial) + " 0");
}

TEST_F(Arrivals, AReleasedEnemyGetsItsDefeatReport) {
    auto p = player(3, 3);
    auto e = enemy(5, 5);
    act::order_list_t orders;
    battle_.rig.hook_calls.clear();
    // No last unit is given here, and the darkness hook below then reports serial 0 where the
    // companion's release reported the player's.
    EXPECT_TRUE(logic::enemy_release_orders(orders, *e, *e, nullptr));
    EXPECT_EQ(system().units.count(e->serial), 0u);
    const std::vector<std::string> classes = order_classes(orders);
    ASSERT_GE(classes.size(), 2u);
    EXPECT_EQ(classes[0], "log_t");
    EXPECT_EQ(classes[1], "singly_od");
    EXPECT_EQ(battle_.rig.hook_calls.back(), "push_show_dark 0 0");
}

struct text_case_t {
    const char* name;
    std::int32_t variant;
    // Record id of the unit to be named in place of <col>. In variant 1 the ids 0 and 1 stand for
    // no name and lead to the plain text 93.
    std::int32_t name_id;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const text_case_t& c) {
    return os << c.name;
}

const text_case_t text_cases[] = {
    {"variant 1 names the replaced unit", 1, relocate_board::enemy_id, "t243 [80ffff]Kit[] Wolf"},
    {"variant 1 with name id 1 is plain", 1, 1, "t93 [80ffff]Kit[]"},
    {"variant 1 with name id 0 is plain", 1, 0, "t93 [80ffff]Kit[]"},
    {"variant 2 always names", 2, relocate_board::player_id, "t248 [80ffff]Kit[] Hero"},
    {"variant 0 is plain", 0, relocate_board::enemy_id, "t93 [80ffff]Kit[]"},
};

class ArrivalText : public Arrivals, public ::testing::WithParamInterface<text_case_t> {
protected:
    void SetUp() override { Arrivals::SetUp(); }
    void TearDown() override { Arrivals::TearDown(); }
};

TEST_P(ArrivalText, TakesTheTextOfItsVariant) {
    const text_case_t& c = GetParam();
    auto v = valet(4, 3);
    // For variant 1 with the wolf's id, text 243 is "t243 <unit> <col>": <unit> becomes the
    // coloured "[80ffff]Kit[]" and <col> the bare "Wolf".
    EXPECT_EQ(utf8(logic::valet_arrival_text(*v, c.variant, c.name_id)), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrivalText, ::testing::ValuesIn(text_cases));

TEST_F(Arrivals, ACompanionAlreadyPresentDoesNotJoinAgain) {
    player(3, 3);
    valet(4, 3);
    act::order_list_t orders;
    // The companion asked for is the one placed at (4, 3), so the call returns null before any
    // order is added.
    EXPECT_EQ(logic::emit_valet_orders(system(), orders, relocate_board::valet_id, 0, std::nullopt,
                                       0, nullptr),
              nullptr);
    EXPECT_TRUE(orders.empty());
}

TEST_F(Arrivals, AnEmptyCategoryChangesNothingNotEvenTheStream) {
    player(3, 3);
    auto& dungeon = battle_.rig.game.dungeon_record;
    // Reading the generator does not advance it, so equal values before and after the command show
    // that no draw was made.
    const std::uint32_t before = dungeon.generator(17);
    const int changes = battle_.rig.game.dungeon_changes;
    act::order_list_t orders;
    logic::companion_command_t command;
    // Unlike PendingCommand below, this fixture lists no companions under the call id, which
    // leaves nothing to draw from.
    command.call_id = 0x7123;
    EXPECT_EQ(logic::emit_companion_command(system(), orders, command, nullptr), nullptr);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(dungeon.generator(17), before);
    EXPECT_EQ(battle_.rig.game.dungeon_changes, changes);
}

// The pending companion command of the dungeon record, carried out by the
// filled hook slot: call id 0x7123 lists 300 (weight 2) and 302 (weight
// 1); the command replaces 300, so 302 is the one candidate left.
class PendingCommand : public Arrivals {
protected:
    void SetUp() override {
        Arrivals::SetUp();
        // Companion records are kept in the global saved state. They are cleared before and after
        // each test so that a level stored by one cannot show up in another.
        tavrin::data::saved_state().dvalet.reset();
        auto w = tavrin::tdl::writer_t::open_object();
        // The category key is the call id in decimal: 0x7123 = 28963. It has to match the call_id
        // set in leave_command.
        w.put_string("28963");
        {
            // The three guards are destroyed in reverse order at the closing brace: the set, then
            // the array, then the entry. Within the set the key is the weight and the value the
            // companion id.
            auto entry = w.begin_object();
            w.put_string("deliverable");
            auto sets = w.begin_array();
            auto set = w.begin_object();
            w.put_string("2");
            w.put_int(relocate_board::valet_id);
            w.put_string("1");
            w.put_int(relocate_board::summoned_valet_id);
        }
        gamedata_test::write_data(battle_.tree, "btParam", w.finish());
        // The parameters are reset once the new table is in place, and again in TearDown so that
        // this category does not reach later tests.
        tavrin::info::reset_para();
        tavrin::battle::logic::install_relocation_hooks(hooks_);
    }
    void TearDown() override {
        tavrin::info::reset_para();
        tavrin::data::saved_state().dvalet.reset();
        Arrivals::TearDown();
    }
    // Puts a command for the cell (x, y) into the dungeon record, which takes ownership of it. The
    // hook later empties that slot, so a test has to call this again for each command it wants
    // carried out.
    void leave_command(std::int32_t x, std::int32_t y) {
        auto command = std::make_unique<tavrin::data::companion_command_record_t>();
        command->x = x;
        command->y = y;
        command->level = {4, 4, 0};
        // Excludes 300 from the draw although it has the larger weight, which makes the outcome
        // independent of the random number.
        command->replaced_id = relocate_board::valet_id;
        command->call_id = 0x7123;
        battle_.rig.game.dungeon_record.companion_command = std::move(command);
    }

    tavrin::battle::battle_hooks_t hooks_;
};

TEST_F(PendingCommand, NoPendingCommandYieldsNobodyAndLeavesTheRecord) {
    player(3, 3);
    const int changes = battle_.rig.game.dungeon_changes;
    act::order_list_t orders;
    EXPECT_EQ(hooks_.companion_command(system(), orders), nullptr);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(battle_.rig.game.dungeon_changes, changes);
}

TEST_F(PendingCommand, TheCommandIsTakenOutAndItsCompanionAppearsOnItsCell) {
    player(3, 3);
    leave_command(6, 2);
    auto& dungeon = battle_.rig.game.dungeon_record;
    // A copy of stream 17 is stepped once to predict its state. The match below shows that the
    // command costs exactly one draw, even with a single candidate left.
    tavrin::Xorshift::xorshift_t<32> stepped(dungeon.generator(17));
    stepped.next();
    act::order_list_t orders;
    const std::shared_ptr<unit::unit_t> made = hooks_.companion_command(system(), orders);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->member_id, relocate_board::summoned_valet_id);
    // The rectangle is half open: a 1 x 1 unit on the cell (6, 2) ends at (7, 3).
    EXPECT_EQ(made->footprint, (tavrin::h_rect_t<std::int32_t>{6, 2, 7, 3}));
    EXPECT_EQ(dungeon.companion_command, nullptr);
    EXPECT_EQ(dungeon.generator(17), stepped.state());
    // The companion's record takes the command's level (its unit record
    // has the summoned flag).
    ASSERT_NE(tavrin::data::peek_valet(relocate_board::summoned_valet_id), nullptr);
    EXPECT_EQ(tavrin::data::peek_valet(relocate_board::summoned_valet_id)->level,
              (tavrin::data::level_exp_t{4, 4, 0}));
    // Unkeyed: the discard, the effect 35, the cockpit entry and the line.
    const std::vector<std::string> lines = dump(orders);
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 can match at the start of the line alone, so this is a prefix test
    // that leaves the remaining fields unchecked.
    EXPECT_EQ(lines[0].rfind("discard_t key=0 keys=[] A=0 B=0 mode=0 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("singly_od key=0 keys=[] A=0 B=0 mode=0 ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("add_valet_cockpit_t key=0 keys=[] A=0 B=0 mode=0 ", 0), 0u)
        << lines[2];
    EXPECT_NE(lines[1].find(" singly_id=35 subject={"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" valet_key=302 "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("log_t ", 0), 0u) << lines[3];
    // Key 248 is the text of variant 2, so a companion brought by a command arrives with that
    // variant.
    EXPECT_NE(lines[3].find("t248 "), std::string::npos) << lines[3];
    // Taken out: a second step finds no command.
    act::order_list_t again;
    EXPECT_EQ(hooks_.companion_command(system(), again), nullptr);
    EXPECT_TRUE(again.empty());
}

TEST_F(PendingCommand, ACommandWhoseCompanionCannotComeIsStillTakenOut) {
    player(3, 3);
    // 302 is present already: the draw is made, nobody joins.
    valet(5, 5, 4, relocate_board::summoned_valet_id, relocate_board::summoned_valet_id);
    // The cell (6, 2) is free, so it is the companion's presence at (5, 5) that prevents the
    // arrival, not a blocked cell.
    leave_command(6, 2);
    act::order_list_t orders;
    EXPECT_EQ(hooks_.companion_command(system(), orders), nullptr);
    EXPECT_TRUE(orders.empty());
    // The command is used up even though nobody came, so a later step does not try it again.
    EXPECT_EQ(battle_.rig.game.dungeon_record.companion_command, nullptr);
}

}  // namespace
