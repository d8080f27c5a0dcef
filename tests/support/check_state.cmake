# Holds the folders field/, puppet/, battle/, effect/ and camp/ to taking
# their state handed in: no source or header there may call a process-wide
# accessor (the saved game data, the process data, the core's and the menus'
# values, the scenario, the device owner, the shell, the port registry with
# its hook-slot tables and the menus' port installation, and the game data's
# wrappers that the battle reaches through its game link: the mode values,
# the player record, the initial items' luck testers, the latest result
# and the reset count),
# except each library's one installation file, "<library>_install.cpp" in its
# folder (the library's name is its folder with "/" as "_":
# battle/presentation/interface/battle_presentation_interface_install.cpp), which builds the folder's
# owner object from them and installs its ports.
#   cmake -DROOT=<checkout> -P check_state.cmake
# Comments and string literals do not count. A folder that does not exist
# yet passes. The core's values are recognised by their namespace (written
# out or taken in by a using-declaration), so that a class's own member named
# globals() is not mistaken for them.
cmake_policy(SET CMP0057 NEW)

set(folders field puppet battle effect camp)
# What the accessors look like in the code, and how a fault names them.
set(accessor_names
    "saved_state()" "process_data()" "core::globals()" "menu2::Globals()" "Scenario()"
    "g_D3DApplication" "Shell." "the port registry" "data::mode_values()"
    "data::player_record()" "data::drop_random_state()" "data::latest_result()"
    "data::reset_generation()")
set(accessor_patterns
    "(^|[^A-Za-z0-9_])saved_state[ \t]*\\([ \t]*\\)"
    "(^|[^A-Za-z0-9_])process_data[ \t]*\\([ \t]*\\)"
    "(^|[^A-Za-z0-9_])core[ \t]*::[ \t]*globals[ \t]*\\(|using[ \t][^\n]*core[ \t]*::[ \t]*globals([^A-Za-z0-9_]|$)"
    "(^|[^A-Za-z0-9_])Globals[ \t]*\\([ \t]*\\)"
    "(^|[^A-Za-z0-9_])Scenario[ \t]*\\([ \t]*\\)"
    "(^|[^A-Za-z0-9_])g_D3DApplication([^A-Za-z0-9_]|$)"
    "(^|[^A-Za-z0-9_.>])Shell[ \t]*\\."
    "(^|[^A-Za-z0-9_])(GetPort|FindPort|InstallPort|InstallResidentPort|PortInstallation|menu_io_installation_t|FirstAbsentUse|ResetPortsForTesting|AddHookTable)([^A-Za-z0-9_]|$)"
    "(^|[^A-Za-z0-9_])data[ \t]*::[ \t]*mode_values[ \t]*\\("
    "(^|[^A-Za-z0-9_])data[ \t]*::[ \t]*player_record[ \t]*\\("
    "(^|[^A-Za-z0-9_])data[ \t]*::[ \t]*drop_random_state(_for_change)?[ \t]*\\("
    "(^|[^A-Za-z0-9_])data[ \t]*::[ \t]*(reset_)?latest_result(_for_change)?[ \t]*\\("
    "(^|[^A-Za-z0-9_])data[ \t]*::[ \t]*reset_generation[ \t]*\\(")
list(LENGTH accessor_names accessor_count)
math(EXPR last_accessor "${accessor_count} - 1")

set(faults "")
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${ROOT}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  list(SORT sources)
  foreach(rel ${sources})
    get_filename_component(dir ${rel} DIRECTORY)
    get_filename_component(name ${rel} NAME)
    string(REPLACE "/" "_" library ${dir})
    if(name STREQUAL "${library}_install.cpp")
      continue()
    endif()
    file(READ ${ROOT}/${rel} text)
    # One list entry per line: the characters that CMake's lists treat
    # specially are put aside first.
    string(REPLACE ";" "<sc>" text "${text}")
    string(REPLACE "[" "<lb>" text "${text}")
    string(REPLACE "]" "<rb>" text "${text}")
    string(REPLACE "\\\"" "<q>" text "${text}")
    string(REPLACE "'\"'" "<cq>" text "${text}")
    # Block comments within a line (the code writes longer ones with //),
    # string literals, then line comments.
    string(REGEX REPLACE "/\\*[^\n]*\\*/" "" text "${text}")
    string(REGEX REPLACE "\"[^\"\n]*\"" "\"\"" text "${text}")
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      foreach(i RANGE ${last_accessor})
        list(GET accessor_patterns ${i} pattern)
        if(line MATCHES "${pattern}")
          list(GET accessor_names ${i} what)
          list(APPEND faults "${rel}:${number} calls ${what}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "process-wide accessors outside the installation files "
                      "(hand the state in, or build it in <library>_install.cpp):\n  ${text}")
endif()
