#include "puppet/events.h"

namespace tavrin::puppet {

void event_t::fire(puppet_t*, implement_t&) const {}

}  // namespace tavrin::puppet
