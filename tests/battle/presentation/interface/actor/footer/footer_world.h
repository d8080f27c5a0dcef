#pragma once

// The footers, fades and markers under test: the program's actors port
// over the actor world's rows and puppets, with footers that read a view of
// the test's own (identity view and projection over a 1280 x 720 viewport,
// so a figure at world (x, y, z) appears at pixel ((1 + x) x 640,
// (1 - y) x 360) with depth z), a screen scale of 1, no letterbox, and the
// test's own option and fast-forward key.

#include <cstdint>
#include <memory>

#include "../actor_world.h"
#include "battle/presentation/interface/actor/footer/footer.h"
#include "battle/presentation/interface/actor/port/actor_port.h"
#include "battle/presentation/interface/interface.h"
#include "device/texture/view_snapshot.h"
#include "puppet/puppet.h"
#include "tools/battle_kit/recording/kit.h"

namespace footer_testing {

using namespace actor_testing;

inline constexpr double kStep = 1.0 / 60.0;

class FooterWorld {
public:
    FooterWorld() {
        world.Rows({{.id = 1, .kind = 'S', .number = 1},
                    {.id = 2, .kind = 'S', .number = 2, .flags = 0x10}});
        world.harness.drop_facade();
        tavrin::Interface::port_makers_t makers = world.harness.kit().makers();
        makers.actors = &maker_;
        world.harness.build_facade(makers);
        state().actor_yaw = world.yaw;
        view.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
        D3DXMatrixIdentity(&view.view);
        D3DXMatrixIdentity(&view.projection);
        skip_down = false;
    }
    ~FooterWorld() { skip_down = false; }

    implement_t& state() { return world.harness.state(); }
    actors_port_t& port() { return *state().actors(); }

    // Unit `unit` of `category` on row `row` (row 2 has the flag 0x10).
    std::shared_ptr<battle_actor_t> Add(unit_t unit, std::int32_t category, bool flag_a = true,
                                        std::int32_t row = 1) {
        return std::dynamic_pointer_cast<battle_actor_t>(
            state().add_actor(std::make_shared<unit_actor_init_t>(unit, row, category, 50.0, flag_a,
                                                                  grid_cell_t{3, 4})));
    }
    // Puts the actor's figure at world (x, y, z).
    static void Place(battle_actor_t& actor, float x, float y, float z) {
        auto& figure = actor.puppet->implement();
        figure.origin[0] = x;
        figure.origin[1] = y;
        figure.origin[2] = z;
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
    // The footer's update as a frame would run it, after an input step.
    static void Frame(tavrin::Interface::footer_t& footer) {
        footer.input->refresh();
        footer.update();
    }

    static bool SkipHeld() { return skip_down; }

    std::int32_t text_visible = 0;
    inline static bool skip_down = false;
    double screen_scale = 1.0;
    RECT content{0, 0, 1280, 720};
    tavrin::graphic::view_t view;
    ActorWorld world;

private:
    class maker_t : public port_maker_t<actors_port_t> {
    public:
        explicit maker_t(FooterWorld& owner) : owner_(owner) {}
        std::unique_ptr<actors_port_t> make(implement_t& state) override {
            return std::make_unique<battle_actors_t>(
                state, owner_.world.system, owner_.world.tables->actor,
                actor_cb::screen_view_t{&owner_.view, nullptr, nullptr},
                tavrin::Interface::footer_env_t{&owner_.view, &owner_.screen_scale, &owner_.content,
                                                &owner_.text_visible, &FooterWorld::SkipHeld});
        }

    private:
        FooterWorld& owner_;
    };
    maker_t maker_{*this};
};

}  // namespace footer_testing
