// gametool screen demo radar: two radars, small and large, over one floor's
// radar map, with markers of five kinds and the rings of their pulse.

#include "tools/gametool/screen_radar_demo.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "battle/presentation/interface/actor.h"
#include "battle/screen/hud/radar/radar.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_guards.h"
#include "field/floor/cell.h"
#include "field/floor/layout_tables.h"
#include "field/floor/rogue_map.h"
#include "field/render/radar_map.h"
#include "platform/png_writer.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/screen_demo.h"
#include "tools/screen_kit/shot.h"

namespace gametool {

namespace radar_demo_parts {

using namespace tavrin::Interface;

// Draws one floor's radar map through two radars of different size and saves the last frame as a
// picture. run_radar_demo first writes the marker atlas into a temporary program folder; Run then
// opens that folder and the drawing device, builds a floor in memory and feeds both radars from
// sources that share one actor registry and one radar map. Each step advances both radars, then
// clears and redraws the whole frame. The atlas must be on disk before Run makes its texture, and
// the folder is removed only after Run has returned.
constexpr std::uint32_t kAtlasSide = 64;

// The 2 x 2 atlas in white on transparent: a ring, a diamond, a disc and a
// square, one a quarter.
std::vector<std::uint32_t> Atlas() {
    constexpr std::uint32_t half = kAtlasSide / 2;
    std::vector<std::uint32_t> argb(std::size_t{kAtlasSide} * kAtlasSide, 0u);
    for (std::uint32_t y = 0; y < kAtlasSide; ++y) {
        for (std::uint32_t x = 0; x < kAtlasSide; ++x) {
            // Distances are taken from the middle of the pixel's own quarter: x = 40 gives 40 % 32
            // = 8 and dx = 8.5 - 16 = -7.5. dx and dy thus run from -15.5 to 15.5, and as no shape
            // reaches 15.5, the outermost pixels of a quarter stay clear and neighbouring shapes
            // do not touch.
            const float dx = static_cast<float>(x % half) + 0.5f - half / 2.0f;
            const float dy = static_cast<float>(y % half) + 0.5f - half / 2.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            bool set = false;
            if (y < half && x < half)
                set = r >= 11.0f && r <= 15.0f;
            else if (y < half)
                set = std::fabs(dx) + std::fabs(dy) <= 14.0f;
            else if (x < half)
                set = r <= 13.0f;
            else
                set = std::fabs(dx) <= 12.0f && std::fabs(dy) <= 12.0f;
            if (set)
                argb[std::size_t{y} * kAtlasSide + x] = 0xFFFFFFFFu;
        }
    }
    return argb;
}

// An actor that carries its radar body ready made; demo_source_t::body copies it out. Positions
// lie in the x/z plane with y at 0.
class demo_actor_t final : public actor_t {
public:
    demo_actor_t(unit_t unit, std::int32_t kind, float x, float z) : actor_t(unit) {
        fields.kind = kind;
        fields.shown = true;
        fields.position = D3DXVECTOR3(x, 0.0f, z);
    }
    radar_body_t fields;
};

// Feeds a radar from Run's own registry and map. Both are held by reference, so they must outlive
// the radars; Run declares them first, which destroys them last.
class demo_source_t final : public radar_source_t {
public:
    demo_source_t(std::map<unit_t, std::shared_ptr<actor_t>>& actors,
                  tavrin::field::radar_map_t& map)
        : actors_(actors), map_(map) {}
    // Constant, because the registry is filled before the radars are made and does not change
    // afterwards.
    std::int32_t generation() override { return 1; }
    const std::map<unit_t, std::shared_ptr<actor_t>>* registry() override { return &actors_; }
    // Returns false and leaves out untouched for an actor that is not a demo_actor_t.
    bool body(actor_t& actor, radar_body_t& out) override {
        const auto* found = dynamic_cast<demo_actor_t*>(&actor);
        if (found == nullptr)
            return false;
        out = found->fields;
        return true;
    }
    tavrin::field::radar_map_t* radar_map() override { return &map_; }
    // The floor is 25 x 20 cells. Run's placement formula uses the halves of these sizes, 12.5 and
    // 10, so the two must change together.
    std::int32_t floor_width() override { return 25; }
    std::int32_t floor_height() override { return 20; }
    void repaint() override {}

private:
    std::map<unit_t, std::shared_ptr<actor_t>>& actors_;
    tavrin::field::radar_map_t& map_;
};

// The floor's flags: the room's left half visited, rows 2 to 5 of its
// right half revealed only, the rest unknown.
void Explore(ROGUE::CRogueMap& map) {
    // Both bounds are inclusive: 11 columns by 15 rows, 165 cells. Cells are stored row by row,
    // hence y * width + x.
    for (std::int32_t y = 2; y <= 16; ++y)
        for (std::int32_t x = 2; x <= 12; ++x)
            map.cells[static_cast<std::size_t>(y * map.width + x)].set_flags(
                tavrin::stratum::cell_flag::visited);
    map.RevealRect(13, 2, 22, 5);
    // Comes last, so that it runs with both the visited and the revealed cells in place.
    map.Repaint();
}

// Returns 0 only when the last frame was read back and, if a path was given, written. The inner
// block closes before the application is deleted, so the radars and their shared texture are gone
// while the device still exists.
int Run(const screen_kit::driver_options_t& options, const std::string& shot_path,
        const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
    open_game_files(folder.string());
    if (!screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight, false,
                                         true)) {
        err << "gametool screen demo: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    screen_kit::set_shot_screen();
    int status = 1;
    {
        ROGUE::CRogueMap map;
        tavrin::stratum::make_open_room(map, 21, 15);
        tavrin::field::radar_map_t radar_map;
        map.radar = &radar_map;
        if (!map.CreateRadar(0, true)) {
            err << "gametool screen demo: the radar map's textures could not be made\n";
            delete g_D3DApplication;
            return 1;
        }
        Explore(map);
        // World points: x = (column - 12.5) x 5, z = (9.5 - row) x 5 + 2.5.
        std::map<unit_t, std::shared_ptr<actor_t>> actors;
        // Units 1 to 3 stand in the visited left half, unit 5 in the revealed band (columns 13 to
        // 22, rows 2 to 5), and unit 4 at column 18, row 12 in the part Explore leaves alone. The
        // unit number is also the registry key, so it must be unique.
        const struct {
            unit_t unit;
            std::int32_t kind;
            float column, row;
        } placed[] = {{1, 1, 6.0f, 9.0f},
                      {2, 2, 9.0f, 4.0f},
                      {3, 4, 4.0f, 14.0f},
                      {4, 8, 18.0f, 12.0f},
                      {5, 13, 15.0f, 4.0f}};
        // The added half puts a marker in the middle of its cell, and rows count against z. Unit 1
        // at column 6, row 9 gets x = (6.5 - 12.5) x 5 = -30 and z = (19 - 9 - 10 + 0.5) x 5 =
        // 2.5.
        for (const auto& p : placed)
            actors[p.unit] =
                std::make_shared<demo_actor_t>(p.unit, p.kind, (p.column + 0.5f - 12.5f) * 5.0f,
                                               (19.0f - p.row - 10.0f + 0.5f) * 5.0f);
        auto texture = std::make_shared<tavrin::graphic::file_texture_t>(
            tavrin::basic_string_t<char16_t>(kRadarTexture), kRadarTextureMips);
        radar_t small(std::make_unique<demo_source_t>(actors, radar_map), 0x7FFF8009,
                      radar_settings_t{}, radar_screen_source_t{}, texture);
        radar_t large(std::make_unique<demo_source_t>(actors, radar_map), 0x7FFF8009,
                      radar_settings_t{}, radar_screen_source_t{}, texture);
        small.mode = 2;
        small.size = 5.0f;
        large.mode = 3;
        large.size = 8.0f;
        screen_kit::frame_driver_t driver(options);
        gfx::Device* device = g_D3DApplication->device;
        while (driver.step() < options.steps) {
            const screen_kit::step_t step = driver.advance();
            // Both radars get the same step, so their animation stays in time with each other.
            tavrin::advancer::state_t advance;
            advance.running = true;
            advance.advancing = true;
            advance.step_time = step.dt;
            advance.frame_time = step.dt;
            small.advance(advance);
            large.advance(advance);
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF182028u, 1.0f, 0);
            device->BeginScene();
            {
                // The HUD draws under its mode's root context: its blend.
                const tavrin::draw::context_t context = tavrin::draw::root_context();
                // The guards refer to this block's context and end with the block, before
                // EndScene, in the reverse order of their making.
                const tavrin::draw::context_guards_t guards(context);
                const tavrin::graphic::render_state_guard_t blending(D3DRS_ALPHABLENDENABLE, 1);
                // The large radar goes first, so the small one would lie on top where they
                // overlap.
                large.draw(context);
                small.draw(context);
            }
            device->EndScene();
        }
        screen_kit::shot_t shot;
        std::string why;
        if (!screen_kit::read_shot(shot, why)) {
            err << "gametool screen demo: " << why << "\n";
        } else if (!shot_path.empty() && !screen_kit::write_shot(shot_path, shot, why)) {
            err << "gametool screen demo: " << shot_path << ": " << why << "\n";
        } else {
            // A quad has four vertices, hence the division. The ring count is read from the small
            // radar alone.
            out << "demo radar: " << options.steps << " steps of " << options.dt << " s; "
                << small.vertices.size() / 4 << " quads small, " << large.vertices.size() / 4
                << " quads large, " << small.pings.size() << " rings each; marker atlas "
                << (texture->state() == 1 ? "loaded" : "missing") << "\n";
            if (!shot_path.empty())
                out << "wrote " << shot_path << " (" << shot.width << "x" << shot.height << ")\n";
            status = 0;
        }
        // Called while the device is still there; the application is deleted just after this
        // block.
        radar_map.OnDeviceReset(0);
    }
    delete g_D3DApplication;
    return status;
}

}  // namespace radar_demo_parts

// The process id in the folder's name keeps demos that run at the same time apart.
int run_radar_demo(const screen_kit::driver_options_t& options, const std::string& shot,
                   std::ostream& out, std::ostream& err) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) /
                                         ("gametool-radar-demo-" + std::to_string(::getpid()));
    std::string why;
    if (!error)
        std::filesystem::create_directories(folder / "battle", error);
    // The atlas is read as "battle\radar", a PNG without an extension.
    if (error ||
        !platform::write_png(folder / "battle" / "radar", radar_demo_parts::kAtlasSide,
                             radar_demo_parts::kAtlasSide, radar_demo_parts::Atlas(), true, &why)) {
        // The reason is printed before remove_all, which reuses error and would overwrite it.
        err << "gametool screen demo: cannot write the demo's files: "
            << (error ? error.message() : why) << "\n";
        std::filesystem::remove_all(folder, error);
        return 1;
    }
    const int status = radar_demo_parts::Run(options, shot, folder, out, err);
    std::filesystem::remove_all(folder, error);
    return status;
}

}  // namespace gametool
