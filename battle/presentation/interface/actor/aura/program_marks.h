#pragma once

// The program's maker of auras and condition marks: every actor of a
// battle gets it through the actors port, with the battle's environment.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/presentation/interface/actor/aura/aura_env.h"
#include "battle/presentation/interface/actor/marks_maker.h"

namespace tavrin::Interface {

class program_marks_t final : public marks_maker_t {
public:
    explicit program_marks_t(const aura_env_t& env)
        : env_(std::make_shared<const aura_env_t>(env)) {}

    std::shared_ptr<aura_i> make_aura(battle_actor_t& actor, const aura_t& params) override;
    void show_conditions(battle_actor_t& actor, const std::vector<std::int32_t>& images) override;

    const std::shared_ptr<const aura_env_t>& env() const { return env_; }

private:
    // Shared with every aura and mark, which may outlive the maker.
    std::shared_ptr<const aura_env_t> env_;
};

}  // namespace tavrin::Interface
