#pragma once

// The verbs of "gametool sprite" beyond drawing one (tools/gametool/sprite.cpp).

#include <iosfwd>
#include <string>
#include <vector>

namespace gametool {

// "sprite build SRC OUT.spr": a sprite file built from its readable source
// (tools/content/sprite_source.h).
int run_sprite_build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "sprite info NAME [--program-folder DIR]": the sprite NAME as the game
// loads it: its counts, and for each animation its frames, length and the
// first frame's points.
int run_sprite_info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace gametool
