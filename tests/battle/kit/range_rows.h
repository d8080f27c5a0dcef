#pragma once

// The hand-written range table of the battle tests, as our value-format
// writer makes it ("data\btRange.dat"): plain rows by size, derived rows on
// plain and on derived rows, a pair deriving from each other, rows that
// follow the companions (60) and the extensions (70, 80, 100), a row per
// direction (90), numbers of every kind (91), short rows (92, 93) and odd
// member names. tests/battle/logic/range/fixtures/data/btRange.dat is this
// document, committed for the gametool test.

#include <cstdint>
#include <vector>

namespace battle_kit {

std::vector<std::uint8_t> range_fixture_document();

}  // namespace battle_kit
