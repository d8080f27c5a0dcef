/*
 * Converts the valet records and the growth kept per race to and from their documents. Valets are
 * stored by column, so both directions depend on one element order shared by the columns, while
 * builds are stored as one keyed array per race. Reading valets overlays records that already
 * exist, whereas reading a build replaces the whole record.
 */
#include "gamedata/sections/valet_sections.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <vector>

#include "gamedata/sections/section_values.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_node.h"

namespace tavrin::data {
namespace {

// The reader and the writer's switch spell out these columns by number, so all three must change
// together.
constexpr std::size_t valet_columns = 7;

void read_valets(valet_map_t& valets, const tdl::node_t& root) {
    const tdl::array_t* ids = element(root, 0).array();
    if (ids == nullptr) {
        return;
    }
    // Counts accepted ids, not positions in column 0: for ids [5, 0, 7], valet 7 takes element 1
    // of the other columns.
    std::size_t accepted = 0;
    for (const tdl::node_t& node : *ids) {
        const read_t<std::int32_t> id = read_int(node);
        if (!id.ok || id.value == 0) {
            continue;
        }
        auto [found, made] = valets.try_emplace(id.value);
        valet_record_t& valet = found->second;
        // Only a new entry gets the defaults, which also set `unit_id` to the map key. An existing
        // valet keeps its value wherever the document has none.
        if (made) {
            valet = make_valet_record(id.value);
        }
        const auto column = [&](std::size_t c) -> const tdl::node_t& {
            return element(element(root, c), accepted);
        };
        assign_if(valet.level.level, read_int(column(1)));
        assign_if(valet.level.best_level, read_int(column(2)));
        assign_if(valet.level.experience, read_int(column(3)));
        assign_if(valet.youkon[1], read_int(column(4)));
        assign_if(valet.youkon[2], read_int(column(5)));
        assign_if(valet.youkon[3], read_int(column(6)));
        // A repeated id counts too: it takes the next element of each column and overwrites what
        // the earlier one set.
        ++accepted;
    }
}

void write_valets(const valet_map_t& valets, tdl::writer_t& writer) {
    // Walks the whole map once per column. The map's ascending order is the same on each pass, so
    // the k-th element belongs to the same valet throughout.
    for (std::size_t c = 0; c < valet_columns; ++c) {
        auto column = writer.begin_array();
        for (const auto& [id, valet] : valets) {
            switch (c) {
                case 0:
                    writer.put_int(id);
                    break;
                case 1:
                    writer.put_int(valet.level.level);
                    break;
                case 2:
                    writer.put_int(valet.level.best_level);
                    break;
                case 3:
                    writer.put_int(valet.level.experience);
                    break;
                default:
                    // Columns 4, 5 and 6 map to youkon 1, 2 and 3; kind 0 has no column.
                    writer.put_int(valet.youkon[c - 3]);
                    break;
            }
        }
    }
}

// A decimal key as the number it names; false for any other text.
bool parse_key(const basic_string_t<char>& key, std::int32_t& out) {
    const char* first = key.c_str();
    const char* last = first + key.length();
    const std::from_chars_result parsed = std::from_chars(first, last, out);
    // Requiring the parse to end at `last` refuses "12a", though `out` then already holds 12. A
    // number too large for 32 bits fails through `ec`, and "-3" is accepted.
    return parsed.ec == std::errc() && parsed.ptr == last && first != last;
}

void read_builds(build_map_t& builds, const tdl::node_t& root) {
    const tdl::object_t* members = root.object();
    if (members == nullptr) {
        return;
    }
    for (const auto& [key, value] : *members) {
        std::int32_t race = 0;
        if (!parse_key(key, race) || race == 0 || !value.is_array()) {
            continue;
        }
        // Starting from a fresh record makes missing elements 0 instead of leaving values from an
        // earlier record of the race.
        build_record_t record;
        assign_if(record.youriki, read_int(element(value, 0)));
        assign_if(record.youriki_rank, read_int(element(value, 1)));
        assign_if(record.youkon[0], read_int(element(value, 2)));
        assign_if(record.youkon[1], read_int(element(value, 3)));
        assign_if(record.youkon[2], read_int(element(value, 4)));
        assign_if(record.best_exp, read_int(element(value, 5)));
        // The keys "5" and "05" both name race 5; the one visited later wins.
        builds[race] = record;
    }
}

void write_builds(const build_map_t& builds, tdl::writer_t& writer) {
    for (const auto& [race, record] : builds) {
        const std::string key = std::to_string(race);
        // The root is an object, so each key string must be followed directly by its value array.
        writer.put_string(key.c_str(), static_cast<int>(key.size()));
        auto value = writer.begin_array();
        // `best_exp` goes last although it is the first field of the struct; read_builds expects
        // this order.
        writer.put_int(record.youriki);
        writer.put_int(record.youriki_rank);
        writer.put_int(record.youkon[0]);
        writer.put_int(record.youkon[1]);
        writer.put_int(record.youkon[2]);
        writer.put_int(record.best_exp);
    }
}

}  // namespace

valet_record_t make_valet_record(std::int32_t unit_id) {
    valet_record_t valet;
    valet.unit_id = unit_id;
    if (const info::unitinf_t* unit = info::find_unitinf(unit_id)) {
        // The flag is not saved, so a loaded valet depends on the unit table at the moment its
        // record is made; an id without a unit record keeps 0.
        valet.command = unit->valet_command() ? 1 : 0;
    }
    return valet;
}

const section_codec_t<valet_map_t> valet_map_codec{
    [](valet_map_t& valets) { valets.clear(); },
    read_valets,
    write_valets,
    root_kind_t::array,
};

const section_codec_t<build_map_t> build_map_codec{
    [](build_map_t& builds) { builds.clear(); },
    read_builds,
    write_builds,
    root_kind_t::object,
};

}  // namespace tavrin::data
