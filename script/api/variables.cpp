/*
 * Carries script calls to two tables of named two-part cells, the script variables and the global
 * variables. A function takes its arguments from the call by position, counted from 1, and hands a
 * result back through the same call. Direct reads go through `find_in` and leave the table as it
 * was; direct writes go through `cell_in`, which creates a missing cell. The remaining functions
 * pass the name on to helpers or to the stored game data.
 */
#include "script/api/variables.h"

#include <string>
#include <string_view>

#include "gamedata/common/script_variables.h"
#include "script/api/binding_frame.h"
#include "script/host/scenario_link.h"

namespace tavrin::api {

namespace {

// The name at `position`: its bytes up to the first zero byte; nil is "".
std::string_view name_at(const binding_call_t& call, int position) {
    const char* text = call.text(position);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// Null means the name is absent. Otherwise the result points into the map, so it must not be kept
// past an erase or a clear.
const ScriptVariableValue* find_in(const ScriptVariableMap& map, std::string_view name) {
    const auto it = map.find(name);
    return it != map.end() ? &it->second : nullptr;
}

// The cell of `name`, created as a zero cell when absent.
ScriptVariableValue& cell_in(ScriptVariableMap& map, std::string_view name) {
    // The lookup uses the view; a std::string key is built only for a name that is absent.
    auto it = map.find(name);
    if (it == map.end())
        it = map.emplace(std::string(name), ScriptVariableValue{}).first;
    return it->second;
}

}  // namespace

void getvar_body(binding_call_t& call) {
    call.return_number(GetScriptVar(name_at(call, 1)));
}

void getvarf_body(binding_call_t& call) {
    call.return_number(GetScriptVarF(name_at(call, 1)));
}

void getvarb1st_body(binding_call_t& call) {
    const ScriptVariableValue* cell = find_in(GetScriptVariableTable(), name_at(call, 1));
    // An absent variable reads as 0, just like one that holds 0; only `hasvar_body` tells them
    // apart.
    call.return_number(cell != nullptr ? cell->first : 0);
}

void getvarb2nd_body(binding_call_t& call) {
    const ScriptVariableValue* cell = find_in(GetScriptVariableTable(), name_at(call, 1));
    call.return_number(cell != nullptr ? cell->second : 0);
}

void setvar_body(binding_call_t& call) {
    SetScriptVar(name_at(call, 1), call.int32(2));
}

void setvarf_body(binding_call_t& call) {
    // The right side of an assignment is evaluated first, so the number is read before the cell is
    // looked up or created.
    cell_in(GetScriptVariableTable(), name_at(call, 1)) =
        ScriptVariableValue::FromReal(call.number(2));
}

void setvarb_body(binding_call_t& call) {
    ScriptVariableValue& cell = cell_in(GetScriptVariableTable(), name_at(call, 1));
    cell.first = call.int32(2);
    cell.second = call.int32(3);
}

void hasvar_body(binding_call_t& call) {
    call.return_boolean(find_in(GetScriptVariableTable(), name_at(call, 1)) != nullptr);
}

void erasevar_body(binding_call_t& call) {
    ScriptVariableMap& map = GetScriptVariableTable();
    const auto it = map.find(name_at(call, 1));
    if (it != map.end())
        map.erase(it);
}

void initglobalvar_body(binding_call_t& call) {
    static_cast<void>(call);
    GetGlobalVariableTable().clear();
}

void getglobalvar_body(binding_call_t& call) {
    const ScriptVariableValue* cell = find_in(GetGlobalVariableTable(), name_at(call, 1));
    call.return_number(cell != nullptr ? cell->first : 0);
}

void setglobalvar_body(binding_call_t& call) {
    ScriptVariableValue& cell = cell_in(GetGlobalVariableTable(), name_at(call, 1));
    cell.first = call.int32(2);
    cell.second = 0;
}

void hasglobalvar_body(binding_call_t& call) {
    call.return_boolean(find_in(GetGlobalVariableTable(), name_at(call, 1)) != nullptr);
}

void addmemoryvername_body(binding_call_t& call) {
    AddMemoryVariableName(name_at(call, 1));
}

const char* memory_variable_target(const char* name) {
    return name[0] == '*' ? nullptr : name;
}

void redefinitionmemoryvar_body(binding_call_t& call) {
    // The copy supplies the terminating zero and must outlive the call, since
    // `memory_variable_target` returns a pointer into it.
    const std::string name(name_at(call, 1));
    // A failure leaves the stored data as it was; the script is not told.
    static_cast<void>(SaveLoad().RedefineGlobal(memory_variable_target(name.c_str())));
}

}  // namespace tavrin::api
