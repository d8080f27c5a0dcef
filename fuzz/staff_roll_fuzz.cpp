// Staff roll files (menu/title/staff_roll.h): the records, then their layout with
// fixed font and picture metrics, on a music position taken from the input.

#include <string>

#include "fuzz/fuzz_support.h"
#include "menu/title/staff_roll.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    // The position runs from 0 to 63750 in steps of 250; byte 4 gives 1000.
    const double music = input.Byte() * 250.0;
    const std::span<const std::uint8_t> rest = input.Rest();
    std::vector<StaffRecord> records;
    if (!ReadStaffRecords(rest.data(), rest.size(), &records))
        return 0;
    StaffLayoutEnv env;
    // One of the five heights is zero, so the layout also meets lines that take no height.
    env.line_height = {60, 48, 0, 20, 16};
    // Width counts bytes, not characters: a four-byte text is 36 wide.
    env.text_width = [](std::int32_t, std::string_view text) {
        return static_cast<std::int32_t>(text.size() * 9);
    };
    env.picture_path = [](std::string_view name) {
        return std::u16string(name.begin(), name.end());
    };
    // The path alone decides the outcome, so the input can reach both: "logo" loads at 28 by 40,
    // while an empty path or one starting with "x" fails, with the sizes already set.
    env.load_picture = [](const std::u16string& path, StaffPictureEntry* entry) {
        entry->width = static_cast<std::int32_t>(path.size() * 7);
        entry->height = 40;
        return !path.empty() && path[0] != u'x';
    };
    const StaffLayout layout = LayoutStaffRoll(records, music, env);
    for (const StaffPictureEntry& p : layout.pictures)
        (void)StaffPictureAlpha(p, layout.end_time);
    for (const StaffTextEntry& t : layout.texts)
        (void)StaffScrollY(layout.end_time, t.start, t.end, env.screen_height);
    return 0;
}
