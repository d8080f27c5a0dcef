// Saving the game-data document: after a load that touched nothing (every
// section copied from its stored bytes) against after a change in every
// section (every section serialised afresh). A save costs little when
// little changed.
//
// The game holds 1,000 integer and 200 real variables, 100 valets, 150
// bag entries, a status record with 20 valet states and a dungeon record.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "gamedata/saves/reset.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"

namespace {

namespace data = tavrin::data;

void no_step() {}

// Builds the game, saves it and loads the document back.
void load_game() {
    // Every hook slot gets the empty no_step before reset_all, so that whichever hooks the reset
    // runs do nothing here.
    for (std::size_t i = 0; i < data::reset_hook_count; ++i) {
        data::set_reset_hook(static_cast<data::reset_hook_t>(i), no_step);
    }
    data::reset_all();
    data::saved_state_t& s = data::saved_state();
    for (std::uint32_t n = 0; n < 1000; ++n) {
        data::set_int_value(n, static_cast<std::int32_t>(n * 7919u));
    }
    for (std::uint32_t n = 0; n < 200; ++n) {
        data::set_real_value(n, n * 0.1 + 0.05);
    }
    data::valet_map_t& valets = s.dvalet.get_for_change();
    for (std::int32_t id = 1000; id < 1100; ++id) {
        data::valet_record_t& valet = valets[id];
        valet.unit_id = id;
        // Id 1000 gives {0, 40, 10000} and id 1099 gives {49, 19, 10990}. Each valet also adds one
        // bexp entry and one kill id, 6000 to 6099.
        valet.level = {id % 50, id % 60, id * 10};
        s.bexp.get_for_change()[id] = id * 3;
        s.kill.get_for_change().insert(id + 5000);
    }
    data::item_list_t& bag = s.items.get_for_change();
    for (std::int32_t i = 0; i < 150; ++i) {
        data::item_t entry;
        entry.id = 0x02000000 + i;
        // Stacks run from 1 to 9 and start over, so no entry has an empty stack.
        entry.stack = i % 9 + 1;
        bag.entries.push_back(entry);
    }
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    for (std::int32_t id = 1000; id < 1020; ++id) {
        data::valet_state_t& valet = status.valets[id];
        valet.ensure_loaded();
        valet.hp = id * 1.5;
        // Clearing the flag tells the save that this record's stored bytes no longer match its
        // fields, so it must be serialised from them. The status record has a flag of its own,
        // cleared after the loop.
        valet.parts.blob_valid = 0;
    }
    status.parts.blob_valid = 0;
    (void)data::dungeon_state_for_change().claim(77);
    std::vector<std::uint8_t> document;
    // The round trip is what leaves the sections backed by stored bytes; without the load, the
    // untouched case would start from freshly filled sections instead.
    data::save_game_data(document);
    data::load_game_data(document.data(), document.size());
}

// Marks every section and record changed (their content loaded first).
void touch_everything() {
    data::saved_state_t& s = data::saved_state();
    (void)s.ivalue.get_for_change();
    (void)s.fvalue.get_for_change();
    (void)s.svalue.get_for_change();
    (void)s.pc.get_for_change();
    (void)s.exist.get_for_change();
    (void)s.dvalet.get_for_change();
    (void)s.avalet.get_for_change();
    (void)s.cvalet.get_for_change();
    (void)s.vyriki.get_for_change();
    (void)s.ryriki.get_for_change();
    (void)s.rdrp.get_for_change();
    (void)s.items.get_for_change();
    (void)s.strage.get_for_change();
    (void)s.delivery.get_for_change();
    (void)s.notimport.get_for_change();
    (void)s.build.get_for_change();
    (void)s.shortcut.get_for_change();
    (void)s.kill.get_for_change();
    (void)s.bexp.get_for_change();
    (void)s.result.get_for_change();
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    for (auto& [id, valet] : status.valets) {
        // Must come before the flag is cleared: once the stored bytes are marked stale, the loaded
        // fields are what the save has to work from.
        valet.ensure_loaded();
        valet.parts.blob_valid = 0;
    }
    status.parts.blob_valid = 0;
    data::dungeon_state_t& dungeon = data::dungeon_state_for_change();
    (void)dungeon.claim_map.get_for_change();
}

void BM_SaveAfterUntouchedLoad(benchmark::State& state) {
    // Runs before the timed loop, so building and loading the game is not measured, and each call
    // of the benchmark starts from the same freshly loaded state.
    load_game();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // Emptying the vector keeps its capacity, so later saves can reuse the memory of the
        // first.
        out.clear();
        data::save_game_data(out);
        benchmark::DoNotOptimize(out.data());
    }
    // Multiplies the size of the last document by the iterations, which holds because the same
    // state is saved each time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_SaveAfterUntouchedLoad);

void BM_SaveAfterChangingEverySection(benchmark::State& state) {
    load_game();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // Repeated before every save, so that none can reuse bytes kept from an earlier one. It
        // sits inside the timed loop, so the marking counts towards the result as well.
        touch_everything();
        out.clear();
        data::save_game_data(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_SaveAfterChangingEverySection);

}  // namespace
