// The sections of the saved game state (gamedata/state/saved_state.h): a stored
// blob read on first use, changed and serialised again. The first byte picks
// the section; the rest is its blob.

#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/section_round_trip.h"
#include "gamedata/sections/lazy_ids.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/saved_state.h"
#include "tlib/tdl_reader.h"

namespace data = tavrin::data;

using fuzz_support::round_trip;

namespace {

// The section is built anew for each call, so nothing read from one input is left for the next.
template <class T>
void round_trip_local(const data::section_codec_t<T>& codec, std::span<const std::uint8_t> blob) {
    data::lazy_section_t<T> section(u"fuzz", codec);
    round_trip(section, blob);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_support::Input input(bytes, size);
    const std::uint8_t which = input.Byte();
    const std::span<const std::uint8_t> blob = input.Rest();
    // The remainder folds all 256 byte values onto the twelve cases: 30 gives 6 and runs
    // latest_result_codec. A new case needs a larger divisor, and that changes which section an
    // existing seed reaches.
    switch (which % 12) {
        case 0:
            // This section belongs to the shared saved state and outlives the run; round_trip
            // starts with set_blob, which replaces what an earlier input stored.
            round_trip(data::saved_state().ivalue, blob);
            break;
        case 1:
            round_trip_local(data::real_values_codec, blob);
            break;
        case 2:
            round_trip_local(data::string_values_codec, blob);
            break;
        case 3:
            round_trip_local(data::id_set_codec, blob);
            break;
        case 4:
            round_trip_local(data::id_map_codec, blob);
            break;
        case 5:
            round_trip_local(data::drop_random_state_codec, blob);
            break;
        case 6:
            round_trip_local(data::latest_result_codec, blob);
            break;
        case 7:
            // Both codecs get the original bytes, each in its own section, so the second does not
            // depend on what the first wrote.
            round_trip_local(data::player_record_codec, blob);
            round_trip_local(data::shortcut_table_codec, blob);
            break;
        case 8: {
            data::status_state_t status;
            // This type is not handed to round_trip, so its steps are spelled out: store the blob,
            // load it, mark it changed, serialise it.
            status.parts.set_blob(blob);
            status.ensure_loaded();
            for (auto& [id, valet] : status.valets) {
                valet.ensure_loaded();
                // Loading comes first, because a cleared flag says that the stored bytes no longer
                // stand for the values.
                valet.parts.blob_valid = 0;
            }
            // The outer flag is cleared as well as those of the valets, so that blob() is not
            // answered with the bytes stored above.
            status.parts.blob_valid = 0;
            (void)status.blob();
            break;
        }
        case 9: {
            data::dungeon_state_t dungeon;
            dungeon.parts.set_blob(blob);
            dungeon.ensure_loaded();
            (void)dungeon.claim_state(1);
            (void)dungeon.claim(2);
            (void)dungeon.blob();
            break;
        }
        case 10:
            round_trip_local(data::claim_map_codec, blob);
            break;
        case 11: {
            // Only the check may reject the input quietly. The parse, read and write after it
            // stand outside the try, so an exception from them on a document that passed ends the
            // run as a failure.
            try {
                data::check_document(blob.data(), blob.data() + blob.size());
            } catch (const std::exception&) {
                break;
            }
            const std::uint8_t* cursor = blob.data();
            const tavrin::tdl::node_t root =
                tavrin::tdl::parse_tree(cursor, blob.data() + blob.size(), false);
            data::dungeon2_state_t dungeon2;
            data::read_dungeon2(dungeon2, root);
            // write_dungeon2 fills an array that is already open, so finish() has to come after
            // it.
            tavrin::tdl::writer_t writer = tavrin::tdl::writer_t::open_array();
            data::write_dungeon2(dungeon2, writer);
            (void)writer.finish();
            break;
        }
    }
    return 0;
}
