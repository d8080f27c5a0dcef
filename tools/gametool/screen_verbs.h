#pragma once

// The screen kit's verbs of "gametool screen" (tools/gametool/screen_kit_verbs.cpp),
// listed by the topic in screen.cpp.

namespace gametool {

struct verb_t;

// "demo NAME [--shot OUT.png] [--dt S] [--steps N] [--seed A,B,C,D]".
const verb_t& screen_demo_verb();
// "placeholders MANIFEST OUT.pak [--loose FOLDER]".
const verb_t& screen_placeholders_verb();

}  // namespace gametool
