/*
 * Wraps the placing of traps in a shared token whose lifetime ties the placed objects to the act.
 * Both entry points make a token, place the objects with it and then give their own reference to
 * the act, together with an optional log line. Placement comes first, since the token is moved
 * away at the end.
 */
#include "battle/rules/logic/action/traps_zones/trap_presentation.h"

#include <string>
#include <utility>

#include "base/string.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"

namespace tavrin::battle::logic {

namespace {

std::shared_ptr<void> make_trap_token() {
    // The code here never reads the int; what matters is who still holds a reference.
    return std::make_shared<std::int32_t>(0);
}

// The token's last reference the act holds goes at the follow; the line
// (group 2 of the key, "<unit>" filled) at the result.
void finish_trap_presentation(const trap_presentation_t& context, std::shared_ptr<void>&& token,
                              std::optional<std::int32_t> text_key) {
    // Without an act the token is not moved from, so the caller's reference ends when the caller
    // returns. Objects already placed stay placed, but no line is shown.
    if (context.action == nullptr) {
        return;
    }
    // Moved, not copied, so that no reference stays behind in this function.
    context.action->add_discard_object4(std::move(token));
    if (!text_key.has_value()) {
        return;
    }
    bttext::message_t message(bttext::plain_text(*text_key, 0));
    if (context.unit != nullptr) {
        replace_unit_tag(message, *context.unit);
    }
    context.action->add_show_log5_moved(basic_string_t<char16_t>(message.text()));
}

}  // namespace

void present_trap_scatter(const trap_presentation_t& context, const scatter_step_t& scatter,
                          std::optional<std::int32_t> text_key) {
    std::shared_ptr<void> token = make_trap_token();
    if (scatter) {
        // The step gets a copy, so whatever it does with its argument, the local reference is
        // still there for the act.
        scatter(std::shared_ptr<void>(token));
    }
    finish_trap_presentation(context, std::move(token), text_key);
}

void present_floor_objects(const trap_presentation_t& context,
                           std::optional<std::int32_t> text_key) {
    std::shared_ptr<void> token = make_trap_token();
    if (context.system != nullptr) {
        const h_rect_t<std::int32_t>& f = context.footprint;
        for (const horizontal_t<std::int32_t>& cell : context.cells) {
            // Ends are exclusive: with x0 = 2 and x1 = 4, columns 2 and 3 are inside and 4 is not.
            // Cells outside are still placed, just without the flag.
            const bool inside = f.x0 <= cell.x && cell.x < f.x1 && f.y0 <= cell.y && cell.y < f.y1;
            context.system->add_floor_object(context.record, cell, 0, 0, token, inside);
        }
    }
    finish_trap_presentation(context, std::move(token), text_key);
}

}  // namespace tavrin::battle::logic
