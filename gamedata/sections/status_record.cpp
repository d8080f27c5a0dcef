/*
 * Loads and saves the player's status and the battle state of the valets, both kept as a blob
 * beside the parsed fields. Two flags in `parts` steer this: ensure_loaded parses when the fields
 * are not loaded, and blob() serialises when the bytes are not valid. The status document embeds
 * each valet's document as binary, so loading the status only hands the bytes over, and a valet
 * parses its own on its first ensure_loaded.
 */
#include "gamedata/sections/status_record.h"

#include <algorithm>

#include "gamedata/sections/section_values.h"
#include "gamedata/tables/config.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {

void read_conditions(condition_table_t& table, const tdl::node_t& root, std::size_t first) {
    const tdl::node_t& ids = element(root, first);
    const tdl::node_t& variants = element(root, first + 1);
    const tdl::node_t& values = element(root, first + 2);
    const tdl::array_t* id_list = ids.array();
    if (id_list == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < id_list->size(); ++i) {
        // The id list sets the number of entries. An unreadable id becomes 0 instead of being
        // skipped, and position i is used in all three arrays, so one bad element does not shift
        // the others.
        const read_t<std::int32_t> id = read_int((*id_list)[i]);
        const read_t<std::int32_t> variant = read_int(element(variants, i));
        const read_t<double> value = read_double(element(values, i));
        table.insert(make_condition_entry(id.ok ? id.value : 0, variant.ok ? variant.value : 0,
                                          value.ok ? value.value : 0.0));
    }
}

void write_conditions(const condition_table_t& table, tdl::writer_t& writer) {
    {
        // Each block ends one array before the next begins. The three passes must see the table in
        // the same order, because the reader joins ids, variants and values by position.
        auto ids = writer.begin_array();
        for (const condition_entry_t& entry : table) {
            writer.put_int(entry.id);
        }
    }
    {
        auto variants = writer.begin_array();
        for (const condition_entry_t& entry : table) {
            writer.put_int(entry.variant);
        }
    }
    auto values = writer.begin_array();
    for (const condition_entry_t& entry : table) {
        writer.put_double(entry.value);
    }
}

namespace {

// Runs the reader at most once per load. Without a valid blob the record keeps the defaults its
// caller has just set, and it counts as loaded all the same, so later calls return at once.
template <class Record, class Read>
void load_parts(Record& record, std::u16string_view key, Read read) {
    if (record.parts.loaded != 0) {
        return;
    }
    if (record.parts.blob_valid != 0) {
        read_document(key, record.parts.blob, root_kind_t::array,
                      [&](const tdl::node_t& root) { read(record, root); });
    }
    record.parts.loaded = 1;
}

}  // namespace

void read_valet_state(valet_state_t& valet, const tdl::node_t& root) {
    assign_if(valet.hp, read_double(element(root, 0)));
    read_conditions(valet.conditions, root, 1);
    assign_if(valet.value, read_int(element(root, 4)));
}

void write_valet_state(const valet_state_t& valet, tdl::writer_t& writer) {
    writer.put_double(valet.hp);
    write_conditions(valet.conditions, writer);
    writer.put_int(valet.value);
}

void valet_state_t::ensure_loaded() {
    // Defaults go in before the reader runs, since it leaves unreadable fields alone and inserts
    // conditions without clearing. The check keeps a loaded state from being wiped.
    if (parts.loaded == 0) {
        hp = DBL_MAX;
        conditions.clear();
        value = 0;
    }
    load_parts(*this, u"status", read_valet_state);
}

const blob_t& valet_state_t::blob() {
    if (parts.blob_valid == 0) {
        // Parsing comes first so that a state never loaded is written with its defaults.
        ensure_loaded();
        tdl::writer_t writer = tdl::writer_t::open_array();
        write_valet_state(*this, writer);
        parts.blob = writer.finish();
        parts.blob_valid = 1;
    }
    return parts.blob;
}

void read_status(status_state_t& status, const tdl::node_t& root) {
    const tdl::node_t& player = element(root, 0);
    assign_if(status.hp, read_double(element(player, 0)));
    assign_if(status.mp, read_int(element(player, 1)));
    assign_if(status.fullness, read_int(element(player, 2)));
    // Bypasses assign_if, whose plain static_cast is undefined for a double beyond the range of
    // float.
    if (const read_t<double> dp = read_double(element(player, 3)); dp.ok) {
        status.dp = tdl::narrow_to_float(dp.value);
    }
    read_conditions(status.conditions, player, 4);
    const tdl::array_t* entries = root.array();
    // Starts at 1 because element 0 is the player's array.
    for (std::size_t i = 1; entries != nullptr && i < entries->size(); ++i) {
        const tdl::node_t& entry = (*entries)[i];
        const read_t<std::int32_t> id = read_int(element(entry, 0));
        if (!id.ok || id.value == 0) {
            continue;
        }
        // A repeated id reaches the same valet state, so the later blob replaces the earlier one.
        valet_state_t& valet = status.valets[id.value];
        const tdl::byte_range_t bytes = element(entry, 1).get_binary();
        valet.parts.set_blob({bytes.first, bytes.second});
    }
}

// Takes the status as non-const because asking a valet for its blob may load and serialise that
// valet.
void write_status(status_state_t& status, tdl::writer_t& writer) {
    {
        auto player = writer.begin_array();
        writer.put_double(status.hp);
        writer.put_int(status.mp);
        writer.put_int(status.fullness);
        writer.put_float(status.dp);
        write_conditions(status.conditions, writer);
    }
    for (auto& [id, valet] : status.valets) {
        auto entry = writer.begin_array();
        writer.put_int(id);
        const blob_t& bytes = valet.blob();
        writer.put_binary(bytes.data(), bytes.data() + bytes.size());
    }
}

void status_state_t::ensure_loaded() {
    if (parts.loaded == 0) {
        hp = DBL_MAX;
        mp = 2147483647;
        fullness = 2147483647;
        dp = 0.0f;
        conditions.clear();
        // Destroys the valet states, so references to them do not survive a reload. The three
        // cached fields are left alone here.
        valets.clear();
    }
    load_parts(*this, u"status", read_status);
}

const blob_t& status_state_t::blob() {
    // While this flag is set the stored bytes are returned without looking at the valets, so a
    // change to a valet needs this flag cleared as well as the valet's own.
    if (parts.blob_valid == 0) {
        ensure_loaded();
        tdl::writer_t writer = tdl::writer_t::open_array();
        write_status(*this, writer);
        parts.blob = writer.finish();
        parts.blob_valid = 1;
    }
    return parts.blob;
}

std::int32_t status_state_t::hunger() const {
    // Raising the limit to at least 0 keeps the bounds in order, as std::clamp requires. With a
    // limit of 100, the default fullness 2147483647 gives 100 and -5 gives 0.
    const std::int32_t limit = std::max(config::get_int(3, 1), 0);
    return std::clamp(fullness, 0, limit);
}

void status_state_t::reset_caches() {
    // caches_reset compares against these same values, which are also the member defaults, so all
    // three places must change together.
    cached_sight_radius = 0;
    cached_passive_mask = -1;
    cached_passive_choice = 0;
}

}  // namespace tavrin::data
