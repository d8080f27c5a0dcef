// gametool battle: the battle's developer commands, run on the battle test
// kit (recording stand-ins for the presentation, a stepped core).

#include "command.h"
#include "tools/gametool/battle_verbs.h"

namespace gametool {

const topic_t& battle_topic() {
    static const topic_t topic{
        "battle",
        "battles without a screen: floors, the skill range table, and the presentation facade on "
        "the battle test kit",
        {{"standin", "[--odd] [--dt SECONDS] [--steps N] [--release N]",
          "print the trace of the stand-in scenario: a 0.5 s motion of unit 5 in the sub "
          "container, a 0.5 s hide of unit 7 in the main container and a turn of each unit "
          "chained after its pending commands; --odd adds an odd_t on a token released before "
          "step N of --release (6); steps of --dt seconds (0.125), --steps of them (6)",
          battle_standin},
         battle_floorgen_verb(),
         battle_probe_verb(),
         battle_run_verb(),
         battle_act_verb(),
         battle_motions_verb()}};
    return topic;
}

namespace {
const topic_registrar battle_registrar(battle_topic());
}  // namespace

}  // namespace gametool
