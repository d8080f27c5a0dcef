/*
 * Turns a motion number into a reference to a fixed entry, taken from a table or from a separate
 * static for the one number far outside it. Both are built on first use and last until static
 * destruction at exit, so callers may hold on to the reference.
 */
#include "battle/presentation/interface/motion_table.h"

#include <array>

namespace tavrin::Interface {
namespace {

const std::array<motion_t, 12>& rows() {
    static const std::array<motion_t, 12> table = {{
        {basic_string_t<char>(), 0, false},
        {basic_string_t<char>("STAND"), 6, false},
        {basic_string_t<char>("HUNGRY"), 7, false},
        {basic_string_t<char>("HUNGRY"), 6, false},
        {basic_string_t<char>("FREEZE"), 1, false},
        {basic_string_t<char>("HUG"), 5, false},
        {basic_string_t<char>("DAMAGE"), 0, true},
        {basic_string_t<char>("DEAD"), 2, true},
        {basic_string_t<char>("READY"), 3, true},
        {basic_string_t<char>("CHARGE"), 3, true},
        {basic_string_t<char>("CAST"), 3, true},
        {basic_string_t<char>("DAMAGE"), 0, true},
    }};
    return table;
}

}  // namespace

const motion_t& motion_of(std::int32_t id) {
    static const motion_t run{basic_string_t<char>("RUN"), 5, false};
    // Here -1 becomes 4294967295, fails every test below and ends at row 0, so no id can index
    // outside the table.
    const auto n = static_cast<std::uint32_t>(id);
    if (n <= 11)
        return rows()[n];
    if (n == 111)
        return run;
    if (n < 111)
        return rows()[11];
    return rows()[0];
}

}  // namespace tavrin::Interface
