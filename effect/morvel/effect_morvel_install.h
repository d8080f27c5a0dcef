#pragma once

// The field-object scene of the program: an owner over the process's
// effect runtime, the installed field port, the program field's environment
// and map list, the file kinds, the device layer's texture size divisor, the
// back buffer's size and the "CharReduce" and "FieldReduce" settings.

#include <memory>

namespace tavrin::morvel {

struct world_t;
struct efftest_env_t;

// A new owner of the program's objects; null while the field port is not
// installed. The caller keeps it for the life of its scene.
std::unique_ptr<world_t> make_program_world();

// The program's effect test: over the shell's typed characters, content
// rectangle, main window and cursor, the input object, the script variables
// and the program's world. Made on first use and kept for the run.
efftest_env_t& program_efftest();

}  // namespace tavrin::morvel
