// The one file of effect/factory that reaches the process's effect runtime.

#include "effect/factory/effect_factory_install.h"

#include "effect/factory/factory_spawner.h"
#include "effect/runtime/effect_runtime_install.h"
#include "effect/runtime/runtime_service.h"

namespace tavrin::effect {

void install_effect_factory() {
    static factory_spawner_t spawner(process_runtime());
    process_service().set_spawner(&spawner);
}

}  // namespace tavrin::effect
