#pragma once

// Where the game finds its data (the language files and packed archives)
// when it is started without --data, and what a person is told when there
// is none.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct DataFolderChoice {
    // The folder to play from; empty when none of `looked_in` holds data.
    std::optional<std::filesystem::path> folder;
    // The folders looked in, in order.
    std::vector<std::filesystem::path> looked_in;
};

// True when `folder` holds game data: a packed archive ("*.pak", in any case)
// or a "script" folder of loose scripts. Language files alone start no game.
bool HoldsGameData(const std::filesystem::path& folder);

// With a `given` folder (--data): that folder alone. Otherwise, in order: the
// executable's own folder, the "data" folder beside it one folder up (a
// build tree keeps app/orbelle_4 and data/ side by side) and the installed
// location. The first that holds game data is chosen.
DataFolderChoice ChooseDataFolder(const std::filesystem::path& given,
                                  const std::filesystem::path& executable_folder,
                                  const std::filesystem::path& installed_folder);

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// Where an installation keeps the game's data (<prefix>/share/orbelle_4).
std::filesystem::path InstalledDataFolder();

// The message for a start without data: the folders looked in, one a line,
// and how to name the right one with --data.
std::u16string NoDataMessage(const std::vector<std::filesystem::path>& looked_in);
