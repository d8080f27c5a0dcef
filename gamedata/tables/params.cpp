#include "gamedata/tables/params.h"

#include <cmath>
#include <exception>
#include <string>

#include "base/logstream.h"
#include "gamedata/tables/process_data.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_lookup.h"

namespace tavrin::info {
namespace {

constexpr char16_t document_name[] = u"btParam";
// Where the table reports from, in the "file(line): warning: " form of the
// validating readers.
constexpr char16_t para_module_name[] = u"gamedata/params";
constexpr int line_root_type = 1;

const tdl::node_t& empty_value() {
    static const tdl::node_t empty;
    return empty;
}

// The member `key` of an entry, or null.
const tdl::node_t* member(const tdl::node_t& entry, std::string_view key) {
    const tdl::object_t* object = entry.object();
    if (object == nullptr) {
        return nullptr;
    }
    const auto found = object->find(basic_string_t<char>(key));
    return found != object->end() ? &found->second : nullptr;
}

// The node's number when it is one: an integer, unsigned or real scalar
// (text, booleans and null are not numbers).
bool number_of(const tdl::node_t& node, double& out) {
    if (!node.is_scalar()) {
        return false;
    }
    const tdl::converted_t<double> converted =
        tdl::to_double(node.value(), node.end(), node.table().get());
    if (!converted.ok) {
        return false;
    }
    out = converted.value;
    return true;
}

// The first element at or after `index` that satisfies `accept`; when the
// index is past the end (or negative), the last element if it satisfies it.
template <class Accept>
const tdl::node_t* element_from(const tdl::array_t& array, std::int32_t index, Accept&& accept) {
    if (index >= 0 && static_cast<std::size_t>(index) < array.size()) {
        for (std::size_t i = static_cast<std::size_t>(index); i < array.size(); ++i) {
            if (accept(array[i])) {
                return &array[i];
            }
        }
        return nullptr;
    }
    if (array.empty() || !accept(array.back())) {
        return nullptr;
    }
    return &array.back();
}

// The id of a candidate element: its value as an integer, 0 when it is not
// a number.
std::int32_t candidate_id(const tdl::node_t& node) {
    return tdl::value_ref_t(node).get_int(0);
}

}  // namespace

void para_table_t::load() {
    loaded_ = true;
    // The old table goes first, so that its entries cannot outlive it.
    entries_.clear();
    document_ = {};
    try {
        document_ = tdl::load_document({std::u16string(document_name), false, false});
        const tdl::object_t* root = document_.root.object();
        if (root == nullptr) {
            if (document_.buffer) {
                LOG::get_logstream()
                    << para_module_name << u'(' << line_root_type << u"): warning: "
                    << document_name << u" root is not an object." << LOG::endl;
            }
            return;
        }
        for (const auto& [key, value] : *root) {
            if (!value.is_object()) {
                continue;
            }
            const std::int32_t id = tdl::text_to_int32(key.view());
            if (id != 0) {
                entries_[id] = &value;
            }
        }
    } catch (const std::exception& e) {
        LogDeserializeError(document_name, e);
        entries_.clear();
        document_ = {};
    }
}

const tdl::node_t& para_table_t::find(std::int32_t id) {
    const auto& all = entries();
    const auto found = all.find(id);
    return found != all.end() ? *found->second : empty_value();
}

const std::unordered_map<std::int32_t, const tdl::node_t*>& para_table_t::entries() {
    if (!loaded_) {
        load();
    }
    return entries_;
}

void para_table_t::reset() {
    entries_.clear();
    document_ = {};
    loaded_ = false;
}

const tdl::node_t& find_para(std::int32_t id) {
    return data::process_data().para_table.find(id);
}

void reset_para() {
    data::process_data().para_table.reset();
}

double para_number(const tdl::node_t& entry, std::string_view key, double def) {
    const tdl::node_t* value = member(entry, key);
    if (value == nullptr) {
        return def;
    }
    double number = 0.0;
    if (const tdl::array_t* array = value->array()) {
        for (const tdl::node_t& element : *array) {
            if (number_of(element, number)) {
                return number;
            }
        }
        return def;
    }
    return number_of(*value, number) ? number : def;
}

double para_number_at(const tdl::node_t& entry, std::string_view key, std::int32_t index,
                      double def) {
    const tdl::node_t* value = member(entry, key);
    if (value == nullptr) {
        return def;
    }
    double number = 0.0;
    if (const tdl::array_t* array = value->array()) {
        // An empty array has no last element to fall back on.
        const tdl::node_t* found = element_from(
            *array, index, [&](const tdl::node_t& node) { return number_of(node, number); });
        return found != nullptr ? number : def;
    }
    return number_of(*value, number) ? number : def;
}

std::int32_t para_deliverable_count(const tdl::node_t& entry) {
    const tdl::node_t* deliverable = member(entry, "deliverable");
    const tdl::array_t* sets = deliverable != nullptr ? deliverable->array() : nullptr;
    return sets != nullptr ? static_cast<std::int32_t>(sets->size()) : 0;
}

weighted_ids_t para_deliverable(const tdl::node_t& entry, std::int32_t index, bool divide) {
    weighted_ids_t result;
    const tdl::node_t* deliverable = member(entry, "deliverable");
    const tdl::array_t* sets = deliverable != nullptr ? deliverable->array() : nullptr;
    if (sets == nullptr) {
        return result;
    }
    const tdl::node_t* chosen =
        element_from(*sets, index, [](const tdl::node_t& node) { return node.is_object(); });
    if (chosen == nullptr) {
        return result;
    }
    // Adds {w, id} unless the id is 0 or the weight would leave the list
    // without a positive finite total (NaN passes "w <= 0"; an infinite or
    // overflowing total would make every share of the draw 0).
    const auto add = [&result](double w, std::int32_t id) {
        if (id != 0 && w > 0.0 && std::isfinite(result.total + w)) {
            result.add(w, id);
        }
    };
    for (const auto& [key, value] : *chosen->object()) {
        double weight = tdl::text_to_double(key.view());
        if (!(weight > 0.0) || !std::isfinite(weight)) {
            continue;
        }
        if (const tdl::array_t* ids = value.array()) {
            if (divide && !ids->empty()) {
                weight /= static_cast<double>(ids->size());
            }
            for (const tdl::node_t& element : *ids) {
                add(weight, candidate_id(element));
            }
            continue;
        }
        add(weight, candidate_id(value));
    }
    return result;
}

unit_candidates_t drop_candidates(const tdl::node_t& entry, std::int32_t index) {
    unit_candidates_t result;
    for (const weighted_id_t& candidate : para_deliverable(entry, index, false).entries) {
        if (const unitinf_t* unit = find_unitinf(candidate.id)) {
            result.entries.push_back({candidate.weight, unit});
            result.total += candidate.weight;
        }
    }
    return result;
}

}  // namespace tavrin::info
