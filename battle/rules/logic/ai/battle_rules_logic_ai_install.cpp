#include "battle/rules/logic/ai/battle_rules_logic_ai_install.h"

#include <cstdint>
#include <set>

#include "battle/rules/logic/ai/think.h"
#include "battle/rules/shared/perception_passes.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {
namespace {

// The visibility refresh takes the serials the pass found visible; the
// rest of the report (markers taken back, new markers) stays with the
// objects as the pass left them.
void add_visible(const perception_report_t& report, std::set<std::int32_t>& out) {
    out.insert(report.visible_serials.begin(), report.visible_serials.end());
}

}  // namespace

void install_ai_hooks(battle_hooks_t& hooks) {
    // The acting order counts the decision before it asks the hook.
    hooks.think.Set(&think_by_class);
    hooks.perceive_in_room.Set([](state_t& system, unit::player_unit_t& player, std::int32_t room,
                                  std::set<std::int32_t>& out) {
        perception_report_t report;
        perceive_all_in_room(report, system, player, player.sight().radius, out, room);
        add_visible(report, out);
    });
    hooks.perceive_in_sight.Set(
        [](state_t& system, unit::player_unit_t& player, std::set<std::int32_t>& out) {
            perception_report_t report;
            perceive_all_in_sight(report, system, player, player.sight().radius);
            add_visible(report, out);
        });
}

}  // namespace tavrin::battle::logic
