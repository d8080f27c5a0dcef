#include "battle/kit/system_harness.h"

namespace battle_kit {

system_harness_t::system_harness_t(kit_options_t options) : kit(options), makers_(kit.makers()) {}

system_harness_t::~system_harness_t() {
    system_.reset();
}

tavrin::battle::system_setup_t system_harness_t::setup() {
    tavrin::battle::system_setup_t s;
    s.root = &root;
    s.game = &game;
    s.script_host = &host;
    s.makers = &makers_;
    s.floor_size = &floor_size;
    s.skip_enable = &skip_enable;
    s.puppet_accelerator = accelerator;
    return s;
}

tavrin::battle::system_t& system_harness_t::make(bool init_flag, bool mp_raised) {
    system_ = tavrin::battle::make_system(setup(), init_flag, mp_raised);
    return *system_;
}

}  // namespace battle_kit
