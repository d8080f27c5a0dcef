#pragma once

// The nodes the kit's ports answer: real driver nodes that note in the
// recorder when they start ("t=<s> op(args)") and, when they last, when they
// end ("t=<s> end op(args)"). A node of one unit is bound to it as a
// has_actor_t, of several as a has_actors_t, so that the facade's node
// searches chain after them as they will after the real commands.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"
#include "tools/battle_kit/recording/recorder.h"

namespace tavrin::Interface {
class implement_t;
}

namespace battle_kit {

// The kit speaks the facade's language throughout.
using namespace tavrin::Interface;

class recorded_nodes_t {
public:
    recorded_nodes_t(tavrin::Interface::implement_t& state, recorder_t& recorder)
        : state_(state), recorder_(recorder) {}

    // Ends in its drive, after `effect`.
    node_ptr moment(const std::string& call, std::vector<unit_t> units,
                    std::function<void()> effect = {});
    // Lasts `seconds` of running steps, counted as a wait_time counts them;
    // a moment when `seconds` is not above 0.
    node_ptr span(const std::string& call, std::vector<unit_t> units, double seconds,
                  std::function<void()> effect = {});
    // Lasts until `watched` is gone, as a wait_watch.
    node_ptr watch(const std::string& call, std::vector<unit_t> units,
                   std::weak_ptr<const void> watched);

    // True while a lasting node of `unit` has started and not yet stopped.
    bool runs_for(unit_t unit) const;

private:
    struct lasting_t {
        std::weak_ptr<tavrin::driver::node_t> node;
        std::vector<unit_t> units;
    };
    void track(const node_ptr& node, const std::vector<unit_t>& units);

    tavrin::Interface::implement_t& state_;
    recorder_t& recorder_;
    std::vector<lasting_t> lasting_;
};

}  // namespace battle_kit
