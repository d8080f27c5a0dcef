#include "effect/catalogue/shared/pending.h"

#include <string>
#include <string_view>

#include "base/log.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The smoke mark, and the note the first time this runtime meets `name`.
void stand_in(runtime_t& runtime, std::string_view name, const float position[3]) {
    const std::string note = "pending: " + std::string(name);
    if (runtime.logged_once.insert(note).second)
        LogLineA(note.c_str());
    SpawnSmokeTest(runtime, position, 1.0f);
}

}  // namespace

void SpawnMapleHit(runtime_t& runtime, const float position[3], float) {
    stand_in(runtime, "SpawnMapleHit", position);
}

}  // namespace tavrin::effect
