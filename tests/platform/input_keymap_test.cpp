// The US keyboard layout of the input layer: key codes of the physical keys,
// the layout's scan-code mapping and the system's key names.

#include "platform/input_keymap.h"

#include <ostream>

#include <gtest/gtest.h>

#include "platform/win32_input.h"

namespace {

using platform::input::key_code;

// One physical key, by name and Num Lock state, with the code it must produce. Num Lock is part of
// the case because it can change the virtual key while the scan code stays the same.
struct KeyCase {
    const char* name;
    bool num_lock;
    std::uint32_t vk;
    std::uint32_t scan;
    bool extended;
};

// gtest finds this by argument-dependent lookup and uses it in failure output, where it would
// otherwise dump the bytes of the struct. The suffix separates the two "Keypad 8" cases.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name << (c.num_lock ? " (Num Lock)" : "");
}

// The instances are registered under the prefix UsLayout, so the plain tests below can also use
// the name KeyCodes without clashing with this fixture.
class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

// Goes from name to key number to key code. Modifiers come out as the general virtual key, such as
// VK_SHIFT; the side shows only in the scan code or the extended flag.
TEST_P(KeyCodes, PhysicalKeySendsTheWindowsKeyCodes) {
    const KeyCase& c = GetParam();
    const int key = platform::input::key_number_from_name(c.name);
    // An unknown name gives -1, which must not go on to the lookup.
    ASSERT_GE(key, 0);
    const std::optional<key_code> code = platform::input::key_for_key_number(key, c.num_lock);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->vk, c.vk);
    EXPECT_EQ(code->scan, c.scan);
    EXPECT_EQ(code->extended, c.extended);
}

// Several entries form pairs that differ in one field: Up and Keypad 8 share VK_UP and scan code
// 0x48, and only the extended flag separates them. Tests are named by index because gtest does not
// allow the spaces and punctuation of names like "Keypad /".
INSTANTIATE_TEST_SUITE_P(UsLayout, KeyCodes,
                         ::testing::Values(KeyCase{"A", false, 'A', 0x1E, false},
                                           KeyCase{"Return", false, VK_RETURN, 0x1C, false},
                                           KeyCase{"Keypad Enter", false, VK_RETURN, 0x1C, true},
                                           KeyCase{"Left Shift", false, VK_SHIFT, 0x2A, false},
                                           KeyCase{"Right Shift", false, VK_SHIFT, 0x36, false},
                                           KeyCase{"Left Ctrl", false, VK_CONTROL, 0x1D, false},
                                           KeyCase{"Right Ctrl", false, VK_CONTROL, 0x1D, true},
                                           KeyCase{"Left Alt", false, VK_MENU, 0x38, false},
                                           KeyCase{"Right Alt", false, VK_MENU, 0x38, true},
                                           KeyCase{"Up", false, VK_UP, 0x48, true},
                                           KeyCase{"Keypad 8", false, VK_UP, 0x48, false},
                                           KeyCase{"Keypad 8", true, VK_NUMPAD8, 0x48, false},
                                           KeyCase{"Keypad .", true, VK_DECIMAL, 0x53, false},
                                           KeyCase{"Keypad /", false, VK_DIVIDE, 0x35, true},
                                           KeyCase{"Left GUI", false, VK_LWIN, 0x5B, true},
                                           KeyCase{"Application", false, VK_APPS, 0x5D, true},
                                           KeyCase{"F12", false, 0x7B, 0x58, false},
                                           KeyCase{"Pause", false, VK_PAUSE, 0x00, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Takes each key number to its scan code and back. If two keys shared a scan code and extended
// flag, one of them would come back as the other and fail.
TEST(KeyCodes, EveryScanCodeNamesOneKey) {
    for (int key = 0; key < 512; ++key) {
        const std::optional<key_code> code = platform::input::key_for_key_number(key, false);
        // Numbers without a key are skipped, and so are keys with scan code 0, such as Pause,
        // since 0 cannot be traced back to a key.
        if (!code || code->scan == 0)
            continue;
        EXPECT_EQ(platform::input::key_number_for_scan(code->scan, code->extended), key)
            << "scan " << int(code->scan) << (code->extended ? " E0" : "");
    }
}

// Numbers below and far above the range, unknown names and a null name must give an empty result
// or -1.
TEST(KeyCodes, UnknownKeysAndNamesGiveNothing) {
    EXPECT_FALSE(platform::input::key_for_key_number(-1, false).has_value());
    EXPECT_FALSE(platform::input::key_for_key_number(100000, false).has_value());
    EXPECT_EQ(platform::input::key_number_from_name("No Such Key"), -1);
    EXPECT_EQ(platform::input::key_number_from_name(nullptr), -1);
    EXPECT_EQ(platform::input::key_number_for_scan(0, false), -1);
    // A scan code wider than one byte must be refused as it is, not cut down to its low byte and
    // looked up.
    EXPECT_EQ(platform::input::key_number_for_scan(0x1234, false), -1);
}

// An expected vk of 0 means that the scan code maps to no key.
struct ScanCase {
    std::uint32_t scan;
    bool extended;
    std::uint32_t vk;
};

// This direction gives sided keys: 0x2A is VK_LSHIFT here, whereas the key lookup above reports
// plain VK_SHIFT. 0x48 gives VK_UP with and without the extended flag, as the call is told nothing
// of Num Lock.
TEST(LayoutMapping, ScanCodesMapToTheSidedKeys) {
    const ScanCase cases[] = {
        {0x2A, false, VK_LSHIFT},  {0x36, false, VK_RSHIFT}, {0x1D, false, VK_LCONTROL},
        {0x1D, true, VK_RCONTROL}, {0x38, false, VK_LMENU},  {0x38, true, VK_RMENU},
        {0x1C, false, VK_RETURN},  {0x1C, true, VK_RETURN},  {0x48, true, VK_UP},
        {0x48, false, VK_UP},      {0x1E, false, 'A'},       {0x5B, true, VK_LWIN},
        {0x00, false, 0},          {0x7F, false, 0},         {0x45, false, 0},
        {0x300, false, 0},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(platform::input::scan_to_virtual_key(c.scan, c.extended), c.vk)
            << std::hex << c.scan << (c.extended ? " E0" : "");
    }
}

// The extended flag is part of the lookup: 0x48 is "Keypad 8" without it and "Up" with it. A scan
// code without a key gives an empty string.
TEST(KeyNames, TheSystemNamesKeysByScanCode) {
    EXPECT_EQ(platform::input::key_name_text(0x1E, false), "A");
    EXPECT_EQ(platform::input::key_name_text(0x1C, false), "Return");
    EXPECT_EQ(platform::input::key_name_text(0x1C, true), "Keypad Enter");
    EXPECT_EQ(platform::input::key_name_text(0x2A, false), "Left Shift");
    EXPECT_EQ(platform::input::key_name_text(0x48, false), "Keypad 8");
    EXPECT_EQ(platform::input::key_name_text(0x48, true), "Up");
    EXPECT_EQ(platform::input::key_name_text(0, false), "");
    EXPECT_EQ(platform::input::key_name_text(0x7F, true), "");
}

}  // namespace
