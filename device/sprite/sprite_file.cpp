// Sprite files: reading and checking a file into the shared data, and the
// sprite registry that shares one loaded copy per name.
//
// File layout (little-endian): a 12-byte header {magic "SPA2".."SPX5",
// texture, part, list and animation counts as signed 16-bit}; version 5
// files then hold a table of section offsets; the sections are textures
// (256-byte records), lists (versions 3 and later), parts (16-byte records),
// part attributes (version 5) and animations (36-byte records naming their
// script texts).

#include <cstring>
#include <map>
#include <string_view>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/sound/ds_sound.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_file_layout.h"
#include "device/sprite/sprite_script.h"
#include "device/texture/d3d_texture.h"
#include "platform/local_buffer.h"

namespace {

using namespace sprite_file_layout;

// Loads sprite files into shared data and hands the same copy to every sprite that asks for a name
// already in the registry. ISprite::Load looks the name up and, on a miss, has LoadFile read the
// bytes and Loader::Run decode them. Run goes through textures, lists, parts, attributes and
// animations in that order, since parts are checked against the texture count and attributes
// search the parts. The data is reference counted, and its destructor gives back textures and
// sounds and removes its registry entries.
constexpr std::int32_t kSpriteFileKind = 5;
constexpr unsigned kTextureNameCodePage = 20127;  // US-ASCII
constexpr std::uint32_t kListEndPoint = 0x7FFF7FFFu;

using Registry = std::multimap<std::u16string, ISprite::SSharedData*>;

// The map holds bare pointers and owns nothing. An entry is good only until its data is destroyed,
// which is why the destructor calls Unregister.
Registry& SpriteRegistry() {
    static Registry registry;
    return registry;
}

// Searches by pointer rather than by key, so it finds the data under any name and removes every
// entry. erase returns the next iterator, which keeps the loop valid.
void Unregister(const ISprite::SSharedData* data) {
    Registry& r = SpriteRegistry();
    for (auto it = r.begin(); it != r.end();) {
        if (it->second == data)
            it = r.erase(it);
        else
            ++it;
    }
}

// Bounds-checked little-endian reads of the file bytes.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t size() const { return size_; }
    // Testing the offset first keeps size_ - offset from wrapping, and no sum is formed that could
    // overflow. With 100 bytes, offset 96 and length 8 fail because only 4 remain.
    bool Has(std::size_t offset, std::size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    // The readers below do no checking of their own: the caller must have passed the range through
    // Has first.
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
    }
    std::int16_t S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::size_t at) const {
        std::uint32_t v = 0;
        // memcpy lets the value sit at any address, aligned or not. The bytes are taken in the
        // machine's own order, so this relies on a little-endian host.
        std::memcpy(&v, data_ + at, 4);
        return v;
    }
    std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    float F32(std::size_t at) const {
        float v = 0.0f;
        std::memcpy(&v, data_ + at, 4);
        return v;
    }
    const char* Text(std::size_t at) const { return reinterpret_cast<const char*>(data_ + at); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

struct Version {
    bool world = false;
    bool lists = false;
    bool fixed_lists = false;  // two values per list record
    bool sections = false;     // section table and part attributes
};

// Digit 2 is accepted only after SPA and 0 only after SPX, and both mean a file without lists.
// Digits 3 to 5 go with either prefix: SPX4 is a world sprite whose lists carry their own counts,
// without a section table.
bool ReadVersion(const Bytes& b, Version* v) {
    if (!b.Has(0, 4))
        return false;
    const std::string_view magic(b.Text(0), 4);
    if (magic.substr(0, 3) == "SPA") {
        v->world = false;
        if (magic[3] == '2')
            return true;
    } else if (magic.substr(0, 3) == "SPX") {
        v->world = true;
        if (magic[3] == '0')
            return true;
    } else {
        return false;
    }
    if (magic[3] < '3' || magic[3] > '5')
        return false;
    v->lists = true;
    v->fixed_lists = magic[3] == '3';
    v->sections = magic[3] == '5';
    return true;
}

// Restores the texture cache's mip level setting when loading ends.
class MipLevelScope {
public:
    explicit MipLevelScope(std::int32_t levels) : saved_(D3D_TextureMipLevels) {
        // A device without mipmaps gets a single level, whatever the caller asked for.
        const bool can_mipmap =
            g_D3DApplication && (g_D3DApplication->caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
        D3D_TextureMipLevels = can_mipmap ? levels : 1;
    }
    ~MipLevelScope() { D3D_TextureMipLevels = saved_; }
    MipLevelScope(const MipLevelScope&) = delete;
    MipLevelScope& operator=(const MipLevelScope&) = delete;

private:
    std::int32_t saved_;
};

// Changes only a to z, whatever the locale, and leaves other bytes as they are. Lookups in
// name_map need their key folded the same way.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return out;
}

// Reads one file into `data`; null on success, else why it was rejected
// (empty text: a failure that is not the file's fault, logged elsewhere).
class Loader {
public:
    Loader(ISprite::SSharedData& data, const Bytes& bytes, const char16_t* path,
           std::int32_t mip_levels)
        : d_(data), b_(bytes), path_(path), mip_levels_(mip_levels) {}

    // Stops at the first problem and leaves what was already read in the data. The caller is
    // expected to discard it, as ISprite::Load does.
    const char* Run(const char16_t* name) {
        Version v;
        if (!ReadVersion(b_, &v))
            return "unknown magic";
        if (!b_.Has(0, kHeaderSize))
            return "file shorter than its header";
        d_.world = v.world ? 1 : 0;
        d_.texture_count = b_.S16(4);
        d_.part_count = b_.S16(6);
        d_.list_count = b_.S16(8);
        d_.animation_count = b_.S16(10);
        // SetName drops the entry that Load made before adding its own, so the data doesn't end up
        // in the registry twice.
        d_.SetName(name);
        // The counts must be tested while still signed: below they are cast to size_t, where -1
        // would become a huge number.
        if (d_.texture_count < 0 || d_.part_count < 0 || d_.list_count < 0 ||
            d_.animation_count < 0)
            return "negative count";
        // Files without lists still have the field in their header, and its value is ignored once
        // it has passed the sign check.
        if (!v.lists)
            d_.list_count = 0;

        std::size_t textures = kHeaderSize, lists = 0, parts = 0, attributes = 0, anims = 0;
        if (v.sections) {
            // The table covers bytes 12 to 35. The value at 12 is not read, and the five offsets
            // used start at 16, counted from the start of the file.
            if (!b_.Has(12, 24))
                return "section table past the end";
            textures = b_.U32(16);
            lists = b_.U32(20);
            parts = b_.U32(24);
            attributes = b_.U32(28);
            anims = b_.U32(32);
        } else {
            lists = textures + kTextureRecord * static_cast<std::size_t>(d_.texture_count);
        }
        // LoadTextures fills its slots by index without a check of its own, so the limit has to be
        // enforced here.
        if (d_.texture_count > ISprite::kTextureSlots)
            return "more than 256 textures";
        if (!b_.Has(textures, kTextureRecord * static_cast<std::size_t>(d_.texture_count)))
            return "texture section past the end";
        if (const char* e = LoadTextures(textures))
            return e;
        // Without lists this stays where the textures end, so the parts follow them directly.
        std::size_t after_lists = lists;
        if (v.lists) {
            if (const char* e = v.fixed_lists ? FixedLists(lists, &after_lists)
                                              : VariableLists(lists, &after_lists))
                return e;
        }
        // Sections without a table lie back to back. Two textures end at 12 + 2 * 256 = 524, three
        // fixed lists of 8 bytes at 548, and four parts at 612, where the animations begin.
        if (!v.sections) {
            parts = after_lists;
            anims = parts + kPartRecord * static_cast<std::size_t>(d_.part_count);
        }
        if (const char* e = Parts(parts))
            return e;
        // A zero offset means the file has no attributes, and the parts keep their default
        // rotation and scale.
        if (v.sections && attributes != 0) {
            if (const char* e = Attributes(attributes))
                return e;
        }
        return Animations(anims);
    }

private:
    const char* LoadTextures(std::size_t at) {
        // The images lie beside the sprite file.
        const std::u16string_view path(path_);
        const std::size_t slash = path.find_last_of(u"\\/");
        // The folder keeps its trailing separator, so "art/a.spa" gives "art/" and the image name
        // can be appended as it is. A path without a separator gives an empty folder.
        const std::u16string folder(slash == std::u16string_view::npos ? std::u16string_view()
                                                                       : path.substr(0, slash + 1));
        MipLevelScope mip(mip_levels_);
        for (std::int32_t i = 0; i < d_.texture_count; ++i) {
            const std::size_t record = at + kTextureRecord * static_cast<std::size_t>(i);
            const char* text = b_.Text(record);
            // The name is converted as a C string below, so its terminator must lie within the
            // name field or the read would run on into the next bytes.
            if (std::memchr(text, 0, kTextureNameSize) == nullptr)
                return "texture name without its terminator";
            d_.texture_blend[i] = b_.S32(record + kTextureNameSize);
            const std::u16string image = folder + MultiByteToWide(kTextureNameCodePage, text);
            D3DTexture* texture = nullptr;
            if (FAILED(D3D_LoadTexture(image.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN,
                                       D3DPOOL_DEFAULT)) ||
                !texture)
                return "";
            // Stored at once, so the destructor releases it even if a later texture or section is
            // rejected.
            d_.textures[i] = texture;
        }
        return nullptr;
    }

    const char* FixedLists(std::size_t at, std::size_t* end) {
        const std::size_t n = static_cast<std::size_t>(d_.list_count);
        if (!b_.Has(at, 8 * n))
            return "list section past the end";
        d_.list_values.resize(2 * n);
        d_.lists.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::int32_t count = 2;
            for (std::size_t k = 0; k < 2; ++k) {
                const std::uint32_t value = b_.U32(at + 8 * i + 4 * k);
                d_.list_values[2 * i + k] = value;
                // The first end marker sets the count, and the test for 2 stops a second marker
                // from raising it: a marker in front gives 0, one in second place gives 1. Both
                // values are stored either way.
                if (value == kListEndPoint && count == 2)
                    count = static_cast<std::int32_t>(k);
            }
            d_.lists[i].count = count;
        }
        // The lists point into list_values, so that vector must not be resized after this.
        for (std::size_t i = 0; i < n; ++i)
            d_.lists[i].values = d_.list_values.data() + 2 * i;
        *end = at + 8 * n;
        return nullptr;
    }

    // Two passes let list_values reach its final size before any list points into it, since
    // growing it later could move the storage. Lists of 2 and 3 values starting at 524 move the
    // cursor to 536 and then 552, and the second list's values begin at index 2 of 5.
    const char* VariableLists(std::size_t at, std::size_t* end) {
        const std::size_t n = static_cast<std::size_t>(d_.list_count);
        // First pass: the counts, each checked against the file.
        std::size_t total = 0;
        std::size_t cursor = at;
        for (std::size_t i = 0; i < n; ++i) {
            if (!b_.Has(cursor, 4))
                return "list section past the end";
            const std::int32_t count = b_.S32(cursor);
            // The sign is tested before the cast. Holding each count to the bytes present also
            // keeps a bad count from asking for a huge allocation.
            if (count < 0 || !b_.Has(cursor + 4, 4 * static_cast<std::size_t>(count)))
                return "list section past the end";
            total += static_cast<std::size_t>(count);
            cursor += 4 + 4 * static_cast<std::size_t>(count);
        }
        d_.list_values.resize(total);
        d_.lists.resize(n);
        cursor = at;
        std::size_t filled = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t count = b_.S32(cursor);
            d_.lists[i].count = count;
            d_.lists[i].values = d_.list_values.data() + filled;
            for (std::int32_t k = 0; k < count; ++k)
                d_.list_values[filled++] = b_.U32(cursor + 4 + 4 * static_cast<std::size_t>(k));
            cursor += 4 + 4 * static_cast<std::size_t>(count);
        }
        *end = cursor;
        return nullptr;
    }

    const char* Parts(std::size_t at) {
        const std::size_t n = static_cast<std::size_t>(d_.part_count);
        if (!b_.Has(at, kPartRecord * n))
            return "part section past the end";
        d_.parts.assign(n, ISprite::SSharedData::SPart{});
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t r = at + kPartRecord * i;
            ISprite::SSharedData::SPart& p = d_.parts[i];
            p.texture = b_.U16(r);
            // ISprite::Draw indexes the textures with this value unchecked, so a bad one must be
            // stopped here. A file without textures can't have any parts.
            if (p.texture >= d_.texture_count)
                return "part with a texture index past the textures";
            p.frame = b_.U16(r + 2);
            const std::int32_t left = b_.S16(r + 4);
            const std::int32_t top = b_.S16(r + 6);
            // The file stores width and height, while the rectangle holds edges: left 16, top 8,
            // width 32 and height 24 become 16, 8, 48, 32.
            p.source = {left, top, left + b_.S16(r + 8), top + b_.S16(r + 10)};
            p.x = b_.S16(r + 12);
            p.y = b_.S16(r + 14);
        }
        return nullptr;
    }

    // Each record names its part by frame and by position within that frame. A record that matches
    // no part is skipped without failing the load, and a later record for the same part overwrites
    // an earlier one.
    const char* Attributes(std::size_t at) {
        if (!b_.Has(at, 4))
            return "part attribute section past the end";
        const std::int32_t count = b_.S32(at);
        if (count < 0 || !b_.Has(at + 4, kAttributeRecord * static_cast<std::size_t>(count)))
            return "part attribute section past the end";
        for (std::int32_t i = 0; i < count; ++i) {
            const std::size_t r = at + 4 + kAttributeRecord * static_cast<std::size_t>(i);
            const std::uint16_t frame = b_.U16(r);
            const std::size_t occurrence = b_.U16(r + 2);
            std::size_t first = 0;
            while (first < d_.parts.size() && d_.parts[first].frame != frame)
                ++first;
            // Counts on the parts of a frame being adjacent. With part frames 0, 0, 1, 1, 1, frame
            // 1 and occurrence 2 reach part 4, while occurrence 3 falls past the end and is
            // skipped.
            const std::size_t target = first + occurrence;
            if (first == d_.parts.size() || target >= d_.parts.size() ||
                d_.parts[target].frame != frame)
                continue;
            ISprite::SSharedData::SPart& p = d_.parts[target];
            for (std::size_t k = 0; k < 3; ++k) {
                p.rotation[k] = b_.F32(r + 4 + 4 * k);
                p.scale[k] = b_.F32(r + 16 + 4 * k);
            }
        }
        return nullptr;
    }

    const char* Animations(std::size_t at) {
        const std::size_t n = static_cast<std::size_t>(d_.animation_count);
        if (!b_.Has(at, kAnimationRecord * n))
            return "animation section past the end";
        std::vector<std::uint16_t>& code = d_.code;
        code.clear();
        code.reserve(kSpriteCodeWords);
        d_.animations.assign(n, ISprite::SSharedData::SAnimation{});
        const SpriteScriptTarget target{&code, d_.world != 0, d_.sounds.data(), &d_.sound_count};
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t r = at + kAnimationRecord * i;
            const char* raw = b_.Text(r);
            const void* nul = std::memchr(raw, 0, kAnimationNameSize);
            if (!nul)
                return "animation name without its terminator";
            const std::string_view name(raw, static_cast<const char*>(nul) - raw);
            // The script's offset counts from the start of the file, not from this section, and
            // being 16 bits wide it can only reach the first 64 KB.
            const std::size_t script = b_.U16(r + 32);
            const std::size_t length = b_.U16(r + 34);
            if (!b_.Has(script, length))
                return "animation script past the end";
            // Length word, the name padded to whole words, the opcodes, the
            // end word.
            const std::size_t block = code.size();
            // Always leaves room for at least one zero byte: "run" takes 2 words and "walk" takes
            // 3, the last one all zero. FirstOpcode relies on this to find the end of the name.
            const std::size_t name_words = (name.size() + 2) / 2;
            if (block + 1 + name_words + 1 > kSpriteCodeWords)
                return "animation code longer than 65536 bytes";
            // Holds the place of the length word, which is filled in once the whole block is
            // known.
            code.push_back(0);
            for (std::size_t w = 0; w < name_words; ++w) {
                const std::size_t c = 2 * w;
                const std::uint8_t lo = c < name.size() ? static_cast<std::uint8_t>(name[c]) : 0;
                const std::uint8_t hi =
                    c + 1 < name.size() ? static_cast<std::uint8_t>(name[c + 1]) : 0;
                code.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
            }
            d_.name_map.emplace(UpperAscii(name), static_cast<std::int32_t>(i));
            ISprite::SSharedData::SAnimation& entry = d_.animations[i];
            entry.block = static_cast<std::uint32_t>(block);
            // The opcodes are appended to `code` through the target, starting at the word index
            // passed last.
            const SpriteScriptResult compiled =
                CompileSpriteScript(std::string_view(b_.Text(script), length), target, code.size());
            if (compiled.error)
                return compiled.error;
            entry.duration = compiled.duration;
            entry.frame_count = compiled.frame_count;
            entry.timed = compiled.timed;
            // The compiled script may have used up the space, so room for the end word is checked
            // again.
            if (code.size() >= kSpriteCodeWords)
                return "animation code longer than 65536 bytes";
            code.push_back(ISprite::kOpEnd);
            // The length counts the whole block, itself and the end word included: "run" with 5
            // opcode words takes 1 + 2 + 5 + 1 = 9 words, or 18 bytes. It has to fit the 16-bit
            // word it is stored in.
            const std::size_t bytes = 2 * (code.size() - block);
            if (bytes > 0xFFFF)
                return "animation block longer than 65535 bytes";
            code[block] = static_cast<std::uint16_t>(bytes);
        }
        // Shrinking may move the storage, so the name pointers are taken only afterwards. They
        // point just past each length word, and `code` must not grow from here on.
        code.shrink_to_fit();
        for (ISprite::SSharedData::SAnimation& entry : d_.animations)
            entry.name = reinterpret_cast<const char*>(code.data() + entry.block + 1);
        return nullptr;
    }

    ISprite::SSharedData& d_;
    const Bytes& b_;
    const char16_t* path_;
    std::int32_t mip_levels_;
};

}  // namespace

// Names that differ only in the case of a to z share one key, so "Hero" finds "HERO". A null name
// gives the same key as an empty one.
std::u16string MakeSpriteKey(const char16_t* name) {
    std::u16string key;
    if (!name)
        return key;
    for (const char16_t* p = name; *p; ++p) {
        const char16_t c = *p;
        key.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
    }
    return key;
}

ISprite::SSharedData::SSharedData() {
    texture_blend.fill(0);
}

ISprite::SSharedData::~SSharedData() {
    for (D3DTexture*& texture : textures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    for (DSSound*& sound : sounds) {
        if (sound)
            sound->Release();
        sound = nullptr;
    }
    // Without this, Load could find the name and hand out a pointer to destroyed data.
    Unregister(this);
}

// The object may be gone when this returns, so the caller must drop its pointer, as Load does.
void ISprite::SSharedData::Release() {
    if (--reference_count > 0)
        return;
    delete this;
}

// The old entries go first, so renamed data can be found only under its new name.
void ISprite::SSharedData::SetName(const char16_t* text) {
    Unregister(this);
    name = text ? text : u"";
    SpriteRegistry().emplace(MakeSpriteKey(text), this);
}

// Skips the length word, then the name up to the word with a zero byte. For block 0, "walk" fills
// words 1 and 2 and ends in word 3, so the result is 4; "run" ends in word 2 and gives 3. The
// index is not checked.
std::uint32_t ISprite::SSharedData::FirstOpcode(std::int32_t index) const {
    const SAnimation& a = animations[static_cast<std::size_t>(index)];
    std::uint32_t at = a.block + 1;
    // The name's words end with the one holding its terminator.
    while (at < code.size() && (code[at] & 0xFFu) != 0 && (code[at] >> 8) != 0)
        ++at;
    return at + 1;
}

int ISprite::SSharedData::LoadFile(const char16_t* path, std::int32_t mipLevels,
                                   const char16_t* spriteName) {
    // The file bytes are held by this local buffer, so whatever the data keeps must be copied out
    // of them. That is why animation names point into `code`.
    const platform::local_buffer block = LoadLocalizedFileOwned(path);
    if (block.empty())
        return 0;
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    const char* error = Loader(*this, bytes, path ? path : u"", mipLevels).Run(spriteName);
    if (error && *error)
        LogPrintfW(u"error: ISprite::SSharedData::LoadFile: %S \"%s\"", error,
                   path ? path : u"(NULL)");
    return error ? 0 : 1;
}

// The old data is released before the lookup, so if this sprite was its last holder, loading the
// same name reads the file again. On failure `shared` stays null and the drawing settings keep
// their old values.
bool ISprite::Load(const char16_t* spriteName, std::int32_t mipLevels) {
    if (shared) {
        shared->Release();
        shared = nullptr;
    }
    const std::u16string key = MakeSpriteKey(spriteName);
    Registry& registry = SpriteRegistry();
    const auto hit = registry.equal_range(key).first;
    // equal_range gives the first entry not below the key, which may belong to another name, so
    // the key is compared as well. On a hit mipLevels has no effect: the textures keep the levels
    // of the first load.
    if (hit != registry.end() && hit->first == key) {
        shared = hit->second;
        ++shared->reference_count;
    } else {
        auto* data = new SSharedData;
        // Registered before loading. If the file is rejected before Run reaches SetName, this
        // entry is still removed when the data is destroyed.
        registry.emplace(key, data);
        const char16_t* path =
            CreateFileName(GetReadKindTable(), kSpriteFileKind, spriteName ? spriteName : u"");
        const std::u16string file(path ? path : u"");
        if (!data->LoadFile(file.c_str(), mipLevels, spriteName)) {
            data->Release();
            return false;
        }
        shared = data;
    }
    // The settings start afresh for new and shared data alike, because they belong to this sprite
    // and not to the shared copy.
    scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    color = 0xFFFFFFFFu;
    texture_filter = 1;
    owner_driven = 0;
    sound_count = shared->sound_count;
    return true;
}
