#include "battle/state/data/state.h"

#include "gamedata/tables/floor_records.h"

namespace tavrin::battle {

state_t::state_t(const info::difficultyinf_t* difficulty_record)
    : difficulty(difficulty_record),
      floor_settings(difficulty_record != nullptr && (difficulty_record->rule_flags() & 0x01) != 0),
      stratum(std::make_unique<stratum_record_t>()),
      serial_counter(std::make_unique<std::uint32_t>(1u)) {
    seed_view = &seeds;
    stratum_view = stratum.get();
    serial_view = serial_counter.get();
    rules_generator = &trap_generator;
    floor_settings_view = &floor_settings;
}

state_t::~state_t() = default;

}  // namespace tavrin::battle
