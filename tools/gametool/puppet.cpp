// gametool puppet: the puppets' developer commands.

#include "command.h"
#include "tools/gametool/puppet_verbs.h"

namespace gametool {

namespace {

// Gathers the verbs behind three accessor functions into one topic and registers it during static
// initialisation, calling the accessors on first use so that it needs no verb object initialised
// beforehand.
const topic_t& puppet_topic() {
    static const topic_t topic{"puppet",
                               "puppets on the screen kit: their definitions built and dumped, and "
                               "demos shot",
                               {puppet_build_verb(), puppet_dump_verb(), puppet_demo_verb()}};
    return topic;
}

const topic_registrar puppet_registrar(puppet_topic());

}  // namespace

}  // namespace gametool
