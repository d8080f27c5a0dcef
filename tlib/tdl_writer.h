#pragma once

// Writing value-format documents.
//
//   auto w = tavrin::tdl::writer_t::open_object();
//   w.put_string("name");
//   w.put_int(7);
//   w.put_string("list");
//   {
//       auto list = w.begin_array();    // closed when `list` ends
//       w.put_bool(true);
//   }
//   std::vector<std::uint8_t> document = w.finish();
//
// Containers are opened by scope objects and closed when the scope ends, so
// that nesting in the document follows nesting in the code. Inside an object
// every member is a key (as a rule a string) followed by one value or one
// nested scope; the writer does not check the pairing. Every number and
// length takes the smallest size class that holds it. The writer writes no
// string table: strings are always inline.
//
// Scopes must end before the writer they came from. A scope that ends while
// scopes opened inside it are still open closes them as well; finish closes
// every open container, and scopes that end after it write nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "tlib/tdl_format.h"

namespace tavrin::tdl {

class writer_t {
    struct state_t;

public:
    // A nested container, open from begin_array or begin_object until the
    // scope ends.
    class scope_t {
    public:
        scope_t(scope_t&& other) noexcept;
        scope_t(const scope_t&) = delete;
        scope_t& operator=(const scope_t&) = delete;
        scope_t& operator=(scope_t&&) = delete;
        ~scope_t();

    private:
        friend class writer_t;
        scope_t(state_t* state, std::uint32_t level) noexcept
            : state_(state), level_(level), open_(true) {}

        state_t* state_;       // owned by the writer's root scope
        std::uint32_t level_;  // nesting level of this container (the root is 1)
        bool open_;
    };

    // The root container: owns the state shared by the writer and its scopes.
    class root_scope_t {
    public:
        root_scope_t(root_scope_t&& other) noexcept;
        root_scope_t& operator=(root_scope_t&& other) noexcept;
        root_scope_t(const root_scope_t&) = delete;
        root_scope_t& operator=(const root_scope_t&) = delete;
        ~root_scope_t();

    private:
        friend class writer_t;
        explicit root_scope_t(std::unique_ptr<state_t> owner) noexcept;

        std::unique_ptr<state_t> owner_;
        state_t* state_;
        bool open_;
    };

    // A new document whose root is an object (first byte 0x09) or an array
    // (0x08); the root is open.
    static writer_t open_object();
    static writer_t open_array();

    writer_t(writer_t&&) noexcept = default;
    writer_t& operator=(writer_t&&) noexcept = default;
    ~writer_t();

    // Nested containers, closed when the returned scope ends.
    [[nodiscard]] scope_t begin_array();
    [[nodiscard]] scope_t begin_object();

    // The one primitive that writes a type byte: when the last byte is a close
    // that nothing has followed yet, the type byte takes its place with the
    // close bit set.
    void put_type(type_t type, unsigned size_class);

    void put_null();
    void put_bool(bool value);
    void put_int(std::int32_t value);
    void put_uint(std::uint32_t value);
    void put_int_ref(const std::int32_t& value) { put_int(value); }
    void put_uint_ref(const std::uint32_t& value) { put_uint(value); }
    void put_int64(std::int64_t value);
    void put_uint64(std::uint64_t value);
    // Integral values (within the int32 range) are written as integers;
    // others as binary32.
    void put_float(float value);
    // Integral values within the int64 range are written as integers; NaN,
    // infinities and values that binary32 holds exactly as binary32; others
    // as binary64.
    void put_double(double value);
    // A type byte of the given type and class followed by the low
    // 2^(class - 1) bytes of `bits` (nothing for class 0 and classes 5-7).
    void put_number(type_t type, unsigned size_class, std::uint64_t bits);
    // UTF-8 text of `length` bytes; a negative length measures up to the
    // terminating NUL; a null text is the empty string.
    void put_string(const char8_t* text, int length = -1);
    void put_string(const char* text, int length = -1);
    // The bytes of [begin, end); a null or reversed range is empty.
    void put_binary(const void* begin, const void* end);

    // Close every open container and hand out the document; the writer's
    // bytes are empty afterwards. finish_into appends the document to `out`
    // (moving it there when `out` is empty).
    std::vector<std::uint8_t> finish();
    void finish_into(std::vector<std::uint8_t>& out);

private:
    explicit writer_t(type_t root);

    root_scope_t root_;
};

}  // namespace tavrin::tdl
