#pragma once

// What every recording port shares: the recorder and the node maker, and
// the one-line forms that note "build call" and answer the node.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/battle_kit/recording/recorded_nodes.h"

namespace battle_kit {

class recording_base_t {
protected:
    recording_base_t(implement_t& state, recorder_t& recorder)
        : recorder_(recorder), nodes_(state, recorder) {}

    node_ptr moment(const std::string& call, std::vector<unit_t> units = {},
                    std::function<void()> effect = {}) {
        recorder_.built(call);
        return nodes_.moment(call, std::move(units), std::move(effect));
    }

    recorder_t& recorder_;
    recorded_nodes_t nodes_;
};

}  // namespace battle_kit
