/*
 * Reads and writes sets and maps of integer ids as flat arrays, and bundles these functions into
 * codecs for the lazy sections. The readers add to the container without clearing it, so the
 * codec's reset has to run first; the writers fill an array that the caller has already opened.
 */
#include "gamedata/sections/lazy_ids.h"

#include <cstddef>
#include <limits>

#include "gamedata/sections/section_values.h"

namespace tavrin::data {

void read_id_set(id_set_t& ids, const tdl::node_t& array) {
    const tdl::array_t* elements = array.array();
    if (elements == nullptr) {
        return;
    }
    // [5, 0, 5, 3] read into an empty set gives {3, 5}: the duplicate collapses.
    for (const tdl::node_t& element : *elements) {
        const read_t<std::int32_t> id = read_int(element);
        if (id.ok && id.value != 0) {
            ids.insert(id.value);
        }
    }
}

void write_id_set(const id_set_t& ids, tdl::writer_t& writer) {
    for (const std::int32_t id : ids) {
        writer.put_int(id);
    }
}

void read_id_map(id_map_t& ids, const tdl::node_t& array) {
    const tdl::array_t* elements = array.array();
    if (elements == nullptr) {
        return;
    }
    // Comparing i + 1 with the size avoids size() - 1, which would wrap for an empty array. A
    // skipped key still advances by two, so later pairs stay aligned.
    for (std::size_t i = 0; i + 1 < elements->size(); i += 2) {
        const read_t<std::int32_t> key = read_int((*elements)[i]);
        if (!key.ok || key.value == std::numeric_limits<std::int32_t>::min()) {
            continue;
        }
        const read_t<std::int32_t> value = read_int((*elements)[i + 1]);
        ids[key.value] = value.ok ? value.value : 0;
    }
}

void write_id_map(const id_map_t& ids, tdl::writer_t& writer) {
    for (const auto& [key, value] : ids) {
        writer.put_int(key);
        writer.put_int(value);
    }
}

// The kind must match the functions: blob() opens the root by it, and read_document calls the
// reader only for a root of that kind.
const section_codec_t<id_set_t> id_set_codec{
    [](id_set_t& ids) { ids.clear(); },
    read_id_set,
    write_id_set,
    root_kind_t::array,
};

const section_codec_t<id_map_t> id_map_codec{
    [](id_map_t& ids) { ids.clear(); },
    read_id_map,
    write_id_map,
    root_kind_t::array,
};

}  // namespace tavrin::data
