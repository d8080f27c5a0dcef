#pragma once

// Program start-up and shut-down: from nothing to the running message loop
// and back. Every failure after the safe-start notice leaves through one
// common shut-down path.

#include <cstdint>
#include <ctime>
#include <string>

#include "base/text/logfont.h"

struct LaunchOptions {
    // Frames the message loop runs before it closes the main window with
    // message 1034; 0 runs until the user quits.
    std::uint32_t frame_limit = 0;
    // Where the last of those frames is saved as a PNG (native path); empty
    // saves nothing.
    std::string screenshot;
    // Not empty when the game's data was not found (app/data_folder.h):
    // start-up then only shows this message (in the log, and on stderr
    // when headless) and ends with status 1.
    std::u16string no_data_message;
};

// The interface font: the monospace description with height 25 at program
// start, the language's second interface description with the interface
// font height once the device exists.
const FontSpec& GetInterfaceFontRecord();
// The interface font of the language, once the language settings are read:
// its second interface description with the shell's interface font height
// (unchanged when the language has none); then the arrow cursor. Start-up
// calls it once the device exists.
void SetInterfaceFont();

// Fills the frame hooks that the shell answers itself (screen mode, cursor,
// software cursor, frame overlay); once per process, as every hook filler.
void InstallShellFrameHooks();

// Runs the program: 0 after a normal end and after start-up ended on a
// dialog's answer; 1 when the game's data was not found.
int RunApplication(const LaunchOptions& options);

// The "Start Time:" line of the log header: local time with its offset from
// UTC ("+05:30", "-03:30") when the zone is known, else UTC with "Z".
std::u16string FormatStartTimeLine(const std::tm& local, bool zone_known, long utc_offset_seconds,
                                   const std::tm& utc);
// The letter of a version's third part: ' ' for 0, 'a' for 1, 'b' for 2 ...
char16_t VersionLetter(std::uint32_t third);

// Writes the log header (product, start time, paths, locale and the
// language-file errors and warnings).
void WriteLogHeader();

// The language step: with no language nothing; with one, its id is stored as
// "Language" when nonzero; with several, a stored "Language" in 1..65535 is
// kept, otherwise the language dialog decides. False when start-up must end.
bool SettleLanguage();
// The network consent step: asks once when "ConnectNetwork" is absent,
// copies the answer to an absent "AutoUpdate", and runs the update check when
// both are on. False when an update was started (start-up ends).
bool SettleNetworkConsent();
