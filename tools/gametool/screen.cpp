// gametool screen: the game's screen size for a desktop and its display
// modes, the screen kit's demos and placeholder assets
// (tools/gametool/screen_kit_verbs.cpp); gametool cursor: the cursor table.

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/cursor_table.h"
#include "app/screen_size.h"
#include "command.h"
#include "platform/codepage.h"
#include "tools/gametool/game_files.h"
#include "tools/gametool/screen_verbs.h"

namespace gametool {
namespace {

// Serves two topics: one works out a screen size from sizes given as text, the other lists the
// records of a cursor file. choose parses the desktop and the mode list, then lets
// ChooseScreenSizeFor fetch the modes through a callback, so no real display is asked. screen_dump
// reads the whole file, has it parsed and prints what the records hold. The handlers are declared
// ahead because the topic tables point to them, while the handlers go back to those tables for
// their usage message.
int choose(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int screen_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The "choose" verb must stay first, since its handler takes verbs[0] for the usage text. The
// other two verbs come from functions declared elsewhere.
const topic_t& screen_topic() {
    static const topic_t topic{
        "screen",
        "the game's screen size, the screen demos and the placeholder assets",
        {{"choose", "--desktop WxH --modes WxH,WxH,...",
          "print the screen size the game chooses on a desktop of WxH with those display modes "
          "(in the display's order)",
          choose},
         screen_demo_verb(),
         screen_placeholders_verb()}};
    return topic;
}

const topic_t& cursor_topic() {
    static const topic_t topic{
        "cursor",
        "the cursor table (\"mainCursor.dat\")",
        {{"dump", "FILE",
          "print every cursor record of FILE: names, cell size, and each shape's hot spot and "
          "animation",
          screen_dump}}};
    return topic;
}

// "1920x1080" into a size; false for anything else.
bool parse_size(const std::string& text, ScreenSize& size) {
    // Splits at the first lowercase "x": in "1920x1080" that is position 4, giving 1920 and 1080.
    // Both halves must parse and be above zero, and size is written only on success, so a failed
    // call leaves it unchanged.
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!parse_int32_argument(text.substr(0, x), w) || !parse_int32_argument(text.substr(x + 1), h))
        return false;
    if (w <= 0 || h <= 0)
        return false;
    size = ScreenSize{w, h};
    return true;
}

int choose(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--desktop", "--modes"}, "gametool screen choose", parsed, err))
        return 2;
    // The desktop is required, but the modes may be left out, which gives an empty list.
    if (!parsed.positional.empty() || parsed.option("--desktop").empty())
        return usage_error(screen_topic(), screen_topic().verbs[0], err);
    ScreenSize desktop;
    if (!parse_size(parsed.option("--desktop"), desktop)) {
        err << "gametool screen choose: \"" << parsed.option("--desktop")
            << "\" is not a size such as 3840x2160\n";
        return 2;
    }
    std::vector<ScreenSize> modes;
    const std::string list = parsed.option("--modes");
    std::size_t begin = 0;
    // For "800x600,1024x768" the items are cut at 0 to 7 and 8 to 16, and begin = 17 then ends the
    // loop. One trailing comma is accepted because begin lands on the end of the text; two commas
    // in a row give an empty item, which is refused.
    while (begin < list.size()) {
        std::size_t end = list.find(',', begin);
        if (end == std::string::npos)
            end = list.size();
        ScreenSize mode;
        const std::string item = list.substr(begin, end - begin);
        if (!parse_size(item, mode)) {
            err << "gametool screen choose: \"" << item << "\" is not a size such as 2560x1440\n";
            return 2;
        }
        modes.push_back(mode);
        begin = end + 1;
    }
    // Answers like a display that lists its modes by index: true with the mode filled in, false
    // past the last one. With an empty list the first request already gets false.
    const ScreenSize chosen = ChooseScreenSizeFor(desktop, [&](std::uint32_t i, ScreenSize* m) {
        if (i >= modes.size())
            return false;
        *m = modes[i];
        return true;
    });
    out << chosen.width << "x" << chosen.height << "\n";
    return 0;
}

// A name that can't be converted is shown as "?" so that the other records are still listed.
std::string screen_utf8(const std::u16string& text) {
    return platform::utf16_to_utf8(text).value_or(std::string("?"));
}

int screen_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1)
        return usage_error(cursor_topic(), cursor_topic().verbs[0], err);
    // Opened in binary mode, as text mode could alter bytes on Windows and shift the records.
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << "gametool cursor dump: cannot read \"" << args[0] << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::vector<CursorRecord> records = ParseCursorTable(bytes);
    out << records.size() << " record(s)";
    // The remainder comes from the file's size, not from the parser: a file two records and 5
    // bytes long reports 5.
    if (const std::size_t rest = bytes.size() % kCursorRecordSize; rest != 0)
        out << ", " << rest << " byte(s) after the last whole record";
    out << "\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CursorRecord& r = records[i];
        out << "[" << i << "] \"" << screen_utf8(r.display_name) << "\" image \""
            << screen_utf8(r.image_name) << "\"" << (r.IsSystemCursor() ? " (system cursor)" : "")
            << " cell " << r.cell_width << "x" << r.cell_height << "\n";
        // Hot spots and animations are parallel arrays, so one index picks both halves of a shape.
        for (std::int32_t s = 0; s < kCursorShapeCount; ++s) {
            const CursorHotSpot& hot = r.hot_spots[s];
            const CursorAnimation& a = r.animations[s];
            // A shape is left out only when all four values are zero; a hot spot at (0,0) with a
            // frame is still printed. Shapes keep their own numbers, so gaps in the listing mark
            // the empty ones.
            if (hot.x == 0 && hot.y == 0 && a.frame_count == 0 && a.frame_time_ms == 0)
                continue;
            out << "  shape " << s << ": hot spot (" << hot.x << "," << hot.y << "), "
                << a.frame_count << " frame(s) of " << a.frame_time_ms << " ms\n";
        }
    }
    return 0;
}

// Both topics are built inside their functions on first use, so these registrations don't depend
// on the order in which globals are initialized.
const topic_registrar screen_registrar(screen_topic());
const topic_registrar cursor_registrar(cursor_topic());

}  // namespace
}  // namespace gametool
