// The screen's key mappings in the input layer's stacks, the poll modes,
// and the peek half of the pollers over a written snapshot.

#include <gtest/gtest.h>

#include "battle/screen/input/input_buffers.h"
#include "battle/screen/input/screen_keymaps.h"
#include "battle/screen/input/screen_keys.h"
#include "core/core_globals.h"
#include "device/input/input_state.h"
#include "gamedata/common/keycfg.h"
#include "platform/win32_input.h"
#include "snapshot_fixture.h"

namespace {

using tavrin::battle::input::device_peeks_t;
using tavrin::battle::input::keep_keymaps;
using tavrin::battle::input::mouse_buttons_t;
using tavrin::battle::input::peek_t;
using tavrin::battle::input::poll_mode_t;
using tavrin::battle::input::screen_keymaps_t;
using tavrin::data::KEYCFG;
namespace info = tavrin::input_info;

// The three stacks are shared by the whole process and handles are derived from what is already in
// them, so the test first insists that they are empty. A mapping left by another test would shift
// each number expected below.
TEST(ScreenInputKeymaps, HandlesCountFromOneAndGoWhileInputIsDisabled) {
    ASSERT_TRUE(info::straight_bindings().empty());
    ASSERT_TRUE(info::diagonal_bindings().empty());
    ASSERT_TRUE(tavrin::core::globals().skip_key_bindings.empty());
    KEYCFG config;
    screen_keymaps_t maps[3];
    for (screen_keymaps_t& m : maps)
        keep_keymaps(m, config, true, true);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(maps[i].straight, i + 1);
        EXPECT_EQ(maps[i].diagonal, i + 1);
        EXPECT_EQ(maps[i].fast_forward, i + 1);
    }
    // The binding points into the config's own arrays and holds no copy, so the config must
    // outlive its mappings. That is why they are all removed before the test ends.
    EXPECT_EQ(info::straight_bindings().back().keys, config.directions.data());
    EXPECT_EQ(info::diagonal_bindings().back().keys, config.extra_keys.data());
    EXPECT_EQ(tavrin::core::globals().skip_key_bindings.back().binding->key, VK_LCONTROL);
    EXPECT_EQ(tavrin::core::globals().skip_key_bindings.back().binding->pad, 2);

    // Installed mappings stay: a second installation adds nothing.
    keep_keymaps(maps[2], config, true, true);
    EXPECT_EQ(info::straight_bindings().size(), 3u);

    // Input disabled (or the core's input off): the middle one is found by
    // its handle and removed; the others keep their places.
    keep_keymaps(maps[1], config, false, true);
    // A handle of 0 means not installed, which is what lets a later call install the mapping
    // again.
    EXPECT_EQ(maps[1].straight, 0u);
    EXPECT_EQ(maps[1].diagonal, 0u);
    EXPECT_EQ(maps[1].fast_forward, 0u);
    ASSERT_EQ(info::straight_bindings().size(), 2u);
    EXPECT_EQ(info::straight_bindings()[0].id, 1u);
    EXPECT_EQ(info::straight_bindings()[1].id, 3u);
    keep_keymaps(maps[2], config, true, false);
    EXPECT_EQ(maps[2].straight, 0u);

    // A new mapping takes the last handle plus one.
    keep_keymaps(maps[1], config, true, true);
    // By now the mapping with handle 3 is gone as well, leaving 1 as the last handle, so the new
    // one is 1 + 1 = 2. Had 3 still been in place, the result would be 4.
    EXPECT_EQ(maps[1].straight, 2u);
    EXPECT_EQ(maps[1].fast_forward, 2u);

    // The third set has already been taken out, so this also covers removing a set whose mappings
    // are not installed.
    for (screen_keymaps_t& m : maps)
        tavrin::battle::input::remove_keymaps(m);
    EXPECT_TRUE(info::straight_bindings().empty());
    EXPECT_TRUE(info::diagonal_bindings().empty());
    EXPECT_TRUE(tavrin::core::globals().skip_key_bindings.empty());
}

TEST(ScreenInputKeymaps, PollModesFollowTheDebugKeyAndTheTriggers) {
    struct mode_case_t {
        bool debug_key;
        std::uint32_t triggers;
        poll_mode_t mode;
    };
    // The debug key turns both flags off whatever the triggers are. Without it the first flag
    // stays on, and the second is on only while no trigger is held.
    const mode_case_t cases[] = {
        {false, 0, {true, true}},  {false, 1, {true, false}}, {false, 2, {true, false}},
        {false, 3, {true, false}}, {true, 0, {false, false}}, {true, 3, {false, false}},
    };
    for (const mode_case_t& c : cases) {
        const poll_mode_t mode = tavrin::battle::input::poll_mode(c.debug_key, c.triggers);
        EXPECT_EQ(mode, c.mode) << c.debug_key << " " << c.triggers;
    }
}

// Each helper builds fresh peeks from the current snapshot, so between calls the fixture itself
// carries over just the config and the latch for the right button. A test must call Step on the
// snapshot to turn a press into a held key.
class ScreenInputPeeks : public ::testing::Test {
protected:
    peek_t Menu(bool inside, bool turn_held = false) {
        device_peeks_t peeks(config_, tavrin::battle::input::current_poll_mode(false),
                             tavrin::battle::input::current_mouse_buttons(), inside, latch_,
                             turn_held);
        return peeks.menu();
    }
    peek_t Shortcut() {
        device_peeks_t peeks(config_, tavrin::battle::input::current_poll_mode(false),
                             tavrin::battle::input::current_mouse_buttons(), true, latch_, false);
        return peeks.shortcut();
    }
    peek_t Skill() {
        device_peeks_t peeks(config_, tavrin::battle::input::current_poll_mode(false),
                             tavrin::battle::input::current_mouse_buttons(), true, latch_, false);
        return peeks.direct_skill();
    }

    screen_input_testing::Snapshot snap_;
    KEYCFG config_;
    bool latch_ = false;
};

TEST_F(ScreenInputPeeks, DirectSkillKeysGiveTheirSkillIds) {
    const std::uint32_t keys[] = {VK_INSERT, VK_DELETE};
    const std::int32_t ids[] = {0x10000050, 0x10000051};
    for (int i = 0; i < 2; ++i) {
        snap_.Key(keys[i], true);
        EXPECT_EQ(Skill(), (peek_t{ids[i], false}));
        // One step makes the press old and the next makes the release old, so the following key is
        // the single change in its snapshot.
        snap_.Step();
        snap_.Key(keys[i], false);
        snap_.Step();
    }
    // The third command has no default key; bound, it gives the third id.
    config_.commands[14].set_key('K');
    config_.rebuild_overlaps();
    snap_.Key('K', true);
    EXPECT_EQ(Skill(), (peek_t{0x10000052, false}));
    snap_.Step();
    EXPECT_EQ(Skill(), peek_t{}) << "held without a repeat";
    // A held key counts again only when the snapshot reports a repeat, and the peek then carries
    // true as its second value. The buffering stage uses that value to tell a repeat from a fresh
    // press.
    snap_.Repeat('K');
    EXPECT_EQ(Skill(), (peek_t{0x10000052, true}));
}

TEST_F(ScreenInputPeeks, RightClickInsideOrEscapeFiresTheMenu) {
    // A right press inside latches; its release inside fires.
    snap_.Mouse(1, true);
    EXPECT_EQ(Menu(true), peek_t{});
    EXPECT_TRUE(latch_);
    snap_.Step();
    snap_.Mouse(1, false);
    EXPECT_EQ(Menu(true), (peek_t{1, false}));
    EXPECT_FALSE(latch_);
    snap_.Step();
    // Pressed outside, released inside: nothing.
    snap_.Mouse(1, true);
    // The press decides: made outside it leaves the latch unset, so the release has nothing to
    // complete even though the pointer is inside by then.
    EXPECT_EQ(Menu(false), peek_t{});
    EXPECT_FALSE(latch_);
    snap_.Step();
    snap_.Mouse(1, false);
    EXPECT_EQ(Menu(true), peek_t{});
    snap_.Step();
    // Escape newly pressed.
    snap_.Key(0x1B, true);
    EXPECT_EQ(Menu(false), (peek_t{1, false}));
    snap_.Step();
    EXPECT_EQ(Menu(false), peek_t{}) << "held Escape fires once";
    snap_.Key(0x1B, false);
    snap_.Step();
    // While the turn is held the menu gives nothing.
    snap_.Key(0x1B, true);
    // Escape is newly pressed here, exactly as in the case that fired above, so the held turn is
    // the one thing that can silence it.
    EXPECT_EQ(Menu(false, true), peek_t{});
}

TEST_F(ScreenInputPeeks, ShortcutKeysBeatTheTriggersAndTheLeftTriggerWins) {
    snap_.Key('3', true);
    EXPECT_EQ(Shortcut(), (peek_t{3, false}));
    snap_.Step();
    snap_.Key('3', false);
    snap_.Step();

    struct trigger_case_t {
        std::uint32_t triggers;
        std::uint32_t button;  // pad button, 1..6
        std::uint32_t key;     // a shortcut key pressed too, 0 none
        std::int32_t slot;
    };
    // The left trigger gives the button's own number and the right one adds 5, so button 4 is slot
    // 4 or 9. Buttons 5 and 6 share the last slot of each half, 5 or 10. With both triggers,
    // button 2 gives 2, not 7. A key overrides the pad: '0' means slot 10 where trigger 2 with
    // button 3 would give 8.
    const trigger_case_t cases[] = {
        {1, 1, 0, 1},  {1, 4, 0, 4},  {1, 5, 0, 5}, {1, 6, 0, 5}, {2, 1, 0, 6},   {2, 4, 0, 9},
        {2, 5, 0, 10}, {2, 6, 0, 10}, {3, 2, 0, 2}, {0, 2, 0, 0}, {1, 1, '2', 2}, {2, 3, '0', 10},
    };
    for (const trigger_case_t& c : cases) {
        snap_.Triggers(c.triggers);
        snap_.Pad(c.button, true);
        if (c.key != 0)
            snap_.Key(c.key, true);
        EXPECT_EQ(Shortcut().value, c.slot)
            << "triggers " << c.triggers << " button " << c.button << " key " << c.key;
        // The inputs are released only after a step, and a second step follows, so the next case
        // starts with everything up and its button counts as newly pressed.
        snap_.Step();
        snap_.Pad(c.button, false);
        if (c.key != 0)
            snap_.Key(c.key, false);
        snap_.Triggers(0);
        snap_.Step();
    }
}

TEST_F(ScreenInputPeeks, ResetPressedSpendsAHeldSharedKey) {
    // Space is the menu command's and shares with a secondary command: the
    // menu fires on its release. Held across the reset, it fires nothing.
    snap_.Key(VK_SPACE, true);
    Menu(false);
    snap_.Step();
    // The key is still down at this point. The reset uses up that press, so the release that
    // follows has nothing left to fire.
    tavrin::battle::input::reset_pressed(config_);
    snap_.Key(VK_SPACE, false);
    EXPECT_EQ(Menu(false), peek_t{});
    snap_.Step();
    snap_.Key(VK_SPACE, true);
    // A shared key gives nothing on the press itself, unlike Escape, which fires at once; the
    // result comes with the release.
    EXPECT_EQ(Menu(false), peek_t{});
    snap_.Step();
    snap_.Key(VK_SPACE, false);
    EXPECT_EQ(Menu(false), (peek_t{1, false})) << "pressed in the phase, it fires";
}

}  // namespace
