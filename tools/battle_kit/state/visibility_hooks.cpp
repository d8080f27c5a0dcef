/*
 * Installs four callbacks that turn hide and show orders into text lines; the order and suborder
 * forms of one action leave the same line, so a reader of the list can't tell them apart. The
 * callbacks capture the raw list pointer, so the list must outlive the hooks.
 */
#include "tools/battle_kit/state/visibility_hooks.h"

#include <cstdio>

#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/state/data/hooks.h"

namespace battle_kit {

namespace {

void record(std::vector<std::string>* lines, const char* what,
            const tavrin::battle::unit::npc_unit_t& unit) {
    if (lines == nullptr) {
        return;
    }
    char text[32];
    // A serial of 0x2a gives "hide 0000002a": 13 characters and the terminator, well within the 32
    // bytes.
    std::snprintf(text, sizeof text, "%s %08x", what, static_cast<unsigned>(unit.serial));
    lines->push_back(text);
}

}  // namespace

void fill_visibility_hooks(tavrin::battle::battle_hooks_t& hooks, std::vector<std::string>* lines) {
    using tavrin::battle::unit::npc_unit_t;
    namespace act = tavrin::battle::act;
    hooks.emit_hide_order.Set([lines](npc_unit_t& unit, act::order_list_t&,
                                      const act::emit_context_t*) { record(lines, "hide", unit); });
    hooks.emit_show_order.Set([lines](npc_unit_t& unit, act::order_list_t&, bool,
                                      const act::emit_context_t*) { record(lines, "show", unit); });
    hooks.emit_hide_suborder.Set(
        [lines](npc_unit_t& unit, act::action_t&) { record(lines, "hide", unit); });
    hooks.emit_show_suborder.Set(
        [lines](npc_unit_t& unit, act::action_t&, bool) { record(lines, "show", unit); });
}

}  // namespace battle_kit
