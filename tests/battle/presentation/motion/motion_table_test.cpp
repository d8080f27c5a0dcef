// The battle motion definitions: documents read into the motion table, the
// lookups, the table's life in the battle's kept values, and the walks that
// give parts their wait nodes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/act/act_snapshots_fixture.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/motion/dump.h"
#include "battle/presentation/motion/motion.h"
#include "battle/presentation/motion/part.h"
#include "battle/presentation/motion/parts.h"
#include "battle/presentation/motion/perform.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/root.h"
#include "gamedata/saves/reset.h"
#include "support/file_tree.h"
#include "tools/content/motion_source.h"

namespace motion_table_testing {

using namespace tavrin::battle::act;
using json = nlohmann::ordered_json;
using strings = std::vector<std::string>;

motion_table_t TableOf(const json& source) {
    const std::vector<std::uint8_t> bytes = content::motion_source::write_motion_document(source);
    motion_table_t table;
    load_motion_table(table, std::span<const std::uint8_t>(bytes));
    return table;
}

// The dump of motion 1, variant 0 of a document holding `motion` there.
strings DumpOfMotion(const json& motion) {
    json source = json::object();
    source["1"]["0"] = motion;
    return dump_motion_table(TableOf(source));
}

struct motion_case_t {
    const char* what;
    json motion;
    strings dump;
};

// The head line of motion 1 variant 0 with the given fields.
std::string Head(const std::string& rest) {
    return "motion 1 variant 0 " + rest;
}

const std::string kNoName = "name=\"\" options=0 own=0x0/0 list_flags=0x0 ";
const std::string kSe = "se_t name=\"\" volume=1 special=false";
const std::string kDamage = "damage_t mode=3 variant=0";

// Each row's derivation: a leading number is the options word; the next
// element, unless it is null, is the name (upper-cased); a null there is
// skipped as an entry. The current time starts at anchor 0x100, offset 0.
// A part entry goes to graded (bit 16), supported (bit 26) and nothing
// (bit 17), each set; with none of them, moved (bit 19) before stayed
// (bit 20) before always.
TEST(MotionTable, EntriesFillTheListsTheirFlagsName) {
    const motion_case_t cases[] = {
        {"options, name, time entry and a sound",
         json::array({3, "attack0", json::array({0x400, 0.1}), json::array({3})}),
         {Head("name=\"ATTACK0\" options=3 own=0x0/0 list_flags=0x0 prepare=0 damage=0 flash=0"),
          "  always 0x400 0.1 " + kSe}},
        {"a null name and a damage part with its defaults",
         json::array({nullptr, json::array({2})}),
         {Head(kNoName + "prepare=0 damage=1 flash=0"), "  always 0x100 0 " + kDamage}},
        {"bit 16: the graded list only",
         json::array({nullptr, json::array({0x10002})}),
         {Head(kNoName + "prepare=0 damage=1 flash=0"), "  graded 0x100 0 " + kDamage}},
        {"bits 16 and 17: graded and nothing",
         json::array({nullptr, json::array({0x30002})}),
         {Head(kNoName + "prepare=0 damage=1 flash=0"), "  graded 0x100 0 " + kDamage,
          "  nothing 0x100 0 " + kDamage}},
        {"bit 26: the supported list",
         json::array({nullptr, json::array({0x4000002})}),
         {Head(kNoName + "prepare=0 damage=1 flash=0"), "  supported 0x100 0 " + kDamage}},
        {"bits 19 and 20: the moved list only",
         json::array({nullptr, json::array({0x180002})}),
         {Head(kNoName + "prepare=0 damage=1 flash=0"), "  moved 0x100 0 " + kDamage}},
        {"bit 20 alone: the stayed list",
         json::array({nullptr, json::array({0x100002})}),
         {Head(kNoName + "prepare=0 damage=1 flash=0"), "  stayed 0x100 0 " + kDamage}},
        {"a motion-time entry sets the own time and list flags, no part",
         json::array({nullptr, json::array({0x400, 0.25}), json::array({0x10080})}),
         {Head("name=\"\" options=0 own=0x400/0.25 list_flags=0x10000 prepare=0 damage=0 "
               "flash=0")}},
        {"two anchors keep both bits",
         json::array({nullptr, json::array({0x600, 0.5}), json::array({3})}),
         {Head(kNoName + "prepare=0 damage=0 flash=0"), "  always 0x600 0.5 " + kSe}},
        {"types 6 and 40 and an object first element are dropped",
         json::array({nullptr, json::array({6}), json::array({40}),
                      json::array({json::object({{"a", 1}})}), json::array({json::array({2})}),
                      json::array({3})}),
         {Head(kNoName + "prepare=0 damage=0 flash=0"), "  always 0x100 0 " + kSe}},
        {"a text flags word is no number: type 0, dropped",
         json::array({nullptr, json::array({"2"}), json::array({3})}),
         {Head(kNoName + "prepare=0 damage=0 flash=0"), "  always 0x100 0 " + kSe}},
        {"64-bit keeps the low 32 bits, floats truncate, numeric texts keep the default",
         json::array({nullptr, json::array({2, 0x100000005LL, 2.9}), json::array({2, "12", -2.9})}),
         {Head(kNoName + "prepare=0 damage=1 flash=0"),
          "  always 0x100 0 damage_t mode=5 variant=2",
          "  always 0x100 0 damage_t mode=3 variant=-2"}},
        {"a step and a timed effect ask for preparing; a flash is noted",
         json::array({nullptr, json::array({1}), json::array({19})}),
         {Head(kNoName + "prepare=1 damage=0 flash=1"),
          "  always 0x100 0 step_t height=0 back_height=nan go_time=0.1 back_time=nan "
          "hold_delay=0.25 hold_anchor=1 distance=0.45 self=true others=false supported=false "
          "struck=false toward_user=false fixed_distance=false",
          "  always 0x100 0 valets_flash_t"}},
        {"an untimed effect asks for nothing",
         json::array({nullptr, json::array({5, 7, 9, false})}),
         {Head(kNoName + "prepare=0 damage=0 flash=0"),
          "  always 0x100 0 effect_t effect=7 target=9 timed=false at_aim=false "
          "follow_user=false"}},
        {"an array in the name's place is taken as the name (none)",
         json::array({json::array({2}), json::array({3})}),
         {Head(kNoName + "prepare=0 damage=0 flash=0"), "  always 0x100 0 " + kSe}},
    };
    for (const motion_case_t& c : cases) {
        EXPECT_EQ(DumpOfMotion(c.motion), c.dump) << c.what;
    }
}

TEST(MotionTable, MalformedMembersAndVariantsAreSkipped) {
    json source = json::object();
    source["1"] = 5;                   // not an object
    source["2"]["0"] = json::array();  // empty motion
    source["2"]["1"] = "ATTACK";       // not an array
    source["3"]["0"] = json::array({"x"});
    EXPECT_EQ(dump_motion_table(TableOf(source)),
              (strings{"motion 3 variant 0 name=\"X\" options=0 own=0x0/0 list_flags=0x0 "
                       "prepare=0 damage=0 flash=0"}));
    EXPECT_TRUE(TableOf(json::array({1, 2})).motions.empty()) << "a root that is no object";
}

// " 5", "+5" and "5" are three keys of the document but one motion: the
// later names, options and own times overwrite, the parts append.
TEST(MotionTable, KeysThatReadAsOneNumberMergeIntoOneRecord) {
    json source = json::object();
    source[" 5"]["0"] = json::array({1, "first", json::array({3})});
    source["+5"]["0"] = json::array(
        {2, "second", json::array({0x400, 0.5}), json::array({0x80}), json::array({2})});
    source[" -5x"]["07"] = json::array({nullptr, json::array({17, 4})});
    const motion_table_t table = TableOf(source);
    EXPECT_EQ(dump_motion_table(table),
              (strings{"motion -5 variant 7 name=\"\" options=0 own=0x0/0 list_flags=0x0 "
                       "prepare=0 damage=0 flash=0",
                       "  always 0x100 0 singly_t singly=4",
                       "motion 5 variant 0 name=\"SECOND\" options=2 own=0x400/0.5 list_flags=0x0 "
                       "prepare=0 damage=1 flash=0",
                       "  always 0x100 0 " + kSe, "  always 0x400 0.5 " + kDamage}));
}

TEST(MotionTable, AKeyThatIsNoNumberIsSkippedWithOneLineButZeroStays) {
    file_testing::LogLines log;
    json source = json::object();
    source["abc"]["0"] = json::array({"wrong"});
    source["0"]["0"] = json::array({"zero"});
    source["9"]["x"] = json::array({"wrong too"});
    const motion_table_t table = TableOf(source);
    ASSERT_EQ(table.motions.size(), 1u);
    EXPECT_EQ(table.motions.begin()->second.name, tavrin::basic_string_t<char>("ZERO"));
    const strings lines = log.Lines();
    std::size_t errors = 0;
    for (const std::string& line : lines)
        errors += line.find("error: btMotion:") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 2u);
}

TEST(MotionTable, ANaNOffsetCountsAsZeroWithALine) {
    file_testing::LogLines log;
    const strings dump = DumpOfMotion(
        json::array({nullptr, json::array({0x400, std::numeric_limits<double>::quiet_NaN()}),
                     json::array({3})}));
    EXPECT_EQ(dump.back(), "  always 0x400 0 " + kSe);
    EXPECT_FALSE(log.Lines().empty());
}

// The document cut inside the last motion: its end is the second [3]
// (0x88 = array with the close of the first [3], then 0x14 0x03, the integer
// 3 in one byte) and the four closes of the entry, the motion, the variant
// object and the root. Cutting those 7 bytes leaves one sound of motion 2;
// the reader keeps what it read, the loader says once that the document was
// cut.
TEST(MotionTable, ACutDocumentGivesAPartialTableAndOneError) {
    json source = json::object();
    source["1"]["0"] = json::array({"a", json::array({2})});
    source["2"]["0"] = json::array({"b", json::array({3}), json::array({3})});
    std::vector<std::uint8_t> bytes = content::motion_source::write_motion_document(source);
    motion_table_t whole;
    {
        file_testing::LogLines log;
        load_motion_table(whole, std::span<const std::uint8_t>(bytes));
        EXPECT_TRUE(log.Lines().empty());
    }
    bytes.resize(bytes.size() - 7);
    motion_table_t cut;
    file_testing::LogLines log;
    load_motion_table(cut, std::span<const std::uint8_t>(bytes));
    ASSERT_EQ(cut.motions.size(), 2u);
    EXPECT_EQ(cut.motions.at({2, 0}).always.at(0x100).at(0.0).size(), 1u) << "one sound read";
    const strings lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("error: deserialize."), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("btMotion"), std::string::npos) << lines[0];
}

TEST(MotionTable, FindMotionFallsBackToTheDefaultVariant) {
    json source = json::object();
    source["10"]["0"] = json::array({"plain"});
    source["10"]["3"] = json::array({"three"});
    source["11"]["3"] = json::array({"only three"});
    const motion_table_t table = TableOf(source);
    struct row_t {
        std::int32_t id, variant;
        const char* name;
    };
    for (const row_t row : {row_t{10, 3, "THREE"}, row_t{10, 7, "PLAIN"}, row_t{10, 0, "PLAIN"},
                            row_t{11, 3, "ONLY THREE"}, row_t{11, 0, nullptr},
                            row_t{11, 7, nullptr}, row_t{12, 0, nullptr}}) {
        const motion_t* found = find_motion(table, row.id, row.variant);
        if (row.name == nullptr) {
            EXPECT_EQ(found, nullptr) << row.id << "/" << row.variant;
        } else {
            ASSERT_NE(found, nullptr) << row.id << "/" << row.variant;
            EXPECT_EQ(found->name, tavrin::basic_string_t<char>(row.name));
        }
    }
}

// ---- The table in the battle's kept values

TEST(MotionTableLife, TheFileIsReadOnFirstUseAndKeptAcrossBattles) {
    file_testing::FileTree tree;
    json source = json::object();
    source["587202561"]["0"] = json::array({"attack0", json::array({2})});
    const std::vector<std::uint8_t> bytes = content::motion_source::build_motion_document(source);
    tree.Write("data/btMotion.dat", std::string(bytes.begin(), bytes.end()));
    tavrin::battle::battle_globals_t globals;
    motion_table_t& table = motion_table(globals.kept.motion_table);
    ASSERT_NE(find_motion(table, 0x23000001, 0), nullptr);
    tree.Remove("data/btMotion.dat");
    globals.reset_for_battle();
    EXPECT_EQ(&motion_table(globals.kept.motion_table), &table) << "the battle start keeps it";
    EXPECT_NE(find_motion(motion_table(globals.kept.motion_table), 0x23000001, 0), nullptr);
}

TEST(MotionTableLife, NoFileGivesAnEmptyTable) {
    file_testing::FileTree tree;
    tavrin::battle::battle_globals_t globals;
    EXPECT_TRUE(motion_table(globals.kept.motion_table).motions.empty());
}

TEST(MotionTableLife, TheResetOfAllGameDataDropsTheTable) {
    file_testing::FileTree tree;
    tavrin::battle::root_t& root = tavrin::battle::program_root();
    tavrin::battle::install_battle();
    // Only the motion table's own hook runs.
    tavrin::data::set_reset_hook(tavrin::data::reset_hook_t::range_table, {});
    root.globals.kept.motion_table = std::make_shared<motion_table_t>();
    root.globals.kept.act_serial = 9;
    tavrin::data::reset_all();
    EXPECT_EQ(root.globals.kept.motion_table, nullptr);
    EXPECT_EQ(root.globals.kept.act_serial, 9u) << "the other kept values stay";
    tavrin::data::set_reset_hook(tavrin::data::reset_hook_t::motion_table, {});
    tavrin::data::set_reset_hook(tavrin::data::reset_hook_t::deviltry_cache, {});
    root.globals.reset_all();
}

// ---- The walks

// Records the nodes and time of each perform.
class probe_part_t : public part_t {
public:
    struct seen_t {
        double time;
        const void* first;
        const void* second;
    };
    explicit probe_part_t(std::vector<seen_t>* seen) : seen_(seen) {}
    void perform(part_nodes_t nodes, stage_t&, action_t&, double time, timing_t&, const motion_t&,
                 bool) const override {
        seen_->push_back({time, nodes.first.get(), nodes.second.get()});
    }

private:
    std::vector<seen_t>* seen_;
};

class MotionTableWalks : public act_testing::ActSnapshotFixture {};

// impact 0.5: anchor 0x400 offset 0 and anchor 0x100 offset 0.5 both
// resolve to 0.5 and share the holders' waits of 0.5; 0x100 offset -0.25
// resolves to -0.25 and takes the base nodes; 0x100 offset 0 is time 0,
// the starting time, so the base nodes too.
TEST_F(MotionTableWalks, PartsOfOneTimeShareAWaitPairAndEarlyOnesTheBase) {
    std::vector<probe_part_t::seen_t> seen;
    part_list_t list;
    list[0x100][-0.25].push_back(std::make_shared<probe_part_t>(&seen));
    list[0x100][0.0].push_back(std::make_shared<probe_part_t>(&seen));
    list[0x100][0.5].push_back(std::make_shared<probe_part_t>(&seen));
    list[0x400][0.0].push_back(std::make_shared<probe_part_t>(&seen));
    list[0x400][0.0].push_back(std::make_shared<probe_part_t>(&seen));
    const auto user = Unit(1, 0, 1, 0, 0);
    action_t act(*user, act_testing::skill_with(1), action_t::creation_t{});
    timing_t timing;
    timing.impact = 0.5;
    timing.finish = 1.0;
    tavrin::Interface::timeline_t first{{}, &F(), F().container()};
    tavrin::Interface::timeline_t second{{}, &F(), F().container()};
    stage_t stage(F());
    motion_t motion;
    perform_part_list({&first, &second}, list, stage, act, timing, motion, false);
    ASSERT_EQ(seen.size(), 5u);
    const void* base_first = first.root.get();
    const void* base_second = second.root.get();
    EXPECT_EQ(seen[0].time, -0.25);
    EXPECT_EQ(seen[0].first, base_first);
    EXPECT_EQ(seen[0].second, base_second);
    EXPECT_EQ(seen[1].time, 0.0);
    EXPECT_EQ(seen[1].first, base_first);
    const void* wait_first = tavrin::Interface::get_wait_node_at(first, 0.5).get();
    const void* wait_second = tavrin::Interface::get_wait_node_at(second, 0.5).get();
    EXPECT_NE(wait_first, base_first);
    for (std::size_t k = 2; k < 5; ++k) {
        EXPECT_EQ(seen[k].time, 0.5) << k;
        EXPECT_EQ(seen[k].first, wait_first) << k;
        EXPECT_EQ(seen[k].second, wait_second) << k;
    }
    EXPECT_EQ(first.waits.size(), 1u) << "one wait per time";
}

// The lists an act plays: graded for grade 2; nothing without supporters
// otherwise; stayed when the user ends where it began, moved otherwise.
TEST_F(MotionTableWalks, TheActPicksTheGradeAndMoveLists) {
    const auto user = Unit(1, 0, 1, 0, 0);
    action_t act(*user, act_testing::skill_with(1), action_t::creation_t{});
    motion_t motion;
    act.result_grade = 2;
    EXPECT_EQ(&graded_list_of(motion, act), &motion.graded);
    act.result_grade = 1;
    EXPECT_EQ(&graded_list_of(motion, act), &motion.nothing);
    act.subjects.emplace_back(*user);
    act.supported.push_back(&act.subjects[0]);
    EXPECT_EQ(&graded_list_of(motion, act), &motion.supported);
    act.user.cell = {2, 2, 3, 3};
    act.user.to_cell = {2, 2, 3, 3};
    EXPECT_EQ(&moved_list_of(motion, act), &motion.stayed);
    act.user.to_cell = {3, 2, 4, 3};
    EXPECT_EQ(&moved_list_of(motion, act), &motion.moved);
}

// Preparing ends with the motion's own time: an own time past finish
// moves finish (and, for a motion without list bits, result and all_end).
TEST_F(MotionTableWalks, PreparingAppliesTheMotionsOwnTime) {
    const auto user = Unit(1, 0, 1, 0, 0);
    action_t act(*user, act_testing::skill_with(1), action_t::creation_t{});
    motion_t motion;
    motion.anchor = 0x400;
    motion.offset = 1.5;
    timing_t timing;
    timing.impact = 0.5;
    timing.finish = 1.0;
    stage_t stage(F());
    prepare_parts(motion, stage, act, timing);
    EXPECT_EQ(timing.finish, 2.0);
    EXPECT_EQ(timing.all_end, 2.0);
}

}  // namespace motion_table_testing
