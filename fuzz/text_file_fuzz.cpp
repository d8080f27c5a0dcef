// Text files decoded by their byte-order mark, a code-page line or a default
// code page (base/text_file.h), read from a file as the script host reads a
// script. The first input byte picks the default code page and whether the
// script host's code-page pattern is given; the rest is the file.

#include "base/files/text_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::uint8_t pick = input.Byte();
    static const unsigned kCodePages[] = {1252, 932, 936, 949, 950, 65001, 1200, 20127};
    const unsigned code_page = kCodePages[pick % 8];
    const char* pattern = (pick & 8) != 0 ? "^\\s*//\\s*codepage\\s+(\\d+).*$" : nullptr;
    const auto path = fuzz_support::WriteWorkFile("script.txt", input.Rest());
    const std::u16string native = fuzz_support::WorkFolderWindows() + u"script.txt";
    (void)ReadTextFile(native.c_str(), code_page, pattern);
    (void)path;
    return 0;
}
