/*
 * Tests derived from the fixture get a RegistryWorld whose camera port comes from a maker that the
 * world receives by pointer. The maker keeps only a reference to the fixture's view and hands it
 * to the port it builds. Small accessors then reach through the world to the scene's target camera
 * and back to the concrete port.
 */
#pragma once

// The program's camera port over the actor registry, on a view whose
// matrices are the identity over the 1280 x 720 screen.

#include <memory>

#include <gtest/gtest.h>

#include "battle/presentation/interface/actor/registry_world.h"
#include "battle/presentation/interface/camera/program_camera.h"
#include "core/core.h"
#include "core/scene.h"
#include "device/texture/graphic_scene.h"
#include "device/texture/view_snapshot.h"

namespace camera_testing {

using namespace actor_testing;

// A view whose matrices are the identity over the 1280 x 720 screen.
inline tavrin::graphic::view_t IdentityView() {
    tavrin::graphic::view_t view;
    view.viewport = D3DVIEWPORT9{0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXMatrixIdentity(&view.view);
    D3DXMatrixIdentity(&view.projection);
    D3DXMatrixIdentity(&view.identity);
    D3DXMatrixIdentity(&view.view_projection);
    return view;
}

class ProgramCamera : public ::testing::Test {
protected:
    class camera_maker_t : public port_maker_t<camera_port_t> {
    public:
        explicit camera_maker_t(const tavrin::graphic::view_t& view) : view_(view) {}
        std::unique_ptr<camera_port_t> make(implement_t& state) override {
            return std::make_unique<program_camera_t>(state, view_);
        }

    private:
        const tavrin::graphic::view_t& view_;
    };

    // Declaration order matters: the maker binds a reference to the view and the world takes the
    // maker's address, so view, maker and world must be constructed in this sequence.
    tavrin::graphic::view_t view = IdentityView();
    camera_maker_t camera_maker{view};
    RegistryWorld w{{{.id = 1, .kind = 'S', .number = 1}}, &camera_maker};

    tavrin::core::has_3d_t& Scene() { return *w.world.harness.core().scene(); }
    D3DXVECTOR3 LookAt() {
        const tavrin::graphic::raw_camera_t& c = *Scene().implement().scene().target_camera;
        return D3DXVECTOR3(c.target_x, c.target_y, c.target_z);
    }
    // The cast is to a reference, so a camera of another type throws std::bad_cast here instead of
    // yielding null.
    program_camera_t& Camera() { return dynamic_cast<program_camera_t&>(*w.state().camera()); }
};

}  // namespace camera_testing
