// The offset floor records: the item, trap and drop floors that the
// difficulty record's offsets pick from the current floor, cached in the
// floor options until the next floor start or restore clears them.

#include "battle/state/data/state.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/floors.h"

namespace tavrin::battle {
namespace {

const info::floorinf_t* current_record(const state_t& system) {
    return system.floor_state != nullptr ? system.floor_state->record : nullptr;
}

info::stage_column_t current_column(const state_t& system) {
    return info::stage_column(current_record(system));
}

}  // namespace

const info::floorinf_t* state_t::floor_record() const {
    return current_record(*this);
}

void state_t::clear_floor_options() {
    floor_options.fill(floor_option_t{});
}

const info::floorinf_t* state_t::floor_record_at_offset(std::int32_t offset) const {
    const info::floorinf_t* current = current_record(*this);
    if (offset == 0 || floor_state == nullptr) {
        return current;
    }
    const info::floorinf_t* found = info::floor_at_offset(floor_state->floor_id, offset);
    return found != nullptr ? found : current;
}

namespace {

// The cached record of option `n`, or the record at the offset that
// `offset_of` gives, which is then cached.
template <class OffsetOf>
const info::floorinf_t* cached_record(state_t& system, std::size_t n, OffsetOf offset_of) {
    floor_option_t& option = system.floor_options[n];
    if (!option.filled) {
        option.record = system.floor_record_at_offset(offset_of());
        option.filled = true;
    }
    return option.record;
}

}  // namespace

const info::floorinf_t* state_t::item_floor_record() {
    return cached_record(*this, item_floor_option, [this] {
        const auto floor_number =
            static_cast<std::uint16_t>(floor_state != nullptr ? floor_state->entry_word : 0);
        return difficulty != nullptr
                   ? info::item_floor_offset(*difficulty, floor_number, current_column(*this))
                   : std::int8_t{0};
    });
}

const info::floorinf_t* state_t::trap_floor_info() {
    return cached_record(*this, trap_floor_option, [this] {
        return difficulty != nullptr ? difficulty->trap_floor_offset(current_column(*this))
                                     : std::int8_t{0};
    });
}

const info::floorinf_t* state_t::drop_floor_record() {
    return cached_record(*this, drop_floor_option, [this] {
        return difficulty != nullptr ? difficulty->youkon_floor_offset(current_column(*this))
                                     : std::int8_t{0};
    });
}

}  // namespace tavrin::battle
