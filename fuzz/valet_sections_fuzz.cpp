// The valet sections of the saved game state (gamedata/sections/valet_sections.h):
// a stored valet or build document read on first use, written again, and
// the valet, build-up, youkon and youriki operations run on what was read.
// The first byte picks the section; the rest is its blob.

#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/section_round_trip.h"
#include "gamedata/party/buildup.h"
#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"

namespace data = tavrin::data;

using fuzz_support::round_trip;

namespace {

// Every operation on every valet that was read.
void exercise_valets() {
    data::set_int_value(data::money_var, std::numeric_limits<std::int32_t>::max());
    std::vector<std::int32_t> ids;
    for (const auto& [id, valet] : data::valets()) {
        ids.push_back(id);
    }
    for (const std::int32_t id : ids) {
        (void)data::valet_remaining_exp(id);
        (void)data::valet_level_span(id);
        (void)data::valet_buildup_costs(id, true);
        for (std::int32_t kind = -1; kind <= 5; ++kind) {
            (void)data::valet_youkon(id, kind);
            (void)data::valet_youkon_limit(id, kind);
            (void)data::youkon_add_cost(id, kind, 1);
            (void)data::add_valet_youkon(id, kind, 1);
        }
        (void)data::build_up_valet(id, 1);
        (void)data::add_valet_exp(id, std::numeric_limits<std::int32_t>::max());
        (void)data::youriki_rank_quote_by(id, 1);
    }
    data::normalize_valets();
    (void)data::youriki_check();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_support::Input input(bytes, size);
    const std::uint8_t which = input.Byte();
    const std::span<const std::uint8_t> blob = input.Rest();
    data::saved_state_t& state = data::saved_state();
    switch (which % 3) {
        case 0:
            round_trip(state.dvalet, blob);
            exercise_valets();
            break;
        case 1:
            round_trip(state.build, blob);
            break;
        case 2:
            // The youriki values and ranks of the valets as a stored id map.
            round_trip(state.ryriki, blob);
            round_trip(state.bexp, blob);
            state.dvalet.reset();
            for (const auto& [id, rank] : state.ryriki.get()) {
                (void)data::get_or_add_valet(id, rank);
            }
            exercise_valets();
            break;
    }
    state.dvalet.reset();
    state.build.reset();
    state.ryriki.reset();
    state.bexp.reset();
    return 0;
}
