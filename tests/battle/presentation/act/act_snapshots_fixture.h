#pragma once

// Acts made by hand for the snapshot, action and timed-suborder tests: a
// bare battle system with its kept values, units of every side on it, skill
// records by flag bytes, and the act's two wait holders on the kit's step
// harness.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "act_fixture.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/timeline.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace act_testing {

namespace unit_ns = tavrin::battle::unit;

// A skill row with id `id` and the given flag bytes ({offset, value}).
inline tavrin::info::skillinf_t skill_with(std::int32_t id,
                                           std::initializer_list<std::pair<int, int>> bytes = {}) {
    tavrin::info::skillinf_t s{};
    std::memcpy(s.bytes, &id, sizeof id);
    for (const auto& [offset, value] : bytes)
        s.bytes[offset] = static_cast<std::uint8_t>(value);
    return s;
}

class ActSnapshotFixture : public ActFixture {
protected:
    ActSnapshotFixture() {
        system_.attach_game(&game_);
        system_.globals = &globals_;
        globals_.kept.act_serial = 41;
    }

    // A unit on the system: `ally` and `foe` side bytes, at (x, y).
    std::shared_ptr<battle_kit::test_unit_t> Unit(std::uint32_t serial, std::uint8_t ally,
                                                  std::uint8_t foe, std::int32_t x = 0,
                                                  std::int32_t y = 0) {
        unit_ns::init_record_t init;
        init.system = &system_;
        init.serial = serial;
        init.record = &row_;
        init.side.ally = ally;
        init.side.foe = foe;
        init.x = x;
        init.y = y;
        auto made = battle_kit::make_test_unit(init);
        system_.add_unit(made);
        return made;
    }

    // The player on the system at (x, y).
    std::shared_ptr<unit_ns::player_unit_t> Player(std::uint32_t serial, std::int32_t x = 0,
                                                   std::int32_t y = 0) {
        unit_ns::init_record_t init;
        init.system = &system_;
        init.serial = serial;
        init.record = &row_;
        init.side.ally = unit_ns::side_t::ally_player;
        init.x = x;
        init.y = y;
        auto made = tavrin::battle::make_player_unit(init);
        system_.add_unit(made);
        system_.register_in_party_chain(made);
        return made;
    }

    // A companion in the party chain at order `order`.
    std::shared_ptr<battle_kit::test_valet_t> Valet(std::uint32_t serial, std::int32_t order) {
        unit_ns::init_record_t init;
        init.system = &system_;
        init.serial = serial;
        init.record = &row_;
        init.side.ally = unit_ns::side_t::ally_valet;
        auto made = std::make_shared<battle_kit::test_valet_t>(init);
        made->chain_key = {static_cast<std::uint32_t>(order), false};
        system_.add_unit(made);
        system_.register_in_party_chain(made);
        return made;
    }

    std::unique_ptr<action_t> Act(const unit_ns::unit_t& user,
                                  const tavrin::info::skillinf_t& skill,
                                  action_t::creation_t creation = {}) {
        return std::make_unique<action_t>(user, skill, creation);
    }

    // The act's two wait holders on the harness's main container.
    wait_holders_t Holders() {
        first_ = tavrin::Interface::timeline_t{{}, &F(), F().container()};
        second_ = tavrin::Interface::timeline_t{{}, &F(), F().container()};
        return {&first_, &second_};
    }

    // The recorder's lines that start with `prefix` ("build " or "t="),
    // from `from` on.
    std::vector<std::string> Lines(const std::string& prefix, std::size_t from = 0) {
        std::vector<std::string> out;
        const auto& lines = H().recorder().lines;
        for (std::size_t k = from; k < lines.size(); ++k)
            if (lines[k].rfind(prefix, 0) == 0)
                out.push_back(lines[k]);
        return out;
    }

    tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 100, .size = 1});
    battle_kit::game_seeder_t game_;
    tavrin::battle::battle_globals_t globals_;
    tavrin::battle::system_t system_;
    tavrin::Interface::timeline_t first_;
    tavrin::Interface::timeline_t second_;
};

}  // namespace act_testing
