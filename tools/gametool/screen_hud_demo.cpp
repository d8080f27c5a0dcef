// gametool screen demo hud: the cockpit of a battle's presentation set up
// for the player (HP 25 of 100, level 12, MP 3 of 5, TP 80), its DP value
// 25 of a maximum of 30, and two companions added with a jump, so that the
// column stands still from the first step: the DP panel at y 50 with its
// three rows, the companions at y 78 and 104.

#include "tools/gametool/screen_hud_demo.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/driver/pre_shared.h"
#include "battle/presentation/interface/host/core_host.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/gauge_panels.h"
#include "battle/screen/hud/hp_panels.h"
#include "battle/screen/hud/program_hud.h"
#include "core/core.h"
#include "core/scene.h"
#include "device/common/game_view.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "gamedata/tables/tables.h"
#include "platform/png_writer.h"
#include "tlib/fld_writer.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/block_font.h"
#include "tools/screen_kit/screen_demo.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/table_rows.h"

namespace gametool {

namespace hud_demo_parts {

using namespace tavrin::Interface;

// Draws the battle HUD over an empty scene from files it makes itself: flat pictures, block glyphs
// and binary tables are written into a folder, the game's file layer is pointed there, and a
// presentation with this HUD is stepped and drawn until its last frame is read back. The path runs
// from run_hud_demo through WriteDemoFiles to Run, which calls Populate before the first step and
// Report after the last. The files have to exist before Run opens the folder. Image ids tie the
// pictures, the image table and the font records together, and actor ids tie the actor table to
// the panels. Two public wrappers lend the file writing and the cockpit filling to other callers.
constexpr std::int32_t kPlayerActor = 1;
// The companions' ids serve both as "btActor" rows and as panel keys; Report looks the panels up
// by the same values.
constexpr std::int32_t kFirstValet = 201;
constexpr std::int32_t kSecondValet = 202;
// The glyph pictures take the ids 2000 to 2010, the digits by value and then the slash, so digit 7
// is image 2007.
constexpr std::int32_t kFirstGlyphImage = 2000;
// The image fonts the panels use; all draw the same glyph pictures.
constexpr std::int32_t kFonts[] = {2, 3, 4, 5, 7, 11};
// Glyph turns each font block into 2 x 2 pixels and writes without a bounds check, so this size
// has to hold twice the block font's columns and rows.
constexpr std::uint32_t kGlyphWidth = 10;
constexpr std::uint32_t kGlyphHeight = 14;

// A one-colour rectangle with an optional rim one pixel wide, and the offsets its image table row
// gets. The portraits borrow it for Box alone, with id 0 and no row.
struct picture_t {
    std::int32_t id;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t fill;
    std::uint32_t rim;  // 0: none
    float offset_x;     // NaN: centred
    float offset_y;
};

// The panels' frames, pips, DP rows and segments.
std::vector<picture_t> Pictures() {
    const float c = screen_kit::kUnset;
    std::vector<picture_t> pictures = {
        {1100, 260, 40, kHudDemoPlayerFrame, 0xFF8090B0u, 0.0f, 0.0f},
        {1109, 160, 24, kHudDemoValetFrame, 0xFFA080C0u, 0.0f, 0.0f},
        {1101, 200, 34, 0xFF103040u, 0xFF70A0B0u, 0.0f, 0.0f},
        {1103, 160, 34, 0xFF403010u, 0xFFB0A070u, -160.0f, 0.0f},
        {1107, 150, 26, 0xFF301010u, 0xFFB07070u, 0.0f, 0.0f},
        {1003, 8, 8, kHudDemoEmptyPip, 0, c, c},
        {1004, 8, 8, kHudDemoLitPip, 0, c, c},
        {1202, 60, 6, 0xFF202020u, 0xFF808080u, -30.0f, -3.0f},
    };
    // The nine segments 1203 to 1211 lie in three layers of three: k / 3 picks the colour and k %
    // 3 the place. For k = 4 that is image 1207 in the second colour at x -30 + 20 = -10. Three
    // segments of 20 pixels cover exactly the 60 pixels of picture 1202, which starts at the same
    // -30.
    const std::uint32_t rows[3] = {0xFFE04040u, 0xFFE0A030u, 0xFFB060E0u};
    for (std::int32_t k = 0; k < 9; ++k)
        pictures.push_back({1203 + k, 20, 6, rows[k / 3], 0, -30.0f + 20.0f * (k % 3), -3.0f});
    return pictures;
}

// The name without its extension, as the image table row stores it; the code that writes the
// picture adds ".png". Both take it from here, so they cannot drift apart.
std::string FileOf(std::int32_t id) {
    return "hud_" + std::to_string(id);
}

// Pixels are stored row by row, so (x, y) is at y * width + x. A rim of 0 leaves the fill
// untouched up to the edge.
std::vector<std::uint32_t> Box(const picture_t& p) {
    std::vector<std::uint32_t> argb(std::size_t{p.width} * p.height, p.fill);
    if (p.rim != 0) {
        for (std::uint32_t y = 0; y < p.height; ++y)
            for (std::uint32_t x = 0; x < p.width; ++x)
                if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1)
                    argb[std::size_t{y} * p.width + x] = p.rim;
    }
    return argb;
}

// Glyph `index` (the ten digits, then the separator, a slash) in white
// blocks of 2 x 2 pixels, transparent around them.
std::vector<std::uint32_t> Glyph(std::int32_t index) {
    std::vector<std::uint32_t> argb(std::size_t{kGlyphWidth} * kGlyphHeight, 0u);
    for (int row = 0; row < screen_kit::kGlyphRows; ++row) {
        for (int column = 0; column < screen_kit::kGlyphColumns; ++column) {
            // The slash is computed, one block a row from top right to bottom left: row 0 gives
            // column 4, row 3 gives 4 - 15 / 7 = 2 and row 6 gives 4 - 30 / 7 = 0. The integer
            // division makes the steps.
            const bool set =
                index < 10 ? screen_kit::glyph_block(static_cast<char>('0' + index), column, row)
                           : column == 4 - (row * 5) / 7;
            if (!set)
                continue;
            // Block (column 4, row 6) fills x 8 to 9 and y 12 to 13, the last corner of the 10 x
            // 14 picture.
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    argb[std::size_t(row * 2 + dy) * kGlyphWidth + std::size_t(column * 2 + dx)] =
                        0xFFFFFFFFu;
        }
    }
    return argb;
}

// The level label, "LV" in yellow blocks.
std::vector<std::uint32_t> Label(std::uint32_t& width, std::uint32_t& height) {
    // Five columns for the L, one left empty and five for the V make 11; the V is therefore
    // shifted by 6 below. Unlike the glyphs, a block is a single pixel here.
    width = 11;
    height = 7;
    std::vector<std::uint32_t> argb(std::size_t{width} * height, 0u);
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column) {
            if (screen_kit::glyph_block('L', column, row))
                argb[std::size_t(row) * width + std::size_t(column)] = 0xFFF0D040u;
            if (screen_kit::glyph_block('V', column, row))
                argb[std::size_t(row) * width + std::size_t(column + 6)] = 0xFFF0D040u;
        }
    return argb;
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                std::string& why) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so one check covers a failed open, a failed
    // write and a failed flush.
    out.close();
    if (!out) {
        why = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Each record holds the font's number at byte 0 and then entries of 20 bytes from byte 4. Every
// font gets the same eleven entries, which point at the shared glyph pictures.
std::vector<tavrin::charcodeinf_t> FontRecords() {
    std::vector<tavrin::charcodeinf_t> records;
    for (const std::int32_t font : kFonts) {
        // Starting as if a record were full makes the first glyph open one. A font thus always
        // begins its own record and never goes on in the previous font's.
        std::size_t used = tavrin::charcodeinf_t::entry_count;
        for (std::int32_t glyph = 0; glyph <= 10; ++glyph) {
            if (used == tavrin::charcodeinf_t::entry_count) {
                records.emplace_back();
                records.back().set_i32_at(0, font);
                used = 0;
            }
            // The entry's byte offset, with the count moved on in the same step: the third entry
            // (used is 2) starts at 4 + 40 = 44.
            const std::size_t at = 4 + 20 * used++;
            tavrin::charcodeinf_t& r = records.back();
            r.set_i32_at(at, glyph);
            r.set_i32_at(at + 4, kFirstGlyphImage + glyph);
            r.set_f32_at(at + 8, 0.0f);
            r.set_f32_at(at + 12, static_cast<float>(kGlyphWidth + 2));
            r.set_f32_at(at + 16, static_cast<float>(kGlyphWidth));
        }
        // The unused entries hold empty kerning pairs.
        for (; used < tavrin::charcodeinf_t::entry_count; ++used)
            records.back().set_i32_at(4 + 20 * used, -1);
    }
    return records;
}

// Stops at the first failure with the reason in `why` and leaves what was written so far; removing
// the folder is the caller's task.
bool WriteDemoFiles(const std::filesystem::path& folder, bool actor_rows,
                    const std::vector<screen_kit::image_row_t>& more_images, std::string& why) {
    std::error_code error;
    std::filesystem::create_directories(folder / "data", error);
    // The second call runs only after the first succeeded, since a later success would clear the
    // error code.
    if (!error)
        std::filesystem::create_directories(folder / "bmp" / "battle", error);
    if (error) {
        why = error.message();
        return false;
    }
    std::vector<screen_kit::image_row_t> rows;
    for (const picture_t& p : Pictures()) {
        if (!platform::write_png(folder / "bmp" / (FileOf(p.id) + ".png"), p.width, p.height,
                                 Box(p), true, &why))
            return false;
        rows.push_back(
            {.id = p.id, .offset_x = p.offset_x, .offset_y = p.offset_y, .file = FileOf(p.id)});
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint32_t> label = Label(width, height);
    if (!platform::write_png(folder / "bmp" / (FileOf(1000) + ".png"), width, height, label, true,
                             &why))
        return false;
    rows.push_back({.id = 1000, .offset_x = -13.0f, .offset_y = -7.0f, .file = FileOf(1000)});
    for (std::int32_t glyph = 0; glyph <= 10; ++glyph) {
        const std::int32_t id = kFirstGlyphImage + glyph;
        if (!platform::write_png(folder / "bmp" / (FileOf(id) + ".png"), kGlyphWidth, kGlyphHeight,
                                 Glyph(glyph), true, &why))
            return false;
        rows.push_back({.id = id,
                        .offset_x = 0.0f,
                        .offset_y = -static_cast<float>(kGlyphHeight),
                        .file = FileOf(id)});
    }
    // The portraits: "battle\chNNN" of the characters' numbers 1 to 3.
    const std::uint32_t faces[3][3] = {
        {30, 30, 0xFFD0A080u}, {20, 20, 0xFF60C060u}, {20, 20, 0xFF6080E0u}};
    // The portraits get no row in the image table; they are found by file name alone, i = 0 giving
    // ch001.png. These numbers have to match the `number` values of the actor rows below.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const picture_t face{0, faces[i][0], faces[i][1], faces[i][2], 0xFFFFFFFFu, 0.0f, 0.0f};
        char name[16];
        std::snprintf(name, sizeof name, "ch%03u.png", i + 1);
        if (!platform::write_png(folder / "bmp" / "battle" / name, face.width, face.height,
                                 Box(face), true, &why))
            return false;
    }
    rows.insert(rows.end(), more_images.begin(), more_images.end());
    const std::vector<tavrin::charcodeinf_t> fonts = FontRecords();
    if (!WriteBytes(folder / "data" / "btImage.dat", screen_kit::image_table(rows), why) ||
        !WriteBytes(folder / "data" / "btChCode.dat",
                    tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                                  std::span<const tavrin::charcodeinf_t>(fonts)),
                    why))
        return false;
    // Without `actor_rows` the work ends here with success and btActor.dat is not touched, so a
    // caller can supply its own.
    return !actor_rows ||
           WriteBytes(folder / "data" / "btActor.dat",
                      screen_kit::actor_table({{.id = kPlayerActor, .kind = 'S', .number = 1},
                                               {.id = kFirstValet, .kind = 'S', .number = 2},
                                               {.id = kSecondValet, .kind = 'S', .number = 3}}),
                      why);
}

// Makes the presentation use program_hud_t, the type Run later casts to. Each HUD is given the
// address of skip_enable_, so Run declares the maker ahead of the facade and it is destroyed after
// it.
class HudMaker final : public port_maker_t<hud_port_t> {
public:
    std::unique_ptr<hud_port_t> make(implement_t& state) override {
        return std::make_unique<program_hud_t>(state, &skip_enable_);
    }

private:
    std::int32_t skip_enable_ = 0;
};

// Sets the cockpit up and adds the companions.
void Populate(cockpit_t& cockpit, std::int32_t player_actor) {
    // The first braces hold the current HP, MP and TP, the second their maxima.
    cockpit.setup(player_actor, 12, {25.0, 3, 80}, {100.0, 5, 100}, 1, player_actor);
    // The demo's game data has no deviltry records: its DP maximum is set.
    cockpit.dp_maximum_read = 30;
    cockpit.dp_value = 25;
    const struct {
        unit_t unit;
        std::int32_t key;
        std::int32_t level;
        double hp;
        double maximum;
        valet_order_t order;
    } valets[] = {{11, kFirstValet, 5, 30.0, 40.0, {1, false}},
                  {12, kSecondValet, 7, 9.0, 50.0, {2, false}}};
    // The panel is added first, as the binding that follows refers to it by its key. The loop
    // variable is const, so the key goes in through a local copy that is not.
    for (const auto& v : valets) {
        cockpit.add_valet_panel(v.key, v.level, true, v.hp, v.maximum);
        std::int32_t key = v.key;
        cockpit.bind_valet(v.unit, v.order, key, true);
    }
}

// Reads the numbers back from the panels rather than from what Populate passed in, so the line
// tells what the HUD holds after the last step. A panel that does not exist is left out.
void Report(cockpit_t& cockpit, const screen_kit::driver_options_t& options, std::ostream& out) {
    out << "demo hud: " << options.steps << " steps of " << options.dt << " s;";
    if (const pc_drawer_t* player = cockpit.player_panel.get())
        out << " HP " << player->hp().shown() << "/" << player->maximum() << ",";
    if (const mp_drawer_t* mp = cockpit.mp_panel.get())
        out << " MP " << mp->value() << "/" << mp->maximum() << ",";
    if (const tp_drawer_t* tp = cockpit.tp_panel.get())
        out << " TP " << tp->tp().shown() << ",";
    // The cockpit holds this panel weakly; the lock keeps it alive while it is read. stack()
    // counts from 0, so three rows are a stack of 2.
    if (const std::shared_ptr<dp_drawer_t> dp = cockpit.dp_panel.lock())
        out << " DP " << dp->dp().shown() << " in " << dp->stack() + 1 << " rows at y "
            << dp->position().y << ",";
    out << " valets at y";
    for (const std::int32_t key : {kFirstValet, kSecondValet}) {
        // find() does not insert a key as [] would. An unknown key and an expired panel both print
        // "none".
        const auto found = cockpit.panels_by_key.find(key);
        const std::shared_ptr<vl_drawer_t> panel =
            found != cockpit.panels_by_key.end() ? found->second.lock() : nullptr;
        if (panel)
            out << " " << panel->position().y;
        else
            out << " none";
    }
    out << "\n";
}

int Run(const screen_kit::driver_options_t& options, const std::string& shot_path,
        const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
    open_game_files(folder.string());
    // Tables cached from another folder would hide the demo's, so they are dropped once the new
    // folder is open. The call near the end does the same for the demo's tables before the folder
    // is deleted.
    tavrin::info::invalidate_tables();
    if (!screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight, false,
                                         true)) {
        err << "gametool screen demo: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    screen_kit::set_shot_screen();
    // Stays 1 unless the frame was read back and any requested file was written.
    int status = 1;
    {
        // This scope ends before the device is deleted, so the scene, the core and the HUD are
        // destroyed while it still exists. The inner scope likewise ends the facade before the
        // core and the scene it was built on.
        HudMaker hud_maker;
        port_makers_t makers;
        makers.hud = &hud_maker;
        screen_kit::frame_driver_t driver(options);
        CProcess body("ScreenDemo");
        tavrin::core::has_3d_t scene;
        driver.seed_scene(scene.implement().scene());
        const std::shared_ptr<tavrin::core::core_t> core =
            tavrin::pre_shared::create<tavrin::core::core_t>(&scene, nullptr);
        scene.attach(*core);
        std::int32_t record[4] = {};
        {
            interface_t facade(tavrin::Interface::make_core_host(&scene, nullptr), record, makers);
            // The cast to a reference throws if the HUD is of another type; it holds because the
            // maker above was handed to the facade.
            cockpit_t& cockpit = dynamic_cast<program_hud_t&>(*facade.state()->hud()).cockpit();
            Populate(cockpit, kPlayerActor);
            gfx::Device* device = g_D3DApplication->device;
            // Only the core is stepped and drawn here, and each frame is stepped before it is
            // drawn, so the picture shows the state after the last step.
            while (driver.step() < options.steps) {
                const screen_kit::step_t step = driver.advance();
                core->step(&body, false, step.dt);
                device->BeginScene();
                core->draw(&body);
                device->EndScene();
            }
            screen_kit::shot_t shot;
            std::string why;
            // The frame is read back even when no path was given, so a failed read fails the demo
            // either way.
            if (!screen_kit::read_shot(shot, why)) {
                err << "gametool screen demo: " << why << "\n";
            } else if (!shot_path.empty() && !screen_kit::write_shot(shot_path, shot, why)) {
                err << "gametool screen demo: " << shot_path << ": " << why << "\n";
            } else {
                Report(cockpit, options, out);
                if (!shot_path.empty())
                    out << "wrote " << shot_path << " (" << shot.width << "x" << shot.height
                        << ")\n";
                status = 0;
            }
        }
    }
    tavrin::info::invalidate_tables();
    delete g_D3DApplication;
    return status;
}

}  // namespace hud_demo_parts

bool write_hud_demo_files(const std::filesystem::path& folder, bool actor_rows,
                          const std::vector<screen_kit::image_row_t>& more_images,
                          std::string& why) {
    return hud_demo_parts::WriteDemoFiles(folder, actor_rows, more_images, why);
}

void populate_hud_demo(tavrin::Interface::cockpit_t& cockpit, std::int32_t player_actor) {
    hud_demo_parts::Populate(cockpit, player_actor);
}

// The process id in the folder's name keeps demos that run at the same time apart. The folder is
// removed after success and failure alike.
int run_hud_demo(const screen_kit::driver_options_t& options, const std::string& shot,
                 std::ostream& out, std::ostream& err) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) /
                                         ("gametool-hud-demo-" + std::to_string(::getpid()));
    std::string why;
    // A failed lookup of the temporary folder skips the writing. The message is printed before
    // remove_all, which reuses `error` and would overwrite the reason.
    if (error || !hud_demo_parts::WriteDemoFiles(folder, true, {}, why)) {
        err << "gametool screen demo: cannot write the demo's files: "
            << (error ? error.message() : why) << "\n";
        std::filesystem::remove_all(folder, error);
        return 1;
    }
    const int status = hud_demo_parts::Run(options, shot, folder, out, err);
    // The result of the removal is not looked at, so a leftover folder does not change the demo's
    // status.
    std::filesystem::remove_all(folder, error);
    return status;
}

}  // namespace gametool
