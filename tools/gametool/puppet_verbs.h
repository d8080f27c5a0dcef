#pragma once

// The verbs of "gametool puppet", one source file each, listed by the topic
// in puppet.cpp.

namespace gametool {

struct verb_t;

// "build": the puppet definitions "btPuppet" written from their JSON source.
const verb_t& puppet_build_verb();
// "dump": the puppet definitions "btPuppet" read as the puppets read them.
const verb_t& puppet_dump_verb();
// "demo": puppets turning on the screen kit, shot into a picture.
const verb_t& puppet_demo_verb();

}  // namespace gametool
