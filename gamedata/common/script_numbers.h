#pragma once

// Asking the scripts for configuration numbers: the global script function
// of a name called without arguments. The script side installs the calls
// as its port (base/ports.h, script/gamedata_api/script_function.h); without them
// there is no script state and no call answers (logged once).

#include <cstdint>
#include <optional>
#include <vector>

#include "base/ports.h"

namespace tavrin::data {

// The calls the script side installs.
class script_calls_port_t {
public:
    static constexpr PortId kPortId = PortId::kScriptCalls;
    static script_calls_port_t& Plain();

    virtual ~script_calls_port_t() = default;

    // Whether the script engine and its Lua state exist.
    virtual bool state_exists() = 0;
    // The call of the global function `name` with no arguments: its first
    // `count` results when the call succeeded with at least `count` results
    // and each of them is a number.
    virtual std::optional<std::vector<double>> numbers(const char* name, int count) = 0;
};

// Calls the global function `name` with no arguments, keeping all results,
// through the script host's call object (its message handler, 53-bit
// precision). The first result when the call succeeded and it is a number;
// nothing when there is no script engine or Lua state, or the call failed or
// gave no number. The Lua stack top is as it was on every path.
std::optional<double> call_script_number(const char* name);
// The same call, answering its first `count` results when the call
// succeeded with at least `count` results and each of them is a number.
std::optional<std::vector<double>> call_script_numbers(const char* name, int count);
// Whether the script engine and its Lua state exist.
bool script_state_exists();

// The maximum MP that "SpiritInit" gives: its number as an integer
// (truncated toward zero), at least 1; 1 in every other case.
std::int32_t spirit_init_value();

}  // namespace tavrin::data
