/*
 * Writes a value-format document into a byte vector, front to back, without a string table. The
 * put calls and the scopes work on one shared state, which appends a type byte, then a
 * little-endian size field, then any payload. Integers, lengths and floating-point numbers take
 * the smallest size class that holds them exactly, while put_number keeps the caller's class. A
 * scope's end writes a close that the next type byte may absorb, so scopes must end innermost
 * first and before the state is freed. Finishing closes whatever is still open and hands the bytes
 * over.
 */
#include "tlib/tdl_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "tlib/tdl_numeric.h"

namespace tavrin::tdl {

struct writer_t::state_t {
    std::vector<std::uint8_t> bytes;
    // True while the last byte is a lone close written by a scope's end and
    // nothing has been written after it.
    bool close_pending = false;
    // Containers open now, the root included.
    std::uint32_t depth = 0;

    void put_type(type_t type, unsigned size_class);
    // A type byte and the low 2^(class - 1) bytes of `value` (classes 1-4).
    void put_field(type_t type, unsigned size_class, std::uint64_t value);
    void open(type_t type);
    // Closes the containers at `level` and deeper that are still open: one
    // lone close each, the last of which may merge into the next type byte.
    void close_to(std::uint32_t level);
};

namespace {

using byte_vector_t = std::vector<std::uint8_t>;

// Longest document the writer builds.
constexpr std::size_t max_document_size = 0x7FFFFFFF;

// Makes room for `extra` more bytes, growing the capacity by half at a time.
void reserve_more(byte_vector_t& bytes, std::size_t extra) {
    // Subtracting keeps the test from wrapping for a huge `extra`. It relies on the size never
    // passing the limit, which holds because every append comes through here first.
    if (extra > max_document_size - bytes.size()) {
        throw std::length_error("tdl::writer_t: document longer than 2147483647 bytes");
    }
    const std::size_t needed = bytes.size() + extra;
    if (needed <= bytes.capacity()) {
        return;
    }
    const std::size_t capacity = bytes.capacity();
    // Reserving only what is needed could reallocate on every small append. A capacity of 100 with
    // 101 needed asks for 150; with 400 needed it asks for 400.
    const std::size_t grown =
        capacity > max_document_size - capacity / 2 ? max_document_size : capacity + capacity / 2;
    bytes.reserve(std::max(needed, grown));
}

// `data` must not point into `bytes`, since growing may move the buffer. Null is fine with size 0.
void append(byte_vector_t& bytes, const void* data, std::size_t size) {
    reserve_more(bytes, size);
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

// The low `size` bytes of `value`, little-endian.
void append_field(byte_vector_t& bytes, std::uint64_t value, std::size_t size) {
    std::uint8_t field[8];
    for (std::size_t i = 0; i < size; ++i) {
        field[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    append(bytes, field, size);
}

// The smallest class whose field holds `v`: 255 gives 1, 256 gives 2, 65536 gives 3. Zero needs no
// field at all.
unsigned unsigned_class(std::uint64_t v) {
    if (v == 0) {
        return 0;
    }
    if (v <= 0xFF) {
        return 1;
    }
    if (v <= 0xFFFF) {
        return 2;
    }
    if (v <= 0xFFFFFFFF) {
        return 3;
    }
    return 4;
}

// The sign must fit too: -128 gives class 1, but 128 gives class 2, because a single byte 0x80
// means -128.
unsigned signed_class(std::int64_t v) {
    if (v == 0) {
        return 0;
    }
    if (v >= INT8_MIN && v <= INT8_MAX) {
        return 1;
    }
    if (v >= INT16_MIN && v <= INT16_MAX) {
        return 2;
    }
    if (v >= INT32_MIN && v <= INT32_MAX) {
        return 3;
    }
    return 4;
}

}  // namespace

void writer_t::state_t::put_type(type_t type, unsigned size_class) {
    const auto b = make_type_byte(type, size_class);
    if (close_pending) {
        // The lone close is overwritten, so one byte both ends the inner container and starts the
        // next value of the enclosing one.
        bytes.back() = static_cast<std::uint8_t>(close_bit | b);
        close_pending = false;
        return;
    }
    reserve_more(bytes, 1);
    bytes.push_back(b);
}

void writer_t::state_t::put_field(type_t type, unsigned size_class, std::uint64_t value) {
    put_type(type, size_class);
    // Class 0 and classes above the valid ones get the type byte alone.
    if (size_class >= 1 && size_class <= max_valid_class) {
        append_field(bytes, value, field_size(size_class));
    }
}

void writer_t::state_t::open(type_t type) {
    put_type(type, 0);
    ++depth;
}

void writer_t::state_t::close_to(std::uint32_t level) {
    // With depth 3, level 2 writes two closes and leaves depth 1. A level that is already closed
    // writes nothing, so a scope that ends after finish_into has no effect.
    while (depth >= level && depth > 0) {
        // A close never merges into an earlier close: each is its own byte.
        reserve_more(bytes, 1);
        bytes.push_back(lone_close);
        close_pending = true;
        --depth;
    }
}

writer_t::scope_t::scope_t(scope_t&& other) noexcept
    : state_(other.state_), level_(other.level_), open_(other.open_) {
    // Otherwise both destructors would close the container.
    other.open_ = false;
}

writer_t::scope_t::~scope_t() {
    if (open_) {
        open_ = false;
        state_->close_to(level_);
    }
}

// `state_` is read from `owner_`, so `owner_` must be declared first in the class.
writer_t::root_scope_t::root_scope_t(std::unique_ptr<state_t> owner) noexcept
    : owner_(std::move(owner)), state_(owner_.get()), open_(true) {}

// The state keeps its heap address when ownership moves, so scopes already handed out still point
// to it.
writer_t::root_scope_t::root_scope_t(root_scope_t&& other) noexcept
    : owner_(std::move(other.owner_)), state_(other.state_), open_(other.open_) {
    other.state_ = nullptr;
    other.open_ = false;
}

writer_t::root_scope_t& writer_t::root_scope_t::operator=(root_scope_t&& other) noexcept {
    // Self-assignment would otherwise clear `state_` and `open_` below.
    if (this != &other) {
        owner_ = std::move(other.owner_);
        state_ = other.state_;
        open_ = other.open_;
        other.state_ = nullptr;
        other.open_ = false;
    }
    return *this;
}

writer_t::root_scope_t::~root_scope_t() {
    if (open_ && state_ != nullptr) {
        open_ = false;
        state_->close_to(1);
    }
}

writer_t::writer_t(type_t root) : root_(std::make_unique<state_t>()) {
    // The root becomes level 1, so nested scopes start at level 2.
    root_.state_->open(root);
}

writer_t::~writer_t() = default;

writer_t writer_t::open_object() {
    return writer_t(type_t::object);
}
writer_t writer_t::open_array() {
    return writer_t(type_t::array);
}

writer_t::scope_t writer_t::begin_array() {
    root_.state_->open(type_t::array);
    // The depth after opening is the new container's own level. The caller must keep the returned
    // scope, as dropping it closes the array at once.
    return scope_t(root_.state_, root_.state_->depth);
}

// Keys are written as ordinary values, each before its member's value; nothing here checks that
// they alternate.
writer_t::scope_t writer_t::begin_object() {
    root_.state_->open(type_t::object);
    return scope_t(root_.state_, root_.state_->depth);
}

void writer_t::put_type(type_t type, unsigned size_class) {
    root_.state_->put_type(type, size_class);
}

void writer_t::put_null() {
    root_.state_->put_type(type_t::null, 0);
}

void writer_t::put_bool(bool value) {
    root_.state_->put_type(value ? type_t::true_value : type_t::false_value, 0);
}

void writer_t::put_int(std::int32_t value) {
    put_int64(value);
}

void writer_t::put_uint(std::uint32_t value) {
    put_uint64(value);
}

void writer_t::put_int64(std::int64_t value) {
    // The low bytes of the two's complement form are stored: -2 becomes the single byte 0xFE.
    root_.state_->put_field(type_t::signed_int, signed_class(value),
                            static_cast<std::uint64_t>(value));
}

void writer_t::put_uint64(std::uint64_t value) {
    root_.state_->put_field(type_t::unsigned_int, unsigned_class(value), value);
}

void writer_t::put_float(float value) {
    // 3.0f becomes a one-byte integer. From 2^31 on, an integer would take eight bytes, so the
    // four-byte float is kept.
    if (is_exact_int32(value)) {
        put_int(static_cast<std::int32_t>(value));
        return;
    }
    root_.state_->put_field(type_t::floating, 3, std::bit_cast<std::uint32_t>(value));
}

void writer_t::put_double(double value) {
    if (is_exact_int64(value)) {
        put_int64(static_cast<std::int64_t>(value));
        return;
    }
    // 2.5 survives the round trip and takes four bytes; 0.1 does not and takes eight.
    if (fits_binary32(value)) {
        const float narrow = static_cast<float>(value);
        root_.state_->put_field(type_t::floating, 3, std::bit_cast<std::uint32_t>(narrow));
        return;
    }
    root_.state_->put_field(type_t::floating, 4, std::bit_cast<std::uint64_t>(value));
}

void writer_t::put_number(type_t type, unsigned size_class, std::uint64_t bits) {
    root_.state_->put_field(type, size_class, bits);
}

void writer_t::put_string(const char8_t* text, int length) {
    if (text == nullptr) {
        // A null text is written as an empty string, whatever the length.
        length = 0;
    } else if (length < 0) {
        // A negative length means the text ends at its first zero character, which is not stored.
        length = static_cast<int>(std::char_traits<char8_t>::length(text));
    }
    const auto size = static_cast<std::uint32_t>(length);
    // The field counts bytes, not characters: 300 bytes give class 2 and the field 0x2C 0x01.
    root_.state_->put_field(type_t::string, unsigned_class(size), size);
    append(root_.state_->bytes, text, size);
}

void writer_t::put_string(const char* text, int length) {
    put_string(reinterpret_cast<const char8_t*>(text), length);
}

void writer_t::put_binary(const void* begin, const void* end) {
    const auto* first = static_cast<const std::uint8_t*>(begin);
    const auto* last = static_cast<const std::uint8_t*>(end);
    const std::size_t size =
        first != nullptr && last > first ? static_cast<std::size_t>(last - first) : 0;
    // Checked before the type byte goes out, so a refused payload leaves the document unchanged.
    if (size > max_document_size) {
        throw std::length_error("tdl::writer_t: document longer than 2147483647 bytes");
    }
    root_.state_->put_field(type_t::binary, unsigned_class(size), size);
    append(root_.state_->bytes, first, size);
}

std::vector<std::uint8_t> writer_t::finish() {
    std::vector<std::uint8_t> out;
    finish_into(out);
    return out;
}

void writer_t::finish_into(std::vector<std::uint8_t>& out) {
    state_t& state = *root_.state_;
    // Keeps the root's destructor from closing again.
    root_.open_ = false;
    state.close_to(1);
    if (out.empty()) {
        // An empty `out` takes over the buffer without a copy; otherwise the document is added
        // after what `out` already holds.
        out = std::move(state.bytes);
    } else {
        out.insert(out.end(), state.bytes.begin(), state.bytes.end());
    }
    // A moved-from vector has unspecified contents, and the copying branch leaves the bytes in
    // place, so both need this reset.
    state.bytes = {};
    // Nothing is pending in the emptied vector.
    state.close_pending = false;
}

}  // namespace tavrin::tdl
