// The game-data document of a save file (gamedata/saves/save_document.h): loaded,
// every section and record read on first use, saved, and the saved document
// loaded and saved again, which must give the same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gamedata/saves/reset.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/state/saved_state.h"

namespace data = tavrin::data;

namespace {

// Reads every section, so that each stored blob is parsed.
void read_everything() {
    data::saved_state_t& s = data::saved_state();
    (void)s.ivalue.get();
    (void)s.fvalue.get();
    (void)s.svalue.get();
    (void)s.pc.get();
    (void)s.exist.get();
    (void)s.dvalet.get();
    (void)s.avalet.get();
    (void)s.cvalet.get();
    (void)s.vyriki.get();
    (void)s.ryriki.get();
    (void)s.rdrp.get();
    (void)s.items.get();
    (void)s.strage.get();
    (void)s.delivery.get();
    (void)s.build.get();
    (void)s.shortcut.get();
    (void)s.kill.get();
    (void)s.bexp.get();
    (void)s.result.get();
    if (s.status != nullptr) {
        s.status->ensure_loaded();
        for (auto& [id, valet] : s.status->valets) {
            valet.ensure_loaded();
        }
    }
    if (s.dungeon != nullptr) {
        (void)s.dungeon->claim_state(1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    for (std::size_t i = 0; i < data::reset_hook_count; ++i) {
        data::set_reset_hook(static_cast<data::reset_hook_t>(i), [] {});
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_support::Input input(bytes, size);
    const bool read_first = (input.Byte() & 1) != 0;
    const std::span<const std::uint8_t> document = input.Rest();
    if (!data::load_game_data(document.data(), document.size())) {
        return 0;
    }
    if (read_first) {
        read_everything();
    }
    std::vector<std::uint8_t> saved;
    data::save_game_data(saved);
    // Our own document always loads, and an untouched load saves the same
    // bytes.
    if (!data::load_game_data(saved.data(), saved.size())) {
        std::abort();
    }
    std::vector<std::uint8_t> again;
    data::save_game_data(again);
    if (again != saved) {
        std::abort();
    }
    return 0;
}
