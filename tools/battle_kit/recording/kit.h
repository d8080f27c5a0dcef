#pragma once

// The battle test kit: recording ports for every neighbour of the
// presentation facade, made per facade through port makers that share one
// recorder. A test chooses which ports are installed and may make a maker
// throw, to see the facade's construction fail.

#include <memory>
#include <stdexcept>

#include "battle/presentation/interface/port_makers.h"
#include "tools/battle_kit/recording/recorder.h"

namespace battle_kit {

struct kit_options_t {
    bool hud = true;
    bool actors = true;
    bool camera = true;
    bool effects = true;
    bool sound = true;
    // The actors maker throws std::runtime_error("kit: actors refused").
    bool actors_throw = false;
};

class kit_t {
public:
    explicit kit_t(kit_options_t options = {});
    ~kit_t();
    kit_t(const kit_t&) = delete;
    kit_t& operator=(const kit_t&) = delete;

    // The makers of the installed ports (absent ones null).
    tavrin::Interface::port_makers_t makers();

    recorder_t recorder;
    // How many ports the makers made, and how many of them are alive.
    int made = 0;
    int alive = 0;

private:
    struct makers_t;
    kit_options_t options_;
    std::unique_ptr<makers_t> makers_;
};

}  // namespace battle_kit
