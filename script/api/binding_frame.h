#pragma once

// The frame every script API binding shares: a row of the signature table
// names the Lua function, its argument kinds and its result kind; one
// dispatcher checks the arguments in order (raising the fixed-form argument
// error on the first failing one), runs the row's body and pushes at most one
// result. Bodies read their arguments through binding_call_t, whose
// conversions to integers saturate instead of overflowing.

#include <cstdint>
#include <string>
#include <string_view>

struct lua_State;

namespace tavrin::api {

// Signed 32-bit: truncation toward zero; NaN and values outside the range give
// -2147483648.
std::int32_t to_int32(double value);
// Unsigned 32-bit: truncation toward zero from 0 to 4294967295; values in
// (-1, 0) give 0; NaN, -1 and below, 4294967296 and above give 4294967295.
std::uint32_t to_uint32(double value);
// Nearest single-precision value (out of range: infinity).
float to_float(double value);

// `object`: a value of a registered type ("const" text, "BOOL",
// USERICONINF).
enum class result_kind : std::uint8_t { none, number, boolean, string, object };

class binding_call_t;
using binding_body_t = void (*)(binding_call_t& call);

// One published function. `args` holds one letter per declared argument:
// 'n' number (or numeric string), 's' string (a number or nil too),
// 'b' boolean (or nil). `run` is the registration run (1 to 4) it belongs to.
struct function_row_t {
    const char* name;
    const char* args;
    result_kind result;
    binding_body_t body;
    std::uint8_t run;
};

// The arguments of one call, valid after the checks passed, and its result.
// Positions are 1-based.
class binding_call_t {
public:
    explicit binding_call_t(lua_State* state) : state_(state) {}

    lua_State* state() const { return state_; }

    double number(int position) const;
    std::int32_t int32(int position) const { return to_int32(number(position)); }
    std::uint32_t uint32(int position) const { return to_uint32(number(position)); }
    float real32(int position) const { return to_float(number(position)); }
    // The UTF-8 bytes; null for nil.
    const char* text(int position) const;
    // The text converted to UTF-16 in a work buffer; nil gives "".
    const char16_t* wide(int position) const;
    bool flag(int position) const;

    // Each pushes the one result; a row's body calls the one that matches its
    // result kind, once.
    void return_number(double value);
    void return_boolean(bool value);
    void return_text(const char* text);  // null pushes nil
    // An object of the registered type "const" that refers to its own copy
    // of `text` (NUL-terminated); Lua collects the copy with the object.
    void return_const_text(std::string_view text);
    // `object` as a userdata of the registered `type`, owned by Lua: it is
    // released with the type's collector, or the run-time support's default
    // one (free) for a type without its own.
    void return_owned_object(void* object, const char* type);

    int pushed() const { return pushed_; }

private:
    lua_State* state_;
    int pushed_ = 0;
};

// The argument as wide text in a string of its own (the conversion buffers
// are short-lived).
inline std::u16string wide_arg(const binding_call_t& call, int position) {
    return std::u16string(call.wide(position));
}

// The bytes of a text argument as they are; nil gives "".
inline std::string_view bytes_arg(const binding_call_t& call, int position) {
    const char* text = call.text(position);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// The frame's errors, raised without a position prefix; none returns.
// "<what>\n     argument #<position> is '<found>'; '<expected>' expected.\n",
// where found is the type name of the value at `position` ("[no object]",
// "class X", "const X", "[undefined]" or Lua's own type name).
[[noreturn]] void raise_type_error(lua_State* state, const char* what, int position,
                                   const char* expected);
// "<what>\n     value is '<found>'; '<expected>' expected.\n".
[[noreturn]] void raise_value_error(lua_State* state, const char* what, int position,
                                    const char* expected);
[[noreturn]] void raise_plain_error(lua_State* state, const char* message);

// Pushes `object` as a userdata of the registered `type` and registers it for
// collection by Lua.
void push_owned_object(lua_State* state, void* object, const char* type);

// Publishes the row's function under its name into the table on top of the
// stack. The row must outlive the state.
void register_function(lua_State* state, const function_row_t& row);

}  // namespace tavrin::api
