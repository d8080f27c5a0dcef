#pragma once

// The presentation facade's host over a core (stage_host.h): the core of the
// battle's 3D scene part, its containers and the adventure part's request
// queue. The mode and the kits make the facade with one.

#include <memory>

#include "battle/presentation/interface/stage_host.h"

namespace tavrin::Interface {

// `scene` must be attached to its core (the core comes from it); otherwise
// throws std::invalid_argument. `adventure` may be null (no requests are
// queued then). Both must outlive the host.
std::unique_ptr<stage_host_t> make_core_host(tavrin::core::has_3d_t* scene,
                                             tavrin::core::has_adv_t* adventure);

}  // namespace tavrin::Interface
