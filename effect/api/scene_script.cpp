// The scripted scene's rows of the script API and their bodies.

#include "effect/api/scene_script.h"

#include <lua.hpp>

#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/scene_mgr.h"

namespace tavrin::effect {
namespace {

using api::binding_call_t;
using api::function_row_t;
using api::result_kind;

// The registry key of the runtime: this variable's address.
const char runtime_key = 0;

// Null covers two cases, a state without a runtime and a runtime without a scene, so callers need
// a single check.
CSceneMgr* scene_of(binding_call_t& call) {
    runtime_t* const runtime = script_effect_runtime(call.state());
    return runtime != nullptr ? runtime->scene.instance : nullptr;
}

void is_active_body(binding_call_t& call) {
    const CSceneMgr* const scene = scene_of(call);
    call.return_boolean(scene != nullptr && scene->active != 0);
}

void is_visible_body(binding_call_t& call) {
    const CSceneMgr* const scene = scene_of(call);
    call.return_boolean(scene != nullptr && scene->visible != 0);
}

// With no scene the value is dropped, not kept for a scene made later.
void set_active_body(binding_call_t& call) {
    if (CSceneMgr* const scene = scene_of(call))
        scene->active = call.flag(1) ? 1 : 0;
}

void set_visible_body(binding_call_t& call) {
    if (CSceneMgr* const scene = scene_of(call))
        scene->visible = call.flag(1) ? 1 : 0;
}

// Takes the runtime and not the scene, so a missing scene does not stop the call here;
// ReleaseScene is reached whenever a runtime is registered.
void release_body(binding_call_t& call) {
    if (runtime_t* const runtime = script_effect_runtime(call.state()))
        ReleaseScene(*runtime);
}

void exec_body(binding_call_t& call) {
    if (runtime_t* const runtime = script_effect_runtime(call.state()))
        ExecScene(*runtime, call.flag(1));
}

void set_info_body(binding_call_t& call) {
    runtime_t* const runtime = script_effect_runtime(call.state());
    if (runtime == nullptr)
        return;
    // The script's order differs from the callee's: the text comes last in the script but third
    // here. A call with (1, 2, 3, 4, "x") becomes type 1, text "x", then 2, 3 and 4. The type
    // alone goes through scene_type_of; the fourth argument stays a double.
    SetSceneInfo(*runtime, scene_type_of(call.number(1)), call.text(5), call.real32(2),
                 call.real32(3), call.number(4));
}

void set_area_body(binding_call_t& call) {
    if (runtime_t* const runtime = script_effect_runtime(call.state()))
        SetSceneArea(*runtime, call.real32(1), call.real32(2), call.real32(3));
}

void set_camera_body(binding_call_t& call) {
    // The first argument is passed as a double, the other three are narrowed to float.
    if (runtime_t* const runtime = script_effect_runtime(call.state()))
        SetSceneCamera(*runtime, call.number(1), call.real32(2), call.real32(3), call.real32(4));
}

void set_fov_body(binding_call_t& call) {
    if (runtime_t* const runtime = script_effect_runtime(call.state()))
        SetSceneFov(*runtime, call.real32(1));
}

constexpr result_kind kNone = result_kind::none;
constexpr result_kind kBoolean = result_kind::boolean;
constexpr std::uint8_t kRun = 2;

// The bodies index their arguments from 1 in signature order, so a row's letters and its body have
// to change together. A kBoolean row's body must set its answer on each path, which both queries
// do by folding the null check into the returned expression.
constexpr function_row_t kSceneFunctions[] = {
    {"_SceneIsActive", "", kBoolean, is_active_body, kRun},
    {"_SceneIsVisible", "", kBoolean, is_visible_body, kRun},
    {"_SceneSetActive", "b", kNone, set_active_body, kRun},
    {"_SceneSetVisible", "b", kNone, set_visible_body, kRun},
    {"_SceneRelease", "", kNone, release_body, kRun},
    {"_SceneExec", "b", kNone, exec_body, kRun},
    {"_SceneSetInfo", "nnnns", kNone, set_info_body, kRun},
    {"_SceneSetArea", "nnn", kNone, set_area_body, kRun},
    {"_SceneSetCamera", "nnnn", kNone, set_camera_body, kRun},
    {"_SceneSetFov", "n", kNone, set_fov_body, kRun},
};

}  // namespace

// The span views a constant table with static storage, so it may be kept for the life of the
// program.
std::span<const function_row_t> scene_script_functions() {
    return kSceneFunctions;
}

void register_scene_script_functions(lua_State* state, runtime_t& runtime) {
    if (state == nullptr)
        return;
    // The registry holds a bare pointer under an address private to this file. The Lua state does
    // not own the runtime, and a second registration simply replaces the pointer.
    lua_pushlightuserdata(state, const_cast<char*>(&runtime_key));
    lua_pushlightuserdata(state, &runtime);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    for (const function_row_t& row : kSceneFunctions)
        api::register_function(state, row);
    lua_pop(state, 1);
}

runtime_t* script_effect_runtime(lua_State* state) {
    if (state == nullptr)
        return nullptr;
    lua_pushlightuserdata(state, const_cast<char*>(&runtime_key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    auto* const runtime = static_cast<runtime_t*>(lua_touserdata(state, -1));
    // Popping the value keeps the stack balanced for the running body. The pointer stays usable,
    // since the runtime lives outside Lua's memory.
    lua_pop(state, 1);
    return runtime;
}

// For example 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
std::int32_t scene_type_of(double value) {
    // Mended: the type's conversion was undefined for NaN and values out of
    // range; it saturates, NaN giving 0.
    return SaturateToInt32(value);
}

}  // namespace tavrin::effect
