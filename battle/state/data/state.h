#pragma once

// The battle's data apart from its mode. The battle system (system_t, the
// "Battle" process body) owns exactly one state and hands it out through
// system_t::state(); the rules read and change the battle through it. This
// library links only the field, the game data, tlib and base, so what
// takes a state needs no mode, script, shell or drawing library.
//
// It owns, so far:
// - the turn counters (the saved table "turn") and the rounds still due in
//   the current turn;
// - the seed block and the rules' random generators derived from it.
// The rest of the battle's data (units, floor, the distributers, the party
// chain, the shared values, the hooks and the game link) is still on
// system_t and moves here group by group. The screen's, puppets' and
// effects' state never comes here: it lives on their own folders' objects.
//
// User-interface thread only.

#include <cstdint>

#include "base/math/random.h"
#include "gamedata/tables/battle_link.h"

namespace tavrin::battle {

class state_t {
public:
    state_t() = default;
    // The skill rules' generator points into the state itself.
    state_t(const state_t&) = delete;
    state_t& operator=(const state_t&) = delete;

    // ---- Turns: the saved table "turn" (battle/rules/save/battle_document.h
    // gives its order). The stage rank counts the turns from turn_tw to
    // turn_ex.
    std::uint32_t seen_turn_pc = 0;
    std::uint32_t seen_turn_en = 0;
    std::uint32_t turn_pc = 1;
    std::uint32_t turn_ex = 0;
    std::uint32_t turn_en = 1;
    std::uint32_t turn_tw = 0;
    // Companions' round pending, enemies' round pending, a third.
    bool valets_round_pending = true;
    bool enemies_round_pending = true;
    bool third_round_pending = false;
    // After a restore: turn_en == 1.
    bool first_enemy_turn = true;

    // ---- Seeds and generators. The 128-bit seed block ("seeds") and the
    // generators the battle system derives from it when it is made
    // (battle/state/data/seed_block.h): "rlocate", "rtrap", "reloc",
    // "ritem", "racqs" and "rbomb". Saved with the battle.
    RandomState128 seeds{};
    // A view of `seeds`, set when the battle system is made.
    RandomState128* seed_view = nullptr;
    Xorshift::xorshift_t<64> placement_generator{0u, 0u};
    Xorshift::xorshift_t<64> trap_generator{0u, 0u};
    Xorshift::xorshift_t<64> relocation_generator{0u, 0u};
    Xorshift::xorshift_t<64> item_generator{0u, 0u};
    generator_set_t acquisition_generators;
    Xorshift::xorshift_t<64> bomb_generator{0u, 0u};
    // The generator the skill rules draw from: the trap generator.
    Xorshift::xorshift_t<64>* rules_generator = nullptr;
};

}  // namespace tavrin::battle
