#pragma once

// The stand-in scenario: two actors, a 0.5 s motion of unit 5 in the sub
// container, a hide of unit 7 in the main container, and a turn of each unit
// (7, then 5) chained after its pending commands by find_actor_node. With
// `odd`, an odd_t on a token stands in the sub container too, pushed before
// the searches, and the token is let go after `release_after` steps. Steps of `dt` seconds, `steps`
// of them. Answers the recorder's trace.

#include <string>

namespace battle_kit {

struct standin_options_t {
    double dt = 0.125;
    int steps = 6;
    bool odd = false;
    int release_after = 6;
};

std::string run_standin(const standin_options_t& options);

}  // namespace battle_kit
