// The actor table's rows as the battle actors read them
// (battle/presentation/interface/actor/actor_row.h, figure.h): every column
// of each 132-byte row, its texts bounded to their fields, and the figure
// path made from it.
//
// Input: rows of 132 bytes; a short last row is padded with zeros.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/actor/figure.h"

using namespace tavrin::Interface;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size; at += sizeof(actorinf_t)) {
        actorinf_t row{};
        std::memcpy(row.bytes, data + at, std::min(sizeof row.bytes, size - at));
        if (actor_row::model(row).size() > actor_row::kModelSize ||
            actor_row::idle(row).size() > actor_row::kIdleSize)
            __builtin_trap();
        const figure_path_t figure = figure_path(row);
        if (figure.path.view().size() > 259)
            __builtin_trap();
        volatile float sum =
            actor_row::param1(row) + actor_row::param2(row) + actor_row::scale(row) +
            actor_row::shadow(row) + actor_row::lift(row) + actor_row::depth(row) +
            actor_row::puppet_value(row) + actor_row::width(row) + actor_row::height(row) +
            actor_row::figure_x(row) + actor_row::figure_y(row) + actor_row::figure_scale(row);
        (void)sum;
        (void)actor_row::flags(row);
        (void)actor_row::flags2(row);
    }
    return 0;
}
