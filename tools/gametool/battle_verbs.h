#pragma once

// The verbs of "gametool battle", one source file each, listed by the
// topic in battle.cpp.

#include <iosfwd>
#include <string>
#include <vector>

namespace gametool {

struct topic_t;
struct verb_t;
const topic_t& battle_topic();

// "standin": the stand-in scenario's trace on the battle test kit.
// "floorgen": a generated floor from four seed words.
// "probe": the skill range table looked up.
const verb_t& battle_floorgen_verb();
const verb_t& battle_probe_verb();
// "run": a battle driven by a Lua script.
const verb_t& battle_run_verb();
// "act": one act of a kit scenario with its order dump and end state.
const verb_t& battle_act_verb();
// "motions": the battle motion definitions built from JSON, or dumped.
const verb_t& battle_motions_verb();

int battle_standin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace gametool
