#pragma once

// The hand-typed rows of the effect factory's numbers and their check
// against a call record (effect/runtime/call_record.h). The form is
// described in tests/effect/factory/rows/README.md; in short, one line per
// call, sound or return:
//
//   7 call CCombo P s 0x64C85050 0x78C83232 0 5
//   7 se "ef082" 100 0
//   7 return none
//   19 field leadOffset 3.0
//
// A line starts with a number or a range A-B (rows that share one
// behaviour). Arguments are separated by spaces: "text", 0xAARRGGBB,
// request, P, T, (x,y,z), _ (any one value), ? (a random number) or a
// number written as an expression without spaces over s a v p1 p2 t0 Px
// Py Pz Tx Ty Tz pi with + - * / ( ), max min int abs sqrt sin cos nz (1 when not 0), and
// x|y for "x, or y when x is 0". `#` starts a comment.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "device/effect_request.h"

namespace tavrin::effect {
struct call_log_t;
}

namespace screen_kit {

struct row_arg_t {
    enum class role_t : std::uint8_t { position, colour, text, number, request, any };
    role_t role = role_t::number;
    double number = 0.0;
    std::array<double, 3> position{};
    std::string text;  // UTF-8
};

struct row_call_t {
    std::string name;  // "PlaySE" for a sound
    std::vector<row_arg_t> args;
    bool field = false;  // a field the case sets after building in place
};

struct number_row_t {
    std::vector<row_call_t> calls;
    std::vector<row_call_t> sounds;
    std::string result;  // "none", "active" or "inactive"; empty: not given
};

// Reads rows of the form above, evaluating their expressions on `request`.
// False, with "line N: why", for a line that is not one.
bool read_effect_rows(std::string_view text, const tavrin::effect::EffectRequest& request,
                      std::map<std::int32_t, number_row_t>& rows, std::string& error);

// How a spawn's record and result ("none", "active", "inactive") differ
// from `row`: empty when they agree. Calls (with the fields set between
// them) and sounds are compared in order;
// within a call the arguments are matched by role (positions, colours,
// texts, numbers, requests), each row value to one recorded value, numbers
// within 1e-4 relative; every recorded value is matched or taken by a _ or
// ?; a recorded value of another kind is not compared.
std::string compare_effect_row(const number_row_t& row, const tavrin::effect::call_log_t& log,
                               std::string_view result);

}  // namespace screen_kit
