#pragma once

// The parameter document "btParam": free-form tuning values of battle
// objects (traps, summoned and delivered units, area effects), a
// value-format document in the data folder ("data\btParam.dat", language
// folder first), read once on first use into the process-wide parameter
// table.
//
// Document: the root is an object. Each member whose value is an object and
// whose key reads as a decimal integer other than 0 is one entry, keyed by
// that integer (of two keys that read as the same id, the later member
// wins). Inside an entry each key names one parameter: a number, an array of
// values, or for "deliverable" an array of candidate sets, each an object
// whose member keys are weights (decimal or floating-point text) and whose
// values are a unit id or an array of unit ids.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gamedata/tables/weighted_ids.h"
#include "tlib/tdl_document.h"
#include "tlib/tdl_node.h"

namespace tavrin::info {

struct unitinf_t;

// The parameter table: the document and its entries by id.
class para_table_t {
public:
    para_table_t() = default;
    para_table_t(const para_table_t&) = delete;
    para_table_t& operator=(const para_table_t&) = delete;

    // The entry of `id`, or the empty value (every key absent) when there is
    // none. The first call after construction or reset reads the document;
    // a missing or unreadable document leaves the table empty.
    const tdl::node_t& find(std::int32_t id);
    // The entries by id (reading the document first when needed).
    const std::unordered_map<std::int32_t, const tdl::node_t*>& entries();
    // Destroys the table; the next lookup reads the document again. Entry
    // references handed out before are invalid from then on.
    void reset();
    bool is_loaded() const noexcept { return loaded_; }

private:
    void load();

    bool loaded_ = false;
    tdl::loaded_document_t document_;
    std::unordered_map<std::int32_t, const tdl::node_t*> entries_;
};

// The process-wide table's lookup (gamedata/tables/process_data.h), and its
// destruction by the reset of all game data. Callers look an object's
// parameters up by its id with bit 0x00800000 cleared.
const tdl::node_t& find_para(std::int32_t id);
void reset_para();

// The number of `key`: the first element of its array that is a number
// (integer, unsigned or real), or its number; `def` otherwise.
double para_number(const tdl::node_t& entry, std::string_view key, double def);

// The number of `key` at `index` (the index the caller's selector answers):
//  - an array with the index inside it: the first number at or after the
//    index, `def` when none follows;
//  - an index past the end (a negative index counts as past the end): the
//    last element when it is a number, `def` for an empty array;
//  - a plain number as it is; anything else `def`.
double para_number_at(const tdl::node_t& entry, std::string_view key, std::int32_t index,
                      double def);

// The candidates of "deliverable" at `index`: the first object at or after
// the index, or the last element when the index is past the end (or
// negative) and that is an object. For each member, in document order, the
// key read as a weight w; members whose w is not a positive finite number
// are skipped. An array of ids adds {w, id} for each non-zero id (with
// `divide`, w is first divided by the array's length); a single id adds {w,
// id} when it is not 0. The total is the sum of the added weights; a weight
// that would make it overflow (or that division brought to 0) is left out.
// Empty when "deliverable" is not an array or no candidate set is found.
weighted_ids_t para_deliverable(const tdl::node_t& entry, std::int32_t index, bool divide);
// The number of elements of "deliverable"; 0 when it is not an array.
std::int32_t para_deliverable_count(const tdl::node_t& entry);

// The deliverable candidates at `index` without division, each id replaced
// by its unit record; ids without a record are left out with their weight.
struct unit_candidate_t {
    double weight = 0.0;
    const unitinf_t* unit = nullptr;
};
struct unit_candidates_t {
    std::vector<unit_candidate_t> entries;
    double total = 0.0;
};
unit_candidates_t drop_candidates(const tdl::node_t& entry, std::int32_t index);

}  // namespace tavrin::info
