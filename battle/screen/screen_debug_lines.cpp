// The battle screen's three debug-overlay lines: the pointer, the grid
// position under it and the cell under it with the battle's turn counters.
// Written by the typed wide formatter ("C" conventions, numbers in
// decimal).

#include <cmath>
#include <limits>

#include "base/format.h"
#include "base/string.h"
#include "battle/screen/screen_main.h"

namespace tavrin::battle {

namespace {

// Degrees per radian, in single precision.
constexpr float degrees_per_radian = 57.29578f;

// Builds a new string from the old text and the line, so earlier text is kept. The line must end
// in a null character, because the view measures its length by it.
void append(basic_string_t<char16_t>& out, const char16_t* line) {
    out = concat<char16_t>(out.view(), std::u16string_view(line));
}

// The float rounded to the nearest integer; NaN and what no int32 holds
// give 0x80000000.
std::int32_t rounded_cell(float value) {
    // Follows the current rounding mode. In the default one halves go to the even neighbour: 2.5
    // gives 2 and 3.5 gives 4.
    const float r = std::nearbyint(value);
    // Written as a negation so that NaN, which fails both comparisons, is caught too. The upper
    // bound is exclusive because a float holds 2147483648 exactly but not 2147483647.
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(r);
}

// Row by row: on a floor 40 wide, x 3 and y 2 give 2 * 40 + 3 = 83. An unset coordinate is
// negative and gives -1, as does every cell of a floor of size 0 by 0.
std::int32_t cell_index(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return -1;
    }
    return y * width + x;
}

// 0x80000000 stands for no cell and is printed unchanged.
std::int32_t shown_cell(std::int32_t value) {
    // Cell 5 is shown as 3. The unset value must skip the subtraction, which would overflow.
    return value == screen_pointer_t::unset_cell ? value : value - 2;
}

// Any number outside -1 to 7 gives null, which the caller must handle before formatting.
const char16_t* direction_name(std::int32_t direction) {
    static constexpr const char16_t* names[8] = {u"North", u"NE", u"East", u"SE",
                                                 u"South", u"SW", u"West", u"NW"};
    if (direction >= 0 && direction < 8) {
        return names[direction];
    }
    return direction == -1 ? u"Unknown" : nullptr;
}

}  // namespace

void write_pointer_line(basic_string_t<char16_t>& out, const screen_pointer_t& pointer) {
    // The order of the tests matters, as on_screen wins over inside. The first two texts differ
    // just in their capitals.
    const char16_t* where = pointer.on_screen ? u"On Screen"
                            : pointer.inside  ? u"on screen"
                                              : u"OffScreen";
    char16_t line[1024];
    FormatWide(line, u"%s world(%g,%g,%g) screen(%g,%g)", where,
               static_cast<double>(pointer.world[0]), static_cast<double>(pointer.world[1]),
               static_cast<double>(pointer.world[2]), static_cast<double>(pointer.screen.x),
               static_cast<double>(pointer.screen.y));
    append(out, line);
}

void write_grid_line(basic_string_t<char16_t>& out, const screen_pointer_t& pointer,
                     std::int32_t floor_width, std::int32_t floor_height) {
    // Rounded for the internal part, while the grid part prints the raw floats: grid (3.6, 2.2)
    // gives internal (4, 2) and, on a floor 40 wide, index 84.
    const std::int32_t x = rounded_cell(pointer.grid.x);
    const std::int32_t y = rounded_cell(pointer.grid.y);
    char16_t line[1024];
    FormatWide(line, u"grid(%g,%g) internal(%d,%d:%d) offset(%g,%g) dir(%g)",
               static_cast<double>(pointer.grid.x), static_cast<double>(pointer.grid.y), x, y,
               cell_index(x, y, floor_width, floor_height), static_cast<double>(pointer.offset.x),
               static_cast<double>(pointer.offset.y),
               static_cast<double>(pointer.mouse_angle * degrees_per_radian));
    append(out, line);
}

void write_cell_line(basic_string_t<char16_t>& out, const screen_pointer_t& pointer,
                     std::int32_t floor_width, std::int32_t floor_height,
                     const std::array<std::uint32_t, 4>& turns) {
    const std::int32_t x = pointer.cell.x;
    const std::int32_t y = pointer.cell.y;
    char16_t direction[64];
    // A direction without a name is printed as its number, so 9 becomes DIR(9).
    if (const char16_t* name = direction_name(pointer.mouse_direction); name != nullptr) {
        FormatWide(direction, u"%s", name);
    } else {
        FormatWide(direction, u"DIR(%d)", pointer.mouse_direction);
    }
    // Starts empty so that a zero fourth counter leaves no trace: counters 5, 3, 0, 2 print as
    // turn(5:3:0-2), and 5, 3, 0, 0 as turn(5:3:0).
    char16_t fourth[32] = u"";
    if (turns[3] != 0) {
        FormatWide(fourth, u"-%u", turns[3]);
    }
    char16_t line[1024];
    // The grid pair goes through shown_cell, while the internal pair and the index use the raw
    // cell.
    FormatWide(line, u"grid(%d,%d) internal(%d,%d:%d) offset(%d,%d) dir(%s) turn(%u:%u:%u%s)",
               shown_cell(x), shown_cell(y), x, y, cell_index(x, y, floor_width, floor_height),
               pointer.rounded_offset.x, pointer.rounded_offset.y, direction, turns[0], turns[1],
               turns[2], fourth);
    append(out, line);
}

}  // namespace tavrin::battle
