// The actor's aura slots and its condition mark.

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "base/log.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/marks_maker.h"
#include "battle/presentation/interface/aura.h"

namespace tavrin::Interface {

void battle_actor_t::set_aura(const aura_t& aura, bool on) {
    // Mended: orders carry kinds from the data, and a kind outside the
    // slots would index past them; such a kind is ignored.
    if (aura.kind < 0 || aura.kind >= kAuraKinds)
        return;
    const auto slot = static_cast<std::size_t>(aura.kind);
    if (!on) {
        auras[slot].reset();
        return;
    }
    aura_params.a = aura.a;
    aura_params.b = aura.b;
    if (aura.kind == 0) {
        auras[slot].reset();
        return;
    }
    std::shared_ptr<aura_i> made;
    if (marks_ != nullptr) {
        made = marks_->make_aura(*this, {aura.kind, aura_params.a, aura_params.b});
    } else if (!no_marks_noted_) {
        no_marks_noted_ = true;
        LogPrintfW(u"actor %d: no aura maker, auras are not shown", unit);
    }
    auras[slot] = std::move(made);
}

void battle_actor_t::set_conditions(const std::vector<std::int32_t>& images,
                                    const std::vector<aura_t>& descriptors) {
    // 1-3.
    if (marks_ != nullptr) {
        marks_->show_conditions(*this, images);
    } else if (!images.empty() && !no_marks_noted_) {
        no_marks_noted_ = true;
        LogPrintfW(u"actor %d: no aura maker, conditions are not shown", unit);
    }
    // 4. Every kind from {0, 0}, keeping the larger a and the larger b.
    std::map<std::int32_t, std::pair<float, float>> merged;
    for (const aura_t& d : descriptors) {
        auto [entry, added] = merged.try_emplace(d.kind, 0.0f, 0.0f);
        entry->second.first = std::max(entry->second.first, d.a);
        entry->second.second = std::max(entry->second.second, d.b);
    }
    // 5.
    for (std::int32_t kind = 0; kind < kAuraKinds; ++kind) {
        const auto now = merged.find(kind);
        if (now != merged.end())
            set_aura({kind, now->second.first, now->second.second}, true);
        else if (aura_kinds.count(kind) != 0)
            set_aura({kind, 1.0f, 1.0f}, false);
    }
    // 6.
    aura_kinds = std::move(merged);
}

}  // namespace tavrin::Interface
