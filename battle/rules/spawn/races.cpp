// The races of reinforcements: the floor's weighted race list, the draw,
// and the variant of a race that breaks long runs of one side.

#include <limits>
#include <memory>

#include "battle/rules/spawn/actor_making_port.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// The floor record whose columns hold the race ids.
constexpr std::int32_t race_template_id = static_cast<std::int32_t>(0x80000000u);
// Index of the game value that carries the variant draw's seed from one pick_variant call to the
// next.
constexpr std::size_t variant_var = 37;

}  // namespace

state_t::race_distributer_t& state_t::ensure_race_distributer() {
    // 1.
    if (race_distributer == nullptr) {
        race_distributer =
            std::make_unique<race_distributer_t>(Xorshift::make_from_seeds(seeds, 1, 0));
        race_distributer->range = {0.0, 1.0};
        race_distributer->hit_margin = 0.5;
    }
    race_distributer_t& races = *race_distributer;
    // 2.
    const info::floorinf_t* current = floor_record();
    // The list is filled only while it is empty, so entries of another floor have to be cleared
    // before this floor's weights can take effect. Column i of the current record gives the
    // weight, and column i of the template record gives the race id.
    if (races.entries.empty() && current != nullptr) {
        if (const info::floorinf_t* ids = info::find_floorinf(race_template_id); ids != nullptr) {
            for (std::size_t i = 0; i < info::floorinf_t::weight_count; ++i) {
                const float weight = current->weight(i);
                if (weight > 0.0f) {
                    races.entries.push_back(
                        {static_cast<double>(weight), static_cast<std::int32_t>(ids->weight(i))});
                }
            }
        }
    }
    // 3.
    races.prepare();
    // The races of a newly loaded floor are loaded once, by the first
    // spawner that needs them.
    if (race_pending) {
        // Cleared before the port is looked up, so a call without a port also uses up the one
        // preload.
        race_pending = false;
        if (const actor_making_port_t* actors = actor_making(); actors != nullptr) {
            for (const distributer_entry_t& entry : races.entries) {
                if (entry.weight > 0.0) {
                    actors->preload(*this, entry.payload);
                }
            }
        }
    }
    return races;
}

// Walks the entries, taking each weight off r until r falls below one. With a range of 0 to 1,
// weights 0.2, 0.5 and 0.3 and u = 0.6, the first entry leaves 0.4, which is below 0.5, so the
// second is picked. If no entry is hit, race 0 goes on to pick_variant.
race_pick_t state_t::pick_race() {
    race_distributer_t& races = ensure_race_distributer();
    const double u = races.generator.uniform_real();
    double r = races.range.low + u * (races.range.high - races.range.low);
    std::int32_t race = 0;
    for (const distributer_entry_t& entry : races.entries) {
        if (r < entry.weight) {
            race = entry.payload;
            break;
        }
        r -= entry.weight;
    }
    return pick_variant(race);
}

// Makes the same walk as pick_race and advances the same generator, so a call here shifts later
// race picks. The entry's own record is returned without a variant step, and an empty list costs
// no draw.
state_t::floor_enemy_t state_t::random_floor_enemy() {
    race_distributer_t& races = ensure_race_distributer();
    if (races.entries.empty()) {
        return {};
    }
    const double u = races.generator.uniform_real();
    double r = races.range.low + u * (races.range.high - races.range.low);
    for (const distributer_entry_t& entry : races.entries) {
        if (r < entry.weight) {
            return {entry.weight, info::find_unitinf(entry.payload)};
        }
        r -= entry.weight;
    }
    return {};
}

race_pick_t state_t::pick_variant(std::int32_t id) {
    // 1.
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record == nullptr || (record->flags_g() & 0x08) == 0) {
        return {id, record};
    }
    // 2.
    game_link_t* data = game();
    std::uint32_t seed = 0;
    if (data != nullptr && data->int_value_count() > variant_var) {
        seed = static_cast<std::uint32_t>(data->int_value(variant_var));
    }
    // Zero stands for no seed yet, and a xorshift state of zero would only ever yield zero, so the
    // global generator is asked until it gives something else.
    while (seed == 0) {
        seed = XorShift128Next();
    }
    // 3.
    static band_curve_t streak_without_root;
    band_curve_t& streak = globals != nullptr ? globals->kept.variant_streak : streak_without_root;
    bool side = false;
    // A nonzero direction from the streak decides the side without a draw, and the seed then stays
    // as it was.
    const int forced = streak.direction(0.5);
    if (forced != 0) {
        side = forced > 0;
    } else {
        Xorshift::xorshift_t<32> draw(seed);
        side = draw.uniform_real() < 0.5;
        seed = draw.state();
    }
    // 4. The count saturates at the largest level the curve reads.
    if (side == streak.invert) {
        if (streak.level < std::numeric_limits<int>::max()) {
            ++streak.level;
        }
    } else {
        streak.invert = side;
        streak.level = 1;
    }
    // 5, 6.
    const auto store = [&] {
        if (data != nullptr) {
            data->set_int_value(variant_var, static_cast<std::int32_t>(seed));
        }
    };
    // Id 0 keeps its id on either side, since the formula below would turn it into 3 here. The
    // streak and the seed have still moved on.
    if (id == 0 && !side) {
        store();
        return {0, record};
    }
    // The last digit becomes 0 or 3: id 1253 gives 1250 when side is true and 1253 when it is
    // false. A target without a record falls back to the id passed in.
    const std::int32_t target = id / 10 * 10 + (side ? 0 : 3);
    store();
    if (target != id) {
        if (const info::unitinf_t* other = info::find_unitinf(target); other != nullptr) {
            return {target, other};
        }
    }
    return {id, record};
}

}  // namespace tavrin::battle
