/*
 * Turns the JSON text of a sprite source into a SpriteFileContent, refusing it at the first fault.
 * read_sprite_source parses the text and runs three readers over one local content: textures, then
 * frames, then animations. Textures come first because they fill the name-to-index map through
 * which a part's texture name is resolved. A reader reports a fault by throwing source_error with
 * a text that names the place, and read_sprite_source turns that into false and the error string.
 * The caller's content is replaced only once the finished result has also passed
 * CheckSpriteFileContent.
 */
#include "tools/content/sprite_source.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "device/sprite/sprite.h"
#include "device/sprite/sprite_script.h"
#include "device/sprite/sprite_writer.h"
#include "tools/content/json_source.h"

namespace content {

namespace {

using ordered_json = nlohmann::ordered_json;

using json_source::check_keys;
using json_source::integer_in;
using json_source::source_error;

// A list of `count` whole numbers, each in [low, high].
std::vector<std::int64_t> integers_in(const ordered_json& v, std::size_t count, std::int64_t low,
                                      std::int64_t high, const std::string& what) {
    // The length has to match exactly: with a count of 4, [0, 0, 24] is refused. Callers rely on
    // this when they index the result without checking its size.
    if (!v.is_array() || v.size() != count)
        throw source_error{what + " is not a list of " + std::to_string(count) + " numbers"};
    std::vector<std::int64_t> out;
    for (const ordered_json& n : v)
        out.push_back(integer_in(n, low, high, what + " item"));
    return out;
}

// Whole numbers pass too, so [1, 1, 1] is a valid scale. The array and size tests come before the
// element test, and together they guarantee that the three indexed reads find numbers.
std::array<float, 3> floats3(const ordered_json& v, const std::string& what) {
    if (!v.is_array() || v.size() != 3 ||
        !std::all_of(v.begin(), v.end(), [](const ordered_json& n) { return n.is_number(); }))
        throw source_error{what + " is not a list of 3 numbers"};
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// The bounds that make the later casts to int16_t lossless: 40000 would otherwise wrap to -25536.
// They are held as 64-bit values to match the parameters of integers_in.
constexpr std::int64_t kMin16 = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kMax16 = std::numeric_limits<std::int16_t>::max();

// Appends each texture to the content and records its position in the index under its name. Error
// texts count textures from 0, the same numbering a part uses when it refers to a texture by
// number.
void read_textures(const ordered_json& list, SpriteFileContent& c,
                   std::map<std::string, int>& index) {
    if (!list.is_array())
        throw source_error{"\"textures\" is not a list"};
    for (const ordered_json& t : list) {
        const std::string where = "texture " + std::to_string(c.textures.size());
        SpriteFileContent::STexture texture;
        if (t.is_string()) {
            texture.name = t.get<std::string>();
        } else {
            check_keys(t, {"file", "blend"}, where);
            if (!t.contains("file") || !t.at("file").is_string())
                throw source_error{where + ": \"file\" is not a file name"};
            texture.name = t.at("file").get<std::string>();
            if (t.contains("blend")) {
                texture.blend = static_cast<std::int32_t>(
                    integer_in(t.at("blend"), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), where + ": \"blend\""));
            }
        }
        // The size is taken before the push below, so it is the position this texture is about to
        // get. The name is copied into the map first, since the push moves the texture away.
        if (!index.emplace(texture.name, static_cast<int>(c.textures.size())).second)
            throw source_error{where + ": \"" + texture.name + "\" is named twice"};
        c.textures.push_back(std::move(texture));
    }
}

// Appends one part and, only when it is rotated or scaled, an attribute record for it. The
// occurrence is the part's position within its own frame, not within the content's parts: the
// first part of frame 2 has occurrence 0 even if frame 1 has already added three.
void read_part(const ordered_json& p, std::uint16_t frame, std::uint16_t occurrence,
               const std::map<std::string, int>& textures, SpriteFileContent& c,
               const std::string& where) {
    check_keys(p, {"texture", "source", "at", "rotation", "scale"}, where);
    SpriteFileContent::SPart part;
    part.frame = frame;
    if (!p.contains("texture"))
        throw source_error{where + ": no \"texture\""};
    const ordered_json& t = p.at("texture");
    if (t.is_string()) {
        const auto found = textures.find(t.get<std::string>());
        if (found == textures.end())
            throw source_error{where + ": no texture \"" + t.get<std::string>() + "\""};
        part.texture = static_cast<std::uint16_t>(found->second);
    } else {
        const auto count = static_cast<std::int64_t>(c.textures.size());
        // Without this test the allowed range would be 0 to -1, which no index can meet, and the
        // error would not tell the real cause. With two textures the range is 0 to 1.
        if (count == 0)
            throw source_error{where + ": the sprite has no textures"};
        part.texture = static_cast<std::uint16_t>(integer_in(t, 0, count - 1, where + ": texture"));
    }
    if (!p.contains("source"))
        throw source_error{where + ": no \"source\""};
    const std::vector<std::int64_t> s =
        integers_in(p.at("source"), 4, kMin16, kMax16, where + ": \"source\"");
    // Left and top may be negative, but width and height must be at least 1.
    if (s[2] <= 0 || s[3] <= 0)
        throw source_error{where + ": \"source\" has an empty size"};
    const std::vector<std::int64_t> at =
        p.contains("at") ? integers_in(p.at("at"), 2, kMin16, kMax16, where + ": \"at\"")
                         : std::vector<std::int64_t>{0, 0};
    part.left = static_cast<std::int16_t>(s[0]);
    part.top = static_cast<std::int16_t>(s[1]);
    part.width = static_cast<std::int16_t>(s[2]);
    part.height = static_cast<std::int16_t>(s[3]);
    part.x = static_cast<std::int16_t>(at[0]);
    part.y = static_cast<std::int16_t>(at[1]);
    c.parts.push_back(part);
    // The attribute is tied to its part by frame and occurrence. When only one of the two keys is
    // given, the other field keeps the value SAttribute starts with.
    if (p.contains("rotation") || p.contains("scale")) {
        SpriteFileContent::SAttribute a;
        a.frame = frame;
        a.occurrence = occurrence;
        if (p.contains("rotation")) {
            const std::array<float, 3> r = floats3(p.at("rotation"), where + ": \"rotation\"");
            std::copy(r.begin(), r.end(), a.rotation);
        }
        if (p.contains("scale")) {
            const std::array<float, 3> r = floats3(p.at("scale"), where + ": \"scale\"");
            std::copy(r.begin(), r.end(), a.scale);
        }
        c.attributes.push_back(a);
    }
}

// Frames may come in any order, and parts are appended in that order. Point lists are instead
// stored at the index of their frame number.
void read_frames(const ordered_json& list, const std::map<std::string, int>& textures,
                 SpriteFileContent& c) {
    if (!list.is_array())
        throw source_error{"\"frames\" is not a list"};
    std::set<std::int64_t> seen;
    for (const ordered_json& f : list) {
        // One number enters the set per accepted entry, so its size plus one is this entry's
        // position counted from 1. Once the frame number is known, messages use that instead.
        const std::string where = "frame entry " + std::to_string(seen.size() + 1);
        check_keys(f, {"frame", "points", "parts"}, where);
        if (!f.contains("frame"))
            throw source_error{where + ": no \"frame\""};
        const std::int64_t number =
            integer_in(f.at("frame"), 0, ISprite::kFirstMarker - 1, where + ": \"frame\"");
        if (!seen.insert(number).second)
            throw source_error{"frame " + std::to_string(number) + " appears twice"};
        const std::string name = "frame " + std::to_string(number);
        if (f.contains("points")) {
            const ordered_json& points = f.at("points");
            if (!points.is_array())
                throw source_error{name + ": \"points\" is not a list"};
            // Grows the lists just far enough, leaving empty lists for the numbers between: frame
            // 5 after a size of 2 makes it 6. The test prevents shrinking, as frame 1 coming after
            // frame 5 would otherwise cut the size to 2 and lose points.
            if (c.lists.size() <= static_cast<std::size_t>(number))
                c.lists.resize(static_cast<std::size_t>(number) + 1);
            for (const ordered_json& p : points) {
                const std::vector<std::int64_t> xy =
                    integers_in(p, 2, kMin16, kMax16, name + ": point");
                c.lists[static_cast<std::size_t>(number)].push_back(PackSpritePoint(
                    static_cast<std::int16_t>(xy[0]), static_cast<std::int16_t>(xy[1])));
            }
        }
        if (f.contains("parts")) {
            const ordered_json& parts = f.at("parts");
            if (!parts.is_array())
                throw source_error{name + ": \"parts\" is not a list"};
            for (std::size_t i = 0; i < parts.size(); ++i) {
                read_part(parts[i], static_cast<std::uint16_t>(number),
                          static_cast<std::uint16_t>(i), textures, c,
                          name + " part " + std::to_string(i + 1));
            }
        }
    }
}

// Changes only the bytes a to z, whatever the locale, so bytes of non-ASCII characters stay as
// they are.
std::string upper_ascii(std::string s) {
    for (char& ch : s) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return s;
}

// Compiles `script` as the loader will: it must survive whole and show at
// least one frame.
void check_script(const std::string& name, const std::string& script) {
    // The code and sound slots are scratch space for a trial run. Only the outcome matters here,
    // as the content keeps the script text itself.
    std::vector<std::uint16_t> code;
    std::array<DSSound*, ISprite::kSoundSlots> sounds{};
    std::int32_t sound_count = 0;
    const SpriteScriptTarget target{&code, false, sounds.data(), &sound_count};
    const SpriteScriptResult result = CompileSpriteScript(script, target, 0);
    const std::string where = "animation \"" + name + "\"";
    if (result.error)
        throw source_error{where + ": " + result.error};
    // Spaces, control characters and commas count as blank. The cast matters where char is signed:
    // a byte above 127 would be negative there and pass for blank.
    const bool blank = std::all_of(script.begin(), script.end(), [](char ch) {
        return static_cast<unsigned char>(ch) <= ' ' || ch == ',';
    });
    // A script with real characters that compiles to no code was discarded. A blank one also has
    // no code, but it is left to the frame count test below, whose message fits it.
    if (code.empty() && !blank)
        throw source_error{where +
                           ": the script has a character the loader does not know, "
                           "which discards the animation"};
    if (result.frame_count == 0)
        throw source_error{where + ": the script shows no frame"};
}

void read_animations(const ordered_json& map, SpriteFileContent& c) {
    if (!map.is_object())
        throw source_error{"\"animations\" is not an object of name -> script"};
    std::set<std::string> seen;
    for (const auto& [name, script] : map.items()) {
        if (!script.is_string())
            throw source_error{"animation \"" + name + "\": the script is not a string"};
        // The upper-case form serves only the comparison, so "Walk" followed by "walk" is refused,
        // while the name is stored as written.
        if (!seen.insert(upper_ascii(name)).second)
            throw source_error{"animation \"" + name + "\" is named twice (letter case aside)"};
        check_script(name, script.get<std::string>());
        c.animations.push_back({name, script.get<std::string>()});
    }
}

}  // namespace

bool read_sprite_source(std::string_view source, SpriteFileContent& content, std::string& error) {
    // The last two arguments turn exceptions off, so bad syntax yields a discarded value, and let
    // the parser skip comments.
    const ordered_json doc = ordered_json::parse(source, nullptr, false, true);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    SpriteFileContent c;
    c.magic = "SPA5";
    try {
        check_keys(doc, {"textures", "frames", "animations"}, "the source");
        std::map<std::string, int> textures;
        // A missing key stands for an empty list or object, so each reader runs in every case.
        read_textures(doc.value("textures", ordered_json::array()), c, textures);
        read_frames(doc.value("frames", ordered_json::array()), textures, c);
        read_animations(doc.value("animations", ordered_json::object()), c);
    } catch (const source_error& e) {
        error = e.message;
        return false;
    }
    // A last test of the content as a whole, which is given the same error string to fill.
    if (!CheckSpriteFileContent(c, &error))
        return false;
    content = std::move(c);
    return true;
}

}  // namespace content
