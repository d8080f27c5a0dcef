#pragma once

// The battle configuration's tables and cells: numbered cells of tuning
// values read from the value-format documents "btConfig" (the battle
// configuration) and "btConfigL" (the layout of the battle display). The
// process-wide tables and the reads by id are in gamedata/tables/config.h.
//
// Every reader names a cell id and brings its own default, so a missing
// file, a missing cell or an empty cell never stops the game. Some ids are
// checker cells that must hold the mark 0xfeebbeef; a document whose cells
// have shifted is reported in the log when it loads.
//
// Log lines of this module have the form
//   battle/btConfig(LINE): error: MESSAGE
// with fixed line numbers; the loader's own failure is the document reader's
// "deserialize." line (tlib/tdl_document.h).
//
// Used on the user-interface thread only; nothing is locked.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tavrin::config {

namespace detail {

// Raised inside a typed read of an empty cell and caught there at once.
class monostate_exception : public std::exception {
public:
    const char* what() const noexcept override { return "btConfig irregular value"; }
};

// One cell: a tagged value. The loader makes only the alternatives 0 to 5; a
// cell that lost its value during an assignment is valueless (-1), and every
// read of it fails.
class base_configinf_t {
public:
    enum index_t : std::int32_t {
        valueless = -1,
        empty = 0,
        signed_int = 1,
        unsigned_int = 2,
        single = 3,
        double_precision = 4,
        boolean = 5,
    };

    constexpr base_configinf_t() noexcept {}
    constexpr explicit base_configinf_t(std::int32_t v) noexcept : i_(v), index_(signed_int) {}
    constexpr explicit base_configinf_t(std::uint32_t v) noexcept : u_(v), index_(unsigned_int) {}
    constexpr explicit base_configinf_t(float v) noexcept : f_(v), index_(single) {}
    constexpr explicit base_configinf_t(double v) noexcept : d_(v), index_(double_precision) {}
    constexpr explicit base_configinf_t(bool v) noexcept : b_(v), index_(boolean) {}
    // A cell without a value, as an assignment that failed half-way leaves it.
    static constexpr base_configinf_t make_valueless() noexcept {
        base_configinf_t cell;
        cell.index_ = valueless;
        return cell;
    }

    std::int32_t index() const noexcept { return index_; }

    // The value converted to the type: integers and booleans by the usual
    // conversions (unsigned values as unsigned, booleans as 0 or 1), floats
    // and doubles toward zero for integers. An empty cell, and a float or
    // double that is NaN or outside the integer's range, gives `def` without
    // a log line; a valueless cell gives `def` and logs the failure (line
    // 121, or 123 "exception." for an exception that is not a standard one).
    std::int32_t as_int(std::int32_t def) const {
        return index_ == signed_int ? i_ : converted_int(def);
    }
    float as_float(float def) const { return index_ == single ? f_ : converted_float(def); }
    double as_double(double def) const {
        return index_ == double_precision ? d_ : converted_double(def);
    }

    // The checker reading: the value as an unsigned 32-bit number (signed
    // values as stored, floats and doubles truncated when they fit, booleans
    // 0 or 1); false for an empty cell or a float out of range, silently,
    // and for a valueless cell with the log line 106 (108 for an exception
    // that is not a standard one).
    bool to_checker_value(std::uint32_t& out) const;

    // The stored alternatives, for printing: meaningful only for the cell's
    // own index.
    std::int32_t int_value() const noexcept { return i_; }
    std::uint32_t uint_value() const noexcept { return u_; }
    float float_value() const noexcept { return f_; }
    double double_value() const noexcept { return d_; }
    bool bool_value() const noexcept { return b_; }

private:
    // The reads of the other alternatives.
    std::int32_t converted_int(std::int32_t def) const;
    float converted_float(float def) const;
    double converted_double(double def) const;

    union {
        std::int32_t i_;
        std::uint32_t u_;
        float f_;
        double d_ = 0.0;
        bool b_;
    };
    std::int32_t index_ = empty;
};
static_assert(sizeof(base_configinf_t) == 16);

}  // namespace detail

using cell_t = detail::base_configinf_t;

// The mark every checker cell holds.
inline constexpr std::uint32_t checker_mark = 0xfeebbeef;

// The checker ids of "btConfig" (checker numbers 0 to 17 in this order) and
// of "btConfigL" (checker number 0).
inline constexpr std::int32_t btconfig_checkers[] = {84,  101, 106, 116, 126, 144, 154, 160, 164,
                                                     181, 186, 193, 205, 224, 227, 232, 236, 247};
inline constexpr std::int32_t btconfig_l_checkers[] = {2};

// One configuration table, loaded from its document on its first read.
class table_t {
public:
    // `name`: the document's name ("btConfig"), a constant that outlives the
    // table; `checkers`: the checker ids, in checker order (kept by
    // reference).
    constexpr table_t(const char16_t* name, std::span<const std::int32_t> checkers) noexcept
        : name_(name), checkers_(checkers) {}
    table_t(const table_t&) = delete;
    table_t& operator=(const table_t&) = delete;

    const char16_t* name() const noexcept { return name_; }

    // Loads the table unless it is loaded (good or bad).
    void ensure_loaded() {
        if (!cells_) {
            load();
        }
    }

    // Reads the document "data\NAME.dat" (the language folder first) into
    // new cells, in order:
    //  1. the root must be an array, else "not array" (a missing or empty
    //     file included);
    //  2. element i becomes cell i: signed integer (1), unsigned integer (2),
    //     real (a float (3) when it survives the round trip through float,
    //     else a double (4)), false or true (5); any other element becomes an
    //     empty cell with the line 213 "unknown config type. I:TEXT";
    //  3. on success the new cells replace the old ones; when reading fails,
    //     the reader's "deserialize." line is logged and the table gets no
    //     cells, so that every read answers its default;
    //  4. then the checker test runs (check_ids).
    void load();

    // The cell of `id` (the table loaded first); null for an id outside
    // [0, number of cells).
    const cell_t* cell(std::int32_t id) {
        const auto index = static_cast<std::uint32_t>(id);
        // Cells exist only once the table is loaded.
        if (index < count_) {
            return first_ + index;
        }
        ensure_loaded();
        return index < count_ ? first_ + index : nullptr;
    }

    // The number of cells (the table loaded first).
    std::size_t size() {
        ensure_loaded();
        return count_;
    }

    // Whether the table holds its cells (a load, good or bad, has run since
    // the last release).
    bool is_loaded() const noexcept { return cells_ != nullptr; }

    // Frees the cells; the next read loads the document again.
    void release() noexcept { keep(nullptr); }

private:
    const char16_t* name_;
    bool lowercase_keys_ = false;  // the document reader's parse option
    bool required_ = false;        // a missing document would be an error
    std::span<const std::int32_t> checkers_;
    // Takes `cells` (null: none) and notes where they are.
    void keep(std::unique_ptr<std::vector<cell_t>> cells) noexcept {
        cells_ = std::move(cells);
        first_ = cells_ ? cells_->data() : nullptr;
        count_ = cells_ ? cells_->size() : 0;
    }

    std::unique_ptr<std::vector<cell_t>> cells_;
    // The cells as one range, for the reads.
    const cell_t* first_ = nullptr;
    std::size_t count_ = 0;
};

// The checker test: for checker number i and its id, a missing cell logs the
// line 237 "mismatch config id. #ID checkerI"; a cell whose checker reading
// fails or is not checker_mark logs the line 235 "mismatch config id. #ID
// checkerI is VALUE" (integers in decimal, floats and doubles as a default
// stream writes them, booleans 0 or 1, a valueless cell "{WHAT}", an empty
// cell nothing). It never changes the table.
void check_ids(std::span<const std::int32_t> ids,
               const std::function<const cell_t*(std::int32_t)>& lookup);

}  // namespace tavrin::config
