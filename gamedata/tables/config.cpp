/*
 * Turns a configuration document into a table of tagged cells, converts single cells to the type a
 * reader asks for, and tests the checker cells. A load builds the cells apart from the table,
 * hands them over through keep and only then runs the checker test on them. Typed reads go through
 * convert, which signals an empty or valueless cell by an exception; read_or turns that into the
 * caller's default, to_checker_value into false. Failures end in log lines and defaults, not in
 * exceptions to the reader.
 */
#include "gamedata/tables/config.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/logstream.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_document.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::config {
namespace {

using detail::base_configinf_t;
using detail::monostate_exception;

// Where this module reports from, in the "file(line): error: " form of the
// validating readers; the line numbers are fixed parts of the messages.
constexpr char16_t module_name[] = u"battle/btConfig";
constexpr int line_checker_exception = 106;
constexpr int line_checker_unknown_exception = 108;
constexpr int line_read_exception = 121;
constexpr int line_read_unknown_exception = 123;
constexpr int line_unknown_type = 213;
constexpr int line_checker_value = 235;
constexpr int line_checker_missing = 237;

// Leaves the line open on the shared stream: the caller adds the message and closes it with
// LOG::endl. The prefix names battle/btConfig for either table.
LOG::logstream& begin_line(int line) {
    LOG::logstream& out = LOG::get_logstream();
    out << module_name << u'(' << line << u"): error: ";
    return out;
}

// A real truncated toward zero when the result lies in T's range; nothing
// for NaN and for values outside it (a bare conversion would be undefined).
template <class T>
std::optional<T> truncate_in_range(double v) {
    using limits = std::numeric_limits<T>;
    // NaN needs its own test: it compares false with both limits and would pass the range check
    // below.
    if (std::isnan(v)) {
        return std::nullopt;
    }
    // Truncating before comparing keeps values just above the limit: for a signed 32-bit T,
    // 2147483647.9 becomes 2147483647 and fits, while 2147483648.0 is refused. The limits of
    // 32-bit types are exact in a double; a 64-bit maximum would round up and admit a value one
    // too large.
    const double whole = std::trunc(v);
    if (whole < static_cast<double>(limits::min()) || whole > static_cast<double>(limits::max())) {
        return std::nullopt;
    }
    return tdl::truncate_to<T>(v);
}

template <class T>
std::optional<T> from_real(double v) {
    // Only integer targets can refuse a value; float and double targets yield a result for NaN and
    // infinities too.
    if constexpr (std::is_integral_v<T>) {
        return truncate_in_range<T>(v);
    } else if constexpr (std::is_same_v<T, float>) {
        return tdl::narrow_to_float(v);
    } else {
        return v;
    }
}

// The cell's value as T; nothing for a real that T cannot hold. Throws
// monostate_exception for an empty cell and std::bad_variant_access for a
// valueless one.
template <class T>
std::optional<T> convert(const base_configinf_t& cell) {
    switch (cell.index()) {
        case base_configinf_t::signed_int:
            // A signed cell read as unsigned wraps modulo 2^32, so -18104593 reads as 0xfeebbeef
            // and a checker mark stored as a signed number still matches.
            return static_cast<T>(cell.int_value());
        case base_configinf_t::unsigned_int:
            return static_cast<T>(cell.uint_value());
        case base_configinf_t::single:
            return from_real<T>(cell.float_value());
        case base_configinf_t::double_precision:
            return from_real<T>(cell.double_value());
        case base_configinf_t::boolean:
            return static_cast<T>(cell.bool_value() ? 1 : 0);
        case base_configinf_t::empty:
            throw monostate_exception();
        default:
            throw std::bad_variant_access();
    }
}

template <class T>
T read_or(const base_configinf_t& cell, T def) {
    try {
        return convert<T>(cell).value_or(def);
    } catch (const monostate_exception&) {
        // This handler has to precede the one for std::exception, the base class of
        // monostate_exception; otherwise every read of an empty cell would write a log line.
        return def;
    } catch (const std::exception& e) {
        begin_line(line_read_exception) << e.what() << LOG::endl;
        return def;
    } catch (...) {
        begin_line(line_read_unknown_exception) << u"exception." << LOG::endl;
        return def;
    }
}

// The cell's value as the checker line shows it.
void write_value(LOG::logstream& out, const base_configinf_t& cell) {
    switch (cell.index()) {
        case base_configinf_t::signed_int:
            out << cell.int_value();
            break;
        case base_configinf_t::unsigned_int:
            out << cell.uint_value();
            break;
        case base_configinf_t::single:
            out << static_cast<double>(cell.float_value());
            break;
        case base_configinf_t::double_precision:
            out << cell.double_value();
            break;
        case base_configinf_t::boolean:
            out << (cell.bool_value() ? 1 : 0);
            break;
        case base_configinf_t::empty:
            break;
        default:
            out << u'{' << std::bad_variant_access().what() << u'}';
            break;
    }
}

// The cell an element of the document becomes; elements of other kinds
// become empty cells and are reported.
base_configinf_t make_cell(const tdl::node_t& element, std::size_t index) {
    if (const std::uint8_t* value = element.value()) {
        const std::uint8_t* end = element.end();
        const tdl::string_table_t* table = element.table().get();
        // A number whose conversion is not ok breaks out of the switch to the report below, just
        // like an element of an unknown type.
        switch (tdl::type_of(*value)) {
            case tdl::type_t::signed_int:
                if (const auto c = tdl::to_int32(value, end, table); c.ok) {
                    return base_configinf_t(c.value);
                }
                break;
            case tdl::type_t::unsigned_int:
                if (const auto c = tdl::to_uint32(value, end, table); c.ok) {
                    return base_configinf_t(c.value);
                }
                break;
            case tdl::type_t::floating:
                if (const auto c = tdl::to_double(value, end, table); c.ok) {
                    const float narrow = tdl::narrow_to_float(c.value);
                    // 0.5 is the same in both widths and becomes a float cell; 0.1 changes when
                    // narrowed and stays a double. NaN never equals itself, so it stays a double
                    // as well.
                    if (static_cast<double>(narrow) == c.value) {
                        return base_configinf_t(narrow);
                    }
                    return base_configinf_t(c.value);
                }
                break;
            case tdl::type_t::false_value:
                return base_configinf_t(false);
            case tdl::type_t::true_value:
                return base_configinf_t(true);
            default:
                break;
        }
    }
    LOG::logstream& out = begin_line(line_unknown_type);
    out << u"unknown config type. " << index << u':';
    if (element.is_scalar()) {
        out << element.to_wide();
    } else {
        element.dump(out);
    }
    out << LOG::endl;
    // An empty cell is returned instead of the element being skipped, because the position is the
    // cell's id: a gap would shift all later ids.
    return base_configinf_t();
}

}  // namespace

namespace detail {

// Reached from as_int only when the cell is not already a signed integer, which the inline read
// answers itself.
std::int32_t base_configinf_t::converted_int(std::int32_t def) const {
    return read_or<std::int32_t>(*this, def);
}

float base_configinf_t::converted_float(float def) const {
    return read_or<float>(*this, def);
}

double base_configinf_t::converted_double(double def) const {
    return read_or<double>(*this, def);
}

bool base_configinf_t::to_checker_value(std::uint32_t& out) const {
    try {
        // Uses convert directly because read_or could not tell a failed read from a cell that
        // holds the default. `out` is written only on success.
        const std::optional<std::uint32_t> value = convert<std::uint32_t>(*this);
        if (!value) {
            return false;
        }
        out = *value;
        return true;
    } catch (const monostate_exception&) {
        return false;
    } catch (const std::exception& e) {
        begin_line(line_checker_exception) << e.what() << LOG::endl;
        return false;
    } catch (...) {
        begin_line(line_checker_unknown_exception) << u"exception." << LOG::endl;
        return false;
    }
}

}  // namespace detail

void table_t::load() {
    // Filled apart from the table and kept only when complete, so a failure halfway never leaves a
    // table with part of its cells.
    auto cells = std::make_unique<std::vector<cell_t>>();
    try {
        const tdl::loaded_document_t document =
            tdl::load_document({name_ ? name_ : u"", lowercase_keys_, required_});
        const tdl::array_t* elements = document.root.array();
        if (elements == nullptr) {
            // Caught by the handler at the end of this function, so a root of the wrong kind is
            // logged like any other reading failure.
            throw std::runtime_error("not array");
        }
        cells->reserve(elements->size());
        for (std::size_t i = 0; i < elements->size(); ++i) {
            try {
                cells->push_back(make_cell((*elements)[i], i));
            } catch (const std::exception& e) {
                // Reported with the element's position.
                ThrowDeserializeError(static_cast<unsigned>(i), e);
            }
        }
        keep(std::move(cells));
    } catch (const std::exception& e) {
        LogDeserializeError(name_ ? name_ : u"", e);
        // An empty vector, not null: ensure_loaded takes null as "not loaded yet", so with null
        // every later read would try the document again.
        keep(std::make_unique<std::vector<cell_t>>());
    }
    // Has to follow keep, which sets first_ and count_ for this lookup. After a failed load count_
    // is 0, so each checker id is logged as missing.
    check_ids(checkers_, [this](std::int32_t id) -> const cell_t* {
        // As unsigned, a negative id becomes a huge index (-1 gives 4294967295), so one comparison
        // rejects both ends of the range.
        const auto index = static_cast<std::uint32_t>(id);
        return index < count_ ? first_ + index : nullptr;
    });
}

void check_ids(std::span<const std::int32_t> ids,
               const std::function<const cell_t*(std::int32_t)>& lookup) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int32_t id = ids[i];
        const cell_t* cell = lookup(id);
        if (cell == nullptr) {
            begin_line(line_checker_missing)
                << u"mismatch config id. #" << id << u" checker" << i << LOG::endl;
            continue;
        }
        std::uint32_t value = 0;
        if (cell->to_checker_value(value) && value == checker_mark) {
            continue;
        }
        LOG::logstream& out = begin_line(line_checker_value);
        out << u"mismatch config id. #" << id << u" checker" << i << u" is ";
        write_value(out, *cell);
        out << LOG::endl;
    }
}

void reset() {
    // Pointers obtained earlier from cell() dangle after this; callers must fetch them again.
    btConfig().release();
}

}  // namespace tavrin::config
