/*
 * Holds game data in memory for a battle and records what the battle asks of it. Mode changes,
 * snapshots and equipment changes are counted or logged, while valet, difficulty and rank lookups
 * answer from the seeder's own containers. The random generators take their seeds from integer
 * variables 10 and 11 when first asked for and are kept afterwards, so those variables must be set
 * before the first request.
 */
#include "tools/battle_kit/state/game_seeder.h"

#include <algorithm>

#include "base/text_convert.h"
#include "gamedata/party/valets.h"
#include "gamedata/saves/reset.h"
#include "tlib/info_tables.h"

namespace battle_kit {

void game_seeder_t::set_mode_globals(std::int32_t mode_in, std::int32_t difficulty_in,
                                     std::int32_t parameter_in, bool flag_in) {
    ++mode_sets;
    mode_values = {mode_in, difficulty_in, parameter_in, flag_in};
}

// Adding the two counters makes a step of either one visible to a caller comparing generations.
std::uint32_t game_seeder_t::reset_generation() const {
    return tavrin::data::reset_generation() + generation;
}

void game_seeder_t::reset_mode_globals() {
    ++mode_resets;
    mode_values = {};
}

// Logs one line of title, label, write flag, overwrite flag and kind. No title, label "a", write
// only and kind 2 give "-|a|1|0|2"; an empty title leaves its field empty instead of "-". The line
// is stored before the callback runs, so the callback already finds it there.
void game_seeder_t::take_snapshot(const std::optional<std::u16string>& title,
                                  const std::optional<std::string>& label, bool write_now,
                                  bool overwrite, std::int32_t kind) {
    snapshots.push_back(
        (title ? std::string(reinterpret_cast<const char*>(WideToUtf8(title->c_str())))
               : std::string("-")) +
        "|" + (label ? *label : std::string("-")) + "|" + (write_now ? "1" : "0") + "|" +
        (overwrite ? "1" : "0") + "|" + std::to_string(kind));
    if (on_snapshot) {
        on_snapshot(title, label, kind);
    }
}

// The words land in variables 8 to 11, so words[2] and words[3] are the ones that seed the
// generators. Generators already created keep their state.
void game_seeder_t::set_seed_variables(std::int32_t entry_word, std::int32_t floor_id,
                                       const std::array<std::int32_t, 4>& words) {
    if (ints.size() < 13) {
        ints.resize(13);
    }
    ints[6] = entry_word;
    ints[7] = floor_id;
    for (std::size_t i = 0; i < 4; ++i) {
        ints[8 + i] = words[i];
    }
}

// Lookup stops at the first row with a matching id, so a second row added under the same id is not
// found.
void game_seeder_t::add_difficulty(std::int32_t id, std::uint8_t flags) {
    tavrin::info::difficultyinf_t row{};
    row.set_i32_at(0, id);
    row.set_u8_at(192, flags);
    difficulties.push_back(row);
}

void game_seeder_t::set_int_value(std::size_t n, std::int32_t value) {
    if (n >= ints.size()) {
        ints.resize(n + 1);
    }
    ints[n] = value;
}

// Never returns null: an unknown difficulty falls back to the default row.
const tavrin::info::difficultyinf_t* game_seeder_t::difficulty() {
    for (const auto& row : difficulties) {
        if (row.id() == difficulty_value) {
            return &row;
        }
    }
    return &tavrin::info::default_difficultyinf();
}

const tavrin::data::valet_record_t* game_seeder_t::valet_record(std::int32_t id) {
    const auto found = valet_records.find(id);
    return id != 0 && found != valet_records.end() ? &found->second : nullptr;
}

// The counter rises for every nonzero id, even when no record is found, so it counts requests and
// not actual edits.
tavrin::data::valet_record_t* game_seeder_t::valet_record_for_change(std::int32_t id) {
    if (id == 0) {
        return nullptr;
    }
    ++valet_record_changes;
    const auto found = valet_records.find(id);
    return found != valet_records.end() ? &found->second : nullptr;
}

void game_seeder_t::record_best_exp(const tavrin::data::valet_record_t& valet) {
    if (valet.unit_id != 0 && valet.level.experience != 0) {
        std::int32_t& best = best_exps[valet.unit_id];
        best = std::max(best, valet.level.experience);
    }
}

std::int32_t game_seeder_t::youriki_rank(std::int32_t id) {
    const auto found = youriki_ranks.find(id);
    return id != 0 && found != youriki_ranks.end() ? found->second : 0;
}

void game_seeder_t::equipment_changed() {
    ++equipment_changes;
    // Stepping from -1 goes to 1, which skips 0.
    revision = revision == -1 ? 1 : revision + 1;
    status_record.reset_caches();
}

std::vector<std::int32_t> game_seeder_t::valet_ids() {
    std::vector<std::int32_t> out;
    for (const auto& [id, record] : valet_records) {
        out.push_back(id);
    }
    return out;
}

// The flag is true only when the stream was created by this call. The key is mixed into the low
// seed word: key 5 with variable 11 at 3 gives 5 ^ 3 = 6.
std::pair<tavrin::data::random_stream_t*, bool> game_seeder_t::random_stream_for(std::int32_t key) {
    const auto found = streams.find(key);
    if (found != streams.end()) {
        return {&found->second, false};
    }
    std::uint32_t low = static_cast<std::uint32_t>(key) ^ static_cast<std::uint32_t>(int_value(11));
    std::uint32_t high = static_cast<std::uint32_t>(int_value(10));
    // An xorshift generator with all-zero state yields only zeros. Both words are 0 when variable
    // 10 is 0 and the key equals variable 11, so fixed words step in.
    if (low == 0 && high == 0) {
        low = static_cast<std::uint32_t>(key) ^ 362436069u;
        high = 123456789u;
    }
    tavrin::data::random_stream_t stream;
    stream.generator = tavrin::Xorshift::xorshift_t<64>(low, high);
    return {&streams.emplace(key, stream).first->second, true};
}

// Seeded like the stream of key 0, but with a state of its own.
tavrin::Xorshift::xorshift_t<64>& game_seeder_t::shared_xorshift() {
    if (!shared_generator.has_value()) {
        std::uint32_t a = static_cast<std::uint32_t>(int_value(11));
        std::uint32_t b = static_cast<std::uint32_t>(int_value(10));
        if (a == 0 && b == 0) {
            a = 362436069u;
            b = 123456789u;
        }
        shared_generator.emplace(a, b);
    }
    return *shared_generator;
}

}  // namespace battle_kit

std::int32_t battle_kit::game_seeder_t::add_valet_youriki(std::int32_t id, std::int32_t delta) {
    // The sum is taken in 64 bits so that it cannot overflow before clamping. With a cap of 100,
    // 90 + 20 stores 100 and 90 - 95 stores 0. A negative cap counts as 0, which keeps the clamp's
    // bounds in order.
    const std::int64_t sum = static_cast<std::int64_t>(youriki_values[id]) + delta;
    youriki_values[id] =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, std::max(youriki_cap, 0)));
    return youriki_values[id];
}

// Returns the record and whether it is new. A valet already held is returned unchanged, whatever
// level is asked for; id 0 or an unknown unit gives null and leaves the capture attempts alone.
std::pair<tavrin::data::valet_record_t*, bool> battle_kit::game_seeder_t::capture_valet(
    std::int32_t id, std::int32_t level) {
    if (id == 0) {
        return {nullptr, false};
    }
    ++valet_record_changes;
    if (const auto found = valet_records.find(id); found != valet_records.end()) {
        capture_attempts.erase(id);
        return {&found->second, false};
    }
    if (tavrin::info::find_unitinf(id) == nullptr) {
        return {nullptr, false};
    }
    tavrin::data::valet_record_t record = tavrin::data::make_valet_record(id);
    const std::int32_t base = tavrin::data::valet_min_level(id);
    record.level.set_level(base, valet_cap, false);
    // The record starts at the valet's minimum level, and only a lower request changes it: with a
    // minimum of 10, asking for 3 ends at 3, 0 at 1, and 12 stays at 10. The experience is read
    // before the lowering so that best_exps keeps the higher value.
    if (const std::int32_t lowered = std::max(level, 1); lowered < base) {
        const std::int32_t experience = record.level.experience;
        record.level.set_level(lowered, valet_cap, true);
        best_exps[id] = std::max(best_exps[id], experience);
    }
    capture_attempts.erase(id);
    // The pointer handed back must be to the map's copy, since the local record ends with this
    // call.
    tavrin::data::valet_record_t& stored = valet_records[id] = record;
    return {&stored, true};
}
