// The battle camera's one door to the process: the maker of every battle's
// camera port, over the view the program's scenes are drawn with.

#include "battle/presentation/interface/camera/battle_presentation_interface_camera_install.h"

#include <memory>

#include "battle/presentation/interface/camera/program_camera.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_makers.h"
#include "device/texture/view_snapshot.h"

namespace tavrin::Interface {
namespace {

class camera_maker_impl_t final : public camera_maker_t {
public:
    std::unique_ptr<camera_port_t> make(implement_t& state) override {
        return std::make_unique<program_camera_t>(state,
                                                  tavrin::graphic::view_snapshot().current());
    }
};

}  // namespace

void install_battle_camera() {
    static camera_maker_impl_t& maker = *new camera_maker_impl_t;
    InstallPort<camera_maker_t>(&maker);
}

}  // namespace tavrin::Interface
