// The program HUD's pop-up nodes. Each decides here what it pops (the image
// number, or the figure of an actor-table row); the pop-up itself belongs to
// the HUD's pop-up part, and until that exists the cockpit holds the request
// (cockpit_t::hold): "pop_image" {image, x, y, motion kind}, "pop_figure"
// {actor id, x, y, shape option, motion kind}, "pop_exclamation" {x, y},
// "pop_any" {unit, x, y, motion kind, closing unit}.

#include <cstdint>

#include "base/log.h"
#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/program_hud.h"

namespace tavrin::Interface {
namespace {

constexpr std::int32_t kYoukonImage = 1014;
constexpr std::int32_t kKotodamaImage = 1015;
// The figure shape's option for a captured actor, and the pop-up's motion.
constexpr std::int32_t kCaptureShapeOption = 2;
constexpr std::int32_t kCaptureMotion = 3;

double number(std::int32_t value) {
    return static_cast<double>(value);
}

}  // namespace

std::int32_t kotodama_image(std::uint32_t id) {
    return kKotodamaImage + static_cast<std::int32_t>((id >> 20) & 15u);
}

node_ptr program_hud_t::pop_exclamation(grid_cell_t cell) {
    return held({"pop_exclamation", {number(cell.x), number(cell.y)}});
}

node_ptr program_hud_t::pop_any(unit_t unit, grid_cell_t cell, std::int32_t kind, unit_t closing) {
    return held({"pop_any",
                 {static_cast<double>(unit), number(cell.x), number(cell.y), number(kind),
                  static_cast<double>(closing)}});
}

node_ptr program_hud_t::youkon_pop(grid_cell_t cell) {
    return held({"pop_image", {number(kYoukonImage), number(cell.x), number(cell.y), 0.0}});
}

node_ptr program_hud_t::kotodama_pop(std::uint32_t id, grid_cell_t cell) {
    return held({"pop_image", {number(kotodama_image(id)), number(cell.x), number(cell.y), 0.0}});
}

node_ptr program_hud_t::capture_pop(std::int32_t actor_id, grid_cell_t cell) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    if (first_use("pop_figure"))
        LogPrintf("hud: pop_figure is kept for its panel, which is not built yet");
    return make_callback(&state_, [cockpit, actor_id, cell] {
        // Only a model ('M') or sprite ('S') row has a figure to pop.
        const actorinf_t* row = find_actorinf(actor_id);
        if (row == nullptr)
            return;
        const std::int32_t kind = actor_row::kind(*row);
        if (kind != 'M' && kind != 'S')
            return;
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            live->hold({"pop_figure",
                        {number(actor_id), number(cell.x), number(cell.y),
                         number(kCaptureShapeOption), number(kCaptureMotion)}});
    });
}

}  // namespace tavrin::Interface
