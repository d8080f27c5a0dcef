/*
 * Forwards script questions to a table of function pointers installed at run time. Without a
 * table, or where the needed entry is null, the answer is false or no value, and spirit_init_value
 * falls back to 1.
 */
#include "gamedata/script_numbers.h"

#include <algorithm>

#include "base/log.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {
namespace {

// Held but not owned, so the table must outlive its use here. constinit sets the null before any
// dynamic initialisation, so a table installed by another file's static initialiser is not
// overwritten.
constinit const script_calls_t* g_calls = nullptr;

// The installed calls; null, logged once, without them.
const script_calls_t* installed_calls() {
    static bool absent_logged = false;
    if (g_calls == nullptr && !absent_logged) {
        absent_logged = true;
        WriteLogText(u"game data: no script calls installed: the scripts are not asked", true);
    }
    return g_calls;
}

}  // namespace

void set_script_calls(const script_calls_t* calls) {
    g_calls = calls;
}

bool script_state_exists() {
    const script_calls_t* calls = installed_calls();
    return calls != nullptr && calls->state_exists != nullptr && calls->state_exists();
}

std::optional<std::vector<double>> call_script_numbers(const char* name, int count) {
    const script_calls_t* calls = installed_calls();
    if (calls == nullptr || calls->numbers == nullptr) {
        return std::nullopt;
    }
    return calls->numbers(name, count);
}

std::optional<double> call_script_number(const char* name) {
    const std::optional<std::vector<double>> answer = call_script_numbers(name, 1);
    if (!answer) {
        return std::nullopt;
    }
    // front() relies on the installed function returning at least one number whenever it returns a
    // value.
    return answer->front();
}

std::int32_t spirit_init_value() {
    const std::optional<double> answer = call_script_number("SpiritInit");
    if (!answer) {
        return 1;
    }
    // A script answer of 0 or -5 becomes 1, the same value as no answer.
    return std::max(tdl::truncate_to<std::int32_t>(*answer), 1);
}

}  // namespace tavrin::data
