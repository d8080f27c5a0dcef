#pragma once

// Where the field meets the program's process-wide state.

namespace tavrin::field {

struct owner_t;

// The program's field owner; made on first use with the game screen's
// aspect at that time and never destroyed.
owner_t& program_field();

// Installs the field in the program: makes its owner at start-up, so that
// its environment record has the start-up screen's aspect.
void install_field();

}  // namespace tavrin::field
