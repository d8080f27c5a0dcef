// The screen-rectangle marker: one invisible billboard held for its life.

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

CFlareBurst::CFlareBurst(runtime_t& runtime, const float position[3], double lifetime,
                         double startTime, float facing, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1) {
    // The owned billboard is made inside the record's scope: it is the
    // burst's own, not a call of its maker.
    const call_scope_t reported(runtime, this, "CFlareBurst", position, lifetime, startTime, facing,
                                size);
    holder = std::make_unique<CBillboard>(
        runtime,
        record(position, 1.4f * size, 1.2f * size, 0xFFFFFFFFu, 0.0f, -0.6f * facing, 0.0f), 5,
        lifetime);
    holder->time = startTime;
}

CFlareBurst::~CFlareBurst() = default;

bool CFlareBurst::Update(double dt) {
    return HolderDrivenUpdate(*this, holder.get(), dt);
}

void CFlareBurst::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (holder == nullptr)
        return;
    float r[4];
    holder->GetScreenRect(r);
    rects.push_back({r[0], r[1], r[2], r[3]});
}

}  // namespace efEffect

}  // namespace tavrin::effect
