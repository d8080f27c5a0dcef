// The battle system object's construction and destruction.

#include "battle/system.h"

#include "battle/interface/interface.h"

namespace tavrin::battle {

system_t::system_t() = default;

system_t::~system_t() = default;

}  // namespace tavrin::battle
