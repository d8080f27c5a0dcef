// The battle interface's range previews (slots 31 to 33): the player's cell
// mark and the skill and item previews with the unseen units hidden.

#include <memory>
#include <optional>
#include <vector>

#include "battle/io/battle_io.h"
#include "battle/io/battle_io_install.h"
#include "battle/io/range_preview.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {

// Turns a marked cell or a skill's reach into something the interface can draw. The skill and item
// previews take a view of the battle when there is one, hide units against it, and do their work
// inside a callback. Both paths meet in range_preview, which first works out the cells and then
// builds the picture from them; the item path adds an arrow to that result. Missing input gives a
// null marker or an empty preview.
std::shared_ptr<void> io_t::player_cell_marker() {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc == nullptr) {
        return nullptr;
    }
    stratum::overlay_port_t* port = installed_overlay_port();
    stratum::implement_t* floor =
        system_.floor != nullptr ? system_.floor->overlay_view() : nullptr;
    if (port == nullptr || floor == nullptr) {
        return nullptr;
    }
    return floor->cell_outlines(*port, {{pc->footprint.x0, pc->footprint.y0}}, preview_colour::aim);
}

camp::range_preview_t io_t::skill_range_preview(const info::skillinf_t* skill) {
    if (skill == nullptr) {
        return {};
    }
    const std::optional<preview_view_t> view = preview_view_of(system_);
    // Points into the local optional, which must stay alive until the callback below has run; null
    // when there is no view.
    const preview_view_t* seen = view ? &*view : nullptr;
    camp::range_preview_t preview;
    // The cells must be computed inside the callback, while the units are hidden, so the result
    // leaves through the captured preview.
    with_unseen_units_hidden(system_, *skill, seen,
                             [&] { preview = range_preview(*skill, nullptr, false, seen); });
    return preview;
}

camp::range_preview_t io_t::item_range_preview(const info::skillinf_t* skill,
                                               const info::skillinf_t* item_skill) {
    if (skill == nullptr) {
        return {};
    }
    const std::optional<preview_view_t> view = preview_view_of(system_);
    const preview_view_t* seen = view ? &*view : nullptr;
    camp::range_preview_t preview;
    // The hiding goes by the skill, not by item_skill, which only reaches the cell computation
    // through line_marker.
    with_unseen_units_hidden(system_, *skill, seen,
                             [&] { preview = line_marker(*skill, item_skill, seen); });
    return preview;
}

camp::range_preview_t io_t::range_preview(const info::skillinf_t& skill,
                                          const info::skillinf_t* item_skill, bool item_flag,
                                          const preview_view_t* view) {
    // An outcome function from the options takes precedence; computed_preview_outcome stands in
    // when none is set.
    const std::optional<preview_cells_t> cells = range_preview_cells(
        system_, skill, item_skill, item_flag, view,
        options_.preview_outcome ? options_.preview_outcome
                                 : preview_outcome_fn(computed_preview_outcome));
    if (!cells) {
        return {};
    }
    return build_range_preview(system_, installed_overlay_port(), *cells);
}

camp::range_preview_t io_t::line_marker(const info::skillinf_t& skill,
                                        const info::skillinf_t* item_skill,
                                        const preview_view_t* view) {
    camp::range_preview_t preview = range_preview(skill, item_skill, true, view);
    // Works on the finished preview, so it has to follow range_preview.
    add_line_arrow(system_, skill, preview);
    return preview;
}

void io_t::restore_hidden_units(const std::vector<hidden_unit_t>& hidden) {
    // The qualifier is needed: the plain name would find this member first and call itself without
    // end.
    battle::restore_hidden_units(hidden);
}

}  // namespace tavrin::battle
