#pragma once

// A made battle for the call family (the reinforcement call, the summons
// around the party, the ring and escort summons, the scatters): the kit's
// 7 x 7 room, the records they call, an act record and a use per run, and
// the floor drawn as ASCII rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_streams.h"
#include "relocate_board.h"
#include "tlib/skill_record.h"

namespace summons_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

inline constexpr std::int32_t player_id = 10;
// The summoner and the strong enemy-side units.
inline constexpr std::int32_t caller_id = 500;
// What the calls bring: units that block each other (movement kind 1).
inline constexpr std::int32_t called_id = 600;
inline constexpr std::int32_t other_called_id = 601;
inline constexpr std::int32_t bomb_id = 700;
inline constexpr std::int32_t foot_id = 1014;
inline constexpr std::int32_t other_foot_id = 1015;
inline constexpr std::uint32_t placement_seed = 0x2468ACE1u;
inline constexpr std::uint64_t planner_seed = 0x0123456789ABCDEFull;

class Board : public ::testing::Test {
protected:
    explicit Board(const std::vector<std::string>& rows = relocate_board::open_room)
        : battle_(rows) {
        battle_.units({{.id = player_id, .bases = {50, 5, 5, 5}},
                       {.id = relocate_board::valet_id, .bases = {30, 1, 1, 1}},
                       {.id = caller_id, .kind = 1, .bases = {20, 1, 1, 1}},
                       {.id = called_id, .kind = 1, .bases = {10, 1, 1, 1}},
                       {.id = other_called_id, .kind = 1, .bases = {10, 1, 1, 1}},
                       {.id = bomb_id, .kind = 1, .bases = {5, 1, 1, 1}},
                       {.id = foot_id},
                       {.id = other_foot_id}});
        dungeon().generator(placement_generator) = placement_seed;
        // As at a floor start: the per-floor fields cleared.
        tavrin::data::clear_floor_fields(dungeon());
    }

    static constexpr int placement_generator = 11;

    tavrin::battle::system_t& system() { return battle_.system(); }
    tavrin::data::dungeon_state_t& dungeon() { return battle_.rig.game.dungeon_record; }
    std::uint32_t placement_state() { return dungeon().generator(placement_generator); }

    std::shared_ptr<unit::player_unit_t> player(std::int32_t x, std::int32_t y,
                                                std::int32_t dir = 4) {
        auto made = battle_.player(x, y, player_id);
        made->dir = dir;
        system().register_in_party_chain(made);
        return made;
    }
    // An enemy-side unit of `id` whose planner stream holds planner_seed.
    std::shared_ptr<unit::enemy_unit_t> enemy(std::int32_t x, std::int32_t y,
                                              std::int32_t id = caller_id, std::uint8_t foe = 1,
                                              std::int32_t dir = 4) {
        auto made = battle_.enemy(x, y, id, foe);
        made->dir = dir;
        logic::ai_of(*made)->stream[3] = tavrin::Xorshift::xorshift_t<64>(planner_seed);
        return made;
    }

    // A row of `kind` with parameters written by offset.
    tavrin::info::skillinf_t& row(std::int32_t kind) {
        row_ = tavrin::info::skillinf_t{};
        row_.set_i32_at(0, 0x22000C00);
        row_.set_i32_at(28, kind);
        return row_;
    }

    // An act of `user` with its use (value 0), the user's target record and
    // the target's subject at hit level `hit`.
    void start(const std::shared_ptr<unit::unit_t>& user) {
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ =
            std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{}, false);
    }
    template <class T>
    std::unique_ptr<T> make() {
        return std::make_unique<T>(*act_, *user_target_, identified_, *use_, row_, nullptr);
    }
    // compute(subject, target) of a fresh T by `user` on `target`.
    template <class T>
    bool compute(const std::shared_ptr<unit::unit_t>& user,
                 const std::shared_ptr<unit::unit_t>& target, std::int32_t hit = 2) {
        start(user);
        action_ = make<T>();
        target_ = std::make_unique<logic::target_t>(target);
        act::subject_t& subject = action_->subject_for(*target);
        subject.hit() = hit;
        return action_->compute(subject, *target_);
    }

    // The units made since `before` (serials above it), in serial order.
    std::vector<std::shared_ptr<unit::unit_t>> made_since(std::uint32_t before) {
        std::vector<std::shared_ptr<unit::unit_t>> out;
        for (const auto& [serial, u] : system().units) {
            if (static_cast<std::uint32_t>(serial) > before) {
                out.push_back(u);
            }
        }
        return out;
    }
    std::uint32_t last_serial() {
        return system().units.empty() ? 0u
                                      : static_cast<std::uint32_t>(system().units.rbegin()->first);
    }

    // The floor's rows with every unit of the battle drawn: `mark` names
    // the character of a unit (0: leave the cell as it is).
    template <class Mark>
    std::vector<std::string> draw(std::vector<std::string> rows, Mark mark) {
        for (const auto& [serial, u] : system().units) {
            const char c = mark(*u);
            if (c != 0 && u->footprint.y0 >= 0 &&
                u->footprint.y0 < static_cast<std::int32_t>(rows.size())) {
                rows[static_cast<std::size_t>(u->footprint.y0)]
                    [static_cast<std::size_t>(u->footprint.x0)] = c;
            }
        }
        return rows;
    }

    template <std::int32_t N>
    std::size_t lines() const {
        std::size_t n = 0;
        for (const auto& s : act_->suborders) {
            n += dynamic_cast<const act::show_log_t<N>*>(s.get()) != nullptr ? 1 : 0;
        }
        return n;
    }

    battle_kit::floor_battle_t battle_;
    tavrin::info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    std::unique_ptr<logic::target_t> target_;
    std::unique_ptr<logic::action_t> action_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
};

}  // namespace summons_board
