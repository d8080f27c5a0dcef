#pragma once

// The battle log's announcement of the deviltry skills that new summons
// made available to the party.

namespace tavrin::battle {

class system_t;

// Advances the party revision by one, so that the party's deviltry index is
// built anew, and chains on the facade's second container one log line per
// skill of the new index that the previous one lacked, in index order:
// battle text group 2 key 240 with "<1>" the skill's name (group 1, empty
// without one) in "[ff80ff]". Without a facade the index is still rebuilt.
void added_summons(system_t& system);

}  // namespace tavrin::battle
