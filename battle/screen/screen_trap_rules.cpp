#include "battle/screen/screen_trap_rules.h"

#include "gamedata/state/item_list.h"
#include "gamedata/state/random_helpers.h"

namespace tavrin::battle {

bool trap_avoided(Xorshift::xorshift_t<64>& generator, double base, double sum) {
    if (chance(generator, base)) {
        return sum <= 0.0 || !chance(generator, sum);
    }
    return sum < 0.0 && chance(generator, -sum);
}

std::int32_t guard_item_index(const data::item_list_t& bag, std::int32_t id) {
    for (std::size_t i = 0; i < bag.entries.size(); ++i) {
        const data::item_t& entry = bag.entries[i];
        // A worn piece stays on its owner: the stored rule passes over
        // cursed worn pieces only, which would let a guard strip a worn
        // uncursed one.
        if (entry.id == id && !entry.is_worn()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

}  // namespace tavrin::battle
