/*
 * Stands in for the floor's radar and overlay ports and writes down what is asked of them, without
 * drawing. Radar calls become lines in the recorder; overlay calls all pass through `answer`,
 * which notes the request if there is a recorder, stores it and hands back a token. The recorder
 * is held by reference or pointer, so it must outlive both ports.
 */
#include "tools/battle_kit/floor_kit.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "field/floor/rogue_map.h"

namespace battle_kit {

using tavrin::stratum::cell_kind;
using tavrin::stratum::cell_t;

// The result is whatever the test set beforehand, so a test can play a radar that fails to be
// created.
bool recording_radar_t::create(const ROGUE::CRogueMap&, std::int32_t cell_size, bool open_map) {
    recorder_.note("radar create(" + std::to_string(cell_size) + ", " +
                   (open_map ? "true" : "false") + ")");
    return create_result;
}

void recording_radar_t::repaint(const ROGUE::CRogueMap&) {
    recorder_.note("radar repaint");
}

void recording_radar_t::reveal(const ROGUE::CRogueMap&, std::int32_t x0, std::int32_t y0,
                               std::int32_t x1, std::int32_t y1) {
    recorder_.note("radar reveal(" + std::to_string(x0) + ", " + std::to_string(y0) + ", " +
                   std::to_string(x1) + ", " + std::to_string(y1) + ")");
}

void recording_radar_t::clear(const ROGUE::CRogueMap&) {
    recorder_.note("radar clear");
}

namespace {

// Two outlined cells in colour 0xFF00FF00 read "overlay outlines(FF00FF00, [(1, 2) (3, 4)])";
// without cells the brackets stay empty.
std::string overlay_request_text(const overlay_request_t& request) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "%08X", static_cast<unsigned>(request.colour));
    std::ostringstream out;
    out << "overlay " << request.kind << "(" << colour << ", [";
    for (std::size_t i = 0; i < request.cells.size(); ++i) {
        out << (i == 0 ? "" : " ") << "(" << request.cells[i].x << ", " << request.cells[i].y
            << ")";
    }
    out << "])";
    return out.str();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const overlay_request_t& request) {
    return out << overlay_request_text(request);
}

std::shared_ptr<void> recording_overlays_t::answer(overlay_request_t request) {
    if (recorder_ != nullptr) {
        // Noted before the move below, which empties the request.
        recorder_->note(overlay_request_text(request));
    }
    requests.push_back(std::move(request));
    // A separate allocation per call, so tokens that are alive together differ by address. The
    // port keeps no copy: the token lives as long as its holder wants it.
    return std::make_shared<std::size_t>(requests.size());
}

std::shared_ptr<void> recording_overlays_t::grid_lines(const tavrin::stratum::implement_t&) {
    return answer({"grid", 0, {}});
}

std::shared_ptr<void> recording_overlays_t::cell_outlines(
    const tavrin::stratum::implement_t&, std::vector<tavrin::stratum::cell_pos_t> cells,
    std::uint32_t colour) {
    return answer({"outlines", colour, std::move(cells)});
}

std::shared_ptr<void> recording_overlays_t::cell_boxes(
    const tavrin::stratum::implement_t&, std::vector<tavrin::stratum::cell_pos_t> cells) {
    // The call carries no colour, so the floor's constant is filled in to make the stored request
    // comparable.
    return answer({"boxes", tavrin::stratum::cell_box_colour, std::move(cells)});
}

}  // namespace battle_kit
