// The script variable index "_variable.esc" (shell/variable_index.h): any
// bytes written as the file and read as the variable list reads them
// (byte-order mark, code-page line, the language's code page), then parsed
// after the marker; and the same bytes taken as UTF-16 text with a marker
// of their own first units.

#include <string>

#include "fuzz/fuzz_support.h"
#include "shell/variable_index.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

namespace {

void CheckEntries(const std::vector<shell::VariableIndexEntry>& entries, std::size_t text_size) {
    fuzz_support::Check(entries.size() <= text_size);
    for (const shell::VariableIndexEntry& e : entries) {
        fuzz_support::Check(!e.name.empty() && e.name != "end");
        fuzz_support::Check(e.comment.find_first_of(u"\r\n") == std::u16string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::uint8_t marker_length = input.Byte() % 8;
    const std::span<const std::uint8_t> file = input.Rest();

    fuzz_support::WriteWorkFile("script/_variable.esc", file);
    const std::u16string text = shell::ReadVariableIndexText();
    CheckEntries(shell::ParseVariableIndex(text, shell::VariableIndexMarker()), text.size());

    std::u16string units(file.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(file[2 * i] | file[2 * i + 1] << 8);
    const std::u16string marker =
        units.substr(0, std::min<std::size_t>(marker_length, units.size()));
    CheckEntries(shell::ParseVariableIndex(units, marker), units.size());
    return 0;
}
