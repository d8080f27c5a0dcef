/*
 * Turns a SpriteFileContent into the bytes of a sprite file, and can tell beforehand whether the
 * content fits the format. Both jobs start from the magic, whose last digit decides on lists,
 * their form and the section table. The check stops at the first fault, while the writer checks
 * nothing and cuts what is too wide. The writer appends section after section and then goes back
 * to fill in offsets that are known only once the earlier bytes exist. ScriptsOffset works out the
 * same layout without writing, so a change to one must be made in the other.
 */
#include "device/sprite/sprite_writer.h"

#include <bit>
#include <cstring>

#include "device/sprite/sprite_file_layout.h"
#include "platform/format.h"

namespace {

using namespace sprite_file_layout;

// Six 32-bit words: the table's own size, then five section offsets.
constexpr std::size_t kSectionTableSize = 24;
constexpr std::size_t kMaxCount = 0x7FFF;
constexpr std::size_t kMaxTextures = 256;
// The packed point (32767, 32767). It fills the missing places of a version 3 list, so a real
// point of that value could not be told from a gap.
constexpr std::uint32_t kListEndMarker = 0x7FFF7FFFu;

// What a magic's version digit brings.
struct Features {
    bool known = false;
    bool lists = false;
    bool fixed_lists = false;  // version 3: two values per list
    bool sections = false;     // version 5: section table and part attributes
};

Features FeaturesOf(const std::string& magic) {
    // A magic that is not four characters long counts as version '0', which has neither lists nor
    // sections.
    const char version = magic.size() == 4 ? magic[3] : '0';
    Features f;
    f.lists = version >= '3' && version <= '5';
    f.fixed_lists = version == '3';
    f.sections = version == '5';
    // Prefix and digit are matched together: "SPX0" and "SPA2" are known, "SPA0" and "SPX2" are
    // not.
    for (const char* m : {"SPA2", "SPA3", "SPA4", "SPA5", "SPX0", "SPX3", "SPX4", "SPX5"})
        f.known = f.known || magic == m;
    return f;
}

// Grows a byte buffer, low byte first whatever the host's byte order. The Put methods overwrite
// bytes that were appended earlier.
class ByteWriter {
public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    // 0x1234 is stored as 34 12.
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    // `s` in a field of `size` bytes, NUL-padded (cut when longer).
    void Text(const std::string& s, std::size_t size) {
        // A text that fills the whole field gets no closing NUL, which suits the four-byte magic;
        // the check therefore wants names shorter than their fields.
        for (std::size_t i = 0; i < size; ++i)
            U8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    // Both bytes must already be in the buffer; the write does not extend it.
    void Put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        Put16(at, static_cast<std::uint16_t>(v));
        Put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    std::size_t Size() const { return bytes.size(); }

    std::vector<std::uint8_t> bytes;
};

// Where the script texts start: everything before them has a fixed size.
std::size_t ScriptsOffset(const SpriteFileContent& c, const Features& f) {
    // Must follow SpriteFileBytes section by section, since the check relies on it for the script
    // offsets.
    std::size_t at = kHeaderSize + (f.sections ? kSectionTableSize : 0);
    at += kTextureRecord * c.textures.size();
    if (f.lists) {
        // A list of three points takes 4 + 12 = 16 bytes; in version 3 each list takes 8, however
        // many points it has.
        for (const std::vector<std::uint32_t>& list : c.lists)
            at += f.fixed_lists ? 8 : 4 + 4 * list.size();
    }
    at += kPartRecord * c.parts.size();
    // A section without attributes still takes 4 bytes for its count.
    if (f.sections && c.attribute_section)
        at += 4 + kAttributeRecord * c.attributes.size();
    return at + kAnimationRecord * c.animations.size();
}

// Always returns false, so a check can report and leave in one statement; a null `error` drops the
// text.
bool Fail(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return false;
}

}  // namespace

std::uint32_t PackSpritePoint(std::int16_t x, std::int16_t y) {
    // Going through 16 unsigned bits keeps a negative x from spilling into y's half: (1045, -17)
    // becomes 0xFFEF0415.
    return static_cast<std::uint16_t>(x) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}

bool CheckSpriteFileContent(const SpriteFileContent& c, std::string* error) {
    const Features f = FeaturesOf(c.magic);
    if (!f.known)
        return Fail(error, platform::format("unknown sprite file magic \"%s\"", c.magic));
    if (c.textures.size() > kMaxTextures)
        return Fail(
            error, platform::format("%zu textures (at most %zu)", c.textures.size(), kMaxTextures));
    if (c.parts.size() > kMaxCount || c.animations.size() > kMaxCount ||
        (f.lists && c.lists.size() > kMaxCount))
        return Fail(error, "more than 32767 parts, lists or animations");
    if (!f.lists && !c.lists.empty())
        return Fail(error, platform::format("%s files have no point lists", c.magic));
    if (!f.sections && !c.attributes.empty())
        return Fail(error, platform::format("%s files have no part attributes", c.magic));
    for (const SpriteFileContent::STexture& t : c.textures) {
        if (t.name.empty() || t.name.size() >= kTextureNameSize)
            return Fail(error, platform::format("texture name \"%s\" is empty or longer than %zu "
                                                "characters",
                                                t.name, kTextureNameSize - 1));
        for (char ch : t.name) {
            const auto u = static_cast<unsigned char>(ch);
            // This also refuses an embedded NUL, which animation names need a separate test for.
            if (u < 0x20 || u > 0x7E)
                return Fail(error, platform::format("texture name \"%s\" is not printable "
                                                    "US-ASCII",
                                                    t.name));
        }
    }
    if (f.fixed_lists) {
        for (const std::vector<std::uint32_t>& list : c.lists) {
            if (list.size() > 2)
                return Fail(error, platform::format("%s lists hold at most two points", c.magic));
            for (std::uint32_t v : list) {
                if (v == kListEndMarker)
                    return Fail(error, "the point (32767, 32767) ends a list early");
            }
        }
    }
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        // With no textures, even index 0 fails, so such a file can have no parts.
        if (c.parts[i].texture >= c.textures.size())
            return Fail(error, platform::format("part %zu names texture %u of %zu", i,
                                                c.parts[i].texture, c.textures.size()));
    }
    // Follows the offset at which the next script would begin, in the order in which the writer
    // appends them.
    std::size_t script_at = ScriptsOffset(c, f);
    for (const SpriteFileContent::SAnimation& a : c.animations) {
        if (a.name.empty() || a.name.size() >= kAnimationNameSize ||
            a.name.find('\0') != std::string::npos)
            return Fail(error, platform::format("animation name \"%s\" is empty, holds a NUL or "
                                                "is longer than %zu characters",
                                                a.name, kAnimationNameSize - 1));
        if (a.script.size() > 0xFFFF)
            return Fail(
                error, platform::format("the script of \"%s\" is longer than 65535 bytes", a.name));
        // Only the start has to fit in 16 bits, so the last script may run past 65535. If the
        // first starts at 1000 and is 65000 bytes long, a second would start at 66000 and is
        // refused, even when empty.
        if (script_at > 0xFFFF)
            return Fail(error, platform::format("the script of \"%s\" would start past offset "
                                                "65535",
                                                a.name));
        script_at += a.script.size();
    }
    return true;
}

std::vector<std::uint8_t> SpriteFileBytes(const SpriteFileContent& c) {
    const Features f = FeaturesOf(c.magic);
    ByteWriter w;
    w.Text(c.magic, 4);
    w.U16(static_cast<std::uint16_t>(c.textures.size()));
    w.U16(static_cast<std::uint16_t>(c.parts.size()));
    // Versions without lists state 0 here, matching the list section they leave out.
    w.U16(static_cast<std::uint16_t>(f.lists ? c.lists.size() : 0));
    w.U16(static_cast<std::uint16_t>(c.animations.size()));
    std::size_t table = 0;
    if (f.sections) {
        // Remembers where the table lies; its five offsets stay zero until all sections have been
        // written.
        table = w.Size();
        w.U32(kSectionTableSize);
        for (int i = 0; i < 5; ++i)
            w.U32(0);
    }
    const std::size_t textures_at = w.Size();
    for (const SpriteFileContent::STexture& t : c.textures) {
        w.Text(t.name, kTextureNameSize);
        w.U32(static_cast<std::uint32_t>(t.blend));
    }
    const std::size_t lists_at = w.Size();
    if (f.lists) {
        for (const std::vector<std::uint32_t>& list : c.lists) {
            // One point P is written as P and the end marker; a third point or later ones are
            // dropped.
            if (f.fixed_lists) {
                for (std::size_t k = 0; k < 2; ++k)
                    w.U32(k < list.size() ? list[k] : kListEndMarker);
            } else {
                w.U32(static_cast<std::uint32_t>(list.size()));
                for (std::uint32_t v : list)
                    w.U32(v);
            }
        }
    }
    const std::size_t parts_at = w.Size();
    for (const SpriteFileContent::SPart& p : c.parts) {
        w.U16(p.texture);
        w.U16(p.frame);
        for (std::int16_t v : {p.left, p.top, p.width, p.height, p.x, p.y})
            w.U16(static_cast<std::uint16_t>(v));
    }
    // Stays 0 when the section is left out. No real section can start there, because the magic
    // does.
    std::size_t attributes_at = 0;
    if (f.sections && c.attribute_section) {
        attributes_at = w.Size();
        w.U32(static_cast<std::uint32_t>(c.attributes.size()));
        for (const SpriteFileContent::SAttribute& a : c.attributes) {
            w.U16(a.frame);
            w.U16(a.occurrence);
            for (float v : a.rotation)
                w.F32(v);
            for (float v : a.scale)
                w.F32(v);
        }
    }
    const std::size_t animations_at = w.Size();
    for (const SpriteFileContent::SAnimation& a : c.animations) {
        w.Text(a.name, kAnimationNameSize);
        w.U16(0);  // the script's offset, set below
        w.U16(static_cast<std::uint16_t>(a.script.size()));
    }
    for (std::size_t i = 0; i < c.animations.size(); ++i) {
        // The offset field follows the name inside record i. It is set just before the script is
        // appended, when the buffer's size is exactly where the text begins; no terminator is
        // written, as the record holds the length.
        w.Put16(animations_at + kAnimationRecord * i + kAnimationNameSize,
                static_cast<std::uint16_t>(w.Size()));
        for (char ch : c.animations[i].script)
            w.U8(static_cast<std::uint8_t>(ch));
    }
    if (f.sections) {
        // Offsets count from the start of the file. Scripts have no entry in the table, since the
        // animation records point to them.
        w.Put32(table + 4, static_cast<std::uint32_t>(textures_at));
        w.Put32(table + 8, static_cast<std::uint32_t>(lists_at));
        w.Put32(table + 12, static_cast<std::uint32_t>(parts_at));
        w.Put32(table + 16, static_cast<std::uint32_t>(attributes_at));
        w.Put32(table + 20, static_cast<std::uint32_t>(animations_at));
    }
    // A member is not moved out on return by itself; without the move the whole buffer would be
    // copied.
    return std::move(w.bytes);
}
