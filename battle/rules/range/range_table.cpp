/*
 * Reads the skill range table from its document and finds the row for a skill's range id, size,
 * party and passives. Parsing stores rows written as arrays at once and holds rows written as
 * objects back until their base row is known. A lookup loads the table on first use, picks a row
 * by id and size, shifts the id by the companion count where the row asks for it, and then tries
 * higher ids for range extensions. The rows found are pointers into the shared table, not copies.
 */
#include "battle/rules/range/range_table.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "battle/rules/range/range_request.h"
#include "gamedata/party/valets.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_document.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_lookup.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::battle::logic {

namespace {

// Blanks, a sign, then a digit: a text that names a number.
bool is_numeric_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    // What follows the first digit is not checked: "12abc" passes, while ".5" and an empty text do
    // not.
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// One number of an offset list. Floats and texts saturate and NaN counts as
// unset: a bare conversion of them would be undefined.
std::int32_t read_coordinate(const tdl::node_t& node) {
    const std::uint8_t* value = node.value();
    if (value == nullptr) {
        return unset_coordinate;
    }
    const std::uint8_t* end = node.end();
    const tdl::string_table_t* table = node.table().get();
    switch (tdl::type_of(*value)) {
        case tdl::type_t::signed_int:
        case tdl::type_t::unsigned_int: {
            const auto read = tdl::to_int32(value, end, table);
            return read.ok ? read.value : unset_coordinate;
        }
        case tdl::type_t::floating: {
            const auto read = tdl::to_double(value, end, table);
            if (!read.ok || std::isnan(read.value)) {
                return unset_coordinate;
            }
            return tdl::truncate_to_int32(read.value);
        }
        case tdl::type_t::string:
        case tdl::type_t::table_ref: {
            const auto text = tdl::to_text(value, end, table);
            const std::string_view view(reinterpret_cast<const char*>(text.value.data()),
                                        text.value.size());
            // Without this test, a text that names no number could not be told apart from a real
            // coordinate.
            return is_numeric_text(view) ? tdl::text_to_int32(view) : unset_coordinate;
        }
        default:
            return unset_coordinate;
    }
}

std::int32_t name_number(const tdl::object_t::key_type& name) {
    return tdl::text_to_int32(std::string_view(name.data(), name.size()));
}

// The result points into the object, so it must not outlive it; null when there is no such member.
const tdl::node_t* member(const tdl::object_t& object, const char* name) {
    const auto found = object.find(tdl::object_t::key_type(std::string_view(name)));
    return found != object.end() ? &found->second : nullptr;
}

std::int32_t member_int(const tdl::object_t& object, const char* name, std::int32_t def) {
    const tdl::node_t* node = member(object, name);
    return node != nullptr ? tdl::value_ref_t(*node).get_int(def) : def;
}

std::uint32_t member_uint(const tdl::object_t& object, const char* name, std::uint32_t def) {
    const tdl::node_t* node = member(object, name);
    return node != nullptr ? tdl::value_ref_t(*node).get_uint(def) : def;
}

rangeinf_t plain_row(std::int32_t id, std::int32_t size, const tdl::array_t& elements) {
    rangeinf_t row;
    row.id = id;
    row.size = size;
    // The elements are the option word, then either one shape for every facing or the north and
    // north-east shapes. Elements after the third are ignored, and an empty array gives option 0
    // and no offsets.
    row.option = elements.empty() ? 0 : tdl::value_ref_t(elements[0]).get_uint(0);
    // An option word alone gives a row without offsets.
    const bool directional = elements.size() >= 3;
    row.offsets = make_offsets(directional);
    if (directional) {
        read_offset_list((*row.offsets->directional)[0], elements[1]);
        read_offset_list((*row.offsets->directional)[1], elements[2]);
    } else if (elements.size() == 2) {
        read_offset_list(row.offsets->lists[0], elements[1]);
        // List 1 must hold the shape too, because the in-line copy of a row without directions is
        // made by filtering that list.
        row.offsets->lists[1] = row.offsets->lists[0];
    }
    return row;
}

// A row that names another row as its base, waiting until that base is in the table.
struct pending_row_t {
    range_key_t base;
    std::uint32_t option = 0;
};

// Rows with the same base and the same low option byte share one offsets object. Options 0x1 and
// 0x101 give the same key, since only the low byte takes part.
struct derived_key_t {
    range_key_t base;
    std::uint32_t low_byte = 0;

    friend auto operator<=>(const derived_key_t&, const derived_key_t&) = default;
};

struct derived_entry_t {
    std::shared_ptr<rangeinf_t::offsets_t> offsets;
    std::uint32_t option = 0;
};

// Repeats passes over the waiting rows until one stores nothing, so chains resolve whatever their
// key order: if A is based on B and B on a plain row, A may have to wait for the second pass. Rows
// whose base is missing, or that depend on each other in a circle, are left in `pending` and do
// not reach the table.
void resolve_derived(range_table_t& table, std::map<range_key_t, pending_row_t>& pending) {
    std::map<derived_key_t, derived_entry_t> cache;
    bool stored = true;
    while (stored && !pending.empty()) {
        stored = false;
        for (auto it = pending.begin(); it != pending.end();) {
            const pending_row_t& wanted = it->second;
            const derived_key_t cache_key{wanted.base, wanted.option & 0xFFu};
            auto entry = cache.find(cache_key);
            if (entry == cache.end()) {
                const auto base = table.rows.find(wanted.base);
                if (base != table.rows.end()) {
                    derived_entry_t made;
                    // With a low byte of 0 the row shares its base's object, so a facing list made
                    // through one row is there for the other as well. Otherwise it gets a copy,
                    // and the footprint dropped from it is that of the base's size, not of the new
                    // row's. The dereference relies on every stored row having an offsets object,
                    // which plain_row and this function both provide.
                    made.offsets =
                        cache_key.low_byte == 0
                            ? base->second.offsets
                            : derive_offsets(*base->second.offsets, wanted.option,
                                             static_cast<std::int32_t>(wanted.base.size));
                    made.option =
                        base->second.option | (wanted.option & range_option::perceive_in_line);
                    entry = cache.emplace(cache_key, std::move(made)).first;
                }
            }
            if (entry == cache.end()) {
                ++it;
                continue;
            }
            rangeinf_t row;
            row.id = static_cast<std::int32_t>(it->first.id);
            row.size = static_cast<std::int32_t>(it->first.size);
            row.offsets = entry->second.offsets;
            // The higher bits come from the base alone, and of the low byte only 0x2 survives,
            // from either side. A base option of 0x1005 with a wanted option of 0x3 gives 0x1007
            // in the cache and 0x1002 in the row.
            row.option = (entry->second.option & 0xFFFFFF00u) |
                         (entry->second.option & range_option::perceive_in_line);
            table.rows[it->first] = std::move(row);
            it = pending.erase(it);
            // A new row may be the base that a skipped one waits for, so another pass is needed.
            stored = true;
        }
    }
}

// The row of `id` at `size` or the next smaller size down to 1.
rangeinf_t* row_at_or_below(range_table_t& table, std::int64_t id, std::int32_t size) {
    // The id comes in as 64 bits because the companion rule adds to it; a sum outside the 32-bit
    // range matches no row.
    if (id < INT32_MIN || id > INT32_MAX) {
        return nullptr;
    }
    // Only sizes some row has are tried, largest first: a size read from a
    // table or a save can be huge, and counting down from it one by one
    // would take billions of lookups.
    std::int32_t s = size;
    while (s >= 1) {
        // Relies on keys being ordered by size before id: the entry before this bound has the
        // largest size not above s. With sizes 1 and 3 in the table and s = 5, size 3 is tried
        // first, then s becomes 2 and size 1 is tried.
        auto above = table.rows.upper_bound({static_cast<std::uint32_t>(s), UINT32_MAX});
        if (above == table.rows.begin()) {
            return nullptr;
        }
        const auto present = static_cast<std::int32_t>(std::prev(above)->first.size);
        if (present < 1) {
            return nullptr;
        }
        const auto found = table.rows.find(range_key(static_cast<std::int32_t>(id), present));
        if (found != table.rows.end()) {
            return &found->second;
        }
        s = present - 1;
    }
    return nullptr;
}

// Steps 2 to 4 of the lookup: the row by size, then the companion rule.
rangeinf_t* base_row(range_table_t& table, std::int32_t id, std::int32_t size,
                     std::size_t companions) {
    rangeinf_t* row = row_at_or_below(table, id, size);
    if (row == nullptr || companions == 1) {
        return row;
    }
    // Parties of 0 and 2 both step by 1, and 3 companions step by 2. The party of exactly 1 has
    // already returned with the unshifted row.
    const std::int64_t step = companions == 0 ? 1 : static_cast<std::int64_t>(companions) - 1;
    // The lookup of the shifted id applies the rule again to its own row.
    std::int64_t current = id;
    // With id 100 and a step of 2, id 102 is tried next, and 104 if the row found carries the bit
    // too. The loop ends because the id grows each time and the table is finite; when a shifted id
    // has no row, the last row found is kept.
    while ((row->option & range_option::companions) != 0) {
        current += step;
        rangeinf_t* shifted = row_at_or_below(table, current, size);
        if (shifted == nullptr) {
            break;
        }
        row = shifted;
    }
    return row;
}

}  // namespace

void read_offset_list(offset_list_t& out, const tdl::node_t& value) {
    const tdl::array_t* numbers = value.array();
    if (numbers == nullptr) {
        return;
    }
    // The numbers are x and y in turn, and an odd one left at the end is ignored. Offsets are
    // appended, so what `out` already holds stays.
    for (std::size_t i = 0; i + 1 < numbers->size(); i += 2) {
        out.push_back({read_coordinate((*numbers)[i]), read_coordinate((*numbers)[i + 1])});
    }
}

range_table_t parse_range_table(const tdl::node_t& root) {
    range_table_t table;
    const tdl::object_t* ids = root.object();
    if (ids == nullptr) {
        return table;
    }
    std::map<range_key_t, pending_row_t> pending;
    for (const auto& [id_name, sizes_node] : *ids) {
        const tdl::object_t* sizes = sizes_node.object();
        if (sizes == nullptr) {
            continue;
        }
        const std::int32_t id = name_number(id_name);
        for (const auto& [size_name, row_node] : *sizes) {
            const std::int32_t size = name_number(size_name);
            const range_key_t key = range_key(id, size);
            if (const tdl::array_t* elements = row_node.array()) {
                table.rows[key] = plain_row(id, size, *elements);
            } else if (const tdl::object_t* derived = row_node.object()) {
                // A base may come later in the document than the row that names it, so only the
                // reference is noted here. A missing id counts as 0 and a missing volume as 1.
                pending[key] = {
                    range_key(member_int(*derived, "id", 0), member_int(*derived, "volume", 1)),
                    member_uint(*derived, "option", 0)};
            }
        }
    }
    // Must come after the loop, when all plain rows are stored.
    resolve_derived(table, pending);
    return table;
}

range_table_t& load_range_table(std::shared_ptr<range_table_t>& slot) {
    if (slot != nullptr) {
        return *slot;
    }
    // The slot gets an empty table before the document is read. After a failed load that table
    // stays, so later calls neither read the document nor log again.
    slot = std::make_shared<range_table_t>();
    const tdl::loaded_document_t document = tdl::load_document({u"btRange", false, false});
    if (!document.root.is_object()) {
        // Without the table every skill is arealess: worth one line.
        LogPrintfW(u"error: btRange: no range table could be read; skills reach no cells");
        return *slot;
    }
    *slot = parse_range_table(document.root);
    return *slot;
}

// The row without extensions is the fallback throughout: it is returned when its option lacks the
// extension bit, when the request has no extensions, when their sum is not positive, or when no
// higher id in reach has a row. Sizes below 1 find nothing.
rangeinf_t* find_range_in(range_table_t& table, const range_request_t& request, std::int32_t size,
                          std::size_t companions) {
    if (size < 1) {
        return nullptr;
    }
    rangeinf_t* row = base_row(table, request.range_id, size, companions);
    if (row == nullptr || (row->option & range_option::extensions) == 0 ||
        request.extensions.empty()) {
        return row;
    }
    // e can be any size: the ids id + e down to id + 1 are walked only where
    // rows exist, in 64 bits, so a huge e neither overflows nor loops long.
    std::int64_t e = 0;
    for (const auto& [passive, count] : request.extensions) {
        // A passive with value 1 held twice and one with value 2 held once give e = 4.
        e += static_cast<std::int64_t>(passive->parameter(0)) * count;
    }
    if (e <= 0) {
        return row;
    }
    // The reach is counted from the requested id, not from the id that the companion rule may have
    // shifted to. For id 100 and e = 4 it runs from 101 to 104.
    const std::int64_t low = static_cast<std::int64_t>(request.range_id) + 1;
    const std::int64_t high = static_cast<std::int64_t>(request.range_id) + e;
    // Sorted in descending order, so the loop below meets the highest id first; an id with rows at
    // several sizes is kept once.
    std::set<std::int32_t, std::greater<>> present;
    for (const auto& [key, candidate] : table.rows) {
        // The sizes are compared as signed numbers, so a negative size stored in the unsigned key
        // is left out.
        if (static_cast<std::int32_t>(key.size) >= 1 &&
            static_cast<std::int32_t>(key.size) <= size && candidate.id >= low &&
            candidate.id <= high) {
            present.insert(candidate.id);
        }
    }
    for (const std::int32_t id : present) {
        // The companion rule applies to the extended id as well, so the row returned can have an
        // id beyond `high`.
        if (rangeinf_t* extended = base_row(table, id, size, companions)) {
            return extended;
        }
    }
    return row;
}

rangeinf_t* find_range(std::shared_ptr<range_table_t>& slot, const range_request_t& request,
                       std::int32_t size) {
    range_table_t& table = load_range_table(slot);
    // The companion count is read on each call, so the same request can give another row once the
    // party changes.
    return find_range_in(table, request, size, data::active_valet_count());
}

}  // namespace tavrin::battle::logic
