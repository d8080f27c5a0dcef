#pragma once

// The hand-written range table of the battle tests, as our value-format
// writer makes it ("data\btRange.dat"): plain rows by size, derived rows on
// plain and on derived rows, a pair deriving from each other, rows that
// follow the companions (60) and the extensions (70, 80, 100), a row per
// direction (90), numbers of every kind (91), short rows (92, 93) and odd
// member names. tests/battle/rules/range/fixtures/data/btRange.dat is this
// document, committed for the gametool test.

#include <cstdint>
#include <vector>

namespace battle_kit {

std::vector<std::uint8_t> range_fixture_document();

// The range table of the area probes (gametool battle probe area; committed
// as tests/battle/rules/shared/fixtures/area/data/btRange.dat):
//   1000  per direction, north {0,-1} {0,-2}, north-east {1,-1}; sizes 1, 2
//   1001  option 0x20000 (odd facings mirrored), north {0,-1}, north-east
//         {1,-1} {2,-1}
//   1002  option 0x800 (spreading), {2,0} {5,0}
//   1003  option 0x800, {5,0}
//   1004  options 0x200 0x400 (open floor, own room), {-2,0} {-1,0} {1,0}
//         {2,0} {3,0}
//   1005  options 0x200 0x400, {-2,0} {2,0} {1,0} {3,0}
//   1006  options 0x200 0x8000 (open floor, walls beside), {-1,-1} {0,-1}
//         {1,-1} {-1,0} {1,0}
//   1007  a plain row {0x80000000, 0} {0x7FFFFFFF, 0} {1, 0}
std::vector<std::uint8_t> area_fixture_document();

// The range table of the first scripted battle (tests/battle/scripts/first):
//   1000  per direction, north {0,-1}, north-east {1,-1}: the one cell the
//         user faces
std::vector<std::uint8_t> first_battle_range_document();

}  // namespace battle_kit
