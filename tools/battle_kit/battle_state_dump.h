#pragma once

// The end state of a battle as a run's goldens print it, one line each:
//
//   unit 0xS record R at X,Y dir D hp H side 0xW seed 0xSTATE
//   ai 0xS streams 0x.. 0x.. 0x.. 0x.. [extra 0x..]   (units with an AI state)
//   turn pc P ex E en N tw T seen P,N
//   generators placement 0x.. trap 0x.. relocation 0x.. item 0x..
//     acquisition 0x.. 0x.. 0x.. 0x.. bomb 0x..   (the battle's nine)
//   G1..G30 0x.. (the dungeon record's generators, ten per line)
//   latest result R value V flags F
//   document N bytes fnv1a 0x........ (the battle document the last
//     snapshot stored; 0 bytes, FNV-1a 0x811C9DC5, before the first)
//
// Values in hex are zero-padded to their width; HP with "%.17g".

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::battle {
class system_t;
}

namespace battle_kit {

class game_seeder_t;

std::vector<std::string> dump_battle_state(tavrin::battle::system_t& system, game_seeder_t& game);

// "document N bytes fnv1a 0x........": the end state's line of a battle
// document.
std::string document_line(const std::vector<std::uint8_t>& document);

// The lines after the units as the goldens work them out (each line led by
// "  state: "): see the definition. `turn` is the player's and the
// enemies' turn counter (equal in these battles), `seen` the snapshot of
// both, `result` and `value` the latest result, `placement_steps` the
// steps the placement generator took (one per candidate list a placement
// shuffled), `elapsed` the player's turn ends (the elapsed-turn counter).
std::string derived_state_lines(const std::vector<std::int32_t>& values, std::uint32_t seen,
                                std::int32_t result, std::uint32_t turn = 1, std::int32_t value = 0,
                                std::uint32_t placement_steps = 0, std::uint32_t elapsed = 0);

// The report with every document line written "document <snapshot>", as
// derived_state_lines writes it.
std::string without_snapshot_document(std::string report);

// The report with every unit's random state written "seed <unit stream>".
std::string without_unit_streams(std::string report);

// The random state a unit is made with, as the goldens work it out: the
// seed block of integer variables 0 to 12, the words rotated by the cell
// for an enemy placed at (x, y) (`enemy`), then the unit's serial
// (battle/rules/unit/init_record.h).
std::uint64_t derived_unit_seed(const std::vector<std::int32_t>& values, std::uint32_t serial,
                                bool enemy, std::int32_t x, std::int32_t y);
// The line "  state: ai 0xS streams ..." of a unit made with `seed` whose
// AI state drew nothing: stream k is the seed advanced by k steps.
std::string derived_ai_line(std::uint32_t serial, std::uint64_t seed);

}  // namespace battle_kit
