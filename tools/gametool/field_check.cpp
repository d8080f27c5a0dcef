// gametool field check: reads a material extension file (or, with --env, an
// environment file) as the game does and prints what it gives: every entry
// of a material file, or the settings of an environment that differ from
// the defaults; then the error line the game would log, if any (exit 1).

#include <cstdint>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_access.h"
#include "base/trans_code.h"
#include "command.h"
#include "core/field_port.h"
#include "field/map/field_extend.h"
#include "field/map/xfile_extend.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "tools/gametool/field_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {
// Named, as the tool's files share one translation unit in batches.
namespace field_check {

// Reads the whole file into memory and hands it to one of the game's two loaders through a wrapper
// that stores log lines instead of sending them on. A material file is printed entry by entry. For
// an environment, the loaded record and a default one are both turned into lists of name and text
// in the same order, and the lines whose text differs are printed. The stored log lines follow,
// and the loader's verdict becomes the exit code.
constexpr char kCommand[] = "gametool field check";
// The environment's aspect as on the 1280 x 720 game screen.
constexpr float kCheckAspect = 1280.0f / 720.0f;

// Text that has no UTF-8 form prints as a marker, so one bad string does not stop the rest of the
// output.
std::string Utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text).value_or("<bad text>");
}

// A loader that keeps the lines it would log, its text named by `name`.
template <class Loader>
class checked_t : public Loader {
public:
    // Arguments after the name go on to the loader's own constructor, so one wrapper serves both
    // loaders: CFieldExtend takes a record and an aspect, CXFileExtend takes nothing. The name is
    // set once the base exists and before Read, in time for any line logged while parsing.
    template <class... A>
    explicit checked_t(const std::u16string& name, A&&... a) : Loader(std::forward<A>(a)...) {
        this->file_name_ = name;
    }
    // A null line is kept as an empty one, so the count of lines still matches the count of calls.
    void Log(const char16_t* line) override { lines.push_back(Utf8(line ? line : u"")); }
    bool Read(const std::string& text) { return this->ParseText(text.data(), text.size()); }

    std::vector<std::string> lines;
};

// Default stream format gives six significant digits, so 1280/720 prints as 1.77778. The
// environment comparison works on this text, so it sees differences at that precision.
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The caller must pass a count no greater than the array's length; a count of 0 gives an empty
// string.
template <class T>
std::string List(const T* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + Number(values[i]);
    return text;
}

// The width holds only for the next output, so it is set after the "0x" and applies to the value
// alone: 255 gives 0x000000FF.
std::string Hex(std::uint32_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << value;
    return text.str();
}

std::string Quoted(std::u16string_view text) {
    return "\"" + Utf8(text) + "\"";
}

std::string Mode(std::int32_t value) {
    return value == kMaterialModeUnset ? std::string("unset") : std::to_string(value);
}

void PrintEntry(std::size_t index, const SXFileExtendEntry& e, std::ostream& out) {
    // The range is tested before the word table is indexed. A blend outside it shows "?" beside
    // its raw number.
    const std::string blend =
        e.blend >= 0 && e.blend < BLEND_COUNT ? std::string(kBlendWords[e.blend]) : "?";
    // The entry's name is held as bytes in the thread's ANSI code page and must be widened before
    // quoting, while the texture names below are already UTF-16.
    out << "entry " << index << ": "
        << (e.kind == SXFileExtendEntry::kTexture ? "@texture" : "@material") << " "
        << Quoted(MultiByteToWideString(e.name.c_str(), -1, TRANS_CODE::GetThreadAnsiCodePage()))
        << ": blend " << e.blend << " (" << blend << "), layer " << e.layer << ", flags "
        << Hex(e.flags) << "\n";
    out << "  zenable " << Mode(e.z_enable) << ", zwrite " << Mode(e.z_write) << ", cull "
        << Mode(e.cull) << ", zbias " << Number(e.z_bias) << "\n";
    out << "  bump " << Quoted(e.bump_texture) << " " << e.bump_strength << ", normalmap "
        << Quoted(e.normal_map_texture) << " " << Number(e.normal_map_strength) << ", multi "
        << Quoted(e.multi_texture) << " " << List(e.multi_values, 2) << ", cubemap "
        << Quoted(e.cube_map_texture) << "\n";
    // Animation frames are given as a count with the cycle's seconds; the frames themselves are
    // not listed.
    out << "  scroll " << e.scroll_mode << ": " << List(e.scroll_values, 3) << ", trans "
        << Number(e.trans_value1) << " " << Number(e.trans_value2) << " " << e.trans_value3
        << ", anime " << e.anime_frames.size() << " frames in " << Number(e.anime_cycle)
        << " s, water " << List(e.water_values, 2) << "\n";
}

// The order is target x, y, z, then yaw, pitch and distance. The low, high and damping cameras use
// it too, so their lines can be read against each other.
std::string Camera(const SFieldCamera& c) {
    const float values[] = {c.target_x, c.target_y, c.target_z, c.yaw, c.pitch, c.distance};
    return List(values, 6);
}

std::string Perspective(const SFieldPerspective& p) {
    const float values[] = {p.fov, p.aspect, p.near_z, p.far_z};
    return List(values, 4);
}

std::string Light(const D3DLIGHT9& l) {
    const auto colour = [](const D3DCOLORVALUE& c) {
        const float values[] = {c.r, c.g, c.b, c.a};
        return "(" + List(values, 4) + ")";
    };
    const float position[] = {l.Position.x, l.Position.y, l.Position.z};
    const float direction[] = {l.Direction.x, l.Direction.y, l.Direction.z};
    // The seven trailing numbers are range, falloff, attenuation 0 to 2, theta and phi, in that
    // order.
    const float rest[] = {l.Range,        l.Falloff, l.Attenuation0, l.Attenuation1,
                          l.Attenuation2, l.Theta,   l.Phi};
    return "type " + std::to_string(static_cast<std::uint32_t>(l.Type)) + ", diffuse " +
           colour(l.Diffuse) + ", specular " + colour(l.Specular) + ", ambient " +
           colour(l.Ambient) + ", position (" + List(position, 3) + "), direction (" +
           List(direction, 3) + "), range and the rest " + List(rest, 7);
}

// Each setting of the environment as a printed line, by name.
std::vector<std::pair<std::string, std::string>> Settings(const SFieldEnvironment& e) {
    // The order and number of lines must not depend on the values held, since check compares two
    // of these lists index by index.
    std::vector<std::pair<std::string, std::string>> s = {
        {"bg_image", Quoted(e.bg_image) + " " + List(e.bg_image_values, 2)},
        {"bg_color", Hex(e.bg_color)},
        {"bg_form", std::to_string(e.bg_form) + " " + Number(e.landscape)},
        {"sky",
         Quoted(e.sky) + " plane " + List(e.sky_plane, 4) + " scroll " + List(e.sky_scroll, 2)},
        {"glare", "counts " + List(e.glare_counts, 2) + " values " + List(e.glare_values, 3)},
        {"shake", Number(e.shake)},
        {"camera_low", Camera(e.camera_low)},
        {"camera_high", Camera(e.camera_high)},
        {"camera_damping", Camera(e.camera_damping)},
        {"camera_offset", List(e.camera_offset, 3)},
        {"projection_damping", Perspective(e.projection_damping)},
        {"camera", Camera(e.camera)},
        {"projection", Perspective(e.projection)},
        {"light_switches", List(e.light_switches, SFieldEnvironment::kLights)},
    };
    for (int i = 0; i < SFieldEnvironment::kLights; ++i)
        s.emplace_back("light " + std::to_string(i), Light(e.lights[i]));
    s.insert(s.end(),
             {
                 {"ambient", Hex(e.ambient)},
                 {"specular", std::to_string(e.specular)},
                 {"fog", std::to_string(e.fog) + " " + Hex(e.fog_color) + " " +
                             Number(e.fog_start) + " " + Number(e.fog_end)},
                 {"fog_reference", Number(e.fog_reference)},
                 {"shadow", List(e.shadow_values, 3)},
                 {"shadowmap", Number(e.shadow_density) + " " + Number(e.shadow_depth_bias)},
                 {"light_scale", Number(e.light_scale)},
             });
    return s;
}

int check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    // Bad arguments end with 2, which keeps them apart from the 1 of a file that cannot be read or
    // is rejected.
    if (!parse_arguments(args, {}, kCommand, parsed, err, {"--env"}))
        return 2;
    if (parsed.positional.size() != 1)
        return usage_error(field_topic(), field_check_verb(), err);
    const std::string& path = parsed.positional[0];
    // Binary mode passes the bytes on as stored, with no line-end translation before the parser
    // sees them.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << kCommand << ": cannot read \"" << path << "\": " << errno_words(errno) << "\n";
        return 1;
    }
    // The extra parentheses round the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Error lines name the file as it was given.
    const std::u16string name = platform::from_native(path);

    bool ok = false;
    std::vector<std::string> lines;
    if (parsed.flag("--env")) {
        // Both records start from the same aspect, so the projection is not listed merely because
        // of the screen's shape.
        const SFieldEnvironment defaults(kCheckAspect);
        SFieldEnvironment record(kCheckAspect);
        checked_t<CFieldExtend> loader(name, record, kCheckAspect);
        ok = loader.Read(text);
        // The lines are copied out because the loader ends with this branch, while they are
        // printed after it.
        lines = loader.lines;
        const auto given = Settings(record);
        const auto plain = Settings(defaults);
        // Counted in a pass of its own because the total stands in the heading. A setting counts
        // once however many of its values changed: a new fog start and fog end together make one
        // "fog" line.
        std::size_t differ = 0;
        for (std::size_t i = 0; i < given.size(); ++i)
            differ += given[i].second != plain[i].second ? 1 : 0;
        out << "\"" << path << "\": environment, " << differ << " settings not at their default\n";
        for (std::size_t i = 0; i < given.size(); ++i) {
            if (given[i].second != plain[i].second)
                out << given[i].first << ": " << given[i].second << "\n";
        }
    } else {
        checked_t<CXFileExtend> loader(name);
        ok = loader.Read(text);
        lines = loader.lines;
        // Entries are printed whether or not Read succeeded, so a rejected file still shows what
        // the loader holds.
        const std::size_t count = loader.Entries().size();
        out << "\"" << path << "\": " << count << (count == 1 ? " entry\n" : " entries\n");
        for (std::size_t i = 0; i < loader.Entries().size(); ++i)
            PrintEntry(i, loader.Entries()[i], out);
    }
    // These go to the normal output, after the data, and not to the error stream.
    for (const std::string& line : lines)
        out << line << "\n";
    return ok ? 0 : 1;
}

}  // namespace field_check

const verb_t& field_check_verb() {
    // Built on the first call, so the topic can use it during static initialization whatever order
    // the source files are initialized in.
    static const verb_t verb{
        "check", "FILE [--env]",
        "read FILE as a material extension file and print every entry (kind, name, blend, "
        "layer, flags, values); with --env read it as an environment file and print the "
        "settings not at their default; then the error line the game would log (exit 1)",
        field_check::check};
    return verb;
}

}  // namespace gametool
