// The definitions store: its records, the get-or-create lookup, the weak
// cache that keeps one store per generation of puppets, and the walk that
// reads the document into it.

#include "puppet/definitions.h"

#include <cstring>
#include <exception>
#include <utility>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/string_cast.h"
#include "puppet/definition_readers.h"
#include "puppet/events.h"
#include "puppet/system.h"
#include "tlib/tdl_document.h"
#include "tlib/tdl_reader.h"

namespace tavrin::puppet {

namespace {

// Turns the bytes of the definitions document into records keyed by kind code and puppet name.
// When the system's weak handle has expired, shared_t::get loads the file, parses it into a tree
// and walks it by letter, puppet name and key, passing each value to a reader that fills part of a
// record. Records are made on first mention and reused afterwards, so repeated letters or names
// add to what is already there.
constexpr std::int32_t kDefinitionsDataKind = 4;

// The keys of one definition object (its puppet name already made).
void read_definition(implement_t::shared_t& store, std::int32_t kind, bool model, bool sprite,
                     const basic_string_t<char16_t>& name, const tdl::object_t& keys,
                     name_pools_t& pools) {
    for (const auto& [key, value] : keys) {
        // Fetched per key, so a definition object without keys adds no
        // definition.
        definition_t& definition = store.definition(kind, name);
        // The length test matters: ".x" counts as an unknown property and is dropped, while ".",
        // ".ab" and an empty key go on below as animation names.
        if (key.size() == 2 && key[0] == '.') {
            switch (key[1]) {
                case 'a':
                    read_accessory_slots(definition, value);
                    break;
                case 'f':
                    read_face_table(definition, value);
                    break;
                case 'l':
                    read_name_list(definition, value);
                    break;
                case 'r':
                    read_locus_def(definition, value);
                    break;
                case 's':
                    read_shadow_frames(definition, value);
                    break;
                default:
                    break;
            }
            continue;
        }
        // Every other key names an animation; each one writes both flags
        // from the letter it is read under.
        const upper_string_t anime = pools.upper(key);
        // Overwritten, not combined: "m" and "M" both reach kind 'M', the first writing model 1
        // and the second 0, so the last animation key decides. A definition with property keys
        // alone keeps both flags as they were.
        definition.model = model ? 1 : 0;
        definition.sprite = sprite ? 1 : 0;
        if (value.is_object()) {
            read_anime(definition, anime, value, pools);
        } else {
            read_parts(definition, anime, value, pools);
        }
    }
}

void read_document(implement_t::shared_t& store, const tdl::node_t& root) {
    const tdl::object_t* letters = root.object();
    if (letters == nullptr) {
        return;
    }
    name_pools_t pools;
    for (const auto& [letter, kind_node] : *letters) {
        const tdl::object_t* names = kind_node.object();
        // The size test also guards letter[0] below, which needs a character to read.
        if (letter.size() != 1 || names == nullptr) {
            continue;
        }
        const char c = letter[0];
        const bool model = c == 'm';
        const bool sprite = c == 's';
        // Going through signed char gives the same code whether plain char is signed or not: "E"
        // gives 69, and the byte 0xE9 gives -23 rather than 233.
        const std::int32_t kind = model    ? kind_model
                                  : sprite ? kind_sprite
                                           : static_cast<std::int32_t>(static_cast<signed char>(c));
        for (const auto& [key, definition_node] : *names) {
            const tdl::object_t* keys = definition_node.object();
            if (keys == nullptr) {
                continue;
            }
            read_definition(store, kind, model, sprite, pools.puppet(key), *keys, pools);
        }
    }
}

}  // namespace

double anime_part_t::a() const noexcept {
    double seconds = 0.0;
    std::memcpy(&seconds, &slot_, sizeof seconds);
    return seconds;
}

// Copies the bits without converting them and overwrites the whole slot, count included: after
// set_a(1.0) the slot is 0x3FF0000000000000 and a_count() returns 0.
void anime_part_t::set_a(double seconds) noexcept {
    std::memcpy(&slot_, &seconds, sizeof seconds);
}

std::int32_t anime_part_t::a_count() const noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(slot_ & 0xFFFFFFFFu));
}

void anime_part_t::set_a_count(std::int32_t count) noexcept {
    // The cast to 32 bits unsigned keeps a negative count out of the high half: -1 becomes
    // 0xFFFFFFFF instead of being sign-extended over all 64 bits.
    slot_ = (slot_ & ~std::uint64_t{0xFFFFFFFFu}) | static_cast<std::uint32_t>(count);
}

// Both are defined here because the event map owns event_t objects, which the header only
// declares; destroying them needs the full type from puppet/events.h.
implement_t::anime_inf_t::anime_inf_t() = default;
implement_t::anime_inf_t::~anime_inf_t() = default;

std::shared_ptr<implement_t::anime_inf_t> make_anime_inf() {
    auto inf = std::make_shared<implement_t::anime_inf_t>();
    inf->def = std::make_unique<implement_t::anime_def_t>();
    return inf;
}

implement_t::definition_t& implement_t::shared_t::definition(std::int32_t kind,
                                                             const basic_string_t<char16_t>& name) {
    // try_emplace leaves an existing record as it is, and unordered_map does not move its elements
    // on a rehash, so references returned earlier stay valid.
    return kinds[kind].try_emplace(name).first->second;
}

std::shared_ptr<implement_t::shared_t> implement_t::shared_t::get(system_t& system) {
    if (std::shared_ptr<shared_t> live = system.store.lock()) {
        return live;
    }
    auto store = std::make_shared<shared_t>();
    load_definitions(*store, system);
    // Registered only after loading, so an exception that escapes the load leaves no half-read
    // store for the next caller. A store left empty by a missing file is shared in the same way.
    system.store = store;
    return store;
}

void load_definitions(implement_t::shared_t& store, const system_t& system) {
    const char16_t* path = CreateFileName(system.read_kinds, kDefinitionsDataKind, u"btPuppet");
    const platform::local_buffer buffer = LoadLocalizedFileOwned(path);
    if (!buffer) {
        return;
    }
    load_definitions(
        store, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                             buffer.size()));
}

void load_definitions(implement_t::shared_t& store, std::span<const std::uint8_t> bytes,
                      std::u16string_view name) {
    if (bytes.empty()) {
        return;
    }
    const std::uint8_t* cursor = bytes.data();
    // Parsing finishes before the walk starts, so a parse error leaves the store untouched, while
    // an error in the walk can leave its last definition partly filled.
    try {
        const tdl::node_t root = tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
        read_document(store, root);
    } catch (const std::exception& caught) {
        // Mended: an error of the value reader or of a text conversion used
        // to leave the loader and reach whoever made the puppet; the reading
        // ends with one line and keeps what it read.
        LogDeserializeError(name, caught);
    }
}

upper_string_t name_pools_t::upper(const basic_string_t<char>& text) {
    return *upper_.insert(upper_string_t(text)).first;
}

basic_string_t<char16_t> name_pools_t::puppet(const basic_string_t<char>& key) {
    return *puppets_.insert(string_cast<char16_t>(key)).first;
}

implement_t::anime_inf_t& fetch_anime(definition_t& definition, const upper_string_t& name) {
    // operator[] makes a null slot for a new name and finds the old one for a repeated name, which
    // is how repeated animations merge.
    std::shared_ptr<implement_t::anime_inf_t>& slot = definition.animations[name];
    if (!slot) {
        slot = make_anime_inf();
    }
    return *slot;
}

implement_t::anime_def_t* fetch_anime_def(definition_t& definition, const upper_string_t& name) {
    return fetch_anime(definition, name).def.get();
}

}  // namespace tavrin::puppet
