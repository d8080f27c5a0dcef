#pragma once

// The battle link item generation and identification are handed while the
// battle places items: a battle runs and its acquisition generators are the
// set.

#include "battle/state/data/state.h"
#include "gamedata/tables/battle_link.h"

namespace tavrin::battle {

class reward_link_t final : public data::battle_link_t {
public:
    explicit reward_link_t(state_t& system) : system_(system) {}
    bool battle_running() const override { return true; }
    generator_set_t* live_generators() override { return &system_.state().acquisition_generators; }

private:
    state_t& system_;
};

}  // namespace tavrin::battle
