/*
 * Builds and reads small values for the act's bookkeeping, mostly by plain copying. Three parts
 * carry rules of their own: the tagged value reads as a neutral default when asked for the wrong
 * type, the flag byte is rebuilt from two answers, and the tally sums a run of one sign.
 */
#include "battle/rules/logic/action/act_small_records.h"

#include <limits>

#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/object.h"
#include "battle/state/data/state.h"
#include "gamedata/common/saturate.h"
#include "gamedata/tables/config.h"

namespace tavrin::battle::logic {

position_memo_t make_position_memo(const std::shared_ptr<unit::object_t>& object,
                                   std::int32_t direction) {
    if (object == nullptr) {
        return {};
    }
    const unit::cell_rect_t area = object->area();
    // The memo holds the object weakly, so it does not prolong its life; the corner is a copy and
    // does not follow later moves.
    return {object, area.x0, area.y0, direction};
}

result5_t make_result5(double a, double b, double c, double d, double e) {
    return {{a, b, c, d, e}, 0};
}

result6_t make_result6(double a, double b, double c, double d, double e, double f) {
    return {{a, b, c, d, e, f}, 0};
}

scoped_result_t make_scoped_result(std::int32_t word) {
    scoped_result_t out;
    out.word = word;
    return out;
}

std::uint8_t effect_value_t::tag() const {
    // The cases are positions in the variant's type list, so reordering that list would change the
    // tags.
    switch (value_.index()) {
        case 1:
            return tag_word;
        case 2:
            return tag_handle;
        default:
            return tag_empty;
    }
}

std::int32_t effect_value_t::word() const {
    const auto* word = std::get_if<std::int32_t>(&value_);
    return word != nullptr ? *word : 0;
}

const std::shared_ptr<void>& effect_value_t::handle() const {
    // A static null handle gives the returned reference something lasting to refer to when no
    // handle is held.
    static const std::shared_ptr<void> none;
    const auto* handle = std::get_if<std::shared_ptr<void>>(&value_);
    return handle != nullptr ? *handle : none;
}

std::uint8_t use_flag_byte(std::uint8_t flags, bool first, bool second) {
    // Bits 1 and 2 are cleared first so that an old answer cannot survive: flags 0x86 with only
    // `second` true become 0x81, then 0x85.
    std::uint8_t result = static_cast<std::uint8_t>((flags & ~0x06u) | 0x01u);
    if (first) {
        result = static_cast<std::uint8_t>(result | 0x02u);
    }
    if (second) {
        result = static_cast<std::uint8_t>(result | 0x04u);
    }
    return result;
}

std::int32_t signed_tally(std::int32_t& total, std::int32_t delta) {
    // A total of 30 with delta -5 restarts at 0 and ends at -5; a delta of 0 never resets.
    if ((delta < 0 && total > 0) || (delta > 0 && total < 0)) {
        total = 0;
    }
    // Saturated: a long run of one sign must not wrap to the other.
    total = data::saturate_to_int32(static_cast<std::int64_t>(total) + delta);
    return config::get_int(tally_config_cell, tally_config_default);
}

std::unique_ptr<reaction_t> make_reaction_record(const std::shared_ptr<unit::unit_t>& unit,
                                                 std::int32_t partner_id,
                                                 const info::skillinf_t* skill,
                                                 std::int32_t announce_key) {
    auto record = std::make_unique<reaction_t>();
    record->user = unit;
    record->target = unit;
    record->partner_id = partner_id;
    record->skill = skill;
    record->announce_key = announce_key;
    return record;
}

std::shared_ptr<treatment_record_t> shared_route(battle_globals_t& globals,
                                                 const std::deque<std::int32_t>& route) {
    return enter_cell_treatment(globals, treatment_cells_t(route.begin(), route.end()));
}

}  // namespace tavrin::battle::logic
