// The per-step input state: directions from keys and sticks with their
// events, the trigger, the wheel notches, the cursor, the key helpers and
// the direction-key bindings.

#include "device/input/input_state.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "base/store/registry.h"
#include "device/common/game_view.h"
#include "device/input/input_devices.h"
#include "device/input_fixture.h"
#include "platform/input_pads.h"
#include "platform/win32_input.h"

namespace {

namespace info = tavrin::input_info;
using input_testing::InputTest;
using platform::input::testing::virtual_pad;

// A press at time t repeats from t + 0.5, and after that 0.04 after the step that gave the last
// repeat.
constexpr double kDelay = 0.5;
constexpr double kInterval = 0.04;

// A key snapshot with the given keys held.
struct Keys {
    // Indexed by virtual-key code; the high bit, 0x80, marks a held key, as in the Win32 keyboard
    // state.
    std::uint8_t bytes[256] = {};
    // Not explicit, so the case tables can write a snapshot as a bare list of keys.
    Keys(std::initializer_list<std::uint32_t> held) {
        for (std::uint32_t vk : held)
            bytes[vk] = 0x80;
    }
    // The bindings are looked up at this call, not when the snapshot is built, so the same held
    // keys can give another result after a binding is pushed or erased.
    info::key_scratch_t Scratch() const { return info::make_key_scratch(bytes); }
};

// Angles run clockwise from up, with Y pointing up: 0 degrees is (0, length) and 90 degrees is
// (length, 0).
D3DXVECTOR2 AtDegrees(double degrees, double length) {
    const double a = degrees * std::numbers::pi / 180.0;
    return D3DXVECTOR2(static_cast<float>(length * std::sin(a)),
                       static_cast<float>(length * std::cos(a)));
}

// --- Keys -------------------------------------------------------------------------

TEST(KeyDirection, ArrowsGiveEightDirections) {
    struct Case {
        Keys keys;
        std::int32_t dir8;
        std::int32_t dir4;
    };
    // dir8 counts eighths of a turn clockwise from up, and dir4 uses the same numbers but just the
    // even ones. On an arrow diagonal the vertical key decides dir4, so up-right gives 0 and
    // down-right gives 4.
    const Case cases[] = {
        {{VK_UP}, 0, 0},
        {{VK_UP, VK_RIGHT}, 1, 0},
        {{VK_RIGHT}, 2, 2},
        {{VK_DOWN, VK_RIGHT}, 3, 4},
        {{VK_DOWN}, 4, 4},
        {{VK_DOWN, VK_LEFT}, 5, 4},
        {{VK_LEFT}, 6, 6},
        {{VK_UP, VK_LEFT}, 7, 0},
        {{VK_LEFT, VK_RIGHT, VK_UP}, 0, 0},  // left and right cancel
    };
    for (const Case& c : cases) {
        info::direction_t d;
        ASSERT_TRUE(info::direction_from_keys(d, c.keys.Scratch(), Keys{}.Scratch(), 1.0, kDelay,
                                              kInterval));
        EXPECT_EQ(d.dir8, c.dir8);
        EXPECT_EQ(d.dir4, c.dir4) << c.dir8;
        EXPECT_FLOAT_EQ(d.angle, static_cast<float>(c.dir8 * std::numbers::pi / 4));
        // Event 2 is a new press, since the previous snapshot is empty, and source 1 stands for
        // the keys. The first repeat is due at 1.0 + 0.5.
        EXPECT_EQ(d.event, 2);
        EXPECT_EQ(d.source, 1);
        EXPECT_EQ(d.magnitude, 1.0f);
        EXPECT_DOUBLE_EQ(d.next_repeat, 1.5);
    }
}

TEST(KeyDirection, OppositeArrowsGiveNoDirection) {
    info::direction_t d;
    // Starts with a stale direction to show that a release resets event, source and magnitude but
    // leaves dir8 for the caller to ignore.
    d.dir8 = 3;
    EXPECT_FALSE(info::direction_from_keys(d, Keys{VK_LEFT, VK_RIGHT}.Scratch(), Keys{}.Scratch(),
                                           1.0, kDelay, kInterval));
    EXPECT_EQ(d.event, 0);
    EXPECT_EQ(d.source, -1);
    EXPECT_EQ(d.magnitude, 0.0f);
    EXPECT_EQ(d.dir8, 3);  // released, the rest as it was
    EXPECT_FALSE(info::direction_from_keys(d, Keys{VK_UP, VK_DOWN}.Scratch(), Keys{}.Scratch(), 1.0,
                                           kDelay, kInterval));
}

TEST(KeyDirection, AddingUpToRightTurnsWithoutANewPress) {
    info::direction_t d;
    ASSERT_TRUE(info::direction_from_keys(d, Keys{VK_RIGHT}.Scratch(), Keys{}.Scratch(), 1.0,
                                          kDelay, kInterval));
    EXPECT_EQ(d.dir8, 2);
    EXPECT_EQ(d.event, 2);
    // The turn at 1.1 keeps the repeat time of the first press, 1.5. Had it restarted the delay,
    // the next repeat would be due at 1.6 and the step at 1.51 would give no event.
    ASSERT_TRUE(info::direction_from_keys(d, Keys{VK_RIGHT, VK_UP}.Scratch(),
                                          Keys{VK_RIGHT}.Scratch(), 1.1, kDelay, kInterval));
    EXPECT_EQ(d.dir8, 1);
    EXPECT_EQ(d.event, -1);
    // Then repeats once the delay has passed, every interval after.
    ASSERT_TRUE(info::direction_from_keys(d, Keys{VK_RIGHT, VK_UP}.Scratch(),
                                          Keys{VK_RIGHT, VK_UP}.Scratch(), 1.51, kDelay,
                                          kInterval));
    EXPECT_EQ(d.event, 1);
    // The next repeat is counted from the current step, 1.51 + 0.04, not from the 1.5 at which
    // this one fell due.
    EXPECT_DOUBLE_EQ(d.next_repeat, 1.55);
}

TEST(KeyDirection, KeypadRingGivesOneKeyAtATime) {
    struct Case {
        Keys keys;
        std::int32_t dir8;  // -1: no direction
        std::int32_t dir4;
    };
    // Ring diagonals round clockwise to the next main direction, unlike arrow diagonals: keypad 9
    // is dir8 1 and gives dir4 2, where Up with Right gives 0. Keypad 7 wraps round to 0. Two ring
    // keys together give no direction.
    const Case cases[] = {
        {{VK_NUMPAD8}, 0, 0},           {{VK_NUMPAD9}, 1, 2}, {{VK_NUMPAD6}, 2, 2},
        {{VK_NUMPAD3}, 3, 4},           {{VK_NUMPAD2}, 4, 4}, {{VK_NUMPAD1}, 5, 6},
        {{VK_NUMPAD4}, 6, 6},           {{VK_NUMPAD7}, 7, 0}, {{VK_NUMPAD8, VK_NUMPAD6}, -1, -1},
        {{VK_NUMPAD9, VK_RIGHT}, 2, 2},  // an arrow clears the ring
    };
    for (const Case& c : cases) {
        info::direction_t d;
        // An arbitrary mark that shows whether the call wrote the angle. Arrows do set it, hence
        // the check on VK_RIGHT further down.
        d.angle = 0.25f;
        const bool got = info::direction_from_keys(d, c.keys.Scratch(), Keys{}.Scratch(), 1.0,
                                                   kDelay, kInterval);
        EXPECT_EQ(got, c.dir8 >= 0);
        if (!got)
            continue;
        EXPECT_EQ(d.dir8, c.dir8);
        EXPECT_EQ(d.dir4, c.dir4);
        if (c.keys.bytes[VK_RIGHT] == 0) {
            EXPECT_EQ(d.angle, 0.25f);  // a keypad direction keeps the angle
        }
    }
}

TEST(KeyDirection, ChangingFromArrowsToTheRingIsANewPress) {
    info::direction_t d;
    // The previous snapshot already holds a direction, but from the arrows. Because the ring is a
    // different group of keys, the event is 2 and not the -1 of a turn.
    ASSERT_TRUE(info::direction_from_keys(d, Keys{VK_NUMPAD9}.Scratch(), Keys{VK_UP}.Scratch(), 2.0,
                                          kDelay, kInterval));
    EXPECT_EQ(d.event, 2);
}

class KeyBindings : public ::testing::Test {
protected:
    // The binding stacks are shared by the whole process, so entries left behind would change
    // which keys the other tests' snapshots respond to.
    void TearDown() override {
        info::straight_bindings().clear();
        info::diagonal_bindings().clear();
    }
};

TEST_F(KeyBindings, TheLatestBindingIsInForce) {
    // The four keys are in the order left, up, right, down.
    static const std::uint8_t kWasd[4] = {'A', 'W', 'D', 'S'};
    static const std::uint8_t kIjkl[4] = {'J', 'I', 'L', 'K'};
    const std::uint32_t first = info::push_binding(info::straight_bindings(), kWasd);
    const std::uint32_t second = info::push_binding(info::straight_bindings(), kIjkl);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // The top entry alone decides: with the second binding in force neither the first binding's W
    // nor the plain Up arrow counts.
    EXPECT_TRUE(Keys{'I'}.Scratch().up);
    EXPECT_FALSE(Keys{'W'}.Scratch().up);
    EXPECT_FALSE(Keys{VK_UP}.Scratch().up);
    // The keypad ring still works while only one stack holds entries.
    EXPECT_TRUE(Keys{VK_NUMPAD8}.Scratch().ring[0]);

    // Entries are erased by the id that push_binding returned, and an id already erased or not
    // known returns false. Removing the top brings the one below back into force; with the stack
    // empty the arrows work again.
    EXPECT_TRUE(info::erase_binding(info::straight_bindings(), second));
    EXPECT_FALSE(info::erase_binding(info::straight_bindings(), second));
    EXPECT_FALSE(info::erase_binding(info::straight_bindings(), 99));
    EXPECT_TRUE(Keys{'W'}.Scratch().up);
    EXPECT_TRUE(info::erase_binding(info::straight_bindings(), first));
    EXPECT_TRUE(Keys{VK_UP}.Scratch().up);
}

TEST_F(KeyBindings, WithBothStacksTheRingUsesTheBoundKeys) {
    static const std::uint8_t kStraight[4] = {'A', 'W', 'D', 'S'};
    // Diagonals are listed as up-left, up-right, down-right, down-left. Ring slots use the dir8
    // numbering, so E lands in slot 1 and Z gives direction 5.
    static const std::uint8_t kDiagonal[4] = {'Q', 'E', 'C', 'Z'};
    info::push_binding(info::straight_bindings(), kStraight);
    info::push_binding(info::diagonal_bindings(), kDiagonal);
    const info::key_scratch_t e = Keys{'E'}.Scratch();
    EXPECT_TRUE(e.ring[1]);  // up-right
    // Once both stacks hold an entry the ring is built from the bound keys, and the keypad no
    // longer feeds it, straight or diagonal.
    EXPECT_FALSE(Keys{VK_NUMPAD8}.Scratch().any_ring());
    EXPECT_FALSE(Keys{VK_NUMPAD9}.Scratch().any_ring());
    info::direction_t d;
    ASSERT_TRUE(info::direction_from_keys(d, Keys{'Z'}.Scratch(), Keys{}.Scratch(), 0.0, kDelay,
                                          kInterval));
    EXPECT_EQ(d.dir8, 5);
}

// --- Sticks -------------------------------------------------------------------------

TEST(StickDirection, ReachesOutOfTheDeadZoneAfterFourTenths) {
    // The limit is exclusive: a length of exactly 0.4 is still at rest. The zero vector passed as
    // the previous position makes 0.41 a new press. A NaN coordinate is refused even if the other
    // one is at full deflection.
    info::direction_t d;
    EXPECT_FALSE(info::direction_from_stick(d, D3DXVECTOR2(0.0f, 0.4f), D3DXVECTOR2(), 1.0, kDelay,
                                            kInterval));
    EXPECT_EQ(d.source, -1);
    ASSERT_TRUE(info::direction_from_stick(d, D3DXVECTOR2(0.0f, 0.41f), D3DXVECTOR2(), 1.0, kDelay,
                                           kInterval));
    EXPECT_EQ(d.source, 2);
    EXPECT_EQ(d.dir8, 0);
    EXPECT_FLOAT_EQ(d.magnitude, 0.41f);
    EXPECT_EQ(d.event, 2);
    EXPECT_FALSE(info::direction_from_stick(d, D3DXVECTOR2(NAN, 1.0f), D3DXVECTOR2(), 1.0, kDelay,
                                            kInterval));
}

TEST(StickDirection, SectorEdgesSitPastTheMainDirections) {
    struct Case {
        double degrees;
        std::int32_t dir8;
        std::int32_t dir4;
    };
    // Eight sectors turned by 23 degrees and four by 46: their edges lie at
    // 22 + 45k and 44 + 90k degrees.
    const Case cases[] = {{0, 0, 0},   {21.9, 0, 0}, {24, 1, 0},  {43, 1, 0},
                          {47, 1, 2},  {90, 2, 2},   {134, 3, 4}, {180, 4, 4},
                          {270, 6, 6}, {336, 7, 0},  {338, 0, 0}, {359.9, 0, 0}};
    for (const Case& c : cases) {
        info::direction_t d;
        ASSERT_TRUE(info::direction_from_stick(d, AtDegrees(c.degrees, 1.0), D3DXVECTOR2(), 0.0,
                                               kDelay, kInterval));
        EXPECT_EQ(d.dir8, c.dir8) << c.degrees;
        EXPECT_EQ(d.dir4, c.dir4) << c.degrees;
        // The angle keeps the stick's own direction and is not snapped to the sector.
        EXPECT_NEAR(d.angle, c.degrees * std::numbers::pi / 180.0, 1e-5) << c.degrees;
    }
}

TEST(StickDirection, HeldStickRepeatsAfterTheDelay) {
    info::direction_t d;
    const D3DXVECTOR2 right(1.0f, 0.0f);
    ASSERT_TRUE(info::direction_from_stick(d, right, D3DXVECTOR2(), 5.0, kDelay, kInterval));
    EXPECT_EQ(d.event, 2);
    // Passing the same position as previous marks the stick as held. The press at 5.0 sets the
    // repeat to 5.5, so 5.3 gives -1 and 5.6 gives 1, with the next one at 5.6 + 0.04.
    ASSERT_TRUE(info::direction_from_stick(d, right, right, 5.3, kDelay, kInterval));
    EXPECT_EQ(d.event, -1);
    ASSERT_TRUE(info::direction_from_stick(d, right, right, 5.6, kDelay, kInterval));
    EXPECT_EQ(d.event, 1);
    EXPECT_DOUBLE_EQ(d.next_repeat, 5.64);
}

// --- The update from the input object ------------------------------------------

class InputState : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        Start();
    }
    // The input object is shut down before the virtual pad it may be using is destroyed, and the
    // base fixture comes last.
    void TearDown() override {
        DIApplication::Shutdown();
        pad_.reset();
        InputTest::TearDown();
    }
    // One frame at 60 Hz. The poll has to come first, because update() works from the snapshot
    // that the poll leaves in the input object.
    void Step() {
        PollAt(clock_ += 1.0 / 60);
        state_.update();
    }

    double clock_ = 0.0;
    info::input_inf_t state_;
    std::unique_ptr<virtual_pad> pad_;
};

TEST_F(InputState, CountersAdvanceAndSkipZero) {
    EXPECT_EQ(state_.step_counter, 1u);
    state_.update();
    EXPECT_EQ(state_.step_counter, 2u);
    EXPECT_EQ(state_.update_counter, 2u);
    // Adding 1 to 0xFFFFFFFF wraps to 0, which both counters step over, so they read 1 next.
    state_.step_counter = 0xFFFFFFFF;
    state_.update_counter = 0xFFFFFFFF;
    state_.update();
    EXPECT_EQ(state_.step_counter, 1u);
    EXPECT_EQ(state_.update_counter, 1u);
}

// With the keys as the one source in use, the combined direction follows them: adding Up turns 2
// into 1 with event -1, and letting go of both gives event 0 and source -1.
TEST_F(InputState, KeysDriveTheCombinedDirection) {
    Key("Right", true);
    Step();
    EXPECT_EQ(state_.keys.dir8, 2);
    EXPECT_EQ(state_.keys.event, 2);
    EXPECT_EQ(state_.combined.dir8, 2);
    EXPECT_EQ(state_.combined.source, 1);
    Key("Up", true);
    Step();
    EXPECT_EQ(state_.combined.dir8, 1);
    EXPECT_EQ(state_.combined.event, -1);
    Key("Up", false);
    Key("Right", false);
    Step();
    EXPECT_EQ(state_.combined.event, 0);
    EXPECT_EQ(state_.combined.source, -1);
}

TEST_F(InputState, KeypadWithNumLockFeedsTheRing) {
    Key("Keypad 9", true, /*num_lock=*/true);
    Step();
    EXPECT_EQ(state_.keys.dir8, 1);
    // dir4 shows that the ring was used: the arrows for up-right would have given 0.
    EXPECT_EQ(state_.keys.dir4, 2);
}

TEST_F(InputState, XInputStickAndTrigger) {
    pad_ = virtual_pad::attach_gamepad();
    ASSERT_NE(pad_, nullptr);
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 0), S_OK);
    ASSERT_TRUE(pad_->set_axis(0, 32767));                    // left stick right
    // 25 * 32767 / 255 is 3212 in whole numbers; the added 1 makes the scaling back to a byte give
    // 25 rather than 24.
    ASSERT_TRUE(pad_->set_trigger(5, 25 * 32767 / 255 + 1));  // right trigger 25 of 255
    Step();
    EXPECT_EQ(state_.xinput_stick.dir8, 2);
    EXPECT_EQ(state_.xinput_stick.event, 2);
    EXPECT_EQ(state_.pad_stick.dir8, 2);
    EXPECT_EQ(state_.combined.source, 2);
    // The trigger's value is signed, right negative and left positive. At 25 of 255 the value is
    // already reported, but the press is too light to set a source; the full left trigger below
    // gives source 2 and 1.0.
    EXPECT_EQ(state_.trigger.source, -1);
    EXPECT_NEAR(state_.trigger.value, -25.0f / 255, 1e-6);

    ASSERT_TRUE(pad_->set_trigger(5, 0));
    ASSERT_TRUE(pad_->set_trigger(4, 32767));
    Step();
    EXPECT_EQ(state_.trigger.source, 2);
    EXPECT_FLOAT_EQ(state_.trigger.value, 1.0f);
}

TEST_F(InputState, WithoutAnXInputPadTheXInputPartsRest) {
    // Puts in leftovers from an imagined earlier step, so the checks show that update() writes the
    // resting values itself. At rest the angle is NaN and the next repeat is infinite, so no time
    // reaches it.
    state_.xinput_stick.dir8 = 4;
    state_.trigger = info::trigger_t{2, 0.5f};
    Step();
    EXPECT_EQ(state_.xinput_stick.dir8, -1);
    EXPECT_EQ(state_.xinput_stick.source, -1);
    EXPECT_TRUE(std::isnan(state_.xinput_stick.angle));
    EXPECT_TRUE(std::isinf(state_.xinput_stick.next_repeat));
    EXPECT_EQ(state_.trigger.source, -1);
    EXPECT_EQ(state_.trigger.value, 0.0f);
}

TEST_F(InputState, TheSourceInUseKeepsThePriority) {
    pad_ = virtual_pad::attach_joystick(2, 2, 0);
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 4), S_OK);
    Key("Left", true);
    Step();
    ASSERT_EQ(state_.combined.source, 1);
    // The stick points the opposite way to the held key, 2 against 6, so dir8 shows which source
    // won.
    ASSERT_TRUE(pad_->set_axis(0, 32767));  // stick right too
    Step();
    EXPECT_EQ(state_.combined.source, 1);  // keys stay first
    EXPECT_EQ(state_.combined.dir8, 6);
    Key("Left", false);
    Step();
    EXPECT_EQ(state_.combined.source, 2);
    EXPECT_EQ(state_.combined.dir8, 2);
    Key("Left", true);
    Step();
    // Neither source outranks the other: the one already in use holds until it is released, and
    // the newcomer waits even if its press is more recent.
    EXPECT_EQ(state_.combined.source, 2);  // now the stick stays first
    EXPECT_EQ(state_.combined.dir8, 2);
}

TEST_F(InputState, WheelCountsWholeNotches) {
    for (int i = 0; i < 3; ++i) {
        // A third of a notch is 40 of the 120 units in a whole one. The count starts at -59 and
        // goes to -19, 21 and 61; the third delta completes a notch, and 61 - 120 leaves -59.
        ASSERT_TRUE(platform::input::testing::push_mouse_wheel(nullptr, 1.0f / 3));
        Pump();
        Step();
        EXPECT_EQ(state_.wheel.notches, i == 2 ? 1 : 0) << i;
    }
    EXPECT_EQ(state_.wheel.partial, -59);
    EXPECT_EQ(state_.wheel.total, 120);
    ASSERT_TRUE(platform::input::testing::push_mouse_wheel(nullptr, 1.0f));
    Pump();
    Step();
    // notches is a running count and is not reset by the update: a full notch up makes it 2, the
    // one down brings it back to 1.
    EXPECT_EQ(state_.wheel.notches, 2);
    ASSERT_TRUE(platform::input::testing::push_mouse_wheel(nullptr, -1.0f));
    Pump();
    Step();
    EXPECT_EQ(state_.wheel.notches, 1);
    // A change of direction restarts the remainder on the other side: 59 - 120 = -61 completes a
    // notch down, and adding 120 gives 59 again. Carrying on from -59 would have ended elsewhere.
    EXPECT_EQ(state_.wheel.partial, 59);
}

TEST_F(InputState, FirstDownwardDeltaStartsFromTheOtherSide) {
    ASSERT_TRUE(platform::input::testing::push_mouse_wheel(nullptr, -1.0f));
    Pump();
    Step();
    // Starting from 59, one full notch down reaches -61 and counts at once; from -59 it would have
    // reached -179.
    EXPECT_EQ(state_.wheel.notches, -1);
    EXPECT_EQ(state_.wheel.partial, 59);
}

TEST_F(InputState, WheelSettingOffCountsNothing) {
    ASSERT_TRUE(RegWriteDword(0, u"main", u"WheelEnable"));
    ASSERT_TRUE(platform::input::testing::push_mouse_wheel(nullptr, 1.0f));
    Pump();
    Step();
    EXPECT_EQ(state_.wheel.notches, 0);
    EXPECT_EQ(state_.wheel.total, 0);
    // With the setting at 0 the delta is dropped before it reaches the sums, so the remainder
    // keeps its starting value, which stands for no delta seen yet.
    EXPECT_EQ(state_.wheel.partial, 0x7FFFFFFF);
}

TEST_F(InputState, CursorNotesMovesInsideTheGameView) {
    const RECT saved = GameViewRect;
    // A view of 1280 by 720 whose left and top edges belong to it and whose right and bottom edges
    // do not: X = 100 is inside, X = 1380 is outside.
    GameViewRect = RECT{100, 50, 1380, 770};
    ASSERT_TRUE(platform::input::testing::push_mouse_motion(nullptr, 100, 50, 0, 0));
    Pump();
    state_.cursor.update();
    // The position is the centre of the pixel, hence the added 0.5.
    EXPECT_EQ(state_.cursor.value().first.x, 100.5f);
    EXPECT_EQ(state_.cursor.value().first.y, 50.5f);
    EXPECT_TRUE(state_.cursor.inside);
    // The cursor reports a move through the counter of the state that contains it. An update at an
    // unchanged position leaves the counter alone, and a move out of the view still counts.
    EXPECT_EQ(state_.change_counter, 1u);
    state_.cursor.update();
    EXPECT_EQ(state_.change_counter, 1u);  // not moved

    ASSERT_TRUE(platform::input::testing::push_mouse_motion(nullptr, 1380, 60, 0, 0));
    Pump();
    state_.cursor.update();
    EXPECT_FALSE(state_.cursor.value().second);
    EXPECT_EQ(state_.change_counter, 2u);
    GameViewRect = saved;
}

// --- Key helpers ---------------------------------------------------------------------

TEST(KeyHelpers, PairsAndLeftHandFolding) {
    const std::uint32_t pairs[][2] = {{VK_LWIN, VK_RWIN},
                                      {VK_LSHIFT, VK_RSHIFT},
                                      {VK_LCONTROL, VK_RCONTROL},
                                      {VK_LMENU, VK_RMENU}};
    for (const auto& p : pairs) {
        EXPECT_EQ(info::paired_key(p[0]), p[1]);
        EXPECT_EQ(info::paired_key(p[1]), p[0]);
        // Folding writes the left key of a pair whichever side is given, so code that stores the
        // result need not tell the sides apart.
        std::uint8_t holder = 0;
        info::fold_to_left_key(holder, p[1]);
        EXPECT_EQ(holder, p[0]);
        info::fold_to_left_key(holder, p[0]);
        EXPECT_EQ(holder, p[0]);
    }
    // The generic VK_SHIFT has no side and so no partner; 0 is the answer for keys without a pair.
    // Folding such a key stores it unchanged.
    EXPECT_EQ(info::paired_key(VK_SHIFT), 0u);
    EXPECT_EQ(info::paired_key('A'), 0u);
    std::uint8_t holder = 0;
    info::fold_to_left_key(holder, 'Z');
    EXPECT_EQ(holder, 'Z');
}

TEST(KeyHelpers, ResetPadStateCentresThePovs) {
    DIPadState state;
    // Fills the state with a non-zero pattern first, so a field that the reset skipped would show
    // up. The POVs must end as 0xFFFFFFFF rather than 0, because 0 is the angle for up.
    std::memset(&state, 0x55, sizeof state);
    info::reset_pad_state(state);
    EXPECT_EQ(state.joy.lX, 0);
    EXPECT_EQ(state.stick_y, 0);
    EXPECT_EQ(state.joy.rgbButtons[127], 0);
    for (std::uint32_t pov : state.joy.rgdwPOV)
        EXPECT_EQ(pov, 0xFFFFFFFFu);
}

}  // namespace
