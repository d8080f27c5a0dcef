#pragma once

// The record of the calls an effect number's case makes directly: a spawn
// function or an effect's constructor that a case calls opens one
// call_scope_t first thing, naming itself and handing over its arguments;
// while a log is attached to the runtime (runtime.call_log), the scopes
// opened at depth 1 (made by the case itself, not by what it calls) append
// one entry each, in call order, with every argument tagged by its role:
//
//   position  three floats read through a pointer (P, T, a direction)
//   colour    an ARGB word (std::uint32_t)
//   text      a texture, mesh or sound key (UTF-16)
//   number    every other number (sizes, times, counts, flags)
//   request   the whole request, handed on
//   other     a value of another kind (a table, a callback, an effect)
//
// An effect's constructor names its object too: the constructor of a base
// class records first, and the class the case made takes its entry over.
//
// PlaySE reports itself as "PlaySE" (key, volume percent, delay), so the
// case's own sound effects are entries too.
//
// A case that builds an effect in place sets some of its fields after the
// constructor: RecordField makes one entry per field so set (marked
// `field`, named by the field, its value as the arguments), in the order
// the case sets them.
//
// Without a log a scope costs one pointer test; nothing is recorded and no
// argument is converted.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "device/effect_request.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

struct call_arg_t {
    enum class role_t : std::uint8_t { position, colour, text, number, request, other };
    role_t role = role_t::number;
    double number = 0.0;              // number; colour (the word)
    std::array<float, 3> position{};  // position
    std::u16string text;              // text
};

struct call_entry_t {
    std::string name;
    const void* object = nullptr;  // the effect a constructor makes
    std::vector<call_arg_t> args;
    bool field = false;  // a field set by the case (RecordField)
};

// Attached to a runtime for the length of one recorded spawn.
struct call_log_t {
    std::vector<call_entry_t> calls;
    // Scopes open now; the case itself runs at 0.
    std::int32_t depth = 0;
};

namespace call_detail {

template <class T>
call_arg_t to_arg(const T& value) {
    call_arg_t arg;
    using role_t = call_arg_t::role_t;
    if constexpr (std::is_same_v<T, std::uint32_t>) {
        arg.role = role_t::colour;
        arg.number = static_cast<double>(value);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        arg.number = static_cast<double>(value);
    } else if constexpr (std::is_same_v<T, EffectRequest>) {
        arg.role = role_t::request;
    } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
        arg.role = role_t::text;
        if constexpr (std::is_pointer_v<T>) {
            if (value == nullptr)
                return arg;
        }
        const std::u16string_view text = value;
        arg.text.assign(text);
    } else if constexpr (std::is_convertible_v<const T&, const float*>) {
        arg.role = role_t::position;
        const float* const p = value;
        if (p != nullptr)
            arg.position = {p[0], p[1], p[2]};
    } else {
        arg.role = role_t::other;
    }
    return arg;
}

void append(call_log_t& log, const void* object, std::string_view name,
            std::vector<call_arg_t> args);
void append_field(call_log_t& log, std::string_view name, std::vector<call_arg_t> args);

}  // namespace call_detail

// The case has set the field `name` of the effect it built in place to
// `values` (one value, or the words of one field); recorded at the case's
// own depth only, nothing without a log.
template <class... Args>
void RecordField(runtime_t& runtime, std::string_view name, const Args&... values) {
    call_log_t* const log = runtime.call_log;
    if (log == nullptr || log->depth != 0)
        return;
    call_detail::append_field(*log, name, {call_detail::to_arg(values)...});
}

// One recorded call for the scope's life (see above).
class call_scope_t {
public:
    template <class... Args>
    call_scope_t(runtime_t& runtime, std::string_view name, const Args&... args)
        : log_(runtime.call_log) {
        if (log_ == nullptr)
            return;
        if (log_->depth++ == 0)
            call_detail::append(*log_, nullptr, name, {call_detail::to_arg(args)...});
    }
    // The constructor of `object`'s class.
    template <class... Args>
    call_scope_t(runtime_t& runtime, const void* object, std::string_view name, const Args&... args)
        : log_(runtime.call_log) {
        if (log_ == nullptr)
            return;
        if (log_->depth++ == 0)
            call_detail::append(*log_, object, name, {call_detail::to_arg(args)...});
    }
    ~call_scope_t() {
        if (log_ != nullptr)
            --log_->depth;
    }
    call_scope_t(const call_scope_t&) = delete;
    call_scope_t& operator=(const call_scope_t&) = delete;

private:
    call_log_t* log_;
};

// Work a case does through an effect's own operations (a run ahead by its
// Update): what it makes there is the effect's, not a call of the case, so
// nothing is recorded for the guard's life.
class call_hidden_t {
public:
    explicit call_hidden_t(runtime_t& runtime) : log_(runtime.call_log) {
        if (log_ != nullptr)
            ++log_->depth;
    }
    ~call_hidden_t() {
        if (log_ != nullptr)
            --log_->depth;
    }
    call_hidden_t(const call_hidden_t&) = delete;
    call_hidden_t& operator=(const call_hidden_t&) = delete;

private:
    call_log_t* log_;
};

}  // namespace tavrin::effect
