#pragma once

// What the presentation facade needs of the mode it runs in, apart from its
// ports: the core's advancer container and owned nodes, its draw list and
// the 3D scene's render list, and the adventure part's request queue. The
// mode hands one in when it makes the facade (a core's host:
// interface/host/core_host.h); the facade and its commands reach the core
// only through it, so the facade's library links no core, script, shell or
// device library.
//
// Frame thread only.

#include <functional>
#include <memory>

#include "base/driver/suicider.h"
#include "base/string.h"

namespace tavrin::core {
class core_t;
class has_3d_t;
class has_adv_t;
}  // namespace tavrin::core

namespace tavrin::advancer {
class container_t;
}

namespace tavrin::driver {
class node_t;
}

namespace tavrin::Interface {

class stage_host_t {
public:
    virtual ~stage_host_t() = default;

    // The mode's core, its 3D scene part and its adventure part, for the
    // ports above the facade; null for a host without them (a test's).
    virtual tavrin::core::core_t* core() const = 0;
    virtual tavrin::core::has_3d_t* scene() const = 0;
    virtual tavrin::core::has_adv_t* adventure() const = 0;

    // The core's advancer container: the root containers, the facade's own
    // advance, the watchers and the advancing commands join it.
    virtual tavrin::advancer::container_t& advancers() = 0;
    // The core's owned nodes, which keep a self-removing node until it ends
    // itself.
    virtual tavrin::suicider::owner_list_t& owned_nodes() = 0;

    // A sustained command's start joins the core's draw list when it is a
    // draw node, then the scene's render list when it is a render node; its
    // stop leaves both.
    virtual void join_drawing(const std::shared_ptr<tavrin::driver::node_t>& command) = 0;
    virtual void leave_drawing(tavrin::driver::node_t& command) = 0;

    // Queues a call of the adventure part's label `name` with `before` and
    // `after`; nothing without an adventure part.
    virtual void request_adventure(basic_string_t<char16_t> name, std::function<void()> before,
                                   std::function<void()> after) = 0;
    // Whether the adventure part has requests queued; false without one.
    virtual bool adventure_pending() const = 0;
};

}  // namespace tavrin::Interface
