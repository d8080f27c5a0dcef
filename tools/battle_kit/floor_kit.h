#pragma once

// Floors for the battle tests: the ASCII floors of the state kit
// (battle/kit/state/ascii_floor.h), a radar port that records what the
// floor asks it to paint and an overlay port that records the grid
// overlays asked for.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "field/floor/implement.h"
#include "field/floor/overlay_port.h"
#include "field/floor/radar_port.h"
#include "tools/battle_kit/recording/recorder.h"
#include "tools/battle_kit/state/ascii_floor.h"

namespace battle_kit {

// Notes each painting as a line: "radar create(SIZE, OPEN)", "radar
// repaint", "radar reveal(X0, Y0, X1, Y1)", "radar clear". create answers
// `create_result`.
class recording_radar_t : public tavrin::stratum::radar_port_t {
public:
    explicit recording_radar_t(recorder_t& recorder) : recorder_(recorder) {}

    bool create(const ROGUE::CRogueMap& map, std::int32_t cell_size, bool open_map) override;
    void repaint(const ROGUE::CRogueMap& map) override;
    void reveal(const ROGUE::CRogueMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1) override;
    void clear(const ROGUE::CRogueMap& map) override;

    bool create_result = true;

private:
    recorder_t& recorder_;
};

// One overlay the floor asked the port for: "grid", "outlines" or "boxes",
// its colour (the box colour for boxes, 0 for the grid) and its cells.
struct overlay_request_t {
    std::string kind;
    std::uint32_t colour = 0;
    std::vector<tavrin::stratum::cell_pos_t> cells;
    friend bool operator==(const overlay_request_t&, const overlay_request_t&) = default;
};
std::ostream& operator<<(std::ostream& out, const overlay_request_t& request);

// Keeps every request in `requests` and, with a recorder, notes it as a
// line "overlay KIND(COLOUR, [(x, y) ...])" (colour in hex). Answers a new
// token per request: the floor implementation's cache decides when an
// earlier one is handed out again.
class recording_overlays_t : public tavrin::stratum::overlay_port_t {
public:
    explicit recording_overlays_t(recorder_t* recorder = nullptr) : recorder_(recorder) {}

    std::shared_ptr<void> grid_lines(const tavrin::stratum::implement_t& floor) override;
    std::shared_ptr<void> cell_outlines(const tavrin::stratum::implement_t& floor,
                                        std::vector<tavrin::stratum::cell_pos_t> cells,
                                        std::uint32_t colour) override;
    std::shared_ptr<void> cell_boxes(const tavrin::stratum::implement_t& floor,
                                     std::vector<tavrin::stratum::cell_pos_t> cells) override;

    std::vector<overlay_request_t> requests;

private:
    std::shared_ptr<void> answer(overlay_request_t request);

    recorder_t* recorder_;
};

}  // namespace battle_kit
