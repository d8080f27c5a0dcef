#pragma once

// The kit's game data saved and loaded the program's way. Saving copies
// the kit's records into the process's saved game data, captures a
// snapshot through SaveFlow (the game-data document, whose "battle" member
// the running battle writes through the document port its run installs)
// and writes it as a save file. Loading reads a save file with the save
// file reader, hands its document to the game-data loader (the records'
// own readers run: the dungeon record's generators move by the clock) and
// copies the loaded records into a kit's game data, the kept battle
// document included.
//
//   std::string error;
//   if (!battle_kit::save_kit_game(game, "/tmp/run/battle.sav", std::nullopt, error)) ...
//   battle_kit::load_kit_game("/tmp/run/battle.sav", other, error);

#include <optional>
#include <string>

namespace battle_kit {

class game_seeder_t;

// Writes the save; false with `error` set when the snapshot or the file
// could not be written. `title` names the save (a fixed title without
// one).
bool save_kit_game(game_seeder_t& game, const std::string& path,
                   const std::optional<std::u16string>& title, std::string& error);

// Reads the save into the process's game data and `game`; false with
// `error` set when the file is no save or its document is refused.
bool load_kit_game(const std::string& path, game_seeder_t& game, std::string& error);

}  // namespace battle_kit
