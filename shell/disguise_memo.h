#pragma once

// The notepad disguise's memo: "memo.txt" (write kind 0), UTF-16LE text with
// a byte-order mark, and the host's pending copy of text whose save failed.

#include <string>

#include "shell/disguise.h"

namespace shell {

// The memo file's path: "memo.txt" of write kind 0.
std::u16string MemoPath();

// The text to show: the pending copy without its mark when one is held;
// otherwise the memo read as text (any byte-order mark), "" when it cannot
// be read. A memo that exists but cannot be read is kept from being
// overwritten: `*protect` is set and one line logged.
std::u16string LoadMemoText(PendingMemo& pending, const std::u16string& path, bool* protect);

// Saves `text` with a leading mark as the pending copy and writes it
// atomically; on success the pending copy is dropped, else it is kept and
// "Error: TDISGUISE_NOTEPAD: %s" logged. With `protect` nothing is written
// and the copy is kept. True when written.
bool SaveMemoText(PendingMemo& pending, const std::u16string& path, const std::u16string& text,
                  bool protect);

}  // namespace shell
