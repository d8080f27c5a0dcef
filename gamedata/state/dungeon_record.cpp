/*
 * Keeps the two dungeon records of the saved state and converts them to and from their array
 * documents. One slot table gives the element order for both read_dungeon and write_dungeon, so a
 * position means the same field in each direction. The first record is lazy: ensure_loaded lays
 * defaults down and then reads the blob over them, while blob serialises again only once
 * blob_valid has been cleared. The claim map sits inside as a binary element with its own codec
 * and its own stale state, so claim marks both levels. The second record has no blob and is read
 * and written in place.
 */
#include "gamedata/state/dungeon_record.h"

#include <bit>
#include <cmath>
#include <iterator>

#include "base/clock.h"
#include "gamedata/sections/section_values.h"
#include "gamedata/state/variables.h"
#include "tlib/tdl_format.h"

namespace tavrin::data {
namespace {

using D = dungeon_state_t;

// One element of the dungeon document.
struct slot_t {
    // The kind picks the payload: gen uses g, u32 uses u, i32 uses i and boolean uses b. The
    // remaining kinds need no payload, because the switch in the reader and the writer names their
    // field directly or handles none.
    enum kind_t { gen, u32, i32, boolean, real, claims, pairs, reserved, extra, marker } kind;
    int g = 0;
    std::uint32_t D::*u = nullptr;
    std::int32_t D::*i = nullptr;
    bool D::*b = nullptr;
};

constexpr slot_t G(int n) {
    return {slot_t::gen, n};
}
constexpr slot_t U(std::uint32_t D::*field) {
    return {slot_t::u32, 0, field};
}
constexpr slot_t S(std::int32_t D::*field) {
    return {slot_t::i32, 0, nullptr, field};
}
constexpr slot_t B(bool D::*field) {
    return {slot_t::boolean, 0, nullptr, nullptr, field};
}
constexpr slot_t K(slot_t::kind_t kind) {
    return {kind};
}

// The 53 elements in document order.
constexpr slot_t dungeon_slots[] = {
    U(&D::value_a),
    K(slot_t::claims),
    G(1),
    G(2),
    G(4),
    G(5),
    G(6),
    G(3),
    G(7),
    G(8),
    G(9),
    G(10),
    G(11),
    G(12),
    B(&D::flag_a),
    G(13),
    G(15),
    G(16),
    G(17),
    S(&D::value_c),
    U(&D::value_d),
    S(&D::value_e),
    U(&D::value_f),
    G(18),
    G(19),
    S(&D::value_g),
    S(&D::value_h),
    G(20),
    G(14),
    K(slot_t::pairs),
    G(21),
    K(slot_t::reserved),
    G(22),
    G(23),
    G(24),
    S(&D::value_i),
    B(&D::flag_c),
    G(25),
    S(&D::value_j),
    S(&D::value_k),
    B(&D::flag_d),
    S(&D::music_number),
    G(26),
    K(slot_t::extra),
    K(slot_t::marker),
    G(27),
    G(28),
    K(slot_t::real),
    S(&D::fullness_bonus),
    U(&D::floor_start_flags),
    G(29),
    S(&D::value_b),
    G(30),
};
// Catches an added or lost element, but not two swapped ones; a swap would make older documents
// load values into the wrong fields.
static_assert(std::size(dungeon_slots) == 53);

// Written as element 44 and skipped on reading, so a document with another value there still
// loads.
constexpr std::uint32_t dungeon_marker = 0xBEEFBEEFu;

// Takes a flat array of [id, first, second] triples: [5, 7, -1, 6, 8, 2] gives 5 -> {7, -1} and 6
// -> {8, 2}. Entries are added to what the map holds, so it has to be empty beforehand, which
// set_defaults sees to. A null element, the saved form of an empty map, has no array and adds
// nothing.
void read_pair_map(std::map<std::int32_t, pair_value_t>& map, const tdl::node_t& triples) {
    const tdl::array_t* elements = triples.array();
    if (elements == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < elements->size(); i += 3) {
        const read_t<std::int32_t> id = read_int((*elements)[i]);
        if (!id.ok) {
            continue;
        }
        // Creates the entry with its {all bits set, -1} defaults first, so a half that cannot be
        // read keeps its default. A repeated id updates the same entry.
        pair_value_t& value = map[id.value];
        // The last triple may be cut short, so these two positions can lie past the end; they go
        // through element instead of being indexed directly like the id.
        assign_if(value.first, read_uint(element(triples, i + 1)));
        assign_if(value.second, read_int(element(triples, i + 2)));
    }
    // Id 0 is not kept as an entry, whatever values came with it.
    map.erase(0);
}

bool is_boolean(const tdl::node_t& node) {
    if (!node.is_scalar()) {
        return false;
    }
    const tdl::type_t type = tdl::type_of(*node.value());
    return type == tdl::type_t::false_value || type == tdl::type_t::true_value;
}

// The codec below declares an array root, and the pointer is used here on that condition.
void read_claims(claim_map_t& claims, const tdl::node_t& root) {
    const tdl::array_t* elements = root.array();
    // The bound i + 1 < size drops a trailing id that has no state after it.
    for (std::size_t i = 0; i + 1 < elements->size(); i += 2) {
        const read_t<std::int32_t> id = read_int((*elements)[i]);
        if (!id.ok) {
            continue;
        }
        const tdl::node_t& saved = (*elements)[i + 1];
        // Booleans are tested before integers because they map differently: true becomes {2, 1},
        // which equals claimed, and false becomes {1, 1}.
        if (is_boolean(saved)) {
            claims[id.value] = {static_cast<std::uint8_t>(read_bool(saved).value ? 2 : 1), 1};
            continue;
        }
        const read_t<std::int32_t> state = read_int(saved);
        if (!state.ok) {
            continue;
        }
        // Negating in unsigned arithmetic keeps -2147483648 defined, where a signed negation would
        // overflow. For example, -2 gives magnitude 2 and flag 1, while 3 gives {3, 0}.
        const std::uint32_t magnitude = state.value < 0
                                            ? 0u - static_cast<std::uint32_t>(state.value)
                                            : static_cast<std::uint32_t>(state.value);
        claims[id.value] = {static_cast<std::uint8_t>(magnitude & 0xFFu),
                            static_cast<std::uint8_t>(state.value < 0 ? 1 : 0)};
    }
}

// The sign carries the flag, so {2, 1} is written as -2 and {3, 0} as 3. The state is widened
// before it is negated, and the map's order makes the ids ascend.
void write_claims(const claim_map_t& claims, tdl::writer_t& writer) {
    for (const auto& [id, claim] : claims) {
        writer.put_int(id);
        writer.put_int(claim.flag != 0 ? -static_cast<std::int32_t>(claim.state) : claim.state);
    }
}

// The one state that claim treats as taken. Another state, even {2, 0}, still counts as unclaimed
// and is replaced.
constexpr claim_state_t claimed{2, 1};

}  // namespace

const section_codec_t<claim_map_t> claim_map_codec{
    [](claim_map_t& claims) { claims.clear(); },
    read_claims,
    write_claims,
    root_kind_t::array,
};

// Works in place on the caller's four words, so successive calls continue one sequence. The
// returned x is never 0, which matters because a xorshift generator started at 0 would stay at 0.
std::uint32_t next_derived_seed(RandomState128& s) {
    std::uint32_t& x = s[0];
    std::uint32_t& y = s[1];
    std::uint32_t& z = s[2];
    std::uint32_t& w = s[3];
    x = std::rotl(x - 1u, 1);
    y = y + 1u;
    z = z - 1u;
    w = std::rotr(w + 1u, 1);
    // The repairs run in the order x, y, z, w, and each sees the words already repaired. From {1,
    // 0xFFFFFFFF, 1, 0xFFFFFFFF} all four step to 0: x becomes 123456789, y copies it, z finds
    // those two cancelling and becomes 521288629, and w becomes 521288629 as well.
    if (x == 0) {
        x = w ^ z ^ y;
        if (x == 0) {
            x = 123456789u;
        }
    }
    if (y == 0) {
        y = z ^ w ^ x;
        if (y == 0) {
            y = 362436069u;
        }
    }
    if (z == 0) {
        z = w ^ y ^ x;
        if (z == 0) {
            z = 521288629u;
        }
    }
    if (w == 0) {
        w = z ^ y ^ x;
        if (w == 0) {
            w = 88675123u;
        }
    }
    return x;
}

// Leaves parts alone on purpose: ensure_loaded calls this and then still needs the blob and its
// valid flag.
void dungeon_state_t::set_defaults() {
    RandomState128 seeds{};
    for (std::size_t i = 0; i < 4; ++i) {
        seeds[i] = static_cast<std::uint32_t>(get_int_value(static_cast<std::uint32_t>(8 + i)));
    }
    value_a = 0;
    value_b = 4;
    claim_map.reset();
    flag_a = true;
    value_c = 0;
    value_d = 0;
    value_e = 0;
    value_f = 0;
    // Spelled as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // written as one negated int literal.
    value_g = -2147483647 - 1;
    value_h = -2147483647 - 1;
    flag_b = true;
    pair_map.clear();
    flag_c = false;
    value_i = 0;
    value_j = 0;
    flag_d = false;
    value_k = 0;
    music_number = 0;
    extra.reset();
    companion_command.reset();
    real_value = 0.0;
    value_l = 0;
    fullness_bonus = 0;
    flag_e = false;
    floor_start_flags = 0;
    // Each state depends on all draws before it, so changing the order or the number of draws
    // changes the generators that follow.
    for (std::uint32_t& state : g) {
        state = next_derived_seed(seeds);
    }
}

// Expects a record that already holds its defaults, since an element that cannot be read leaves
// its field as it was. Elements beyond the table are ignored.
void read_dungeon(dungeon_state_t& dungeon, const tdl::node_t& root) {
    for (std::size_t i = 0; i < std::size(dungeon_slots); ++i) {
        const slot_t& slot = dungeon_slots[i];
        const tdl::node_t& node = element(root, i);
        switch (slot.kind) {
            case slot_t::gen:
                assign_if(dungeon.generator(slot.g), read_uint(node));
                break;
            case slot_t::u32:
                assign_if(dungeon.*slot.u, read_uint(node));
                break;
            case slot_t::i32:
                assign_if(dungeon.*slot.i, read_int(node));
                break;
            case slot_t::boolean:
                assign_if(dungeon.*slot.b, read_bool(node));
                break;
            case slot_t::real:
                assign_if(dungeon.real_value, read_double(node));
                break;
            case slot_t::claims:
                // Only the bytes are handed over here; the claim map decodes them through its own
                // codec, separately from this document.
                if (node.is_scalar() && tdl::type_of(*node.value()) == tdl::type_t::binary) {
                    const tdl::byte_range_t bytes = node.get_binary();
                    dungeon.claim_map.set_blob({bytes.first, bytes.second});
                }
                break;
            case slot_t::pairs:
                read_pair_map(dungeon.pair_map, node);
                break;
            case slot_t::extra:
                // An array always gives eight values, with 0 for those missing or unreadable and
                // the surplus ignored. Null removes the array, and an element of another type
                // leaves it unchanged.
                if (node.is_array()) {
                    dungeon.extra = std::make_unique<std::array<std::int32_t, 8>>();
                    for (std::size_t k = 0; k < 8; ++k) {
                        const read_t<std::int32_t> value = read_int(element(node, k));
                        (*dungeon.extra)[k] = value.ok ? value.value : 0;
                    }
                } else if (node.is_scalar() && tdl::type_of(*node.value()) == tdl::type_t::null) {
                    dungeon.extra.reset();
                }
                break;
            // Nothing is read, but the slots must stay in the table so that the later elements
            // keep their positions.
            case slot_t::reserved:
            case slot_t::marker:
                break;
        }
    }
    // The clock decides how far two generators move on after every load.
    const auto t = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(std::trunc(GetHighResolutionTime() * 10.0)));
    // A clock reading of 12.34 gives t = 123, so G4 moves on 123 % 7 = 4 steps and G5 moves on 123
    // % 13 = 6. The stored blob is not marked stale by this, so blob still returns the bytes as
    // they were read.
    Xorshift::xorshift_t<32> g4(dungeon.generator(4));
    g4.discard(t % 7);
    dungeon.generator(4) = g4.state();
    Xorshift::xorshift_t<32> g5(dungeon.generator(5));
    g5.discard(t % 13);
    dungeon.generator(5) = g5.state();
}

// Each case must put exactly one element, null included, or all later elements would shift. The
// enclosing array is opened by the caller.
void write_dungeon(dungeon_state_t& dungeon, tdl::writer_t& writer) {
    for (const slot_t& slot : dungeon_slots) {
        switch (slot.kind) {
            case slot_t::gen:
                writer.put_uint(dungeon.generator(slot.g));
                break;
            case slot_t::u32:
                writer.put_uint(dungeon.*slot.u);
                break;
            case slot_t::i32:
                writer.put_int(dungeon.*slot.i);
                break;
            case slot_t::boolean:
                writer.put_bool(dungeon.*slot.b);
                break;
            case slot_t::real:
                writer.put_double(dungeon.real_value);
                break;
            case slot_t::claims: {
                const blob_t& bytes = dungeon.claim_map.blob();
                writer.put_binary(bytes.data(), bytes.data() + bytes.size());
                break;
            }
            case slot_t::pairs:
                // An empty map is saved as null, not as an empty array; read_pair_map treats both
                // alike.
                if (dungeon.pair_map.empty()) {
                    writer.put_null();
                } else {
                    auto triples = writer.begin_array();
                    for (const auto& [id, value] : dungeon.pair_map) {
                        writer.put_int(id);
                        writer.put_uint(value.first);
                        writer.put_int(value.second);
                    }
                }
                break;
            case slot_t::reserved:
                writer.put_null();
                break;
            case slot_t::extra:
                if (dungeon.extra == nullptr) {
                    writer.put_null();
                } else {
                    auto values = writer.begin_array();
                    for (const std::int32_t value : *dungeon.extra) {
                        writer.put_int(value);
                    }
                }
                break;
            case slot_t::marker:
                writer.put_uint(dungeon_marker);
                break;
        }
    }
}

// Does nothing once loaded. Without a valid blob the defaults alone become the record, which is
// how a new one starts.
void dungeon_state_t::ensure_loaded() {
    if (parts.loaded != 0) {
        return;
    }
    set_defaults();
    if (parts.blob_valid != 0) {
        read_document(u"dungeon", parts.blob, root_kind_t::array,
                      [&](const tdl::node_t& root) { read_dungeon(*this, root); });
    }
    parts.loaded = 1;
}

// A valid blob is returned without parsing it. When it is stale, the record is loaded first, so
// that a record never touched is written with its defaults. The reference points into parts, and
// its contents change at the next serialisation.
const blob_t& dungeon_state_t::blob() {
    if (parts.blob_valid == 0) {
        ensure_loaded();
        tdl::writer_t writer = tdl::writer_t::open_array();
        write_dungeon(*this, writer);
        parts.blob = writer.finish();
        parts.blob_valid = 1;
    }
    return parts.blob;
}

std::int32_t dungeon_state_t::claim(std::int32_t id) {
    if (id == 0) {
        return 0;
    }
    // Looks at the storage directly and only when both levels are loaded, so a repeated claim
    // neither parses anything nor makes a valid blob stale.
    if (parts.loaded != 0 && claim_map.parts().loaded != 0) {
        const auto found = claim_map.storage().find(id);
        if (found != claim_map.storage().end() && found->second == claimed) {
            return 0;
        }
    }
    ensure_loaded();
    // Must follow ensure_loaded: with the flag cleared earlier, an unloaded record would skip its
    // document and keep only defaults.
    parts.blob_valid = 0;
    // An absent id is inserted here as {0, 0}, so the first claim of id 7 turns it into {2, 1} and
    // returns 1.
    claim_state_t& state = claim_map.get_for_change()[id];
    // Reached for a taken id when the record or its map was not loaded yet; the result is 0,
    // though both blobs are already marked stale.
    if (state == claimed) {
        return 0;
    }
    state = claimed;
    return 1;
}

// Looks up with find, so asking about an unknown id does not insert it or mark a blob stale.
claim_state_t dungeon_state_t::claim_state(std::int32_t id) {
    if (id == 0) {
        return {};
    }
    ensure_loaded();
    const claim_map_t& claims = claim_map.get();
    const auto found = claims.find(id);
    return found != claims.end() ? found->second : claim_state_t{};
}

// Lists, queue and step map are appended to and not cleared, so the target should be a fresh
// record.
void read_dungeon2(dungeon2_state_t& d, const tdl::node_t& array) {
    assign_if(d.value_p, read_int(element(array, 0)));
    const tdl::node_t& ids = element(array, 1);
    if (const tdl::array_t* list = ids.array(); list != nullptr && !list->empty()) {
        const read_t<std::int32_t> width = read_int((*list)[0]);
        // The first element is the width of each entry. Requiring more than 1 keeps the value at
        // at + 1 inside the entry and stops a width of 0 from looping forever.
        if (width.ok && width.value > 1) {
            const auto w = static_cast<std::size_t>(width.value);
            // With [2, 5, 9, 6, 8] the entries are {5, 9} and {6, 8}. A wider entry has its extra
            // elements skipped, and an incomplete last one is dropped.
            for (std::size_t at = 1; at + w <= list->size(); at += w) {
                const read_t<std::int32_t> id = read_int((*list)[at]);
                const read_t<std::uint32_t> value = read_uint((*list)[at + 1]);
                const dungeon2_state_t::id_value_t entry{id.ok ? id.value : 0,
                                                         value.ok ? value.value : 0};
                if (entry.id != 0 && entry.value != 0xFFFFFFFFu) {
                    d.id_list.push_back(entry);
                }
            }
        }
    }
    assign_if(d.step_flag, read_bool(element(array, 2)));
    assign_if(d.step_counter_a, read_int(element(array, 3)));
    assign_if(d.value_q, read_uint(element(array, 4)));
    assign_if(d.value_r, read_int(element(array, 5)));
    if (const tdl::array_t* queue = element(array, 6).array()) {
        for (const tdl::node_t& node : *queue) {
            const read_t<std::uint32_t> value = read_uint(node);
            const std::uint32_t v = value.ok ? value.value : 0;
            // An unreadable element is queued as 0, while a stored value with all bits set is left
            // out.
            if (v != 0xFFFFFFFFu) {
                d.queue.push_back(v);
            }
        }
    }
    assign_if(d.step_counter_b, read_int(element(array, 7)));
    if (const tdl::array_t* steps = element(array, 8).array()) {
        // Unlike the flat triples of the pair map, each step entry is a nested array of its own.
        for (const tdl::node_t& entry : *steps) {
            const read_t<std::int32_t> id = read_int(element(entry, 0));
            if (!id.ok || id.value == 0) {
                continue;
            }
            pair_value_t& value = d.step_map[id.value];
            assign_if(value.first, read_uint(element(entry, 1)));
            assign_if(value.second, read_int(element(entry, 2)));
        }
    }
    read_reservations(d.reservations, element(array, 9));
}

// Opens its own array because the record is nested in a larger document. The order must match the
// fixed indices in read_dungeon2.
void write_dungeon2(const dungeon2_state_t& d, tdl::writer_t& writer) {
    auto record = writer.begin_array();
    writer.put_int(d.value_p);
    if (d.id_list.empty()) {
        writer.put_null();
    } else {
        auto ids = writer.begin_array();
        // The entry width that the reader steps by; it has to change together with the number of
        // values put per entry.
        writer.put_int(2);
        for (const dungeon2_state_t::id_value_t& entry : d.id_list) {
            writer.put_int(entry.id);
            writer.put_uint(entry.value);
        }
    }
    writer.put_bool(d.step_flag);
    writer.put_int(d.step_counter_a);
    writer.put_uint(d.value_q);
    writer.put_int(d.value_r);
    if (d.queue.empty()) {
        writer.put_null();
    } else {
        auto queue = writer.begin_array();
        for (const std::uint32_t value : d.queue) {
            writer.put_uint(value);
        }
    }
    writer.put_int(d.step_counter_b);
    if (d.step_map.empty()) {
        writer.put_null();
    } else {
        auto steps = writer.begin_array();
        for (const auto& [id, value] : d.step_map) {
            auto entry = writer.begin_array();
            writer.put_int(id);
            writer.put_uint(value.first);
            writer.put_int(value.second);
        }
    }
    write_reservations(d.reservations, writer);
}

}  // namespace tavrin::data
