#pragma once

// The range preview probe ("gametool battle probe preview"): a preview of
// one of the kit's probe skills for the player on an ASCII floor, with
// enemies on given cells, printed as the marked cells, the overlays asked
// of the recording overlay port, the line arrow and the floor drawn.
//
// The probe skills aim at range row 1900 (every cell within two cells of
// the user, the user's own left out, no floor rule) and cover that whole
// area at once, aimed at the foes:
//   ring     a plain skill, previewed as the skill menu does (slot 32)
//   throw5   a line skill of reach 5 and arc value 2.0, previewed as the
//            bag menu does (slot 33)
//   throw6   a line skill of reach 6 and arc value 0.5, likewise
// The player sees two cells around it. Floors are the kit's ASCII floors.

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/horizontal.h"

namespace battle_kit {

struct preview_probe_t {
    std::vector<std::string> floor;
    std::string skill;
    std::int32_t dir = 0;
    // The player's cell; {-1, -1}: the first open cell in row order.
    tavrin::horizontal_t<std::int32_t> player{-1, -1};
    std::vector<tavrin::horizontal_t<std::int32_t>> enemies;
};

// The probe skills' names, in order.
std::vector<std::string> preview_probe_skills();

// The probe's text. Throws std::invalid_argument for an unknown skill, a
// floor that cannot be laid out or a unit outside the open cells.
std::string run_preview_probe(const preview_probe_t& probe);

}  // namespace battle_kit
