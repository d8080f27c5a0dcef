/*
 * Moves a test kit's game data to and from a save file by way of the process-wide saved game data.
 * On saving, the kit's records are put into that shared state, a snapshot is taken of it and the
 * snapshot is written. On loading, the file is read and checked, its document is loaded into the
 * shared state and the records are then taken into the kit. Since both directions pass through the
 * same global state, each call overwrites what an earlier one left there.
 */
#include "tools/battle_kit/kit_save.h"

#include <cstdint>
#include <span>
#include <vector>

#include "gamedata/saves/save_document.h"
#include "gamedata/sections/player_sections.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/saved_state.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_image.h"
#include "platform/codepage.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/state/game_seeder.h"

namespace battle_kit {

namespace {

constexpr char16_t kit_save_title[] = u"battle run";

// The second dungeon record through its saved form: the writer's nested
// array read back by the record's reader.
void copy_second_record(const tavrin::data::dungeon2_state_t& from,
                        tavrin::data::dungeon2_state_t& to) {
    // The record is written as an element of an outer array, which is why the reading side takes
    // the array's first element.
    tavrin::tdl::writer_t writer = tavrin::tdl::writer_t::open_array();
    tavrin::data::write_dungeon2(from, writer);
    // Named so that the bytes stay alive while the parser walks them through `cursor`.
    const std::vector<std::uint8_t> bytes = writer.finish();
    const std::uint8_t* cursor = bytes.data();
    const tavrin::tdl::node_t root =
        tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    // Reset first, so that a tree without elements leaves a default record and no values from
    // before.
    to = tavrin::data::dungeon2_state_t{};
    if (const auto* array = root.array(); array != nullptr && !array->empty()) {
        tavrin::data::read_dungeon2(to, array->front());
    }
}

// The kit's records into the process's saved game data: the variables,
// bag, latest result, kill set, companions and the player's level record
// as changed sections, the status and dungeon records as the blobs their writers make.
void put_kit_records(game_seeder_t& game) {
    // Counterpart of `take_kit_records`: a record added to one must be added to the other, or it
    // is lost between saving and loading.
    tavrin::data::saved_state_t& state = tavrin::data::saved_state();
    state.ivalue.get_for_change() = game.ints;
    state.items.get_for_change() = game.bag_list;
    state.result.get_for_change() = game.latest_result;
    // The kit and the saved state keep these ids in different containers, so they are copied as
    // ranges and not assigned.
    state.kill.get_for_change() = {game.kill_set.begin(), game.kill_set.end()};
    state.avalet.get_for_change() = {game.active_valets.begin(), game.active_valets.end()};
    state.dvalet.get_for_change() = game.valet_records;
    state.pc.get_for_change() = game.level_record;
    {
        tavrin::tdl::writer_t writer = tavrin::tdl::writer_t::open_array();
        tavrin::data::write_status(game.status_record, writer);
        const std::vector<std::uint8_t> bytes = writer.finish();
        tavrin::data::status_state().parts.set_blob(bytes);
    }
    {
        tavrin::tdl::writer_t writer = tavrin::tdl::writer_t::open_array();
        tavrin::data::write_dungeon(game.dungeon_record, writer);
        const std::vector<std::uint8_t> bytes = writer.finish();
        tavrin::data::dungeon_state().parts.set_blob(bytes);
    }
    copy_second_record(game.dungeon2_record, tavrin::data::dungeon2_state());
}

// The loaded game data into the kit's records; the status and dungeon
// records are read from their blobs by their own readers.
void take_kit_records(game_seeder_t& game) {
    tavrin::data::saved_state_t& state = tavrin::data::saved_state();
    game.ints = state.ivalue.get();
    game.bag_list = state.items.get();
    game.latest_result = state.result.get();
    const auto& kills = state.kill.get();
    game.kill_set = {kills.begin(), kills.end()};
    const auto& active = state.avalet.get();
    game.active_valets = {active.begin(), active.end()};
    game.valet_records = state.dvalet.get();
    game.level_record = state.pc.get();
    // The blob has to be in place before `ensure_loaded`, which fills the kit's record from it.
    game.status_record.parts.set_blob(tavrin::data::status_state().parts.blob);
    game.status_record.ensure_loaded();
    game.dungeon_record.parts.set_blob(tavrin::data::dungeon_state().parts.blob);
    game.dungeon_record.ensure_loaded();
    // When the process has no second dungeon record, the kit's own one stays as it was.
    if (state.dungeon2 != nullptr) {
        copy_second_record(*state.dungeon2, game.dungeon2_record);
    }
    // The battle document is handed over, not copied. A moved-from object has no specified
    // content, so the clear makes sure the shared state ends up empty.
    game.battle_document = std::move(state.battle_blob);
    state.battle_blob.clear();
}

}  // namespace

bool save_kit_game(game_seeder_t& game, const std::string& path,
                   const std::optional<std::u16string>& title, std::string& error) {
    // Must come before the snapshot, which captures the shared state and knows nothing of the kit.
    put_kit_records(game);
    SaveFlow flow(PlainSaveScenario());
    // A fresh flow has no header of an earlier capture to keep: it is
    // always titled.
    const std::int32_t taken =
        flow.TakeSaveSnapshot(title.value_or(kit_save_title), std::nullopt, false, true, 0);
    // Zero means success; other codes end up in the error text, and no file is written.
    if (taken != 0) {
        error = "the snapshot could not be taken (" + std::to_string(taken) + ")";
        return false;
    }
    // A path that is not valid UTF-8 becomes an empty one. The test below then stops before the
    // writer is called, and the error is the same as for a failed write.
    const std::u16string wide = platform::utf8_to_utf16(path).value_or(u"");
    if (wide.empty() || !WriteSaveFile(wide, flow.Snapshot(0), true)) {
        error = "the save " + path + " could not be written";
        return false;
    }
    return true;
}

// The checks run from the file to its content, and each has its own message except that a bad path
// reads like an unreadable file. `game` is touched only after all of them pass, so a failed load
// leaves the kit's records unchanged.
bool load_kit_game(const std::string& path, game_seeder_t& game, std::string& error) {
    const std::u16string wide = platform::utf8_to_utf16(path).value_or(u"");
    SaveSnapshot loaded;
    if (wide.empty() || !ReadSaveFile(wide, SaveCodePage(0), &loaded)) {
        error = "the save " + path + " cannot be read";
        return false;
    }
    // Asked before the document is used, so damaged data does not reach the shared state.
    if (loaded.DataRejected()) {
        error = "the save " + path + " holds damaged data";
        return false;
    }
    const std::span<const std::uint8_t> document = loaded.Document();
    if (!tavrin::data::load_game_data(document.data(), document.size())) {
        error = "the save " + path + " holds no game data";
        return false;
    }
    take_kit_records(game);
    return true;
}

}  // namespace battle_kit
