#pragma once

// The OpenGL back end's one GLSL compile-and-link routine, for the
// fixed-function program and for the programs that callers make.

#include <cstdint>
#include <string>

namespace gfx {

// Compiles both stages and links them into a program; the context must be
// current. Returns the program's name, or 0 when a stage does not compile or
// the program does not link; then every message of the compiler and the
// linker is appended to `errors` (may be null), led by "vertex program: ",
// "pixel program: " or "link: ". Nothing is left behind on failure.
std::uint32_t CompileAndLinkProgram(const std::string& vertex_source,
                                    const std::string& pixel_source, std::string* errors);

}  // namespace gfx
