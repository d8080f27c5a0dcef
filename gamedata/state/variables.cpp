/*
 * Keeps the integer, real and string script variables in vectors, where a number past the end
 * reads as zero or empty. The DAT_ functions turn script doubles into checked numbers and values,
 * then go through the typed getters and setters, which skip equal values and leave the writing to
 * store. Random generators are seeded from two of the seed variables and cached in saved_state_t
 * until forget_random_streams. The codecs at the end carry the three vectors to and from their
 * save documents.
 */
#include "gamedata/state/variables.h"

#include <cmath>
#include <limits>

#include "base/log.h"
#include "base/string_cast.h"
#include "gamedata/sections/section_values.h"
#include "tlib/game_values.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {
namespace {

bool is_zero(std::int32_t v) {
    return v == 0;
}
bool is_zero(double v) {
    return v == 0.0;
}
bool is_zero(const basic_string_t<char>& v) {
    return v.empty();
}

// Steps 3 and 4 of a set, after the equality test and the stale mark.
template <class T>
void store(std::vector<T>& values, std::uint32_t n, const T& v) {
    // Writing zero to the last slot shortens the vector instead, together with any zeros before
    // it. With {5, 0, 7}, setting number 2 to 0 leaves {5}, while setting number 0 to 0 only
    // overwrites that slot and keeps the size.
    if (n < values.size()) {
        if (is_zero(v) && n + 1 == values.size()) {
            values.pop_back();
            while (!values.empty() && is_zero(values.back())) {
                values.pop_back();
            }
        } else {
            values[n] = v;
        }
        return;
    }
    // A missing slot already reads as zero, so the vector is not grown for one.
    if (is_zero(v)) {
        return;
    }
    // The ten spare slots keep a run of rising numbers from reallocating each time: n = 100
    // reserves 110, enough up to number 109.
    if (values.capacity() <= n) {
        values.reserve(static_cast<std::size_t>(n) + 10);
    }
    // Fills the gap below n with zeros or empty strings, so the push lands exactly at n.
    values.resize(n);
    values.push_back(v);
}

// A set with a number at or beyond the limit: one log line. Mended: a script
// index of -1 (4294967295) would otherwise grow the array to 4 G entries.
bool refuse(const char16_t* operation, std::int64_t n) {
    // The constant false lets a setter log and report failure in one return statement.
    LogPrintfW(u"%s: error. variable number out of range. no(%I64d)", operation, n);
    return false;
}

// A script number as a variable number: -1 for a negative one or NaN.
std::int64_t script_index(double n) {
    if (std::isnan(n)) {
        return -1;
    }
    return tdl::truncate_to<std::int64_t>(n);
}

// Tested on the signed 64-bit number, before the callers narrow it, so a negative number cannot
// wrap round to a large unsigned one.
bool in_range(std::int64_t n) {
    return n >= 0 && n < static_cast<std::int64_t>(max_variable_count);
}

// A script number as a signed value: truncated toward zero; NaN and values
// outside the signed range give -2147483648.
std::int32_t script_int32(double v) {
    // The open bounds admit fractions that truncate into range, such as -2147483648.5, which gives
    // -2147483648. The test is a negated conjunction because every comparison with NaN is false,
    // which sends NaN to the fallback.
    if (!(v > -2147483649.0 && v < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

// A script number as an unsigned value: truncated toward zero from 0 to
// 4294967295, (-1, 0) gives 0; NaN, -1 and below, 4294967296 and above give
// 4294967295.
std::uint32_t script_uint32(double v) {
    if (!(v > -1.0 && v < 4294967296.0)) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return v <= 0.0 ? 0u : static_cast<std::uint32_t>(v);
}

}  // namespace

std::int32_t get_int_value(std::uint32_t n) {
    const std::vector<std::int32_t>& values = int_values();
    return n < values.size() ? values[n] : 0;
}

bool set_int_value(std::uint32_t n, std::int32_t v) {
    if (n >= max_variable_count) {
        return refuse(u"set_int_value", n);
    }
    // Equal values return before get_for_change, so a repeated write neither marks the section
    // stale nor notifies anyone. It still counts as success.
    if (get_int_value(n) == v) {
        return true;
    }
    store(saved_state().ivalue.get_for_change(), n, v);
    // A change to one of these three counts as an equipment change. The notification follows the
    // store, so the hooks already read the new value.
    if (n == active_player_var || n == passive_group_var || n == passive_unit_var) {
        on_equipment_changed();
    }
    return true;
}

double get_real_value(std::uint32_t n) {
    const real_vector_t& values = real_values();
    return n < values.size() ? values[n] : 0.0;
}

bool set_real_value(std::uint32_t n, double v) {
    if (n >= max_variable_count) {
        return refuse(u"set_real_value", n);
    }
    // NaN never equals itself, so writing NaN stores and marks the section stale each time; -0.0
    // equals 0.0 and does not replace it.
    if (get_real_value(n) == v) {
        return true;
    }
    store(saved_state().fvalue.get_for_change(), n, v);
    return true;
}

basic_string_t<char> get_string_value(std::uint32_t n) {
    const string_vector_t& values = string_values();
    return n < values.size() ? values[n] : basic_string_t<char>();
}

bool set_string_value(std::uint32_t n, const basic_string_t<char>& s) {
    if (n >= max_variable_count) {
        return refuse(u"set_string_value", n);
    }
    if (get_string_value(n) == s) {
        return true;
    }
    store(saved_state().svalue.get_for_change(), n, s);
    return true;
}

// A read with a bad number answers 0 without a log line, whereas the DAT_ setters log theirs.
double DAT_GetSigned(double n) {
    const std::int64_t i = script_index(n);
    return in_range(i) ? get_int_value(static_cast<std::uint32_t>(i)) : 0;
}

double DAT_GetUnsigned(double n) {
    const std::int64_t i = script_index(n);
    // Rereads the stored bits as unsigned, so a stored -1 comes back as 4294967295.
    return in_range(i) ? static_cast<std::uint32_t>(get_int_value(static_cast<std::uint32_t>(i)))
                       : 0;
}

void DAT_SetSigned(double n, double v) {
    const std::int64_t i = script_index(n);
    if (!in_range(i)) {
        refuse(u"DAT_SetSigned", i);
        return;
    }
    set_int_value(static_cast<std::uint32_t>(i), script_int32(v));
}

void DAT_SetUnsigned(double n, double v) {
    const std::int64_t i = script_index(n);
    if (!in_range(i)) {
        refuse(u"DAT_SetUnsigned", i);
        return;
    }
    // The upper half of the unsigned range is kept as negative numbers: 4294967295 is stored as
    // -1, and DAT_GetUnsigned turns it back.
    set_int_value(static_cast<std::uint32_t>(i), static_cast<std::int32_t>(script_uint32(v)));
}

double DAT_GetReal(double n) {
    const std::int64_t i = script_index(n);
    return in_range(i) ? get_real_value(static_cast<std::uint32_t>(i)) : 0.0;
}

void DAT_SetReal(double n, double v) {
    const std::int64_t i = script_index(n);
    if (!in_range(i)) {
        refuse(u"DAT_SetReal", i);
        return;
    }
    set_real_value(static_cast<std::uint32_t>(i), v);
}

basic_string_t<char8_t> DAT_GetString(double n) {
    const std::int64_t i = script_index(n);
    if (!in_range(i)) {
        return {};
    }
    return string_cast<char8_t>(get_string_value(static_cast<std::uint32_t>(i)));
}

void DAT_SetString(double n, std::u8string_view text) {
    const std::int64_t i = script_index(n);
    if (!in_range(i)) {
        refuse(u"DAT_SetString", i);
        return;
    }
    const basic_string_t<char> narrow = string_cast<char>(text);
    // Only text that became empty in the conversion is a failure; a text that was empty from the
    // start passes on and clears the variable.
    if (narrow.empty() && !text.empty()) {
        // Storing the empty result would lose the old value and report
        // success; the variable stays as it was.
        LogPrintfW(u"DAT_SetString: error. the text does not fit the code page. no(%I64d)", i);
        return;
    }
    set_string_value(static_cast<std::uint32_t>(i), narrow);
}

std::pair<std::uint32_t, std::uint32_t> cached_seed_pair() {
    saved_state_t& state = saved_state();
    // Once cached, the pair ignores later changes of the seed variables until
    // forget_random_streams clears the flag.
    if (!state.seed_pair_cached) {
        std::uint32_t a = static_cast<std::uint32_t>(get_int_value(seed_var_3));
        std::uint32_t b = static_cast<std::uint32_t>(get_int_value(seed_var_2));
        // An all-zero xorshift state yields zeros for ever, so it is replaced by fixed constants.
        // A single zero word is usable and stays.
        if (a == 0 && b == 0) {
            a = 362436069u;
            b = 123456789u;
        }
        state.seed_pair[0] = a;
        state.seed_pair[1] = b;
        state.seed_pair_cached = true;
    }
    return {state.seed_pair[0], state.seed_pair[1]};
}

// Finds or makes the stream of a key; the bool tells whether this call made it. The value takes
// part in the seed only then, and later calls get the stream with its progress kept. The pointer
// survives further insertions, since unordered_map does not move its elements, but not
// forget_random_streams.
std::pair<random_stream_t*, bool> random_stream_for(std::int32_t key, std::int32_t value) {
    auto& streams = saved_state().random_streams;
    const auto found = streams.find(key);
    if (found != streams.end()) {
        return {&found->second, false};
    }
    // Reads the variables directly and not the cached pair, so a new key sees the current seeds.
    std::uint32_t low =
        static_cast<std::uint32_t>(value) ^ static_cast<std::uint32_t>(get_int_value(seed_var_3));
    std::uint32_t high = static_cast<std::uint32_t>(get_int_value(seed_var_2));
    // Happens when value equals seed_var_3 and seed_var_2 is 0. With both at 7, low becomes 7 ^
    // 362436069 = 362436066; the non-zero high word keeps the state usable whatever the value.
    if (low == 0 && high == 0) {
        low = static_cast<std::uint32_t>(value) ^ 362436069u;
        high = 123456789u;
    }
    random_stream_t stream;
    stream.generator = Xorshift::xorshift_t<64>(low, high);
    auto [it, inserted] = streams.emplace(key, stream);
    return {&it->second, inserted};
}

std::unordered_map<std::uint64_t, std::uint64_t>& unit_random_states() {
    return saved_state().unit_random_states;
}

// Callers share one generator by reference, so each draw moves it on for the others too.
Xorshift::xorshift_t<64>& shared_xorshift() {
    saved_state_t& state = saved_state();
    if (!state.shared_xorshift.has_value()) {
        const auto [a, b] = cached_seed_pair();
        state.shared_xorshift.emplace(a, b);
    }
    return *state.shared_xorshift;
}

// Drops the streams, the shared generator and the seed pair together, so the next use reads the
// seed variables afresh. Pointers and references handed out earlier are dead afterwards. The unit
// random states are not touched; reset_expedition_seeds clears those.
void forget_random_streams() {
    saved_state_t& state = saved_state();
    state.random_streams.clear();
    state.shared_xorshift.reset();
    state.seed_pair_cached = false;
    state.seed_pair[0] = 0;
    state.seed_pair[1] = 0;
}

void reset_expedition_seeds() {
    saved_state_t& state = saved_state();
    // The state is filled once and then runs on, so a later reset continues the sequence instead
    // of restarting it.
    if (!state.expedition_seeded) {
        FillRandomState128(state.expedition_state);
        state.expedition_seeded = true;
    }
    // Relies on seed_var_0 to seed_var_3 being consecutive numbers.
    for (std::uint32_t n = seed_var_0; n <= seed_var_3; ++n) {
        const std::uint32_t seed = XorShift128Next(state.expedition_state);
        set_int_value(n, static_cast<std::int32_t>(seed));
    }
    state.unit_random_states.clear();
    drop_dungeon_records();
}

// ---- the documents of the three sections

namespace {

// Appends, so the vector must be empty beforehand for positions to match variable numbers. An
// unreadable element still takes its slot as 0, which keeps the later ones in place. The unchecked
// array() relies on the codec's array root.
void read_ints(int_vector_t& values, const tdl::node_t& root) {
    for (const tdl::node_t& node : *root.array()) {
        const read_t<std::int32_t> v = read_int(node);
        values.push_back(v.ok ? v.value : 0);
    }
}

void write_ints(const int_vector_t& values, tdl::writer_t& writer) {
    for (const std::int32_t v : values) {
        // The null holds the position of a zero, so the variables after it keep their numbers.
        if (v == 0) {
            writer.put_null();
        } else {
            writer.put_int(v);
        }
    }
}

void read_reals(real_vector_t& values, const tdl::node_t& root) {
    for (const tdl::node_t& node : *root.array()) {
        const read_t<double> v = read_double(node);
        values.push_back(v.ok ? v.value : 0.0);
    }
}

void write_reals(const real_vector_t& values, tdl::writer_t& writer) {
    for (const double v : values) {
        // -0.0 also compares equal here, so its sign is not saved.
        if (v == 0.0) {
            writer.put_null();
        } else {
            writer.put_double(v);
        }
    }
}

// Whether the node is a text whose UTF-8 form is not empty.
bool has_text(const tdl::node_t& node) {
    // Tells a text lost in the code page conversion from one that was stored empty.
    if (!node.is_text()) {
        return false;
    }
    const auto utf8 = tdl::to_text(node.value(), node.end(), node.table().get());
    return utf8.ok && !utf8.value.empty();
}

void read_strings(string_vector_t& values, const tdl::node_t& root) {
    for (const tdl::node_t& node : *root.array()) {
        read_t<basic_string_t<char>> v = read_ansi(node);
        if (v.ok && v.value.empty() && has_text(node)) {
            // The variable reads as empty; the blob stays valid, so an
            // untouched section still saves the stored text.
            LogPrintfW(u"svalue: error. the text does not fit the code page. no(%I64d)",
                       static_cast<std::int64_t>(values.size()));
        }
        values.push_back(v.ok ? std::move(v.value) : basic_string_t<char>());
    }
}

void write_strings(const string_vector_t& values, tdl::writer_t& writer) {
    for (const basic_string_t<char>& v : values) {
        // The variables are held in the code page but the document is UTF-8, hence the conversion;
        // empty strings are written as strings, not as null.
        const basic_string_t<char8_t> utf8 = string_cast<char8_t>(v);
        writer.put_string(utf8.data(), static_cast<int>(utf8.size()));
    }
}

// The reset shared by the three codecs; clear leaves the capacity, so a refill can reuse the
// memory.
template <class T>
void clear_vector(std::vector<T>& values) {
    values.clear();
}

}  // namespace

const section_codec_t<int_vector_t> int_values_codec{
    clear_vector<std::int32_t>,
    read_ints,
    write_ints,
    root_kind_t::array,
};

const section_codec_t<real_vector_t> real_values_codec{
    clear_vector<double>,
    read_reals,
    write_reals,
    root_kind_t::array,
};

const section_codec_t<string_vector_t> string_values_codec{
    clear_vector<basic_string_t<char>>,
    read_strings,
    write_strings,
    root_kind_t::array,
};

}  // namespace tavrin::data
