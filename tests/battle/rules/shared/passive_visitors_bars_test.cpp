// Skill bars: the two barred-skill sets built from a unit's bar passives
// (kinds 87, 117, 162, 165, 122) and the filters over the AI's candidates
// and the act's granted rows, with the bar visitors on kit rows.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/shared/skill_bars.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/unit_records.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/test_unit.h"

namespace battle_passive_visitors_bars {

namespace logic = tavrin::battle::logic;
namespace unit_ns = tavrin::battle::unit;
namespace info = tavrin::info;
using battle_kit::passive_row_t;
using ids_t = std::set<std::int32_t>;

// The fixture's `player()` and `npc()` both grant this group, so a row naming it tests the case of
// a group that is held.
constexpr std::int32_t held_group = 0x24000070;
// No unit of this file is granted this group. A kind-87 row that names it with p2 0 therefore bars
// its skill on either unit.
constexpr std::int32_t lacked_group = 0x24000071;

// A learn entry per skill id; candidates point into them.
class learn_entries_t {
public:
    // Appends a fresh entry on each call, even for an id seen before, and hands out a reference
    // into the vector. The candidate is usable only as long as this object lives.
    logic::skill_candidate_t candidate(std::int32_t skill_id) {
        const unit_ns::learn_entry_t& entry = entries_.emplace_back(skill_id, 1, 100, 1.0f);
        return {entry.ref(), 0, 1};
    }

private:
    // The capacity is taken up front because candidates refer to the elements: growth past 64
    // entries would move them and leave earlier candidates dangling. The largest user makes 18
    // (six cases of three ids). Returning the local vector moves it or builds it in place, so the
    // reserved buffer survives.
    std::vector<unit_ns::learn_entry_t> entries_ = [] {
        std::vector<unit_ns::learn_entry_t> reserved;
        reserved.reserve(64);
        return reserved;
    }();
};

// A candidate without an entry is written as 0 instead of being skipped, so the result keeps the
// length and order of the list and shows which places the filter removed.
std::vector<std::int32_t> ids_of(const std::vector<logic::skill_candidate_t>& candidates) {
    std::vector<std::int32_t> ids;
    for (const logic::skill_candidate_t& candidate : candidates) {
        ids.push_back(candidate.entry ? candidate.entry.skill_id() : 0);
    }
    return ids;
}

// Goes through `granted_skill_id`, which answers 0 for a null row and for a kind that grants no
// skill, such as 122. Zeros in an expected list therefore stand for rows that were kept, not for
// missing ones.
std::vector<std::int32_t> ids_of(const std::vector<const info::passiveinf_t*>& rows) {
    std::vector<std::int32_t> ids;
    for (const info::passiveinf_t* row : rows) {
        ids.push_back(logic::granted_skill_id(row));
    }
    return ids;
}

// `entries_` and `rows_` live as long as one test, and the candidate lists and row pointers lead
// into them. Lists must stay local to the test that made them.
class SkillBars : public testing::Test {
protected:
    // A player-side unit (not computer-controlled) and a computer-controlled
    // one; both hold `held_group`.
    std::shared_ptr<battle_kit::test_unit_t> player() {
        unit_ns::init_record_t init;
        init.serial = 0x20000001;
        init.side.ally = 1;
        auto made = battle_kit::make_test_unit(init);
        made->grant_group(held_group);
        return made;
    }
    // The default sets foe bit 1, which kinds 117, 165 and 122 need before they bar anything. A
    // caller that passes 0x00 or 0x01 leaves kind 87 as the one working rule.
    std::shared_ptr<battle_kit::test_npc_t> npc(std::uint8_t foe = 0x02) {
        unit_ns::init_record_t init;
        init.serial = 0x20000003;
        init.side.foe = foe;
        // Built as the kit's NPC type because the filters need an AI state: `ai_of` finds one
        // here, while the unit from `player()` has a null `ai`.
        auto made = std::make_shared<battle_kit::test_npc_t>(init);
        made->grant_group(held_group);
        return made;
    }
    std::vector<logic::skill_candidate_t> candidates(std::initializer_list<std::int32_t> ids) {
        std::vector<logic::skill_candidate_t> list;
        for (const std::int32_t id : ids) {
            list.push_back(entries_.candidate(id));
        }
        return list;
    }

    learn_entries_t entries_;
    battle_kit::passive_rows_t rows_;
};

// ---- The bar visitors

TEST_F(SkillBars, KindOneSeventeenBarsOutsideItsWindow) {
    // Window (0.0, 0.5]: 0.75 and 0 lie outside, 0.5 and 0.25 inside.
    struct case_t {
        double ratio;
        bool barred;
    };
    // NaN counts as outside because no ordered comparison with it holds, so neither bound of the
    // window can accept it.
    const case_t cases[] = {
        {0.75, true}, {0.0, true}, {0.5, false}, {0.25, false}, {std::nan(""), true}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.ratio);
        ids_t barred;
        // The visitor answers false even when it bars. The result travels through the captured
        // set, and a true answer would end a walk before the later bar rows were read.
        EXPECT_FALSE(logic::make_hp_window_bar(
            c.ratio, barred)(rows_.make({.kind = 117, .value = 31, .r1 = 0.0f, .r2 = 0.5f})));
        EXPECT_EQ(barred, c.barred ? ids_t{31} : ids_t{});
    }
}

TEST_F(SkillBars, GroupBarsReadTheUnitsGroups) {
    auto unit = player();
    // The rows name no kind, since both visitors read the columns alone and the same row can be
    // fed to each. Their senses are opposite: with p2 0, kind 87 bars p1 while the unit lacks the
    // group in value, and kind 165 bars value while the unit holds the group in p1. A p2 of 1
    // turns both around.
    struct case_t {
        passive_row_t row;
        ids_t first_87, second_87;  // kind 87: value the group, p2 the sense, p3 the set
        ids_t barred_165;           // kind 165: p1 the group, p2 the sense
    };
    const case_t cases[] = {
        {{.value = lacked_group, .p1 = 11, .p2 = 0, .p3 = 1}, {11}, {}, {}},
        {{.value = lacked_group, .p1 = 11, .p2 = 0, .p3 = 0}, {}, {11}, {}},
        // 165 reads p1 11 as a group the unit lacks.
        {{.value = held_group, .p1 = 11, .p2 = 0, .p3 = 1}, {}, {}, {}},
        {{.value = held_group, .p1 = 11, .p2 = 1, .p3 = 1}, {11}, {}, {held_group}},
        // 87 reads value 21 as a group the unit lacks and p1 as the skill.
        {{.value = 21, .p1 = held_group, .p2 = 0}, {}, {held_group}, {21}},
        {{.value = 21, .p1 = lacked_group, .p2 = 0}, {}, {lacked_group}, {}},
        {{.value = 21, .p1 = lacked_group, .p2 = 1}, {}, {}, {21}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.row.value << " " << c.row.p1 << " " << c.row.p2);
        // One row serves both visitors. For value 21, p1 `held_group`, p2 0, the first bars
        // `held_group` as a skill id, because group 21 is lacked, and the second bars 21, because
        // the group is held.
        const info::passiveinf_t& row = rows_.make(c.row);
        ids_t first;
        ids_t second;
        EXPECT_FALSE(logic::make_group_skill_bar(*unit, first, second)(row));
        EXPECT_EQ(first, c.first_87);
        EXPECT_EQ(second, c.second_87);
        ids_t barred;
        EXPECT_FALSE(logic::make_group_bar(*unit, barred)(row));
        EXPECT_EQ(barred, c.barred_165);
    }
}

TEST_F(SkillBars, KindOneSixtyTwoBarsByTheDungeonsStepPassives) {
    // An empty step map holds no row of any kind.
    tavrin::data::dungeon2_state_t dungeon2;
    // The set is shared by both calls on purpose. The first must leave it empty, so the final {42}
    // can come only from the second row.
    ids_t barred;
    EXPECT_FALSE(logic::make_dungeon_bar(
        dungeon2, barred)(rows_.make({.kind = 162, .value = 41, .p1 = 25, .p2 = 0})));
    EXPECT_TRUE(barred.empty()) << "holds a kind-25 row: no";
    EXPECT_FALSE(logic::make_dungeon_bar(
        dungeon2, barred)(rows_.make({.kind = 162, .value = 42, .p1 = 25, .p2 = 1})));
    EXPECT_EQ(barred, ids_t{42}) << "holds none: yes";
}

// ---- Building the sets and filtering the candidates

TEST_F(SkillBars, WithoutBarKindsTheListsStayAndAnNpcGetsItsFlag) {
    auto unit = npc();
    // Taken before the filter runs and read again afterwards, so the test also relies on the flag
    // being changed in place and not in a replaced AI state.
    const logic::ai_t* ai = logic::ai_of(*unit);
    ASSERT_NE(ai, nullptr);
    EXPECT_FALSE(ai->set_enabled);
    auto list = candidates({1, 2, 3});
    logic::apply_candidate_bars(*unit, list);
    EXPECT_EQ(ids_of(list), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(ai->set_enabled);

    auto player_unit = player();
    auto player_list = candidates({1, 2});
    logic::apply_candidate_bars(*player_unit, player_list);
    EXPECT_EQ(ids_of(player_list), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(player_unit->ai, nullptr) << "a player unit gets no AI state";

    // Mode 0 removes any barred id, so the list stays whole only because the unit has no bar rows
    // and both sets are empty. The null row must survive too, which is why the pointers themselves
    // are compared.
    std::vector<const info::passiveinf_t*> granted = {&rows_.make({.kind = 140, .value = 5}),
                                                      nullptr, &rows_.make({.kind = 87, .p1 = 6})};
    const auto before = granted;
    logic::apply_skill_bars(*player_unit, granted, 0);
    EXPECT_EQ(granted, before);
}

TEST_F(SkillBars, KindOneSeventeenBarsByTheHpRatio) {
    // max HP 100; window (0.0, 0.5] bars skill 31 at raw HP 75 and 0 (ratio
    // 0.75 and 0), keeps it at 50 (ratio exactly 0.5).
    struct case_t {
        double raw_hp;
        std::vector<std::int32_t> kept;
    };
    // Raw HP 130 lies above the maximum of 100. Its ratio is outside the window whether it is
    // taken as 1.3 or capped at 1.0, so skill 31 goes.
    const case_t cases[] = {
        {75.0, {30, 32}}, {0.0, {30, 32}}, {50.0, {30, 31, 32}}, {130.0, {30, 32}}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.raw_hp);
        auto unit = npc();
        unit->raw_hp_value = c.raw_hp;
        rows_.give(*unit, {{.kind = 117, .value = 31, .r1 = 0.0f, .r2 = 0.5f}});
        // The neighbours 30 and 32 show that only the named id is removed and that the order of
        // the rest holds.
        auto list = candidates({30, 31, 32});
        logic::apply_candidate_bars(*unit, list);
        EXPECT_EQ(ids_of(list), c.kept);
    }
}

TEST_F(SkillBars, KindOneSeventeenMeasuresAMaximumBelowOneAgainstOneHp) {
    // A maximum of 0 or NaN is measured against 1 HP: raw HP 5 is ratio 1,
    // inside (0.5, 1.0] and outside (0.0, 0.5]; raw HP 0.5 is ratio 0,
    // outside both. A NaN ratio would bar skill 31 in every case.
    struct case_t {
        double max_hp;
        double raw_hp;
        float r1;
        float r2;
        std::vector<std::int32_t> kept;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last two cases pin the ratio of raw HP 0.5 to exactly 0. A ratio of 0.5 would keep 31 in
    // (0.0, 0.5] and bar it in (-1.0, 0.0], the reverse of what is expected.
    const case_t cases[] = {
        {0.0, 5.0, 0.5f, 1.0f, {30, 31, 32}}, {nan, 5.0, 0.5f, 1.0f, {30, 31, 32}},
        {0.0, 5.0, 0.0f, 0.5f, {30, 32}},     {nan, 0.5, 0.5f, 1.0f, {30, 32}},
        {0.0, 0.5, 0.0f, 0.5f, {30, 32}},     {0.0, 0.5, -1.0f, 0.0f, {30, 31, 32}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max_hp << " " << c.raw_hp << " " << c.r1);
        auto unit = npc();
        unit->max_hp_value = c.max_hp;
        unit->raw_hp_value = c.raw_hp;
        rows_.give(*unit, {{.kind = 117, .value = 31, .r1 = c.r1, .r2 = c.r2}});
        auto list = candidates({30, 31, 32});
        logic::apply_candidate_bars(*unit, list);
        EXPECT_EQ(ids_of(list), c.kept);
    }
}

TEST_F(SkillBars, OnlyKindEightySevenBarsWithoutFoeBitOne) {
    // Only 0x02 has bit 1 set. The value 0x01 is there to show that bit 0 does not stand in for
    // it.
    for (const std::uint8_t foe : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0x02}}) {
        SCOPED_TRACE(int{foe});
        auto unit = npc(foe);
        unit->raw_hp_value = 75.0;
        // Each row is set up to bar for certain: 75 of 100 HP is outside the window, the group of
        // kind 165 is held, r1 1.0 needs no draw, and the group of kind 87 is lacked. The foe bit
        // is then the one thing that can hold a row back.
        rows_.give(*unit, {{.kind = 117, .value = 31, .r1 = 0.0f, .r2 = 0.5f},
                           {.kind = 165, .value = 32, .p1 = held_group},
                           {.kind = 122, .value = 33, .p1 = 1, .r1 = 1.0f},
                           {.kind = 87, .value = lacked_group, .p1 = 34, .p3 = 1}});
        const logic::bar_sets_t sets = logic::build_bar_sets(*unit);
        const ids_t expected = foe == 0x02 ? ids_t{31, 32, 33, 34} : ids_t{34};
        EXPECT_EQ(sets.first, expected);
        EXPECT_TRUE(sets.second.empty());
    }
}

TEST_F(SkillBars, KindOneTwentyTwoCountsOnlyForComputerControlledUnits) {
    auto player_unit = player();
    // Foe bit 1 is set so that it cannot be the reason for the empty set; what is left is that the
    // unit is not computer-controlled.
    player_unit->side.foe = 0x02;
    rows_.give(*player_unit, {{.kind = 122, .value = 33, .p1 = 1, .r1 = 1.0f}});
    EXPECT_TRUE(logic::build_bar_sets(*player_unit).first.empty());

    // An NPC whose roll flag is clear: every row counts, by p1.
    auto unit = npc();
    // With r1 at 0.1 a roll would fail most of the time. Both rows counting shows that the chance
    // is not consulted while the roll flag is clear.
    rows_.give(*unit, {{.kind = 122, .value = 33, .p1 = 1, .r1 = 0.1f},
                       {.kind = 122, .value = 35, .p1 = 0, .r1 = 0.1f}});
    const logic::bar_sets_t sets = logic::build_bar_sets(*unit);
    EXPECT_EQ(sets.first, ids_t{33});
    EXPECT_EQ(sets.second, ids_t{35});
}

TEST_F(SkillBars, ASecondSetCandidateSurvivesOnlyOnAnNpcThatHasNotSeenIt) {
    // Kind 87 with p3 0: skill 12 goes into the second set (group lacked).
    const passive_row_t second_bar = {.kind = 87, .value = lacked_group, .p1 = 12, .p3 = 0};

    auto unit = npc();
    rows_.give(*unit, {second_bar});
    auto list = candidates({11, 12, 13});
    logic::apply_candidate_bars(*unit, list);
    EXPECT_EQ(ids_of(list), (std::vector<std::int32_t>{11, 12, 13})) << "not in seen_set";

    // The second set bars an NPC's candidate only when its id is also in `seen_set`. The filter
    // edits the list in place, so the candidates are built anew for each call.
    logic::ai_of(*unit)->seen_set = {12};
    list = candidates({11, 12, 13});
    logic::apply_candidate_bars(*unit, list);
    EXPECT_EQ(ids_of(list), (std::vector<std::int32_t>{11, 13})) << "in seen_set";

    auto player_unit = player();
    rows_.give(*player_unit, {second_bar});
    list = candidates({11, 12, 13});
    logic::apply_candidate_bars(*player_unit, list);
    // A player unit has no map to consult, so the second set removes 12 outright, as the first set
    // would.
    EXPECT_EQ(ids_of(list), (std::vector<std::int32_t>{11, 13}));
}

TEST_F(SkillBars, ACandidateWithoutAnOptionIsSkillIdZero) {
    auto unit = player();
    // Kind 87 with p3 1 and p1 0: id 0 goes into the first set.
    rows_.give(*unit, {{.kind = 87, .value = lacked_group, .p1 = 0, .p3 = 1}});
    auto list = candidates({11});
    // Empty candidates stand at both ends, so the filter must drop each match and not just the
    // first one.
    list.insert(list.begin(), logic::skill_candidate_t{});
    list.push_back(logic::skill_candidate_t{});
    logic::apply_candidate_bars(*unit, list);
    EXPECT_EQ(ids_of(list), (std::vector<std::int32_t>{11}));
}

// ---- The granted-row filter

TEST_F(SkillBars, RestrictingGrantedRowsFollowsTheModeAndTheSkillMap) {
    // Rows granting 1 (kind 140), 2 (kind 87), 3 (kind 141), 0 (kind 122),
    // 0 (no row); the set bars {1, 2, 0}; the NPC's skill map holds {2, 9}.
    const std::vector<const info::passiveinf_t*> rows = {
        &rows_.make({.kind = 140, .value = 1}), &rows_.make({.kind = 87, .p1 = 2}),
        &rows_.make({.kind = 141, .value = 3}), &rows_.make({.kind = 122, .value = 1}), nullptr};
    // The 0 makes rows that grant nothing count as barred as well. In mode 1 on the NPC only 2 is
    // both barred and in the map, so 1 and the two zeros stay; in mode -1 these three go and 2
    // stays.
    const ids_t barred = {1, 2, 0};
    struct case_t {
        const char* name;
        bool is_npc;
        std::int32_t mode;
        std::vector<std::int32_t> kept;
    };
    const case_t cases[] = {
        {"mode 1 on an NPC removes exactly the barred ids the map holds", true, 1, {1, 3, 0, 0}},
        // m = -1: in the map needs m >= 0 (no); not in it needs m < 1 (yes).
        {"mode -1 on an NPC removes the barred ids the map lacks", true, -1, {2, 3}},
        // m = 2: in the map (m >= 0) goes; not in it (m < 1) stays.
        {"mode 2 on an NPC", true, 2, {1, 3, 0, 0}},
        {"mode 0 on an NPC removes every barred id", true, 0, {3}},
        {"mode 1 on a player removes every barred id", false, 1, {3}},
        {"mode 0 on a player", false, 0, {3}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the branch so that the unit outlives it: `ai` points into the unit and
        // is read after the filter has run.
        std::shared_ptr<unit_ns::unit_t> unit;
        logic::ai_t* ai = nullptr;
        if (c.is_npc) {
            auto made = npc();
            ai = logic::ai_of(*made);
            ai->seen_set = {2, 9};
            unit = made;
        } else {
            unit = player();
        }
        // The filter removes rows in place, so each case works on its own copy.
        auto granted = rows;
        logic::restrict_granted_skills(*unit, granted, barred, c.mode);
        EXPECT_EQ(ids_of(granted), c.kept);
        if (ai != nullptr) {
            // The flag follows the mode and not the outcome: mode 0 removes rows and leaves it
            // clear, while modes 1, -1 and 2 set it.
            EXPECT_EQ(ai->set_enabled, c.mode != 0);
        }
    }
}

TEST_F(SkillBars, AnEmptySetRemovesNothingButStillSetsTheFlag) {
    auto unit = npc();
    std::vector<const info::passiveinf_t*> granted = {&rows_.make({.kind = 140, .value = 1})};
    // The flag is set before or regardless of the check for an empty set, so an early return added
    // for that case must not skip it.
    logic::restrict_granted_skills(*unit, granted, {}, 1);
    EXPECT_EQ(granted.size(), 1u);
    EXPECT_TRUE(logic::ai_of(*unit)->set_enabled);
}

TEST_F(SkillBars, ApplySkillBarsRunsTheFirstSetThenTheSecond) {
    // First set {2} (kind 87, p3 1), second set {3} (kind 87, p3 0); the
    // NPC's map holds 3, so mode 1 removes it; kind 141 row 4 stays.
    auto unit = npc();
    rows_.give(*unit, {{.kind = 87, .value = lacked_group, .p1 = 2, .p3 = 1},
                       {.kind = 87, .value = lacked_group, .p1 = 3, .p3 = 0}});
    logic::ai_of(*unit)->seen_set = {3};
    std::vector<const info::passiveinf_t*> granted = {&rows_.make({.kind = 140, .value = 2}),
                                                      &rows_.make({.kind = 140, .value = 3}),
                                                      &rows_.make({.kind = 141, .value = 4})};
    // The 7 cannot be the mode of the first set. The map lacks skill 2, so mode 7 would keep it by
    // the rule `m < 1`, yet 2 is removed as in mode 0.
    logic::apply_skill_bars(*unit, granted, 7);
    EXPECT_EQ(ids_of(granted), (std::vector<std::int32_t>{4}));
}

// ---- The single-id form

TEST_F(SkillBars, SkillKeptForFollowsTheCountAndTheSkillMap) {
    struct case_t {
        int unit_kind;  // 0 NPC with 5 in its map, 1 NPC without, 2 player
        std::int32_t count;
        bool kept;
        bool flag;
    };
    // The sense is the reverse of the row filter's: a positive count keeps an id that is in the
    // map, a negative one keeps an id that is not, and 0 keeps both. On an NPC the flag is set for
    // any count but 0; a player keeps the skill throughout.
    const case_t cases[] = {
        {0, -1, false, true}, {0, 0, true, false}, {0, 1, true, true},
        {1, -1, true, true},  {1, 0, true, false}, {1, 1, false, true},
        {2, -1, true, false}, {2, 0, true, false}, {2, 1, true, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit_kind << " count " << c.count);
        if (c.unit_kind == 2) {
            auto unit = player();
            EXPECT_EQ(logic::skill_kept_for(*unit, 5, c.count), c.kept);
            EXPECT_EQ(unit->ai, nullptr);
            // The player has no AI state, so the flag column cannot be checked and is false in
            // these cases.
            continue;
        }
        // A new NPC for each case, because a flag set by one count would still be set when the
        // next case expects it clear.
        auto unit = npc();
        logic::ai_t* ai = logic::ai_of(*unit);
        if (c.unit_kind == 0) {
            ai->seen_set = {5};
        }
        EXPECT_EQ(logic::skill_kept_for(*unit, 5, c.count), c.kept);
        EXPECT_EQ(ai->set_enabled, c.flag);
    }
}

}  // namespace battle_passive_visitors_bars
