/*
 * Keeps one process-wide list of integers and runs the installed loader, if there is one, before
 * each read made through int_values.
 */
#include "tlib/game_values.h"

namespace tavrin::data {

namespace {

int_values_loader_t g_loader = nullptr;

}  // namespace

std::vector<std::int32_t>& int_values_storage() {
    static std::vector<std::int32_t> values;
    return values;
}

void set_int_values_loader(int_values_loader_t loader) {
    g_loader = loader;
}

// The loader runs on every call, not just the first. It can fill the list through
// int_values_storage, which does not call back into it.
std::vector<std::int32_t>& int_values() {
    if (g_loader != nullptr) {
        g_loader();
    }
    return int_values_storage();
}

std::int32_t first_int_value() {
    const std::vector<std::int32_t>& values = int_values();
    return values.empty() ? 0 : values.front();
}

std::int32_t int_value_partner(std::int32_t selector) {
    const std::vector<std::int32_t>& values = int_values();
    if (values.empty())
        return 0;
    const std::int32_t first = values.front();
    switch (selector) {
        case 1:
            return first;
        case 2:
            // 10 and 20 swap; a first value of 15 gives 0.
            return first == 10 ? 20 : first == 20 ? 10 : 0;
        default:
            return 0;
    }
}

}  // namespace tavrin::data
