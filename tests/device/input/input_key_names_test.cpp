// Names of keys and pad buttons for the key-configuration screens, and the
// scan-code maps behind them.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/i18n_texts_support.h"
#include "device/input/input_devices.h"
#include "platform/input_events.h"
#include "platform/input_pads.h"
#include "platform/win32_input.h"

namespace {

using nlohmann::json;

// The fixture's fresh text tables include the pad button tables.
class InputKeyNames : public i18n_testing::TextTableTest {
protected:
    // Shutdown also runs after tests that made no input object, so it has to accept there being
    // none.
    void TearDown() override {
        DIApplication::Shutdown();
        i18n_testing::TextTableTest::TearDown();
    }
};

// Builds the lParam of a key message: scan code from bit 16, extended flag in bit 24, repeat count
// 1. Scan code 0x48 with the flag gives 0x01480001.
std::intptr_t KeyParam(std::uint32_t scan, bool extended) {
    return static_cast<std::intptr_t>((scan << 16) | (extended ? 1u << 24 : 0u) | 1u);
}

TEST_F(InputKeyNames, ScanCodesMapToThePreciseKeys) {
    // The second number is the prefix flag of a raw keyboard report, 2 for the E0 prefix. It
    // separates the two Enter keys, which share scan code 0x1C. No input object is needed for the
    // lookup.
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x1C, 2}), 0xC3u);
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x1C, 0}), VK_RETURN);
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x2A, 0}), VK_LSHIFT);
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x36, 0}), VK_RSHIFT);
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x1D, 2}), VK_RCONTROL);
    // The arrow and the keypad 8 share this scan code, and both give VK_UP with or without the
    // prefix.
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x48, 0}), VK_UP);
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x48, 2}), VK_UP);
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x7F, 0}), 0u);
    // Only the prefix differs from the two Enter lookups above, so a flag without an entry gives
    // no key instead of the nearest match.
    EXPECT_EQ(DIApplication::ScanToVirtualKey({0x1C, 1}), 0u);
}

// A sided system name such as "Left Shift" loses its side, so both keys read alike. Keypad Enter
// keeps its full name, as it is a different key and not a side.
TEST_F(InputKeyNames, SystemNamesServeAndSidesAreDropped) {
    struct Case {
        std::uint32_t vk;
        std::u16string name;
    };
    const Case cases[] = {
        {'A', u"A"},
        {VK_RETURN, u"Return"},
        {0xC3, u"Keypad Enter"},
        {VK_LSHIFT, u"Shift"},
        {VK_RSHIFT, u"Shift"},
        {VK_SHIFT, u"Shift"},  // folded onto the left-hand key
        {VK_RCONTROL, u"Ctrl"},
        {VK_MENU, u"Alt"},
        {VK_LWIN, u"GUI"},
        {VK_UP, u"Up"},  // the first entry of the key: the prefixed scan code
        {VK_F1, u"F1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DIApplication::GetVirtualKeyName(c.vk), c.name) << c.vk;
}

TEST_F(InputKeyNames, KeysWithoutASystemNameTakeTheKeyedTexts) {
    // Keypad digits and Pause have no scan code in the layout's mapping.
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_NUMPAD8), u"Num 8");
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_DECIMAL), u"Num .");
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_PAUSE), u"Pause");
    // No text: the made key without its underscore.
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_LBUTTON), u"Vk01");
    EXPECT_EQ(DIApplication::GetVirtualKeyName(0xE9), u"VkE9");
    // With neither a key nor a text, the name is made of the scan code and its prefix in hex, 00
    // for none and E0 for the extended flag.
    EXPECT_EQ(DIApplication::GetKeyName(0, KeyParam(0x7F, false)), u"Sc7F.00");
    EXPECT_EQ(DIApplication::GetKeyName(0, KeyParam(0x7F, true)), u"Sc7F.E0");
}

TEST_F(InputKeyNames, MessageScanCodesNameTheirKey) {
    // Here the prefix does matter: the name is looked up by the exact scan code, although both
    // variants map to VK_UP.
    EXPECT_EQ(DIApplication::GetKeyName(0, KeyParam(0x48, false)), u"Keypad 8");
    EXPECT_EQ(DIApplication::GetKeyName(0, KeyParam(0x48, true)), u"Up");
    EXPECT_EQ(DIApplication::GetKeyName(0, KeyParam(0x38, true)), u"Alt");
    // The virtual key given decides only the side rule; the name comes from
    // the scan code.
    EXPECT_EQ(DIApplication::GetKeyName(VK_NUMPAD8, KeyParam(0x48, false)), u"Keypad 8");
    // A parameter of 0 holds no scan code, so the name falls back to the virtual key.
    EXPECT_EQ(DIApplication::GetKeyName(VK_NUMPAD8, 0), u"Num 8");
}

TEST_F(InputKeyNames, LanguageTextsReplaceNamesButNotSides) {
    // Entries are keyed by the system name, or by the made name with its underscore where there is
    // none. The side is dropped before the lookup, so the entry for "Left Shift" is not reached.
    WriteLanguageFile({{"keyboard",
                        {{"Return", "Intro"},
                         {"_Sc7F.00", "Mystery"},
                         {"_Vk01", "Left click"},
                         {"Left Shift", "never used"}}}});
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_RETURN), u"Intro");
    EXPECT_EQ(DIApplication::GetKeyName(0, KeyParam(0x7F, false)), u"Mystery");
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_LBUTTON), u"Left click");
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_LSHIFT), u"Shift");
    // Not in the file, so the built-in text stays: a language file may cover just some of the
    // keys.
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_NUMPAD0), u"Num 0");
}

TEST_F(InputKeyNames, PadButtonsAreNamedForThePadInUse) {
    // -1 stands for no button and gives an empty name. Other numbers outside the table, such as 10
    // and -7, are printed as they are.
    EXPECT_EQ(DIApplication::GetButtonName(-1), u"");
    EXPECT_EQ(DIApplication::GetButtonName(0), u"[67ff00]A[]");
    EXPECT_EQ(DIApplication::GetButtonName(9), u"R.Stick press");
    EXPECT_EQ(DIApplication::GetButtonName(10), u"10");
    EXPECT_EQ(DIApplication::GetButtonName(-7), u"-7");

    // A DirectInput pad names its buttons by number.
    ASSERT_EQ(DIApplication::Initialize(nullptr), S_OK);
    auto stick = platform::input::testing::virtual_pad::attach_joystick(2, 4, 0);
    ASSERT_NE(stick, nullptr);
    const platform::input::device_guid guid = stick->guid();
    ASSERT_EQ(DIApplication::SetPadDevice(&guid, 0), S_OK);
    EXPECT_EQ(DIApplication::GetButtonName(0), u"1");
    // The table names twenty buttons counted from 1, so index 19 reads "20". Past its end the
    // index itself is printed, and index 20 also reads "20".
    EXPECT_EQ(DIApplication::GetButtonName(19), u"20");
    EXPECT_EQ(DIApplication::GetButtonName(20), u"20");
    EXPECT_EQ(DIApplication::GetButtonName(127), u"127");
    // Done here and not left to TearDown, which runs only after the virtual stick has gone out of
    // scope.
    DIApplication::Shutdown();
}

TEST_F(InputKeyNames, LanguageTextsNamePadButtons) {
    // The list replaces names by position. It has two entries, so the third button keeps its
    // built-in name.
    WriteLanguageFile({{"pad_xinput", json::array({"Accept", "Back out"})}});
    EXPECT_EQ(DIApplication::GetButtonName(0), u"Accept");
    EXPECT_EQ(DIApplication::GetButtonName(1), u"Back out");
    EXPECT_EQ(DIApplication::GetButtonName(2), u"[00bdff]X[]");
}

}  // namespace
