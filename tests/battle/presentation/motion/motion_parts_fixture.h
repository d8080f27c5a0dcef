#pragma once

// Motion parts performed on acts made by hand: the user (serial 1, kind
// 100) at (2, 2) facing east, targets (serials 2, 3, ...) at (4, 2),
// (6, 2), ... with their grades, and the recorder's lines of one perform
// followed by frames of 1/64 s.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/act_snapshots_fixture.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/motion/parts.h"
#include "tools/battle_kit/recording/call_text.h"

namespace motion_parts_testing {

using namespace tavrin::battle::act;
using strings = std::vector<std::string>;

class MotionPartsFixture : public act_testing::ActSnapshotFixture {
protected:
    static constexpr double kFrame = 1.0 / 64.0;

    std::unique_ptr<action_t> ActOn(const std::vector<int>& grades) {
        auto user = Unit(1, 0, 1, 2, 2);
        keep_.push_back(user);
        auto act = Act(*user, act_testing::skill_with(0x22000B00));
        act->user.direction = 2;
        for (std::size_t k = 0; k < grades.size(); ++k) {
            auto target = Unit(static_cast<std::uint32_t>(2 + k), 0, 1,
                               4 + 2 * static_cast<std::int32_t>(k), 2);
            keep_.push_back(target);
            act->subjects.emplace_back(*target);
            act->subjects.back().result_grade = grades[k];
        }
        FillLists(*act);
        return act;
    }

    // The struck and supported lists as the performer fills them.
    static void FillLists(action_t& act) {
        act.struck.clear();
        act.supported.clear();
        for (subject_t& s : act.subjects) {
            if (!s.second_result && s.result_grade >= 2)
                act.struck.push_back(&s);
            else if (s.supporter_id != 0)
                act.supported.push_back(&s);
        }
    }

    // Performs `part` at `time` on the main container, then steps `frames`
    // frames: every recorder line from the perform on ("build ...",
    // "t=...", notes), the clock counted from the perform.
    strings Perform(const part_t& part, action_t& act, double time, timing_t& timing,
                    int frames = 0, bool skip = false) {
        H().recorder().lines.clear();
        H().recorder().motion_completions.clear();
        H().recorder().pause_tokens.clear();
        H().recorder().now = 0.0;
        {
            stage_t stage(F());
            const push_ptr base = F().container();
            part.perform({base, base}, stage, act, time, timing, motion_, skip);
        }
        Frames(frames);
        return H().recorder().lines;
    }

    void Frames(int frames) { H().steps(frames, kFrame); }

    // The lines that start with `prefix`, the prefix cut off.
    static strings Only(const strings& lines, const std::string& prefix) {
        strings out;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size()));
        return out;
    }

    // The number after `label` in `line` ("distance 0.95" -> 0.95).
    static double NumberAfter(const std::string& line, const std::string& label) {
        const std::size_t at = line.find(label);
        if (at == std::string::npos)
            return -1e9;
        return std::stod(line.substr(at + label.size()));
    }

    template <class T>
    static std::unique_ptr<T> Part() {
        part_args_t args(nullptr, 0, 0);
        return std::make_unique<T>(args);
    }

    tavrin::info::unitinf_t big_row_ = battle_kit::unit_row({.id = 200, .size = 2});
    motion_t motion_;
    std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>> keep_;
};

}  // namespace motion_parts_testing
