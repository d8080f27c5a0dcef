#pragma once

// How a battle's presentation state gets its ports: one maker per neighbour,
// installed by the folder that implements that neighbour and handed to the
// facade by the battle system. The state asks each maker for its own port
// while it is built; a missing maker, or one that makes nothing, leaves the
// port absent, which the state logs once, and the operations of an absent
// port answer nodes that do nothing (queries answer false, 0 or empty).

#include <memory>

#include "base/ports.h"

namespace tavrin::Interface {

class implement_t;
class actors_port_t;
class hud_port_t;
class camera_port_t;
class effects_port_t;
class sound_port_t;

template <class Port>
class port_maker_t {
public:
    virtual ~port_maker_t() = default;
    // The port of the presentation state being built; `state` is complete
    // up to its containers (and, for the ports made after it, the HUD).
    virtual std::unique_ptr<Port> make(implement_t& state) = 0;
};

// The makers of the program's battles, each on the port registry
// (base/ports.h), installed by the folder that implements its port.
class actors_maker_t : public port_maker_t<actors_port_t> {
public:
    static constexpr PortId kPortId = PortId::kBattleActors;
};
class camera_maker_t : public port_maker_t<camera_port_t> {
public:
    static constexpr PortId kPortId = PortId::kBattleCamera;
};
class sound_maker_t : public port_maker_t<sound_port_t> {
public:
    static constexpr PortId kPortId = PortId::kBattleSound;
};
class effects_maker_t : public port_maker_t<effects_port_t> {
public:
    static constexpr PortId kPortId = PortId::kBattleEffects;
};
class hud_maker_t : public port_maker_t<hud_port_t> {
public:
    static constexpr PortId kPortId = PortId::kBattleHud;
};

struct port_makers_t {
    port_maker_t<hud_port_t>* hud = nullptr;
    port_maker_t<actors_port_t>* actors = nullptr;
    port_maker_t<camera_port_t>* camera = nullptr;
    port_maker_t<effects_port_t>* effects = nullptr;
    port_maker_t<sound_port_t>* sound = nullptr;
};

}  // namespace tavrin::Interface
