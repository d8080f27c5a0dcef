// The game-pad choice: the stored values, and the pad controls of the
// start-up settings page filled from them and from the pads attached
// (virtual pads of the window system, or the test's own lists).

#include <cstring>

#include "app/pad_settings.h"
#include "base/store/registry.h"
#include "dialog_shell_fixture.h"
#include "platform/input_pads.h"
#include "shell/pad_controls.h"

namespace pad_controls_test {

using namespace shell_dialog_testing;

// The state decides first: at 0 or below the stored bytes are not looked at. Above that the size
// decides, with 4 bytes for an XInput user, 16 for a device's identity, and no other accepted
// here.
TEST(PadIdentityBytes, KindsFollowTheStateAndTheStoredSize) {
    // The number 3 with its lowest byte first, decoded below as XInput user 3.
    const std::uint8_t four[4] = {3, 0, 0, 0};
    std::uint8_t sixteen[16];
    for (int i = 0; i < 16; ++i)
        sixteen[i] = static_cast<std::uint8_t>(i + 1);
    const std::uint8_t eight[8] = {};
    EXPECT_EQ(DecodePadIdentity(0, four, true).kind, PadIdentityKind::automatic);
    EXPECT_EQ(DecodePadIdentity(-1, four, true).kind, PadIdentityKind::automatic);
    // A pad was chosen but no value is stored: that is unusable and does not fall back to
    // automatic.
    EXPECT_EQ(DecodePadIdentity(1, {}, false).kind, PadIdentityKind::unusable);
    EXPECT_EQ(DecodePadIdentity(1, eight, true).kind, PadIdentityKind::unusable);
    const PadIdentity user = DecodePadIdentity(1, four, true);
    EXPECT_EQ(user.kind, PadIdentityKind::xinput);
    EXPECT_EQ(user.xinput_user, 3u);
    // State 2 counts as chosen just like 1. The bytes differ from one another, so the check of the
    // last one, 16, shows a copy in order and to the end.
    const PadIdentity device = DecodePadIdentity(2, sixteen, true);
    EXPECT_EQ(device.kind, PadIdentityKind::device);
    EXPECT_EQ(device.identity[15], 16);
}

TEST(PadStore, SettingsIdentityAndState) {
    shell_testing::UserFolders folders;
    PadSettings settings = ReadPadSettings();
    EXPECT_TRUE(settings.enabled) << "absent counts as on";
    EXPECT_FALSE(settings.chosen);
    // The call reports success though it stores nothing, because an absent state already means
    // automatic.
    EXPECT_TRUE(WritePadState(0)) << "nothing to write";
    EXPECT_FALSE(RegValueExists(u"main", u"PadState"));
    EXPECT_TRUE(WritePadState(1));
    RegWriteDword(0, u"main", u"PadEnable");
    settings = ReadPadSettings();
    EXPECT_FALSE(settings.enabled);
    EXPECT_TRUE(settings.chosen);
    // Once a state exists, 0 is written over it and the value is not deleted.
    EXPECT_TRUE(WritePadState(0)) << "an existing value is written";
    EXPECT_TRUE(RegValueExists(u"main", u"PadState"));
    EXPECT_FALSE(ReadPadSettings().chosen);

    const std::uint8_t too_long[20] = {};
    // Twenty bytes are more than the longest identity of sixteen. The value has to be refused, not
    // cut to fit.
    RegWriteValue(u"main", u"PadIdentity", REG_BINARY, too_long, sizeof too_long);
    EXPECT_EQ(ReadPadIdentity(1).kind, PadIdentityKind::unusable);
    // A DWORD has four bytes and so reads as an XInput user, here number 2.
    RegWriteDword(2, u"main", u"PadIdentity");
    EXPECT_EQ(ReadPadIdentity(1).kind, PadIdentityKind::xinput);
    EXPECT_EQ(ReadPadIdentity(1).xinput_user, 2u);
}

// Puts the four pad controls on a small dialog of its own, so the fill can be tested without the
// whole settings page. The pads come from `ports_` and `sticks_` through the callbacks in
// `sources_`, and a test sets these before it calls the fill.
class PadControls : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        dlg::dialog_template t;
        t.number = 9145;
        t.caption = u"Pads";
        t.units = dlg::units(0, 0, 200, 100);
        t.controls = {
            dlg::control_template{shell::kPadUseCheck, dlg::control_kind::check_box,
                                  dlg::units(5, 5, 100, 10), dlg::style::visible, u"Use a Gamepad"},
            dlg::control_template{shell::kPadGroup, dlg::control_kind::group_box,
                                  dlg::units(5, 18, 190, 60), dlg::style::visible, u"Gamepad"},
            dlg::control_template{shell::kPadModeSelector, dlg::control_kind::combo_box,
                                  dlg::units(10, 30, 80, 60), dlg::style::visible, u""},
            dlg::control_template{shell::kPadDeviceSelector, dlg::control_kind::combo_box,
                                  dlg::units(10, 50, 120, 60), dlg::style::visible, u""},
        };
        shell_->templates().add(t);
        page_ = shell_->Begin(t)->create_dialog(t, nullptr, {}, 0);
        // Just the second port has a pad. Users count from 0 and ports from 1, so user 1 is "Port
        // 2".
        ports_ = {ERROR_DEVICE_NOT_CONNECTED, ERROR_SUCCESS, ERROR_DEVICE_NOT_CONNECTED,
                  ERROR_DEVICE_NOT_CONNECTED};
        // The callbacks read the members when called, so a change made after SetUp counts for the
        // next fill.
        sources_.xinput_state = [this](std::uint32_t user) { return ports_[user]; };
        sources_.xinput_name = [](std::uint32_t) { return std::string("Pad"); };
        sources_.joysticks = [this] { return sticks_; };
    }
    void TearDown() override {
        // The dialog was created directly and nobody else closes it. It goes before the base class
        // takes the shell down, if there is still a window system to ask.
        if (shell_->system())
            System().destroy_window(page_);
        ShellDialogTest::TearDown();
    }

    dlg::handle Device() { return System().item(page_, shell::kPadDeviceSelector); }
    dlg::handle Mode() { return System().item(page_, shell::kPadModeSelector); }
    std::vector<std::u16string> Items(dlg::handle combo) {
        std::vector<std::u16string> items;
        for (int i = 0; i < System().combo_count(combo); ++i)
            items.push_back(System().combo_item(combo, i));
        return items;
    }
    std::u16string Selected(dlg::handle combo) {
        return System().combo_item(combo, System().combo_selection(combo));
    }
    // Makes a pad whose sixteen identity bytes are all `tag`, so a stored identity can be matched
    // with one number. `id` sets its place in the list.
    static platform::input::joystick_info Stick(const char* name, std::uint8_t tag,
                                                std::uint32_t id) {
        platform::input::joystick_info info;
        info.guid.bytes.fill(tag);
        info.instance_name = name;
        info.joystick_id = id;
        return info;
    }

    dlg::handle page_ = nullptr;
    std::array<std::uint32_t, 4> ports_{};
    std::vector<platform::input::joystick_info> sticks_;
    shell::PadSources sources_;
};

TEST_F(PadControls, AutomaticLeavesTheDeviceSelectorDisabledAndEmpty) {
    shell::FillPadControls(*shell_, page_, sources_);
    EXPECT_EQ(System().is_checked(page_, shell::kPadUseCheck), BST_CHECKED);
    EXPECT_EQ(Items(Mode()), (std::vector<std::u16string>{u"Automatic", u"Choose"}));
    EXPECT_EQ(Selected(Mode()), u"Automatic");
    EXPECT_TRUE(System().is_enabled(Mode()));
    EXPECT_FALSE(System().is_enabled(Device()));
    EXPECT_EQ(System().combo_count(Device()), 0);
    // Filling the controls must not turn the default into a stored choice.
    EXPECT_FALSE(RegValueExists(u"main", u"PadState"));
    for (std::int32_t id :
         {shell::kPadUseCheck, shell::kPadModeSelector, shell::kPadDeviceSelector})
        EXPECT_NE(System().user_data(System().item(page_, id)), nullptr) << "explained: " << id;
}

TEST_F(PadControls, AnUnusedPadDisablesTheGroupAndTheModes) {
    RegWriteDword(0, u"main", u"PadEnable");
    RegWriteDword(1, u"main", u"PadState");
    shell::FillPadControls(*shell_, page_, sources_);
    EXPECT_EQ(System().is_checked(page_, shell::kPadUseCheck), BST_UNCHECKED);
    EXPECT_FALSE(System().is_enabled(System().item(page_, shell::kPadGroup)));
    EXPECT_FALSE(System().is_enabled(Mode()));
    // The stored mode is still shown while the controls are disabled, so it is not lost from view
    // when the pad is switched off.
    EXPECT_EQ(Selected(Mode()), u"Choose");
    EXPECT_FALSE(System().is_enabled(Device()));
}

TEST_F(PadControls, FourPortsAreListedAndOnlyConnectedOnesShowConnecting) {
    RegWriteDword(1, u"main", u"PadState");
    // Stored as a DWORD, which makes it XInput user 1, shown as Port 2.
    RegWriteDword(1, u"main", u"PadIdentity");
    // Given in the wrong order on purpose: the list goes by joystick id, so "Stick A" with 3 comes
    // before "Stick B" with 5.
    sticks_ = {Stick("Stick B", 2, 5), Stick("Stick A", 1, 3)};
    shell::FillPadControls(*shell_, page_, sources_);
    // Four ports and two sticks, with no "Please Select", since the stored pad was found. A port
    // without a pad keeps the two spaces where the word would follow.
    EXPECT_EQ(Items(Device()),
              (std::vector<std::u16string>{u"XInput: Port 1  ", u"XInput: Port 2  Connecting",
                                           u"XInput: Port 3  ", u"XInput: Port 4  ", u"Stick A",
                                           u"Stick B"}));
    EXPECT_EQ(Selected(Device()), u"XInput: Port 2  Connecting") << "stored user 1";
    EXPECT_TRUE(System().is_enabled(Device()));
    EXPECT_GE(System().combo_dropped_width(Device()), 1) << "fitted";
    std::int32_t state = 0;
    ASSERT_TRUE(RegReadValue(u"main", u"PadState", &state, 4));
    EXPECT_EQ(state, 1) << "back to 1 after the enumeration";
}

TEST_F(PadControls, PortsThatCannotBeAskedAreLeftOut) {
    RegWriteDword(1, u"main", u"PadState");
    // This result is neither success nor "not connected". An empty port is still listed, but one
    // that gives another error is dropped, which leaves three.
    ports_[2] = 5;  // access denied
    shell::FillPadControls(*shell_, page_, sources_);
    EXPECT_EQ(shell::PadDevices().xinput.size(), 3u);
    // A state of 1 without an identity names no pad, so the extra item is added and selected.
    EXPECT_EQ(Selected(Device()), u"Please Select");
    EXPECT_EQ(System().combo_item_data(Device(), System().combo_selection(Device())),
              shell::kPadItemNone);
}

TEST_F(PadControls, AStoredDeviceThatIsGoneLeavesPleaseSelect) {
    RegWriteDword(1, u"main", u"PadState");
    std::uint8_t guid[16];
    // An identity of sixteen nines, which the one stick attached below, with tag 1, does not
    // match.
    std::memset(guid, 9, sizeof guid);
    RegWriteValue(u"main", u"PadIdentity", REG_BINARY, guid, sizeof guid);
    sticks_ = {Stick("Stick A", 1, 0)};
    shell::FillPadControls(*shell_, page_, sources_);
    EXPECT_EQ(Selected(Device()), u"Please Select");
    // Four ports, "Stick A" and "Please Select".
    EXPECT_EQ(System().combo_count(Device()), 6);
    sticks_.push_back(Stick("Stick Nine", 9, 1));
    // A second fill starts over from the pads now attached and finds the stored identity among
    // them.
    shell::FillPadControls(*shell_, page_, sources_);
    EXPECT_EQ(Selected(Device()), u"Stick Nine");
}

TEST_F(PadControls, EqualJoystickIdsKeepTheirEnumerationOrder) {
    // The ids are 7, 2 and 2. Sorting puts 7 last, and the two equal ones must stay as they were
    // enumerated, or the list could change its order from one fill to the next.
    sticks_ = {Stick("Third", 3, 7), Stick("First", 1, 2), Stick("Second", 2, 2)};
    shell::RebuildPadDevices(sources_);
    const auto& direct = shell::PadDevices().direct;
    ASSERT_EQ(direct.size(), 3u);
    EXPECT_EQ(direct[0].device.instance_name, "First");
    EXPECT_EQ(direct[1].device.instance_name, "Second");
    EXPECT_EQ(direct[2].device.instance_name, "Third");
}

TEST_F(PadControls, AFillStartedDuringAFillDoesNothing) {
    RegWriteDword(1, u"main", u"PadState");
    int nested = 0;
    // The fill calls this while it is collecting the pads, so the inner call always meets a fill
    // in progress. If that call were not turned away, it would come back here and never end.
    sources_.joysticks = [&] {
        // A selector's notification asking for a fill while one runs.
        ++nested;
        shell::FillPadControls(*shell_, page_, sources_);
        return std::vector<platform::input::joystick_info>{Stick("Only", 1, 0)};
    };
    shell::FillPadControls(*shell_, page_, sources_);
    EXPECT_EQ(nested, 1);
    // Four ports, "Only" and "Please Select", each once: the inner call added nothing.
    EXPECT_EQ(System().combo_count(Device()), 6);
}

TEST_F(PadControls, AnItemIsCutTo1023Units) {
    const std::u16string long_name(2000, u'x');
    const platform::format_arg args[] = {long_name};
    // The item's value and the current value are both 4, and this match is what selects the item
    // as it is added.
    const int index = shell::AddPadItem(System(), Device(), 4, 4, u"%s", args);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(System().combo_item(Device(), 0).size(), 1023u);
    EXPECT_EQ(System().combo_selection(Device()), 0) << "the current value";
    EXPECT_EQ(System().combo_item_data(Device(), 0), 4);
}

TEST_F(PadControls, TheWindowSystemsPadsFillThePorts) {
    RegWriteDword(1, u"main", u"PadState");
    {
        // The pad lives until the end of this block, so it is attached during the fill and gone
        // afterwards.
        auto pad = platform::input::testing::virtual_pad::attach_gamepad("Virtual Pad");
        ASSERT_NE(pad, nullptr);
        Drain();
        // Without sources of its own the fill asks the window system, which the other tests
        // replace with lists.
        shell::FillPadControls(*shell_, page_);
        const std::vector<std::u16string> items = Items(Device());
        // A lower bound, as real pads on the machine may add items.
        ASSERT_GE(items.size(), 5u);
        EXPECT_EQ(items[0], u"XInput: Port 1  Connecting");
        EXPECT_EQ(items[1], u"XInput: Port 2  ");
        // The pad appears twice: as the first XInput port and under its own name. The place of the
        // name is not fixed, so it is searched for.
        EXPECT_NE(std::find(items.begin(), items.end(), u"Virtual Pad"), items.end());
    }
}

}  // namespace pad_controls_test
