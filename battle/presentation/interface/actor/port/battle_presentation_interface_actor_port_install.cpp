// The battle actors' one door to the process: the maker of every battle's
// actors port, over the process's puppets and actor table, the view the
// scenes are drawn with, the shell's screen size, scale and content
// rectangle, the "BtlTextVisible" option and the fast-forward key, and the
// auras' effect runtime, single-effect table and pull toward the camera.

#include "battle/presentation/interface/actor/port/battle_presentation_interface_actor_port_install.h"

#include <memory>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/ports.h"
#include "battle/presentation/interface/actor/port/actor_port.h"
#include "battle/presentation/interface/port_makers.h"
#include "core/frame_clock.h"
#include "device/effect_runtime_port.h"
#include "device/gfx/camera_pull.h"
#include "device/texture/view_snapshot.h"
#include "gamedata/tables/tables.h"
#include "puppet/system.h"

namespace tavrin::Interface {
namespace {

class registry_maker_t final : public actors_maker_t {
public:
    std::unique_ptr<actors_port_t> make(implement_t& state) override {
        const actor_cb::screen_view_t screen{&tavrin::graphic::view_snapshot().current(),
                                             &Shell.ScreenWidth, &Shell.ScreenHeight};
        const footer_env_t footers{&tavrin::graphic::view_snapshot().current(), &Shell.ScreenScale,
                                   &Shell.ContentRect, &Settings.BtlTextVisible,
                                   &tavrin::core::skip_key_down};
        aura_env_t auras;
        auras.effects = FindPort<tavrin::effect::runtime_port_t>();
        auras.singly = &info::tables().singly;
        auras.pull = [](D3DXVECTOR3& position, float& factor, float distance) {
            return PullTowardCameraEye(position, factor, distance);
        };
        auras.view = &tavrin::graphic::view_snapshot().current();
        auras.screen_scale = &Shell.ScreenScale;
        auras.content = &Shell.ContentRect;
        return std::make_unique<battle_actors_t>(state, puppet::process_system(),
                                                 info::tables().actor, screen, footers, auras);
    }
};

}  // namespace

void install_battle_actors() {
    static registry_maker_t& maker = *new registry_maker_t;
    InstallPort<actors_maker_t>(&maker);
}

}  // namespace tavrin::Interface
