// The effect test's rows of the script API and their bodies.

#include "effect/api/efftest_script.h"

#include <optional>
#include <string>

#include <lua.hpp>

#include "effect/morvel/morvel_efftest_proc.h"

namespace tavrin::effect {
// Named apart from the scene's rows, with which the library's files share
// unity batches.
namespace efftest_rows {
namespace {

using api::binding_call_t;
using api::function_row_t;
using api::result_kind;

// The registry key of the owner: this variable's address.
const char env_key = 0;

// A text argument as wide text; nil stays absent.
std::optional<std::u16string> optional_wide(const binding_call_t& call, int position) {
    // Nil is told apart from an empty string here, because both kinds reach the effect test: the
    // first as a null pointer, the second as a pointer to an empty text.
    if (call.text(position) == nullptr)
        return std::nullopt;
    return api::wide_arg(call, position);
}

// The result points into the optional's own buffer, so the optional must outlive the call that
// takes the pointer. The bodies below therefore keep theirs in named locals rather than passing a
// temporary.
const char16_t* pointer_of(const std::optional<std::u16string>& text) {
    return text ? text->c_str() : nullptr;
}

void set_enable_body(binding_call_t& call) {
    if (efftest_script_env_t* const env = script_efftest_env(call.state()))
        morvel::EffTestSetEnable(env->test, call.flag(1));
}

void release_body(binding_call_t& call) {
    if (efftest_script_env_t* const env = script_efftest_env(call.state()))
        morvel::EffTestRelease(env->test);
}

void capture_body(binding_call_t& call) {
    efftest_script_env_t* const env = script_efftest_env(call.state());
    // The layer is named after the process, so without a process there is no name to capture
    // under, and the render is skipped as well.
    if (env == nullptr || env->test.process == nullptr)
        return;
    const std::string& name = env->test.process->Name();
    // Widens the name byte by byte without decoding it; ASCII comes through unchanged. It is a
    // copy made before the render, so it does not depend on the process afterwards.
    const std::u16string layer(name.begin(), name.end());
    // The render has to come before the capture, which takes what is in the back buffer at that
    // moment.
    morvel::EffTestRender(env->test);
    if (env->capture)
        env->capture(layer.c_str());
}

void begin_body(binding_call_t& call) {
    efftest_script_env_t* const env = script_efftest_env(call.state());
    call.return_boolean(env != nullptr && morvel::EffTestBegin(env->test));
}

void create_body(binding_call_t& call) {
    // The character's name first, then the map's.
    const std::optional<std::u16string> player = optional_wide(call, 2);
    // Only the reading runs backwards. The script passes the map as argument 1 and the character
    // as argument 2, and EffTestCreate takes them in that same order.
    const std::optional<std::u16string> map = optional_wide(call, 1);
    efftest_script_env_t* const env = script_efftest_env(call.state());
    call.return_boolean(env != nullptr &&
                        morvel::EffTestCreate(env->test, pointer_of(map), pointer_of(player)));
}

void add_object_body(binding_call_t& call) {
    const std::optional<std::u16string> name = optional_wide(call, 1);
    efftest_script_env_t* const env = script_efftest_env(call.state());
    // The nine numbers at positions 2 to 10 are narrowed to float and passed on in script order
    // after the name.
    call.return_boolean(env != nullptr &&
                        morvel::EffTestAddObject(env->test, pointer_of(name), call.real32(2),
                                                 call.real32(3), call.real32(4), call.real32(5),
                                                 call.real32(6), call.real32(7), call.real32(8),
                                                 call.real32(9), call.real32(10)));
}

constexpr result_kind kNone = result_kind::none;
constexpr result_kind kBoolean = result_kind::boolean;
constexpr std::uint8_t kRun = 3;

// Each signature letter stands for one argument: b is read with flag, s as text, n as a number.
// The positions in a body count from 1, so changing a signature means changing the body's indices
// with it.
constexpr function_row_t kEffTestFunctions[] = {
    {"EFFTEST_SetEnable", "b", kNone, set_enable_body, kRun},
    {"EFFTEST_Release", "", kNone, release_body, kRun},
    {"EFFTEST_Capture", "", kNone, capture_body, kRun},
    {"EFFTEST_Begin", "", kBoolean, begin_body, kRun},
    {"EFFTEST_Create", "ss", kBoolean, create_body, kRun},
    {"_EFFTEST_AddObject", "snnnnnnnnn", kBoolean, add_object_body, kRun},
};

}  // namespace
}  // namespace efftest_rows

using api::function_row_t;
using efftest_rows::kEffTestFunctions;

std::span<const function_row_t> efftest_script_functions() {
    return kEffTestFunctions;
}

void register_efftest_script_functions(lua_State* state, efftest_script_env_t& env) {
    if (state == nullptr)
        return;
    // The key is an address private to this file, so it cannot clash with the scene's key in the
    // same registry. Registering a state again overwrites the stored pointer, and the rows then
    // use the new owner.
    lua_pushlightuserdata(state, const_cast<char*>(&efftest_rows::env_key));
    lua_pushlightuserdata(state, &env);
    lua_rawset(state, LUA_REGISTRYINDEX);
    // The global table stays on the stack while the rows are registered, and the pop after the
    // loop leaves the stack as it was found.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    for (const function_row_t& row : kEffTestFunctions)
        api::register_function(state, row);
    lua_pop(state, 1);
}

efftest_script_env_t* script_efftest_env(lua_State* state) {
    if (state == nullptr)
        return nullptr;
    lua_pushlightuserdata(state, const_cast<char*>(&efftest_rows::env_key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    // A missing entry reads as nil, for which lua_touserdata gives null; that is how an
    // unregistered state is recognised.
    auto* const env = static_cast<efftest_script_env_t*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return env;
}

}  // namespace tavrin::effect
