// gametool staffroll: the layout of a staff roll data file.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "command.h"
#include "menu/title/staff_roll.h"
#include "platform/image.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Declared ahead because the two refer to each other: the topic's verb table points to this
// function, and its usage error reads the topic.
int layout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The topic is built on the first call, so the registrar at the end of the file can use it during
// static initialisation and layout() later gets the same object.
const topic_t& staffroll_topic() {
    static const topic_t topic{
        "staffroll",
        "staff roll data files \"data\\%s.dat\" (265-byte records)",
        {{"layout",
          "FILE.dat [--width W] [--height H] [--scale S] [--music MS] [--pictures FOLDER]",
          "print each text line's and picture's times (ms on the roll clock) and x, and the "
          "end time; the game area is W x H (1280 x 720), the fonts 60, 48, 28, 20 and 16 "
          "pixels high times S; text lines are taken as zero-width (the fonts are not made), "
          "so a text x is its alignment's anchor; pictures are sized from FOLDER",
          layout}}};
    return topic;
}

// Returns false only if the file cannot be opened. An empty file gives true with no bytes, so
// callers that need content must check for that themselves.
bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Milliseconds with one decimal: 1234.56 becomes "1234.6". snprintf cuts off anything longer than
// the buffer rather than overrunning it.
std::string Ms(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.1f", v);
    return buffer;
}

int layout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* command = "gametool staffroll layout";
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--width", "--height", "--scale", "--music", "--pictures"}, command,
                         parsed, err))
        return 2;
    if (parsed.positional.size() != 1)
        return usage_error(staffroll_topic(), staffroll_topic().verbs[0], err);
    std::int32_t width = 1280;
    std::int32_t height = 720;
    std::int32_t music = 0;
    // The defaults are passed as text, so given and missing options take the same path through the
    // parser. Width and height must be above zero; the music length has no range check, so a
    // negative number is accepted.
    if (!parse_int32_argument(parsed.option("--width", "1280"), width) || width <= 0 ||
        !parse_int32_argument(parsed.option("--height", "720"), height) || height <= 0 ||
        !parse_int32_argument(parsed.option("--music", "0"), music)) {
        err << command << ": --width and --height take positive whole numbers, --music a "
            << "whole number of milliseconds\n";
        return 2;
    }
    char* end = nullptr;
    const std::string scale_text = parsed.option("--scale", "1");
    const double scale = std::strtod(scale_text.c_str(), &end);
    // The number must use up the whole text, so "1.5x" is refused. An empty text parses as 0 and
    // fails the range. The range is written as a negated condition so that NaN, for which every
    // comparison is false, is refused too.
    if (!end || *end != '\0' || !(scale > 0.0 && scale <= 16.0)) {
        err << command << ": --scale takes a number above 0 and at most 16\n";
        return 2;
    }
    std::vector<std::uint8_t> file;
    if (!ReadBytes(parsed.positional[0], file)) {
        err << command << ": cannot read " << parsed.positional[0] << "\n";
        return 1;
    }
    std::vector<StaffRecord> records;
    // Zero is a multiple of the record size, so an empty file needs its own test. 530 bytes make
    // two records; 600 leave 70 over and are refused.
    if (file.empty() || file.size() % kStaffRecordSize != 0 ||
        !ReadStaffRecords(file.data(), file.size(), &records)) {
        err << command << ": " << parsed.positional[0] << " is " << file.size()
            << " bytes, not a whole number of 265-byte records\n";
        return 1;
    }
    const std::filesystem::path pictures = parsed.option("--pictures");
    StaffLayoutEnv env;
    env.scale = scale;
    env.area = RECT{0, 0, width, height};
    env.screen_height = height;
    // The cast drops the fraction: a 16 pixel font at scale 0.3 gives 4.8 and becomes a line
    // height of 4.
    for (std::size_t i = 0; i < env.line_height.size(); ++i)
        env.line_height[i] = static_cast<std::int32_t>(kStaffFontHeights[i] * scale);
    env.text_width = [](std::int32_t, std::string_view) { return 0; };
    // Widens the name character by character; load_picture and the output below narrow it in the
    // same way, so the name comes back unchanged.
    env.picture_path = [](std::string_view name) {
        return std::u16string(name.begin(), name.end());
    };
    // Fills in only the picture's size. On any failure it returns false and leaves the entry as it
    // was. It refers to `pictures` instead of copying it, so `env` must not be used after that
    // variable is gone.
    env.load_picture = [&pictures](const std::u16string& path, StaffPictureEntry* e) {
        // Without this test an empty folder would join to a path relative to the current
        // directory, and pictures there would be picked up by accident.
        if (pictures.empty())
            return false;
        std::vector<std::uint8_t> bytes;
        if (!ReadBytes(pictures / std::string(path.begin(), path.end()), bytes))
            return false;
        platform::image_info info;
        if (!platform::read_image_info(bytes, &info, nullptr))
            return false;
        e->width = static_cast<std::int32_t>(info.width);
        e->height = static_cast<std::int32_t>(info.height);
        return true;
    };
    // The layout's complaints (bad letters, missing pictures) go to stderr.
    SetLogDebuggerOutput(true);
    // The log goes to the debugger output just for this call, so the complaints of the layout
    // appear without other log lines around them.
    const StaffLayout roll = LayoutStaffRoll(records, music, env);
    SetLogDebuggerOutput(false);
    out << "start " << Ms(roll.start) << " duration " << Ms(roll.duration) << " height "
        << Ms(roll.total) << "\n";
    for (const StaffTextEntry& t : roll.texts)
        out << "text font " << t.font << " " << Ms(t.start) << "-" << Ms(t.end) << " x " << t.x
            << " \"" << t.text << "\"\n";
    for (const StaffPictureEntry& p : roll.pictures) {
        // Type 22 is the last one shown as scrolling. From 23 on a picture counts as fixed, and
        // only then are its fade times printed.
        out << (p.type <= 22 ? "scrolling" : "fixed") << " picture "
            << std::string(p.path.begin(), p.path.end()) << " " << Ms(p.start) << "-" << Ms(p.end)
            << " x " << p.x;
        if (p.type > 22)
            out << " fade " << Ms(p.fade_in) << "/" << Ms(p.fade_out);
        out << "\n";
    }
    out << "end " << Ms(roll.end_time) << "\n";
    return 0;
}

const topic_registrar staffroll_registrar(staffroll_topic());

}  // namespace
}  // namespace gametool
