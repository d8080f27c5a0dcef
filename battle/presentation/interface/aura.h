#pragma once

// An aura as its holders see it: the actor keeps one per aura kind, the mode
// core's advancer container and the battle's pre-warm list reach it weakly.

namespace tavrin::Interface {

class aura_i {
public:
    virtual ~aura_i() = default;
    // One step of `dt` seconds.
    virtual void update(double dt) = 0;
};

}  // namespace tavrin::Interface
