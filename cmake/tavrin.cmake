# Build helpers shared by every folder.

set(TAVRIN_WARNINGS -Wall -Wextra)
if(WERROR)
  list(APPEND TAVRIN_WARNINGS -Werror)
endif()

add_library(tavrin_options INTERFACE)
target_compile_options(tavrin_options INTERFACE ${TAVRIN_WARNINGS})
target_include_directories(tavrin_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(tavrin_options INTERFACE Threads::Threads)
string(TOLOWER "${SANITIZE}" tavrin_sanitize)
if(tavrin_sanitize STREQUAL "thread")
  target_compile_options(tavrin_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tavrin_options INTERFACE -fsanitize=thread)
elseif(SANITIZE)
  target_compile_options(tavrin_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(tavrin_options INTERFACE -fsanitize=address,undefined)
endif()

# tavrin_library(NAME [DEPS targets...] [PRIVATE_DEPS targets...])
# One static library from the .cpp files of the current folder (not its sub-folders,
# which hold their own libraries).
function(tavrin_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC tavrin_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()
