// gametool sprite build and sprite info: sprite files made from their
// readable sources, and a loaded sprite's animations and points listed.

#include <cerrno>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_writer.h"
#include "platform/path.h"
#include "sprite_verbs.h"
#include "tools/content/sprite_source.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/shot.h"

namespace gametool {

namespace {

// The points of `frame`'s list, as "(x, y)" items.
std::string PointsText(const ISprite::SSharedData& data, std::int32_t frame) {
    // Point lists are indexed by frame number, and a frame may have no list of its own. Such a
    // frame gets this text instead of a read past the lists.
    if (frame < 0 || frame >= data.list_count)
        return "no points";
    const ISprite::SSharedData::SList& list = data.lists[static_cast<std::size_t>(frame)];
    std::ostringstream s;
    s << list.count << (list.count == 1 ? " point" : " points");
    for (std::int32_t i = 0; i < list.count; ++i) {
        // One value packs both coordinates, x in the low 16 bits and y in the high 16. 0xFFFB000A
        // prints as (10, -5).
        const std::uint32_t v = list.values[i];
        // The casts to a signed 16-bit type bring back the sign; without them a y of -5 would
        // print as 65531.
        s << " (" << static_cast<std::int16_t>(v & 0xFFFFu) << ", "
          << static_cast<std::int16_t>(v >> 16) << ")";
    }
    return s.str();
}

// Starts every animation in turn on the sprite it is given, so the sprite's playing state is
// changed and ends up on the last animation. Callers that need the earlier state must not pass
// their sprite here.
void Describe(ISprite& sprite, const std::string& name, std::ostream& out) {
    const ISprite::SSharedData& data = *sprite.shared;
    out << "sprite \"" << name << "\": " << (data.world ? "world" : "screen") << ", "
        << data.texture_count << " textures, " << data.part_count << " parts, " << data.list_count
        << " point lists, " << data.animation_count << " animations\n";
    for (std::int32_t i = 0; i < data.animation_count; ++i) {
        const ISprite::SSharedData::SAnimation& a = data.animations[static_cast<std::size_t>(i)];
        // The first frame is read back from the sprite after this start, so the line shows what
        // the sprite itself selects at time 0. The start must therefore come before the output
        // below.
        sprite.StartAnimation(&a, ISprite::kPlaying, 0.0);
        out << "animation \"" << a.name << "\": " << a.frame_count << " frames, " << a.duration
            << " ms; first frame " << sprite.current_frame << ", "
            << PointsText(data, sprite.current_frame) << "\n";
    }
}

}  // namespace

// Works on plain file paths and needs neither the game's files nor a device. Returns 2 for a wrong
// number of arguments and 1 when reading, parsing or writing fails. No options are parsed, so an
// extra argument is an error.
int run_sprite_build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "gametool sprite build: needs SRC and OUT.spr\n";
        return 2;
    }
    // Binary mode hands the parser the bytes as they are, without line-end translation on Windows.
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << "gametool sprite build: cannot read \"" << args[0] << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    SpriteFileContent content;
    std::string why;
    // The whole source is parsed before the output is opened, so a faulty source leaves an
    // existing OUT.spr untouched.
    if (!content::read_sprite_source(text.str(), content, why)) {
        err << "gametool sprite build: " << args[0] << ": " << why << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes = SpriteFileBytes(content);
    if (!write_output_file(args[1], bytes.data(), bytes.size(), "gametool sprite build", err))
        return 1;
    out << "wrote " << args[1] << " (" << content.textures.size() << " textures, "
        << content.parts.size() << " parts, " << content.lists.size() << " point lists, "
        << content.animations.size() << " animations)\n";
    return 0;
}

int run_sprite_info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool sprite info", parsed, err))
        return 2;
    if (parsed.positional.size() != 1) {
        err << "gametool sprite info: needs NAME\n";
        return 2;
    }
    // The sprite is looked up by name below, so the game's files must be open first.
    open_game_files(parsed.option("--program-folder"));
    // The textures load into a device.
    if (!screen_kit::open_drawing_device(1, 1, true, false)) {
        err << "gametool sprite info: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    // Turned on around the load so that the loader's own reasons accompany the short message
    // below, and turned off again on both outcomes.
    SetLogDebuggerOutput(true);
    const std::string& name = parsed.positional[0];
    ISprite* sprite = ISprite::Create(platform::from_native(name).c_str(), 1);
    int status = 1;
    if (!sprite) {
        err << "gametool sprite info: \"" << name
            << "\" is missing or not a readable sprite file\n";
    } else {
        Describe(*sprite, name, out);
        // The sprite goes before the application is deleted, because its textures were loaded into
        // that application's device.
        delete sprite;
        status = 0;
    }
    SetLogDebuggerOutput(false);
    delete g_D3DApplication;
    return status;
}

}  // namespace gametool
