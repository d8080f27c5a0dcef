#pragma once

// The puppet definitions "btPuppet" (data kind 4, "data\btPuppet.dat", the
// language folder first) and the store they are read into.
//
// The document is a value-format tree:
//   root object: kind letter (a text of one character) -> kind object
//     "m" models (kind 'M', model flag), "s" sprites (kind 'S', sprite
//     flag), any other character its own code as a signed byte ("M" is kind
//     'M' without the model flag, "E" the effect puppets)
//   kind object: puppet name (any text) -> definition object
//   definition object: ".l", ".a", ".s", ".r", ".f" (the properties,
//     puppet/definition_readers.h); any other key but a two-character one
//     beginning with "." names an animation (upper-cased): an object of
//     animation keys (".A" parts, ".L" ".H" ".D" times, ".E" events, ".P"
//     pull) or, directly, a parts list.
// Stored files rely on the document as written: duplicate kind letters and
// case-duplicate animation names merge into one record, odd keys are
// skipped, and the reading never writes anything back.
//
// The definition named "" of a kind is the kind-wide definition: a puppet
// whose own definition lacks an animation (or gives it no parts) plays the
// kind-wide one.
//
// User-interface thread only; nothing is locked.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/cased_string.h"
#include "base/string.h"
#include "puppet/implement.h"

namespace tavrin::puppet {

class event_t;
struct system_t;

// Animation and part names: narrow text upper-cased when made, so that names
// differing only in letter case are one name.
using upper_string_t = cased_string::basic_cased_string_t<char, cased_string::upper_traits_t<char>>;

// Kind codes the implementation asks for.
inline constexpr std::int32_t kind_model = 'M';
inline constexpr std::int32_t kind_sprite = 'S';
inline constexpr std::int32_t kind_effect = 'E';

// One part of an animation. `a` and `a_count` share one 8-byte slot: the
// duration in seconds, or a count in its low 32 bits.
struct anime_part_t {
    // Bits: 1 timed (lasts `a` seconds), 2 counted (`a_count` passes),
    // 4 offset (starts `b` seconds in), 8 plays the holder animation `name`,
    // 16 `c` was given; bit 31 is clear in every part read. Other bits are
    // carried for the player.
    static constexpr std::uint32_t timed = 0x1;
    static constexpr std::uint32_t counted = 0x2;
    static constexpr std::uint32_t offset = 0x4;
    static constexpr std::uint32_t animation = 0x8;
    static constexpr std::uint32_t blend = 0x10;

    std::uint32_t flags = 0;
    double b = 0.0;
    // The blend time handed to the holder's play operations; NaN: the
    // holder's own.
    double c = std::numeric_limits<double>::quiet_NaN();
    upper_string_t name;

    double a() const noexcept;
    void set_a(double seconds) noexcept;
    // The low 32 bits of the slot; setting them keeps the high ones.
    std::int32_t a_count() const noexcept;
    void set_a_count(std::int32_t count) noexcept;

private:
    std::uint64_t slot_ = 0;  // the bits of a double 0.0
};

// An animation as read, until the puppet first prepares it.
struct implement_t::anime_def_t {
    std::shared_ptr<std::vector<anime_part_t>> parts;
    double lead_time = 0.0;
    double hold_time = 0.0;
    double end_time = std::numeric_limits<double>::quiet_NaN();  // NaN: not given
    // A hold or an end time was given.
    bool window = false;
};

// An animation of a definition: the raw definition until it is prepared,
// the prepared timeline, the events by time (equal times in list order) and
// the pull override.
struct implement_t::anime_inf_t {
    std::unique_ptr<anime_def_t> def;
    std::map<double, anime_part_t> parts;
    std::multimap<double, std::unique_ptr<event_t>> events;
    double lead_time = 0.0;
    double hold_time = 0.0;
    double end_time = 0.0;
    double length = 0.0;
    bool window = false;
    float pull = std::numeric_limits<float>::quiet_NaN();  // NaN: no override

    anime_inf_t();
    ~anime_inf_t();
    anime_inf_t(const anime_inf_t&) = delete;
    anime_inf_t& operator=(const anime_inf_t&) = delete;
};

// A new animation with a raw definition of default values.
std::shared_ptr<implement_t::anime_inf_t> make_anime_inf();

// The trail of a definition (".r").
struct implement_t::locus_def_t {
    basic_string_t<char16_t> texture;
    std::uint32_t mode = 0;  // the trail keeps its low two bits
    float factor = 1.0f;
    // Indices into the name list; 0xFFFFFFFF: none.
    std::uint32_t first = 0xFFFFFFFFu;
    std::uint32_t second = 0xFFFFFFFFu;
};

// An animated face: image names and the frames that show them in order.
struct implement_t::face_anime_t {
    struct step_t {
        double duration = 0.0;  // seconds, above 0
        std::uint32_t image = 0xFFFFFFFFu;
    };
    std::vector<basic_string_t<char16_t>> images;
    std::vector<step_t> steps;
};

// One face of the face table: none, an animated face, or one image name.
using face_item_t =
    std::variant<std::monostate, std::unique_ptr<implement_t::face_anime_t>, basic_string_t<char>>;

// The face table (".f"): item k belongs to face id k; `part` names the
// texture, as the model's materials list it, whose slot shows the face.
struct implement_t::face_table_t {
    std::vector<face_item_t> items;
    basic_string_t<char> part;
};

// One puppet's definition. Created empty; every field is filled only by the
// reading of the document, but the default sequences, which the puppet
// fills with the one-part sequences of names the definition lacks (one map
// per value of the loop flag).
struct implement_t::definition_t {
    using anime_map_t = std::unordered_map<upper_string_t, std::shared_ptr<anime_inf_t>>;

    anime_map_t animations;
    std::array<anime_map_t, 2> default_sequences;
    // 1 when the definition has at least one animation key read under "s"
    // (sprite) or "m" (model), by the letter read last.
    std::int32_t sprite = 0;
    std::int32_t model = 0;
    // ".l": frame names, referred to by index from the other properties.
    std::vector<basic_string_t<char>> names;
    // ".s": indices of the frames that place the blob shadow.
    std::vector<std::uint32_t> shadow_frames;
    // ".r": the trail, or null.
    std::unique_ptr<locus_def_t> locus;
    // ".a": per accessory slot the index of its attachment frame
    // (0xFFFFFFFF: none), or null.
    std::unique_ptr<std::vector<std::uint32_t>> accessory_slots;
    // ".f": the face table, or null.
    std::unique_ptr<face_table_t> faces;
};

using definition_t = implement_t::definition_t;

// The definitions store: kind code -> puppet name (case-sensitive) ->
// definition. The store owns the definitions; a definition stays at its
// address for the store's life.
struct implement_t::shared_t {
    using name_map_t = std::unordered_map<basic_string_t<char16_t>, definition_t>;

    std::map<std::int32_t, name_map_t> kinds;

    // The definition of (kind, name), inserting an empty one (and the kind)
    // when the store lacks it.
    definition_t& definition(std::int32_t kind, const basic_string_t<char16_t>& name);
    // The kind-wide definition of `kind` (the name ""), inserted alike.
    definition_t& kind_wide(std::int32_t kind) { return definition(kind, {}); }

    // The live store of `system`; when none is alive, a new store read from
    // the document of `system`'s file kinds, which `system` then keeps
    // weakly. The store lives while some holder keeps the handle.
    static std::shared_ptr<shared_t> get(system_t& system);
};

// Fills an empty store from the document "btPuppet" as `system`'s file
// kinds find it; no file leaves the store empty.
void load_definitions(implement_t::shared_t& store, const system_t& system);
// Fills an empty store from the document's bytes. An error of the value
// reader or of a text conversion ends the reading with one log line
// (tlib/tdl_document.h, under `name`); what was read before it stays.
void load_definitions(implement_t::shared_t& store, std::span<const std::uint8_t> bytes,
                      std::u16string_view name = u"btPuppet");

}  // namespace tavrin::puppet
