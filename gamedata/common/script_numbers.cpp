/*
 * Passes questions for configuration numbers to the installed script port, each narrower call
 * resting on the wider one, so that a missing script side looks to callers like a failed call.
 */
#include "gamedata/common/script_numbers.h"

#include <algorithm>

#include "base/log.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {
namespace {

// Without the script side there is no script state and nothing answers.
class no_script_calls_t final : public script_calls_port_t {
public:
    bool state_exists() override {
        absent();
        return false;
    }
    std::optional<std::vector<double>> numbers(const char*, int) override {
        absent();
        return std::nullopt;
    }

private:
    static void absent() {
        if (FirstAbsentUse(kPortId))
            WriteLogText(u"game data: no script calls installed: the scripts are not asked", true);
    }
};

}  // namespace

script_calls_port_t& script_calls_port_t::Plain() {
    static no_script_calls_t port;
    return port;
}

bool script_state_exists() {
    return GetPort<script_calls_port_t>().state_exists();
}

std::optional<std::vector<double>> call_script_numbers(const char* name, int count) {
    return GetPort<script_calls_port_t>().numbers(name, count);
}

std::optional<double> call_script_number(const char* name) {
    const std::optional<std::vector<double>> answer = call_script_numbers(name, 1);
    if (!answer) {
        return std::nullopt;
    }
    // front() needs a non-empty vector; the count of 1 asked for above makes the port answer with
    // one number or with nothing.
    return answer->front();
}

std::int32_t spirit_init_value() {
    const std::optional<double> answer = call_script_number("SpiritInit");
    if (!answer) {
        return 1;
    }
    // Truncation comes before the lower bound: 2.9 gives 2, while 0.9 becomes 0 and is then raised
    // to 1, as is -3.5.
    return std::max(tdl::truncate_to<std::int32_t>(*answer), 1);
}

}  // namespace tavrin::data
