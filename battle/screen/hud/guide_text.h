#pragma once

// The texts of the operation guide's cells. The guide's table has a header
// row 0x143 and rows 0x144 to 0x14F, one per operation; column 0 is the
// row's default text, columns 2 and 3 show the keyboard's and the pad's
// bindings of the operation, read from the key configuration.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tavrin::Interface {

// What a guide cell reads: the battle texts and the key configuration.
struct guide_keys_t {
    // The battle text of group 0, `row`, `column` (column 0: the row's own
    // text, column c: the c-th string of its list); empty when absent.
    std::function<std::u16string(std::int32_t row, std::int32_t column)> default_text;
    // The display text of configuration entry `entry`'s bindings on
    // `device` (1 keyboard, 2 pad).
    std::function<std::u16string(std::int32_t entry, std::int32_t device)> entry_text;
    // The display text of keyboard code `code` (0x32 to 0x35 name the
    // direction keys left, up, right, down).
    std::function<std::u16string(std::int32_t code)> code_text;
    // The name of virtual key `vk`.
    std::function<std::u16string(std::uint32_t vk)> key_name;
    // Whether the keyboard's, the pad's bindings were customised.
    std::array<bool, 2> customised{};
    // The keyboard's direction keys: left, up, right, down.
    std::array<std::uint8_t, 4> directions{0x25, 0x26, 0x27, 0x28};
};

// The text of cell (`row`, `column`): with `combination` not 0 on rows
// 0x148 and 0x149 of columns 2 and 3 followed by " + " and the direction
// row's text (of column 0 when `combination` is 1, of the cell's column
// from 2 on; in parentheses when built from the direction keys); with
// `strip` only the first binding of the cell's own text. An empty cell
// reads "-".
std::u16string guide_key_text(const guide_keys_t& keys, std::int32_t row, std::int32_t column,
                              std::int32_t combination, bool strip);

// The program's sources: the loaded battle texts and key configuration.
guide_keys_t program_guide_keys();

}  // namespace tavrin::Interface
