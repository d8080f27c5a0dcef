# Build helpers shared by every folder.

set(TAVRIN_WARNINGS -Wall -Wextra)
if(WERROR)
  list(APPEND TAVRIN_WARNINGS -Werror)
endif()

add_library(tavrin_options INTERFACE)
target_compile_options(tavrin_options INTERFACE ${TAVRIN_WARNINGS})
target_include_directories(tavrin_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(tavrin_options INTERFACE Threads::Threads)
# The sanitized build keeps line tables only (-g1): enough for the
# sanitizers' reports and a debugger's stack traces, while full debug
# information makes its objects twice as large and its links several times
# as long. -DFULL_DEBUG_INFO=ON brings back variables and types.
option(FULL_DEBUG_INFO "Full debug information in the sanitized build" OFF)
if(SANITIZE AND NOT FULL_DEBUG_INFO AND CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  target_compile_options(tavrin_options INTERFACE -g1)
endif()
# In a unity build every source but the batch's own file is an included
# file, so GCC's warning about a class whose member or base has a type of an
# anonymous namespace (meant for such types in headers) fires on ordinary
# file-local helpers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tavrin_options INTERFACE
                         $<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)
endif()
# LLVM's linker when it is installed: it links the test and fuzz programs
# several times faster than the GNU linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TAVRIN_HAVE_LLD)
if(TAVRIN_HAVE_LLD)
  target_link_options(tavrin_options INTERFACE -fuse-ld=lld)
endif()
string(TOLOWER "${SANITIZE}" tavrin_sanitize)
if(tavrin_sanitize STREQUAL "thread")
  target_compile_options(tavrin_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tavrin_options INTERFACE -fsanitize=thread)
elseif(SANITIZE)
  target_compile_options(tavrin_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(tavrin_options INTERFACE -fsanitize=address,undefined)
endif()

# Every folder's ports (base/ports.h), by the names the program logs, in the
# order of PortId; tests/base/ports_test.cpp holds the two lists equal.
set(TAVRIN_PORT_NAMES
    key_input sound_cache script_calls battle_document battle_player  # gamedata
    menu_place menu_gauges menu_valets menu_skills item_lists menu_bag menu_equipment
    menu_floor menu_messages                                       # gamedata/io
    effects                                                        # device
    window_system_menu window_scenario disguise shell_dialogs window_sound  # app
    tray                                                           # shell
    scenario_link save_load game_data_reset gallery                # script/host
    history voice layers links snapshot choices frame_menus system_windows dialogs  # script
    scenario_messages title                                        # script/api
    camp battle_functions                                          # script/gamedata_api
    field system_menu debug_overlay                                # core
    menu_shell                                                     # menu/menu2
    overlays                                                       # field
    update_check                                                   # shell
    battle_screen battle_actor_link battle_actor_making battle_actors battle_camera battle_sound battle_effects battle_hud  # battle
    battle_party_presentation battle_rewards battle_saved_battle battle_menu)  # battle

# tavrin_library(NAME [DEPS targets...] [PRIVATE_DEPS targets...] [PORTS names...])
# One static library from the .cpp files of the current folder (not its sub-folders,
# which hold their own libraries). PORTS names the ports (of any folder) whose
# implementation the library holds: the whole-program test
# (tests/app/ports_run.cmake) fails while one of them is not installed.
function(tavrin_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;PORTS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY TAVRIN_LIBRARIES ${name})
  target_link_libraries(${name} PUBLIC tavrin_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  foreach(port ${ARG_PORTS})
    if(NOT port IN_LIST TAVRIN_PORT_NAMES)
      message(FATAL_ERROR "${name}: \"${port}\" is not a port (${TAVRIN_PORT_NAMES})")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TAVRIN_PORTS ${ARG_PORTS})
endfunction()

# Holds a target made outside tavrin_library (a test kit, a test program)
# to the layer rules as well: it is written with the libraries, so the
# includes of its folder and what it links answer to its folder's group.
# FOLDER (from the checkout's root) names its sources' folder when that is
# not the folder whose CMake file made it (a test program).
#   tavrin_hold_to_layers(TARGET [FOLDER folder])
function(tavrin_hold_to_layers target)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  if(ARG_FOLDER)
    set_property(TARGET ${target} PROPERTY TAVRIN_LAYER_FOLDER ${PROJECT_SOURCE_DIR}/${ARG_FOLDER})
  endif()
  set_property(GLOBAL APPEND PROPERTY TAVRIN_HELD_TARGETS ${target})
endfunction()

# Writes the libraries and the held targets, their folders and direct
# dependencies to FILE, for the test that holds every #include to the
# dependencies its library lists (tests/support/check_layers.cmake) and the
# layer rules. Called after the last held target is made.
function(tavrin_write_layers file)
  get_property(libs GLOBAL PROPERTY TAVRIN_LIBRARIES)
  get_property(held GLOBAL PROPERTY TAVRIN_HELD_TARGETS)
  list(APPEND libs ${held})
  set(text "")
  foreach(lib ${libs})
    get_target_property(dir ${lib} TAVRIN_LAYER_FOLDER)
    if(NOT dir)
      get_target_property(dir ${lib} SOURCE_DIR)
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    get_target_property(linked ${lib} LINK_LIBRARIES)
    set(deps "")
    foreach(dep ${linked})
      if(dep IN_LIST libs)
        list(APPEND deps ${dep})
      endif()
    endforeach()
    list(JOIN deps "," deps)
    # Sources of the folder that the library does not compile (an
    # executable's main.cpp) answer to their own program's links.
    file(GLOB all_cpp RELATIVE ${dir} ${dir}/*.cpp)
    get_target_property(compiled ${lib} SOURCES)
    set(outside "")
    foreach(cpp ${all_cpp})
      if(NOT ${dir}/${cpp} IN_LIST compiled)
        list(APPEND outside ${cpp})
      endif()
    endforeach()
    list(JOIN outside "," outside)
    string(APPEND text "${lib}|${folder}|${deps}|${outside}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
