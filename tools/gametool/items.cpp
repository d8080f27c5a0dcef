// gametool items: pieces generated for a dungeon floor as the battle makes
// its floor items, read from the program folder's tables, from one seed.

#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "base/text_convert.h"
#include "command.h"
#include "gamedata/items/item_name.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/battle_link.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floors.h"
#include "platform/format.h"
#include "tlib/info_tables.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

namespace data = tavrin::data;
namespace info = tavrin::info;
using tavrin::Xorshift::xorshift_t;

// Generates a repeatable list of floor items from one seed. The floor's serial leads to its
// record, and its level together with the difficulty gives a weighted list of item ids. The seed
// is stretched into separate states for the item generators, for the pick and for a game variable.
// Each turn then picks an id, looks up its unit record, builds an item from it and prints one
// line. The tables must be open before the first lookup.
int roll(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Built once and shared by the registrar and the usage message; the last field names the verb
// "roll".
const topic_t& items_topic() {
    static const topic_t topic{
        "items",
        "items generated for a dungeon floor",
        {{"roll", "FLOOR SEED [COUNT] [--difficulty D] [--program-folder DIR]",
          "pick COUNT (default 10) items from the floor's weighted item list and generate each "
          "as a floor item outside a battle; print id, appends, extra bit, curse, level and the "
          "long name. The same seed gives the same output",
          roll}},
        "roll"};
    return topic;
}

// One step of splitmix64: spreads a seed over the generator states.
std::uint64_t spread(std::uint64_t& x) {
    // Advances the caller's `x`, wrapping at 64 bits, before mixing. Successive calls therefore
    // give different numbers, even from a seed of 0, and equal seeds repeat the whole sequence.
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A generator state from the seed stream; never 0.
std::uint64_t nonzero_state(std::uint64_t& x) {
    const std::uint64_t state = spread(x);
    // An xorshift generator started at 0 would yield nothing but zeros, so that one case becomes
    // 1.
    return state != 0 ? state : 1;
}

// Takes plain decimal up to 18446744073709551615. A minus sign, a 0x prefix, leading spaces or
// trailing characters make it fail.
bool parse_uint64(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

std::string items_utf8(const std::u16string& text) {
    if (text.empty()) {
        return {};
    }
    // The string is built from a bare pointer, so it runs up to the first zero byte of the
    // converted text.
    return reinterpret_cast<const char*>(WideToUtf8(text.data(), static_cast<int>(text.size())));
}

int roll(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder", "--difficulty"}, "gametool items roll", parsed,
                         err)) {
        return 2;
    }
    const topic_t& topic = items_topic();
    const std::size_t count = parsed.positional.size();
    std::int32_t serial = 0;
    std::uint64_t seed = 0;
    std::int32_t n = 10;
    std::int32_t difficulty = 0;
    // The count comes first in the chain, so neither index is used unless both arguments exist.
    bool ok = (count == 2 || count == 3) && parse_int32_argument(parsed.positional[0], serial) &&
              parse_uint64(parsed.positional[1], seed);
    if (ok && count == 3) {
        // Reached only with a third argument; otherwise `n` keeps its default of 10. Zero and
        // negative counts are refused.
        ok = parse_int32_argument(parsed.positional[2], n) && n > 0;
    }
    const std::string difficulty_text = parsed.option("--difficulty", "0");
    ok = ok && parse_int32_argument(difficulty_text, difficulty);
    if (!ok) {
        return usage_error(topic, topic.verbs[0], err);
    }
    // Runs after all arguments have been checked, so a usage error costs no mounting of archives.
    open_game_files(parsed.option("--program-folder"));

    const info::floorinf_t* floor = info::find_floorinf_by_serial(serial);
    if (floor == nullptr) {
        err << "gametool items roll: no floor " << serial << " in \"btFloorOrbelle\"\n";
        return 1;
    }
    // The list depends on the floor's level, not its serial, so floors of equal level share one
    // list at the same difficulty.
    const info::weighted_ids_t list = info::floor_drop_list(difficulty, floor->level());
    if (list.entries.empty()) {
        err << "gametool items roll: no item drops on floor " << floor->serial() << " (level "
            << floor->level() << ", difficulty " << difficulty << ")\n";
        return 1;
    }
    data::weighted_list_t<std::int32_t> candidates;
    for (const info::weighted_id_t& entry : list.entries) {
        // The weight goes first and the id second, the reverse of how the message and the lookups
        // treat an item.
        candidates.emplace_back(entry.weight, entry.id);
    }

    // Everything drawn comes from the seed: the generator set, the pick of
    // the items and the item random state of integer variable 23.
    std::uint64_t stream = seed;
    tavrin::battle::generator_set_t generators;
    // Each member takes the next number of the stream, followed by the pick and then the item
    // state. Changing this order, or the number of members, changes the output for every seed.
    for (xorshift_t<64>& member : generators.members) {
        member = xorshift_t<64>(nonzero_state(stream));
    }
    xorshift_t<64> pick(nonzero_state(stream));
    auto item_state = static_cast<std::uint32_t>(nonzero_state(stream));
    // Narrowing to 32 bits can produce 0 from a state that was not 0: 0x100000000 keeps only zero
    // bits. The test is therefore repeated on the narrowed value.
    data::set_int_value(data::item_random_var,
                        static_cast<std::int32_t>(item_state != 0 ? item_state : 1));

    out << "floor " << floor->serial() << " level " << floor->level() << ", difficulty "
        << difficulty << ", seed " << seed << '\n';
    // Stands in for the battle link when items are made outside a battle; one object serves all
    // turns.
    data::no_battle_link_t outside;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t id = data::pick_weighted_with_total(pick, candidates, list.total);
        const info::unitinf_t* record = info::find_unitinf(id);
        if (record == nullptr) {
            out << platform::format("0x%08x", id) << ": no unit record\n";
            // An id without a record still uses up its turn, so the list has `n` lines either way.
            continue;
        }
        data::item_t entry(record, 0);
        // The generator set is made once before the loop and handed on from item to item. It is
        // not seeded again, so a line cannot be reproduced without the ones before it.
        entry.init_default(outside, floor, generators, difficulty);
        out << platform::format("0x%08x", entry.id);
        // Unique items show their appends, curse and level; others show only the size of their
        // stack.
        if (entry.is_unique()) {
            out << " appends " << entry.appends[0] << ' ' << entry.appends[1] << " extra "
                << ((entry.flags & data::item_extra_append) != 0 ? 1 : 0) << " curse "
                << (entry.is_cursed() ? 1 : 0) << " level " << entry.level;
        } else {
            out << " stack " << entry.stack;
        }
        out << " name \"" << items_utf8(data::item_display_name(entry, data::item_form::long_name))
            << "\"\n";
    }
    return 0;
}

// Registers the topic during static initialisation, which is also when items_topic() may first be
// called.
const topic_registrar items_registrar(items_topic());

}  // namespace
}  // namespace gametool
