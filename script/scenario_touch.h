#pragma once

// Touch areas and idle labels of scenario layers: a touch area calls the
// global script function named by its label when the reader clicks inside
// it; an idle label calls its function each time the reader has left the
// input alone for its interval while the layer is fully visible. The
// scenario runs both once per frame. User-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TouchArea {
    std::string label;
    // Screen pixels (the screen scale applied); x and y from the layer's
    // position.
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct IdleLabel {
    std::string label;
    double interval = 0.0;   // seconds
    double remaining = 0.0;  // seconds
};

struct TouchEntry {
    std::u16string layer;  // compared exactly (case-sensitive)
    std::vector<TouchArea> areas;
    std::vector<IdleLabel> idle;
    std::uint64_t id = 0;  // tells an entry from a later one at the same place
};

struct TouchState {
    std::vector<TouchEntry> entries;  // in order of creation
    std::uint64_t next_id = 1;
};

TouchState& ScenarioTouch();
// Empties the list (the scenario's reset and a clear of every layer).
void ClearTouchAreas();

// The entry of exactly `layer`, appended empty when there is none.
TouchEntry& FindOrAddTouchEntry(std::u16string_view layer);

// `_stand_touch`: an empty layer name is the default layer name; x and y of
// magnitude below 1 are fractions of the 1280 x 720 virtual screen; all four
// values are then multiplied by the screen scale.
void ScriptStandTouch(std::u16string_view layer, std::string_view label, double x, double y,
                      double width, double height);
// `_stand_free`.
void ScriptStandFree(std::u16string_view layer, std::string_view label, double seconds);

// The per-frame run with the frame time `dt`.
void RunTouchAreas(double dt);
