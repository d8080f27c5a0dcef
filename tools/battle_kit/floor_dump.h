#pragma once

// The floor objects of a battle and the bag, as a scripted run's
// "--dump floor" prints them:
//
//   floor: 0x20000004 item at 5,4 record 0x03000001 count 3
//   floor: 0x20000005 trap at 2,6 record 0x01000001 count -
//   bag: 0x03000001 count 3
//
// Floor objects by serial (cells on the battle's grid), then the bag's
// entries in list order; "floor: none" and "bag: none" when empty.

#include <string>
#include <vector>

namespace tavrin::battle {
class system_t;
}

namespace tavrin::data {
class item_list_t;
}

namespace battle_kit {

std::vector<std::string> dump_floor_objects(tavrin::battle::system_t& system,
                                            const tavrin::data::item_list_t& bag);

}  // namespace battle_kit
