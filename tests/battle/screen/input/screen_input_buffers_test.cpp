// The buffering stage and the take mode of the pollers: a press during a
// presentation is kept for 0.3 s, a modal node empties the buffers, and a
// repeat under ignore_held clears it instead of being kept.

#include <gtest/gtest.h>

#include <deque>

#include "battle/screen/input/input_buffers.h"

namespace {

using namespace tavrin::battle;
using input::buffer_moment_t;
using input::peek_t;

// Scripted peeks: each call takes the front of its queue (nothing when
// empty).
class ScriptedPeeks final : public input::input_peeks_t {
public:
    std::deque<peek_t> acts, menus, shortcuts, skills;
    peek_t act() override { return Take(acts); }
    peek_t menu() override { return Take(menus); }
    peek_t shortcut() override { return Take(shortcuts); }
    peek_t direct_skill() override { return Take(skills); }

private:
    static peek_t Take(std::deque<peek_t>& q) {
        if (q.empty())
            return {};
        const peek_t p = q.front();
        q.pop_front();
        return p;
    }
};

class ScreenInputBuffers : public ::testing::Test {
protected:
    input::buffer_fields_t Fields() {
        return {buffered_, ignore_held_, click_, hold_, menu_, shortcut_, skill_};
    }
    bool buffered_ = false;
    bool ignore_held_ = false;
    buffered_click_t click_;
    buffered_press_t hold_;
    buffered_press_t menu_;
    buffered_pick_t shortcut_;
    buffered_pick_t skill_;
    ScriptedPeeks peeks_;
};

TEST_F(ScreenInputBuffers, APressDuringAPresentationIsTakenWithinTheBufferLife) {
    struct life_case_t {
        double taken_after;
        bool taken;
    };
    // 0.3 s is inside the life, 0.31 s past it.
    const life_case_t cases[] = {{0.0, true}, {0.1, true}, {0.3, true}, {0.31, false}};
    for (const life_case_t& c : cases) {
        buffer_moment_t moment;
        moment.now = 100.0;
        moment.open = true;
        moment.busy = true;  // the presentation plays
        peeks_.acts.push_back({1, false});
        peeks_.skills.push_back({0x10000050, false});
        input::buffer_inputs(Fields(), moment, peeks_);
        EXPECT_TRUE(buffered_);
        EXPECT_EQ(input::take_press(hold_, 100.0 + c.taken_after), c.taken) << c.taken_after;
        EXPECT_EQ(input::take_pick(skill_, 100.0 + c.taken_after), c.taken ? 0x10000050 : 0)
            << c.taken_after;
        // Taken once: a second take finds nothing.
        EXPECT_FALSE(input::take_press(hold_, 100.0));
        EXPECT_EQ(input::take_pick(skill_, 100.0), 0);
    }
}

TEST_F(ScreenInputBuffers, AModalNodeEmptiesTheBuffersAndBuffersNothing) {
    buffer_moment_t moment;
    moment.now = 5.0;
    moment.open = true;
    moment.pointer_inside = true;
    moment.left_down = true;
    moment.left_pressed = true;
    moment.cell_index = 42;
    peeks_.acts.push_back({1, false});
    peeks_.menus.push_back({1, false});
    peeks_.shortcuts.push_back({4, false});
    peeks_.skills.push_back({0x10000051, false});
    input::buffer_inputs(Fields(), moment, peeks_);
    EXPECT_TRUE(buffered_);
    EXPECT_TRUE(hold_.pressed);
    EXPECT_TRUE(menu_.pressed);
    EXPECT_EQ(click_.cell, 42);
    EXPECT_EQ(shortcut_.value, 4);
    EXPECT_EQ(skill_.value, 0x10000051);

    // A modal node opened: nothing is peeked, everything is emptied.
    moment.open = false;
    peeks_.acts.push_back({1, false});
    input::buffer_inputs(Fields(), moment, peeks_);
    EXPECT_FALSE(buffered_);
    EXPECT_FALSE(hold_.pressed);
    EXPECT_FALSE(menu_.pressed);
    EXPECT_EQ(click_.cell, -1);
    EXPECT_EQ(shortcut_.value, 0);
    EXPECT_EQ(skill_.value, 0);
    EXPECT_EQ(peeks_.acts.size(), 1u) << "closed, nothing is peeked";
}

TEST_F(ScreenInputBuffers, AClickNeedsAFloorCellAndANewPressUnlessHolding) {
    struct click_case_t {
        bool inside, down, pressed;
        std::int32_t step_kind, cell, kept;
    };
    const click_case_t cases[] = {
        {true, true, true, 0, 7, 7},    {true, true, false, 0, 7, -1},
        {true, true, false, 3, 7, 7},   {false, true, true, 0, 7, -1},
        {true, false, false, 3, 7, -1}, {true, true, true, 0, -1, -1},
    };
    for (const click_case_t& c : cases) {
        click_ = {};
        buffer_moment_t moment;
        moment.open = true;
        moment.pointer_inside = c.inside;
        moment.left_down = c.down;
        moment.left_pressed = c.pressed;
        moment.step_kind = c.step_kind;
        moment.cell_index = c.cell;
        input::buffer_inputs(Fields(), moment, peeks_);
        EXPECT_EQ(click_.cell, c.kept) << c.inside << c.down << c.pressed << " " << c.step_kind;
    }
}

TEST_F(ScreenInputBuffers, ARepeatUnderIgnoreHeldClearsItInsteadOfBeingKept) {
    buffer_moment_t moment;
    moment.open = true;
    moment.busy = true;  // ignore_held stays while busy
    ignore_held_ = true;
    peeks_.menus.push_back({1, true});
    input::buffer_inputs(Fields(), moment, peeks_);
    EXPECT_FALSE(ignore_held_);
    EXPECT_FALSE(menu_.pressed);
    // A fresh press is kept whatever the flag.
    ignore_held_ = true;
    peeks_.shortcuts.push_back({2, false});
    input::buffer_inputs(Fields(), moment, peeks_);
    EXPECT_TRUE(ignore_held_);
    EXPECT_EQ(shortcut_.value, 2);
    // Not busy: the flag goes first.
    moment.busy = false;
    input::buffer_inputs(Fields(), moment, peeks_);
    EXPECT_FALSE(ignore_held_);
}

}  // namespace
