#pragma once

// The main menu's web links and the scripts' `_ShowWebSite`: the maker's
// and the stores' pages, and the manual, opened with the desktop's handler.

#include <cstdint>
#include <string>

// The address of web-link command `command`: 41021, 41022, 41023, 41024,
// 41025, 41037, 41038, 41039, 41040, 41085, 41087 and 41088 have fixed
// addresses; 41028 is the path of "manual.pdf" (read kind 3, the language
// folder resolved, native form). False for any other command.
bool GetWebLinkUrl(std::uint32_t command, std::u16string* address);

// A web-link command of WM_COMMAND: with the disguise up nothing is opened;
// in fullscreen the question of text 111 comes first (Yes switches to
// windowed, No cancels); then the address is opened. False (result left
// alone) for other messages and commands; true with `*result` 0 otherwise.
bool HandleWebLinkCommand(void* window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam, std::intptr_t* result);

// Kind 0 opens `address` itself (nothing when it is empty); kinds 1 to 13
// the addresses of 41021, 41022, 41023, 41024, 41025, 41037, 41038, 41039,
// 41040, 41085, 41086, 41087 and 41088 (GetWebLinkUrl; 41086 has none).
// True when the handler was started; false for any other kind, a command
// without an address and an address that cannot be opened.
bool OpenWebLink(std::int32_t kind, const std::u16string& address);

// In fullscreen, asks text 111 (Yes/No, No the default, caption 236) and on
// Yes switches to windowed: false when the answer was No. True at once when
// windowed.
bool LeaveFullscreenForDesktop(void* window);
