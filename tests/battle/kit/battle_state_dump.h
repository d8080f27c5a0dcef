#pragma once

// The end state of a battle as a run's goldens print it, one line each:
//
//   unit 0xS record R at X,Y dir D hp H side 0xW seed 0xSTATE
//   turn pc P ex E en N tw T seen P,N
//   generators placement 0x.. trap 0x.. relocation 0x.. item 0x..
//     acquisition 0x.. 0x.. 0x.. 0x.. bomb 0x..   (the battle's nine)
//   G1..G30 0x.. (the dungeon record's generators, ten per line)
//   latest result R value V flags F
//   document N bytes fnv1a 0x........ (the battle document as saved)
//
// Values in hex are zero-padded to their width; HP with "%.17g".

#include <string>
#include <vector>

namespace tavrin::battle {
class system_t;
}

namespace battle_kit {

class game_seeder_t;

std::vector<std::string> dump_battle_state(tavrin::battle::system_t& system, game_seeder_t& game);

}  // namespace battle_kit
