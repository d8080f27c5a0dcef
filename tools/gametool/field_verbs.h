#pragma once

// The verbs of "gametool field", one source file each, listed by the topic
// in field.cpp.

namespace gametool {

struct topic_t;
struct verb_t;
const topic_t& field_topic();

// "check": a material extension file's entries or an environment file's
// settings, with the error line the game would log.
const verb_t& field_check_verb();
// "view": a floor's stage built as a battle builds it, and the tiles it
// chose.
const verb_t& field_view_verb();

}  // namespace gametool
