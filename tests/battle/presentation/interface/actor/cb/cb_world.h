#pragma once

// The actor callbacks under test: the program's actors port over the actor
// world's rows and puppets, leaning by a view of the test's own (identity
// view and projection over a viewport of the whole screen), and the small
// helpers of the tests (pushes, steps of 1/60 s).

#include <cstdint>
#include <memory>
#include <vector>

#include "../actor_world.h"
#include "battle/presentation/interface/actor/port/actor_port.h"
#include "battle/presentation/interface/interface.h"
#include "device/texture/view_snapshot.h"
#include "tools/battle_kit/recording/kit.h"

namespace actor_cb_testing {

using namespace actor_testing;

inline constexpr double kStep = 1.0 / 60.0;

class CbWorld {
public:
    // Row 1 an ordinary sprite, row 2 another, row 3 one whose figure keeps
    // its random yaw.
    explicit CbWorld(const std::vector<screen_kit::actor_row_t>& rows = {
                         {.id = 1, .kind = 'S', .number = 1},
                         {.id = 2, .kind = 'S', .number = 2},
                         {.id = 3, .kind = 'S', .number = 3, .flags = 0x08}}) {
        Screen(1280, 720);
        world.Rows(rows);
        world.harness.drop_facade();
        tavrin::Interface::port_makers_t makers = world.harness.kit().makers();
        makers.actors = &maker_;
        world.harness.build_facade(makers);
        state().actor_yaw = world.yaw;
    }

    // A screen of `width` x `height` with a viewport over all of it and an
    // identity view and projection.
    void Screen(std::int32_t w, std::int32_t h) {
        width = w;
        height = h;
        view.viewport = {0,    0,   static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                         0.0f, 1.0f};
        D3DXMatrixIdentity(&view.view);
        D3DXMatrixIdentity(&view.projection);
    }
    // The world point that projects to pixel (x, y): the pixels of the half
    // lines come from 0 exactly.
    D3DXVECTOR3 At(float x, float y) const {
        return {x / (static_cast<float>(width) * 0.5f) - 1.0f,
                1.0f - y / (static_cast<float>(height) * 0.5f), 0.5f};
    }

    implement_t& state() { return world.harness.state(); }
    actors_port_t& port() { return *state().actors(); }
    battle_actors_t& actors() { return dynamic_cast<battle_actors_t&>(port()); }

    std::shared_ptr<battle_actor_t> Add(unit_t unit, std::int32_t actor_id,
                                        grid_cell_t cell = {3, 4}) {
        return std::dynamic_pointer_cast<battle_actor_t>(state().add_actor(
            std::make_shared<unit_actor_init_t>(unit, actor_id, 6, 50.0, true, cell)));
    }
    // Pushes `node` into the sub container (a moment node runs at once).
    node_ptr Run(node_ptr node) {
        state().sub_container()->push(node);
        return node;
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            world.harness.step(kStep, true);
    }

    tavrin::graphic::view_t view;
    std::int32_t width = 1280;
    std::int32_t height = 720;
    ActorWorld world;

private:
    class maker_t : public port_maker_t<actors_port_t> {
    public:
        explicit maker_t(CbWorld& owner) : owner_(owner) {}
        std::unique_ptr<actors_port_t> make(implement_t& state) override {
            return std::make_unique<battle_actors_t>(
                state, owner_.world.system, owner_.world.tables->actor,
                actor_cb::screen_view_t{&owner_.view, &owner_.width, &owner_.height});
        }

    private:
        CbWorld& owner_;
    };
    maker_t maker_{*this};
};

}  // namespace actor_cb_testing
