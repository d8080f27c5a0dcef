// The sound, voice, preload and hit-mark parts performed on acts made by
// hand: what each pushes after the second wait node of its time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/act_snapshots_fixture.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/motion/parts.h"

namespace sound_parts_testing {

using namespace tavrin::battle::act;
using strings = std::vector<std::string>;

class MotionParts : public act_testing::ActSnapshotFixture {
protected:
    // The user (serial 1, the player or an enemy) at (2, 2) and targets
    // (serials 2, 3, ...) at (4, 2), (6, 2), ... with their grades.
    std::unique_ptr<action_t> ActOn(bool player_user, const std::vector<int>& grades) {
        std::shared_ptr<tavrin::battle::unit::unit_t> user =
            player_user ? std::shared_ptr<tavrin::battle::unit::unit_t>(Player(1, 2, 2))
                        : std::shared_ptr<tavrin::battle::unit::unit_t>(Unit(1, 0, 1, 2, 2));
        keep_.push_back(user);
        auto act = Act(*user, act_testing::skill_with(0x22000100));
        for (std::size_t k = 0; k < grades.size(); ++k) {
            auto target = Unit(static_cast<std::uint32_t>(2 + k), 0, 1,
                               4 + 2 * static_cast<std::int32_t>(k), 2);
            keep_.push_back(target);
            act->subjects.emplace_back(*target);
            act->subjects.back().result_grade = grades[k];
        }
        return act;
    }
    // Fills the struck list as the performer does.
    static void Strike(action_t& act) {
        act.struck.clear();
        for (subject_t& s : act.subjects)
            if (s.result_grade >= 2)
                act.struck.push_back(&s);
    }
    strings PerformPart(const part_t& part, action_t& act) {
        Strike(act);
        stage_t stage(F());
        H().recorder().lines.clear();
        timing_t timing;
        const push_ptr base = F().container();
        part.perform({base, base}, stage, act, 0.0, timing, motion_, false);
        strings built;
        for (const std::string& line : H().recorder().lines)
            if (line.rfind("build ", 0) == 0)
                built.push_back(line.substr(6));
        return built;
    }
    template <class T>
    static std::unique_ptr<T> Part() {
        part_args_t args(nullptr, 0, 0);
        return std::make_unique<T>(args);
    }

    motion_t motion_;
    std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>> keep_;
};

// An entry without arguments plays the empty name at 1.0; a special hit
// (grade 3 or the first flag of a struck target) plays at 1.0 whatever the
// volume: "ef073" for a user outside the party, "sb022" for the party's.
TEST_F(MotionParts, TheSoundPartPlaysItsNameOrTheSpecialHit) {
    // The volume 0.3f as the recorder prints the float widened to a double.
    const std::string kOwnSound = "se(\"se001\", 0.30000001192092896)";
    struct row_t {
        bool player_user;
        bool special;
        std::vector<int> grades;
        bool first_flag;
        std::string expected;
    };
    const row_t rows[] = {
        {false, false, {3}, false, kOwnSound},
        {false, true, {}, false, kOwnSound},
        {false, true, {2}, false, kOwnSound},
        {false, true, {3}, false, "se(\"ef073\", 1)"},
        {true, true, {3}, false, "se(\"sb022\", 1)"},
        {false, true, {2}, true, "se(\"ef073\", 1)"},
        // A special result of a subject that was not struck plays no part.
        {false, true, {1}, true, kOwnSound},
    };
    auto blank = Part<se_t>();
    auto act = ActOn(false, {});
    EXPECT_EQ(PerformPart(*blank, *act), strings{"se(\"\", 1)"});
    for (const row_t& row : rows) {
        auto part = Part<se_t>();
        part->name = u"se001";
        part->volume = 0.3f;
        part->special = row.special;
        auto a = ActOn(row.player_user, row.grades);
        if (!a->subjects.empty())
            a->subjects.front().first_result = row.first_flag;
        EXPECT_EQ(PerformPart(*part, *a), strings{row.expected});
    }
}

// The speaker: 0 the user's kind (100); 2 the action's speaker unless the
// user is silenced; another kind is silenced only by a subject of that kind.
TEST_F(MotionParts, TheVoicePartFollowsItsSpeakersSilence) {
    struct row_t {
        std::int32_t speaker;
        bool user_silenced;
        std::int32_t act_speaker;
        bool subject_silenced;
        strings expected;
    };
    const row_t rows[] = {
        {0, false, 0, false, {"voice(100, 7)"}},
        {0, true, 0, false, {}},
        {2, false, 55, false, {"voice(55, 7)"}},
        {2, true, 55, false, {}},
        {2, false, 0, false, {}},
        {100, true, 0, false, {}},
        {300, false, 0, false, {"voice(300, 7)"}},
        {300, false, 0, true, {}},
    };
    for (const row_t& row : rows) {
        auto part = Part<voice_t>();
        part->voice = 7;
        part->speaker = row.speaker;
        auto act = ActOn(false, {2});
        act->user.silenced = row.user_silenced;
        act->speaker = row.act_speaker;
        act->subjects.front().record_id = 300;
        act->subjects.front().silenced = row.subject_silenced;
        EXPECT_EQ(PerformPart(*part, *act), row.expected) << "speaker " << row.speaker;
    }
}

// The list moves out: a second preload part queues an empty batch; an act
// without a list queues nothing.
TEST_F(MotionParts, TheSecondPreloadGetsAnEmptyBatch) {
    auto part = Part<preload_t>();
    auto act = ActOn(false, {});
    EXPECT_TRUE(PerformPart(*part, *act).empty());
    act->preloads = std::make_unique<std::vector<std::int32_t>>(std::vector<std::int32_t>{4, 9});
    EXPECT_EQ(PerformPart(*part, *act), strings{"preload_callback([4, 9])"});
    EXPECT_EQ(PerformPart(*part, *act), strings{"preload_callback([])"});
}

// The hit marks. Targets stand at (4, 2) ([4, 2, 5, 3)) and (6, 2); the
// user's rectangle is [2, 2, 3, 3) and its to_cell is set to [2, 5, 3, 6).
// The facade's one-target singly is recorded as a batch of one.
TEST_F(MotionParts, TheHitMarkPicksRowsAndBatches) {
    struct row_t {
        const char* what;
        std::int32_t singly;
        bool at_user;
        std::vector<int> grades;
        bool first_flag;
        strings expected;
    };
    const row_t rows[] = {
        {"one target, 52 and grade 3: row 50 at its cell",
         52,
         false,
         {3},
         false,
         {"play_singly(50, [2, 2, 3, 3), [2], [[4, 2, 5, 3)])"}},
        {"one target, 53, flag and grade 5: the flag wins",
         53,
         false,
         {5},
         true,
         {"play_singly(51, [2, 2, 3, 3), [2], [[4, 2, 5, 3)])"}},
        {"two targets, 52: the normal batch first, then row 50",
         52,
         false,
         {3, 2},
         true,
         {"play_singly(52, [2, 2, 3, 3), [3], [[6, 2, 7, 3)])",
          "play_singly(50, [2, 2, 3, 3), [2], [[4, 2, 5, 3)])"}},
        {"one target at the user: the batch on the user's to_cell",
         10,
         true,
         {2},
         false,
         {"play_singly(10, [2, 2, 3, 3), [2], [[2, 5, 3, 6)])"}},
        {"no target, row 10: an empty batch",
         10,
         false,
         {},
         false,
         {"play_singly(10, [2, 2, 3, 3), [], [])"}},
        {"no target, row 52: nothing", 52, false, {}, false, {}},
    };
    for (const row_t& row : rows) {
        auto part = Part<hitmark_t>();
        part->singly = row.singly;
        part->at_user = row.at_user;
        auto act = ActOn(false, row.grades);
        act->user.to_cell = {2, 5, 3, 6};
        if (!act->subjects.empty())
            act->subjects.front().first_result = row.first_flag;
        EXPECT_EQ(PerformPart(*part, *act), row.expected) << row.what;
    }
}

}  // namespace sound_parts_testing
