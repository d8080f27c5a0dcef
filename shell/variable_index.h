#pragma once

// The index of the script variables that the variable list shows: the file
// "_variable.esc" of the script folder. After the marker word (application
// text 224, "Global variable index"; words are separated by line ends and
// tabs) each entry line holds a name, blanks, "//" and a comment:
//
//   Global variable index
//   // comment lines and text after a slash are skipped
//   Result      // the mode's outcome
//   BtlParam    // set before a battle
//   end
//
// A name (a letter or underscore, then letters, digits and underscores)
// "end" ends the list.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct VariableIndexEntry {
    std::string name;  // narrow, as the script variables are named
    std::u16string comment;
};

// The entries of the index text `text` after the word `marker`; empty when
// the marker is not there.
std::vector<VariableIndexEntry> ParseVariableIndex(std::u16string_view text,
                                                   std::u16string_view marker);

// The text of "_variable.esc" (language folder first): a byte-order mark
// decides its encoding, else a first line "// codepage N", else the
// language's code page; empty when it cannot be read.
std::u16string ReadVariableIndexText();

// Application text 224.
std::u16string VariableIndexMarker();

}  // namespace shell
