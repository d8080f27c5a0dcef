// The operation guide's cell texts over key bindings and battle texts a test
// writes: the binding rows, the direction keys, the combined rows, the
// first-binding strip and the empty cell.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "battle/screen/hud/guide_text.h"

namespace guide_text {

using tavrin::Interface::guide_key_text;
using tavrin::Interface::guide_keys_t;

// Stands in for the game's key bindings and texts. The callbacks in keys look into the maps when
// they are called, so a test can change a map at any point and the next Text call sees it. A key
// missing from a map gives an empty string, which is how a test describes an unbound or blank
// cell.
class GuideText : public ::testing::Test {
protected:
    GuideText() {
        // Captures this, not a copy of the map, so keys must not be used after the fixture is
        // gone.
        keys.default_text = [this](std::int32_t row, std::int32_t column) {
            const auto found = texts.find({row, column});
            return found != texts.end() ? found->second : std::u16string();
        };
        // Device 1 serves column 2 and device 2 serves column 3, as the binding rows below show.
        keys.entry_text = [this](std::int32_t entry, std::int32_t device) {
            const auto found = entries.find({entry, device});
            return found != entries.end() ? found->second : std::u16string();
        };
        // find is used instead of the index operator, so asking for an unknown code does not add
        // an empty text to the map.
        keys.code_text = [this](std::int32_t code) {
            const auto found = codes.find(code);
            return found != codes.end() ? found->second : std::u16string();
        };
        // 0x1B is the virtual key of Escape, the one key whose name the tests need.
        keys.key_name = [](std::uint32_t vk) {
            return vk == 0x1B ? std::u16string(u"Esc") : std::u16string();
        };
        texts[{0x148, 0}] = u"Act";
        texts[{0x146, 0}] = u"Move";
        texts[{0x146, 2}] = u"Arrows";
        texts[{0x144, 2}] = u"Z";
        // Entry 5 belongs to row 0x148 and entry 6 to row 0x149.
        entries[{5, 1}] = u"Enter";
        entries[{5, 2}] = u"Button 1";
        entries[{6, 1}] = u"Space / Enter";
        // Left, up, right and down, in the same order as the directions array. The printed order
        // is another one: up, left, down, right, which makes WASD.
        codes = {{0x32, u"A"}, {0x33, u"W"}, {0x34, u"D"}, {0x35, u"S"}};
    }
    // By default no direction text is appended and the first-binding strip is off.
    std::u16string Text(std::int32_t row, std::int32_t column, std::int32_t k = 0,
                        bool strip = false) {
        return guide_key_text(keys, row, column, k, strip);
    }

    // Declared before the maps its callbacks read, which is fine because they are attached in the
    // constructor's body, when all members exist.
    guide_keys_t keys;
    std::map<std::pair<std::int32_t, std::int32_t>, std::u16string> texts;
    std::map<std::pair<std::int32_t, std::int32_t>, std::u16string> entries;
    std::map<std::int32_t, std::u16string> codes;
};

TEST_F(GuideText, BindingRowsReadTheirEntryForTheColumnsDevice) {
    EXPECT_EQ(Text(0x148, 2), u"Enter");
    EXPECT_EQ(Text(0x148, 3), u"Button 1");
    // Other columns read the battle text.
    EXPECT_EQ(Text(0x148, 0), u"Act");
}

TEST_F(GuideText, AnEmptyCellReadsADash) {
    // Row 0x147 reads entry 1 here, which the fixture leaves unset; a later test fills it.
    EXPECT_EQ(Text(0x147, 2), u"-");
    EXPECT_EQ(Text(0x150, 1), u"-");
}

// The cut falls at the " / " separator, so a cell with one binding comes through unchanged.
TEST_F(GuideText, TheStripKeepsOnlyTheFirstBinding) {
    EXPECT_EQ(Text(0x149, 2), u"Space / Enter");
    EXPECT_EQ(Text(0x149, 2, 0, true), u"Space");
    EXPECT_EQ(Text(0x148, 2, 0, true), u"Enter");
}

TEST_F(GuideText, CustomisedOneLetterDirectionsFollowTheRowInParentheses) {
    // Four letter keys in the order left, up, right, down. Since each name is one letter long,
    // they are run together without separators.
    keys.directions = {'A', 'W', 'D', 'S'};
    EXPECT_EQ(Text(0x148, 2, 2), u"Enter + (WASD)");
    // k = 1 takes the direction row's own text.
    EXPECT_EQ(Text(0x148, 2, 1), u"Enter + Move");
    // The pad column has no direction keys: its battle text.
    texts[{0x146, 3}] = u"Stick";
    EXPECT_EQ(Text(0x148, 3, 2), u"Button 1 + Stick");
    // Only rows 0x148 and 0x149 combine.
    EXPECT_EQ(Text(0x147, 2, 2), u"-");
    // Now that the cell has a text, k = 2 still appends nothing, so the dash above did not come
    // from the empty entry alone.
    entries[{1, 1}] = u"Tab";
    EXPECT_EQ(Text(0x147, 2, 2), u"Tab");
}

TEST_F(GuideText, LongerDirectionNamesAreJoinedWithSlashes) {
    keys.directions = {0x64, 0x68, 0x66, 0x62};
    // The names are found by direction code, not by virtual key, so the whole map is replaced to
    // match the number pad.
    codes = {{0x32, u"Num4"}, {0x33, u"Num8"}, {0x34, u"Num6"}, {0x35, u"Num2"}};
    EXPECT_EQ(Text(0x146, 2), u"Num8 / Num4 / Num2 / Num6");
    EXPECT_EQ(Text(0x148, 2, 2), u"Enter + (Num8 / Num4 / Num2 / Num6)");
}

// directions keeps its initial value here, and the row's battle text is then appended without
// parentheses.
TEST_F(GuideText, TheArrowKeysShowTheDirectionRowsBattleText) {
    EXPECT_EQ(Text(0x146, 2), u"Arrows");
    EXPECT_EQ(Text(0x148, 2, 2), u"Enter + Arrows");
}

TEST_F(GuideText, CombinedEntriesAreJoinedOnceEach) {
    // Three entries feed one row, and two of them carry the same key. The repeat is dropped and
    // the order of first appearance kept.
    entries[{12, 1}] = u"Q";
    entries[{13, 1}] = u"Q";
    entries[{14, 1}] = u"E";
    EXPECT_EQ(Text(0x14C, 2), u"Q / E");
    entries[{8, 2}] = u"L1";
    EXPECT_EQ(Text(0x14D, 3), u"L1");
    // The keyboard's cancel row adds the Escape key's name; the pad's does
    // not.
    entries[{7, 1}] = u"X";
    entries[{7, 2}] = u"Button 2";
    EXPECT_EQ(Text(0x14B, 2), u"X / Esc");
    EXPECT_EQ(Text(0x14B, 3), u"Button 2");
}

TEST_F(GuideText, TheSecondActRowDependsOnTheDevicesCustomisedFlag) {
    // Both entries are bound from the start, so the flag alone decides: unset gives entry 3 plus
    // the battle text of row 0x144, set gives entry 4 by itself.
    entries[{3, 1}] = u"Shift";
    entries[{4, 1}] = u"C";
    EXPECT_EQ(Text(0x145, 2), u"Shift + Z");
    // Index 0 is the keyboard's flag, the device that column 2 shows.
    keys.customised[0] = true;
    EXPECT_EQ(Text(0x145, 2), u"C");
}

}  // namespace guide_text
