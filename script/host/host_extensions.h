#pragma once

// The host's own Lua globals beside the script API: file and folder lists,
// the text-input request, variable argument lists, text cleaning, number
// tests, character and grapheme splitting and the transfer-information
// readers. RegisterHostExtensionFunctions sets them in a state in this
// order: _find_file, _find_dir, _input_text, _inputed_text, _argc, _argv,
// _reduce, _nil_coalescing, _remove_no_print_char, IsFinite, IsInfinite,
// IsNaN, ToCharacterArray, ToGraphemeArray, GetProductsInfoForTransfer,
// GetSeriesInfoForTransfer, GetEditionsInfoForTransfer; it then runs the
// battle and game-data registration once per state (bind_once with
// kBindToGlobalKey).

#include <memory>

#include "script/host/lua_call.h"

struct lua_State;
struct INPUTTEXTINFO;

// Sets the seventeen globals, then the one-time registration.
void RegisterHostExtensionFunctions(lua_State* state);

// The registration of the battle and game-data functions, which live above
// the script host; null: none (logged once when a state is set up without
// it).
void SetBindToGlobalRegistration(tavrin::lua::registration_t registration);

// Makes every engine created from now on register the host extensions;
// called once at start-up.
void InstallHostExtensions();

// The request the host keeps from the last _input_text until _inputed_text
// takes it; null when none.
std::shared_ptr<INPUTTEXTINFO> HostTextInputRequest();
void ClearHostTextInputRequest();

// The Lua functions, for the registration and tests.
int HostFindFile(lua_State* state);
int HostFindDir(lua_State* state);
int HostInputText(lua_State* state);
int HostInputedText(lua_State* state);
int HostArgc(lua_State* state);
int HostArgv(lua_State* state);
int HostReduce(lua_State* state);
int HostNilCoalescing(lua_State* state);
int HostRemoveNoPrintChar(lua_State* state);
int HostIsFinite(lua_State* state);
int HostIsInfinite(lua_State* state);
int HostIsNaN(lua_State* state);
int HostToCharacterArray(lua_State* state);
int HostToGraphemeArray(lua_State* state);
int HostGetProductsInfoForTransfer(lua_State* state);
int HostGetSeriesInfoForTransfer(lua_State* state);
int HostGetEditionsInfoForTransfer(lua_State* state);
