/*
 * Turns a cell of the guide's table, given by row and column, into the text of the keys bound to
 * it. guide_key_text gets the cell's text from base_text, cuts it to its first binding on request
 * and appends the direction keys for a combination. Lookups go through the callbacks in
 * guide_keys_t, which program_guide_keys connects to the battle text table and the key
 * configuration, so the text building itself does not touch either.
 */
#include "battle/screen/hud/guide_text.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "base/text/text_regex.h"
#include "gamedata/common/keycfg.h"
#include "gamedata/tables/bttext.h"

namespace tavrin::Interface {
namespace {

constexpr std::int32_t kDirectionRow = 0x146;
constexpr std::int32_t kKeyboardColumn = 2;
constexpr std::int32_t kPadColumn = 3;
constexpr std::uint32_t kEscape = 0x1B;
constexpr std::array<std::uint8_t, 4> kArrowKeys{0x25, 0x26, 0x27, 0x28};
// The direction keys' display codes, in the order the guide writes them:
// up, left, down, right.
constexpr std::int32_t kDirectionCodes[] = {0x33, 0x32, 0x35, 0x34};

struct cell_text_t {
    std::u16string text;
    // Built from the four direction keys.
    bool from_keys = false;
};

// The non-empty texts in order, each only the first time, joined by " / ".
std::u16string combine(std::initializer_list<std::u16string> texts) {
    // The texts "A", "", "B", "A" come out as "A / B".
    std::vector<std::u16string> kept;
    for (const std::u16string& text : texts)
        if (!text.empty() && std::find(kept.begin(), kept.end(), text) == kept.end())
            kept.push_back(text);
    std::u16string out;
    for (const std::u16string& text : kept)
        out += (out.empty() ? u"" : u" / ") + text;
    return out;
}

cell_text_t base_text(const guide_keys_t& keys, std::int32_t row, std::int32_t column) {
    const std::int32_t device = column == kKeyboardColumn ? 1 : column == kPadColumn ? 2 : 0;
    const auto fallback = [&] { return cell_text_t{keys.default_text(row, column)}; };
    // Leaving here guarantees that device is 1 or 2 below, which the index device - 1 into
    // customised depends on.
    if (device == 0)
        return fallback();
    const auto entry = [&](std::int32_t n) { return keys.entry_text(n, device); };
    switch (row) {
        case 0x144:
            return {entry(2)};
        case 0x145:
            if (keys.customised[static_cast<std::size_t>(device - 1)])
                return {entry(4)};
            return {entry(3) + u" + " + keys.default_text(0x144, column)};
        case kDirectionRow: {
            // Key names are spelled out only for a keyboard whose direction keys differ from the
            // arrow keys; otherwise the table's own text is used.
            if (device != 1 || keys.directions == kArrowKeys)
                return fallback();
            std::vector<std::u16string> names;
            bool single = true;
            for (const std::int32_t code : kDirectionCodes) {
                names.push_back(keys.code_text(code));
                // Four one-character names are run together, as in "WASD". One longer or empty
                // name switches all of them to the " / " separator, as in "Space / A / S / D".
                single = single && names.back().size() == 1;
            }
            std::u16string out;
            for (const std::u16string& name : names)
                out += (out.empty() || single ? u"" : u" / ") + name;
            return {out, true};
        }
        case 0x147:
            return {entry(1)};
        case 0x148:
            return {entry(5)};
        case 0x149:
            return {entry(6)};
        case 0x14A:
            return {entry(15)};
        case 0x14B:
            if (device == 2)
                return {entry(7)};
            // The keyboard lists Escape beside the bound key, and combine drops it when entry 7
            // already reads the same.
            return {combine({entry(7), keys.key_name(kEscape)})};
        case 0x14C:
            return {combine({entry(12), entry(13), entry(14)})};
        case 0x14D:
            return {combine({entry(8), entry(9)})};
        case 0x14E:
            return {combine({entry(10), entry(11)})};
        default:
            return fallback();
    }
}

// `text` without the first match of "\s*/.+": only its first binding.
std::u16string first_binding(const std::u16string& text) {
    // The lazy head stops where the leftmost match begins.
    static const TextRegex split(u"([\\s\\S]*?)\\s*/.+([\\s\\S]*)");
    // "Z / Enter" splits into the head "Z" and an empty tail. A text without a slash does not
    // match and is returned whole.
    const std::optional<std::u16string> head = split.FullMatchGroup(text, 1);
    if (!head)
        return text;
    return *head + split.FullMatchGroup(text, 2).value_or(u"");
}

}  // namespace

std::u16string guide_key_text(const guide_keys_t& keys, std::int32_t row, std::int32_t column,
                              std::int32_t combination, bool strip) {
    const bool combined = combination != 0 && (column == kKeyboardColumn || column == kPadColumn) &&
                          (row == 0x148 || row == 0x149);
    std::u16string text = base_text(keys, row, column).text;
    // An empty cell ends as a dash here, so no directions are appended to it.
    if (text.empty())
        return u"-";
    // The cut has to come before the directions are added, because their own " / " would otherwise
    // be taken for a second binding.
    if (strip)
        text = first_binding(text);
    if (combined) {
        // A combination of 2 or more names the directions of this column's device; any other
        // nonzero value passes column 0, which yields the table's default text. With Z bound and
        // WASD as directions, 2 on the keyboard gives "Z + (WASD)".
        const cell_text_t directions =
            base_text(keys, kDirectionRow, combination >= 2 ? column : 0);
        text += u" + ";
        text += directions.from_keys ? u"(" + directions.text + u")" : directions.text;
    }
    return text;
}

// The callbacks ask the key configuration each time they run, but the direction keys are copied
// here, so a set kept across a rebinding still holds the old directions.
guide_keys_t program_guide_keys() {
    guide_keys_t keys;
    keys.default_text = [](std::int32_t row, std::int32_t column) {
        const bttext::text_t* text = bttext::find_indexed(0, row, column);
        return text != nullptr ? std::u16string(text->wide().c_str()) : std::u16string();
    };
    keys.entry_text = [](std::int32_t entry, std::int32_t device) {
        // Entries 1 to 6 are the primary commands, 7 to 15 the secondary
        // ones (entry 6 names the last primary command).
        const int position = entry <= 6 ? entry - 1 : entry;
        std::u16string out;
        // An entry outside the command list gives an empty text, which combine leaves out and
        // guide_key_text shows as a dash when nothing else is in the cell.
        if (position >= 0 && position < data::KEYCFG::command_count) {
            const data::KEYCFG& config = data::KEYCFG::instance();
            config.key_text(out, config.commands[static_cast<std::size_t>(position)], device);
        }
        return out;
    };
    keys.code_text = [](std::int32_t code) {
        std::u16string out;
        data::KEYCFG::instance().key_text(out, 1, code);
        return out;
    };
    keys.key_name = [](std::uint32_t vk) { return data::virtual_key_name(vk); };
    keys.directions = data::KEYCFG::instance().directions;
    return keys;
}

}  // namespace tavrin::Interface
