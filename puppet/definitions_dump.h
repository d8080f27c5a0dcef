#pragma once

// The definitions store as text (UTF-8), for the developer tool and the
// fuzz target. Kinds in ascending code, puppets and animations by name:
//   kind <code> '<letter>' puppet "<name>" model=<0|1> sprite=<0|1>
//     .l ["<frame>", ...]                       (when not empty)
//     .a [<index>, ...] | .a null
//     .s [<index>, ...]                         (when not empty)
//     .r <first> <second> texture="<name>" mode=<n> factor=<f> | .r null
//     .f part="<name>" | .f null
//       face <k> none | image "<name>" | anime images ["<name>", ...]
//           steps [<duration>:<image>, ...]
//     anime "<NAME>" lead=<t> hold=<t> end=<t> window=<0|1> pull=<f>
//       part flags=0x<hex> [a=<t>] [count=<n>] [c=<t>] [b=<t>] [name="<NAME>"]
//       event <time> <kind> <fields>
// An animation already prepared prints "prepared length=<t>" and its
// timeline instead of its raw definition. Numbers are the shortest text that
// reads back to the same value; "nan" for NaN.

#include <string>
#include <vector>

#include "puppet/definitions.h"

namespace tavrin::puppet {

std::vector<std::string> dump_definitions(const implement_t::shared_t& store);

}  // namespace tavrin::puppet
