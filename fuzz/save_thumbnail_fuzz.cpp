// Slot thumbnails (menu/save/thumbnail_record.h): the first byte is the slot asked
// for (111 and above: any), the rest the ".bmp" file. A record that reads is
// rebuilt into its BMP and its text cleaned as the save list shows it.

#include <string>

#include "fuzz/fuzz_support.h"
#include "menu/save/thumbnail_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::uint8_t slot = input.Byte();
    const std::span<const std::uint8_t> file = input.Rest();
    ThumbnailFile found;
    const ThumbnailProblem problem = ReadThumbnailFile(
        file, slot < 111 ? std::optional<std::uint32_t>(slot) : std::nullopt, 1252, &found);
    if (problem == ThumbnailProblem::kNone) {
        (void)CleanThumbnailText(found.record.text);
        (void)InsertThumbnailRecord(
            found.bmp,
            MakeThumbnailRecord(found.record.slot, found.record.flags, found.record.text));
    }
    // The text cleaner on the raw bytes as UTF-16 text.
    std::u16string text;
    for (std::size_t i = 0; i + 1 < file.size(); i += 2)
        text.push_back(static_cast<char16_t>(file[i] | file[i + 1] << 8));
    (void)CleanThumbnailText(text);
    return 0;
}
