// The cockpit's radar: made on first use, switched between its modes,
// frozen by the battle screen's closing sequence, and its ping counts reset
// by the HUD's callback.

#include <memory>

#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/hud_priorities.h"
#include "battle/screen/hud/radar/radar.h"
#include "core/core.h"
#include "device/texture/file_texture.h"

namespace tavrin::Interface {

void cockpit_t::set_radar(std::int32_t mode) {
    if (mode == 0)
        mode = 2;
    if (!radar) {
        radar = std::make_shared<radar_t>(
            make_battle_radar_source(state_), hud_priority::kRadar, read_radar_settings(),
            radar_screen_source_t{screen_scale_, screen_rect},
            std::make_shared<graphic::file_texture_t>(
                tavrin::basic_string_t<char16_t>(kRadarTexture), kRadarTextureMips));
        // Without a core the radar still exists and keeps its mode, but joins neither list.
        if (core_ != nullptr) {
            core_->advancers().push_back(radar);
            core_->draw_container().push_back(radar);
        }
    }
    // An unchanged mode also skips the sizing and the repaint below.
    if (mode == radar->mode)
        return;
    // Read before the overwrite: 1 to 3 sizes the radar and then repaints, 2 to 3 only sizes it.
    const std::int32_t previous = radar->mode;
    radar->mode = mode;
    if (mode == 2)
        radar->size = radar->settings.small_size;
    else if (mode == 3)
        radar->size = large_radar_size(radar->source().floor_width(),
                                       radar->source().floor_height(), radar->settings);
    if (previous == 1)
        radar->source().repaint();
}

void cockpit_t::freeze_radar() {
    // set_radar leaves a radar behind whatever the mode, so the next line can use the pointer; an
    // existing one is handed its own mode.
    set_radar(radar ? radar->mode : 1);
    radar->frozen = true;
}

void cockpit_t::reset_ping_count(std::int32_t kind) {
    // The range is checked before the cast, since a negative kind would become a huge index.
    if (radar && kind >= 0 && kind < kRadarKinds)
        radar->ping_counts[static_cast<std::size_t>(kind)] = 0;
}

}  // namespace tavrin::Interface
