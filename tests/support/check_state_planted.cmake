# The state check (check_state.cmake) on a small tree of its own: a planted
# call of every accessor in a battle rules file, the same calls in that
# library's installation file, and calls that only comments and strings
# mention. The check must fail naming exactly the planted calls.
#   cmake -DCHECK=<check_state.cmake> -DWORK=<folder> -P check_state_planted.cmake
cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE "${WORK}")
set(calls
    "int a = tavrin::data::saved_state().money;"
    "int b = process_data().mode;"
    "auto& c = tavrin::core::globals();"
    "auto& d = menu2::Globals();"
    "auto& e = Scenario();"
    "auto* f = g_D3DApplication->device;"
    "int g = Shell.ScreenWidth;"
    "auto& h = GetPort<tavrin::effect::runtime_port_t>();"
    "using tavrin::core::globals;"
    "camp::menu_io_installation_t open(camp::make_io(nullptr));"
    "AddHookTable(walk);"
    "bool l = data::mode_values().special_flag;"
    "int m = tavrin::data::player_record().level;"
    "auto& n = data::drop_random_state_for_change();"
    "int o = data::latest_result().result;"
    "data::latest_result_for_change().value = 4;"
    "data::reset_latest_result();"
    "std::uint32_t p = data::reset_generation();")
string(JOIN "\n" body ${calls})
file(WRITE "${WORK}/battle/rules/turn.cpp" "// The turn driver.\n${body}\n")
file(WRITE "${WORK}/battle/rules/battle_rules_install.cpp" "${body}\n")
file(WRITE "${WORK}/camp/camp.h"
     "// Scenario() and Shell.ScreenWidth are mentioned here only.\n"
     "const char* text = \"g_D3DApplication; saved_state()\";\n"
     "int width = layout.Shell.width; /* Globals() */\n"
     "int run(system_t& system, const floor_t& floor);\n"
     "battle_globals_t* globals() const;\n"
     "int speed = unit.globals()->speed + globals()->speed;\n"
     "data::mode_values_t modes = game.mode_state();\n"
     "data::drop_random_state_t& testers = game.drop_random_state_for_change();\n"
     "const data::latest_result_t& latest = game.latest_result_view();\n"
     "data::latest_result_codec.write(data::latest_result_t{}, writer);\n"
     "std::uint32_t now = system.reset_generation();\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with planted calls")
endif()
set(expected
    "battle/rules/turn.cpp:2 calls saved_state()"
    "battle/rules/turn.cpp:3 calls process_data()"
    "battle/rules/turn.cpp:4 calls core::globals()"
    "battle/rules/turn.cpp:5 calls menu2::Globals()"
    "battle/rules/turn.cpp:6 calls Scenario()"
    "battle/rules/turn.cpp:7 calls g_D3DApplication"
    "battle/rules/turn.cpp:8 calls Shell."
    "battle/rules/turn.cpp:9 calls the port registry"
    "battle/rules/turn.cpp:10 calls core::globals()"
    "battle/rules/turn.cpp:11 calls the port registry"
    "battle/rules/turn.cpp:12 calls the port registry"
    "battle/rules/turn.cpp:13 calls data::mode_values()"
    "battle/rules/turn.cpp:14 calls data::player_record()"
    "battle/rules/turn.cpp:15 calls data::drop_random_state()"
    "battle/rules/turn.cpp:16 calls data::latest_result()"
    "battle/rules/turn.cpp:17 calls data::latest_result()"
    "battle/rules/turn.cpp:18 calls data::latest_result()"
    "battle/rules/turn.cpp:19 calls data::reset_generation()")
string(REGEX MATCHALL "[a-z_/]+\\.(cpp|h):[0-9]+ calls [^\n]*" found "${err}")
if(NOT found STREQUAL expected)
  list(JOIN found "\n  " found_text)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "the check found:\n  ${found_text}\nnot:\n  ${expected_text}")
endif()
list(LENGTH found count)
message(STATUS "the check fails on the ${count} planted calls and on nothing else")
