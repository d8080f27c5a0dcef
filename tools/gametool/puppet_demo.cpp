// gametool puppet demo: puppets on the screen kit. "turn" makes a model
// puppet and a sprite puppet (their files written into a scratch program
// folder), turns both through a whole turn in steps of 1/60 s and shoots
// the screen at one step. "weapon" lives in puppet_demo_weapon.cpp.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "base/driver/advancer.h"
#include "base/log.h"
#include "base/math/random.h"
#include "command.h"
#include "core/field_port.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/render_container.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_writer.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/view_snapshot.h"
#include "platform/png_writer.h"
#include "puppet/holder.h"
#include "puppet/model_holder.h"
#include "puppet/puppet.h"
#include "puppet/sprite_holder.h"
#include "puppet/system.h"
#include "tools/gametool/game_files.h"
#include "tools/gametool/puppet_demo_parts.h"
#include "tools/gametool/puppet_verbs.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/x_text.h"

namespace gametool {

// The demo's helpers, named apart from the other verbs' in the tool's
// batched compile.
namespace puppet_demo_parts {

// Degrees of the facing per step: a whole turn in three seconds.
constexpr float kDegreesPerStep = 2.0f;
// 180 steps of 2 degrees make the 360 degrees of a whole turn; this is also the highest --step of
// "turn".
constexpr std::int32_t kSteps = 180;
// Shows the puppets at 60 * 2 = 120 degrees.
constexpr std::int32_t kDefaultShotStep = 60;
constexpr std::uint32_t kCell = 64;       // sprite cell width in pixels
constexpr std::uint32_t kCellHigh = 128;  // and height

// The model: a blue body with a yellow nose toward -z (the way a model
// faces) and a red fin on its right, bobbing in its "STAND" animation.
std::string TurnerModel() {
    // The two copies made below keep this material list, since they replace the name and the
    // geometry alone.
    screen_kit::x_mesh_t body{
        .name = "Body",
        .materials = {
            {"body", 0xFF3060E0u, {}}, {"nose", 0xFFF0D020u, {}}, {"fin", 0xFFE03030u, {}}}};
    body.add_box({-0.4f, 0.0f, -0.6f}, {0.4f, 0.8f, 0.6f}, 0, 0);
    // The five geometry lists have to be cleared together: faces index the positions, and a
    // leftover list would no longer match the new box.
    screen_kit::x_mesh_t nose = body;
    nose.positions.clear();
    nose.normals.clear();
    nose.uvs.clear();
    nose.faces.clear();
    nose.face_materials.clear();
    nose.name = "Nose";
    // Ends at z = -0.6, where the front of the body begins, so the nose sits on it without a gap.
    nose.add_box({-0.15f, 0.3f, -1.1f}, {0.15f, 0.6f, -0.6f}, 1, 1);
    screen_kit::x_mesh_t fin = nose;
    fin.positions.clear();
    fin.normals.clear();
    fin.uvs.clear();
    fin.faces.clear();
    fin.face_materials.clear();
    fin.name = "Fin";
    // Starts at x = 0.4, the side of the body.
    fin.add_box({0.4f, 0.3f, -0.2f}, {0.9f, 0.5f, 0.4f}, 2, 2);
    screen_kit::x_frame_t root{"Turner", {}, {}, {}};
    // The animation finds its frame by the name "Bob", so the two spellings must agree. The meshes
    // hang on this inner frame, which leaves the root frame still. They can be moved now because
    // the copies have been taken.
    screen_kit::x_frame_t bob{"Bob", {}, {std::move(body), std::move(nose), std::move(fin)}, {}};
    root.children.push_back(std::move(bob));
    // The last key returns to the height of the first, so the movement can repeat without a jump.
    const screen_kit::x_animation_t stand{
        "STAND",
        {{"Bob", {{0, {0.0f, 0.0f, 0.0f}}, {2400, {0.0f, 0.15f, 0.0f}}, {4800, {0, 0, 0}}}}}};
    return screen_kit::write_x_text({root}, {stand});
}

// The sprite's picture: five cells, one per direction 0-4, each a coloured
// figure with a light marker on the side it looks to (direction 0 toward
// the camera, 2 to the left, 4 away from it).
std::vector<std::uint32_t> TurnerPicture() {
    static constexpr std::uint32_t kColours[5] = {0xFF804020u, 0xFFC06020u, 0xFF40A040u,
                                                  0xFF2080C0u, 0xFF8040C0u};
    const std::uint32_t width = kCell * 5;
    // Starts out fully transparent, 320 by 128 pixels; what the loops do not paint is cut away
    // when the sprite is blended.
    std::vector<std::uint32_t> argb(std::size_t{width} * kCellHigh, 0u);
    for (std::uint32_t d = 0; d < 5; ++d) {
        // The marker moves from the middle (0, 4) to the left edge (2).
        const std::uint32_t marker = d == 2 ? 10 : (d == 1 || d == 3 ? 20 : 28);
        // The figure fills columns 12 to 51 and rows 16 to 127 of its cell. It reaches the bottom
        // row, so it stands on the origin that TurnerSprite places at the bottom edge.
        for (std::uint32_t y = 16; y < kCellHigh; ++y) {
            for (std::uint32_t x = 12; x < kCell - 12; ++x) {
                std::uint32_t colour = kColours[d];
                // The marker is 10 by 16 pixels. For direction 2 it would start at column 10, but
                // the figure starts at 12, so 8 columns of it show. Directions 0 and 4 both have
                // it in the middle and differ by colour.
                if (y >= 32 && y < 48 && x >= marker && x < marker + 10) {
                    colour = 0xFFF0F0F0u;
                }
                // Cells lie side by side in one wide row. For direction 2, x = 12 and y = 16 the
                // index is 16 * 320 + 2 * 64 + 12 = 5260.
                argb[std::size_t{y} * width + d * kCell + x] = colour;
            }
        }
    }
    return argb;
}

// Describes the sprite file that goes with TurnerPicture: one part and one "STAND_" animation for
// each of the five cells.
SpriteFileContent TurnerSprite() {
    SpriteFileContent content;
    content.magic = "SPX0";
    // Has to match the name under which WriteFiles stores the picture beside the sprite.
    content.textures = {{"turner.png", 0}};
    for (std::uint16_t d = 0; d < 5; ++d) {
        SpriteFileContent::SPart part;
        part.texture = 0;
        part.frame = static_cast<std::uint16_t>(d + 1);
        part.left = static_cast<std::int16_t>(d * kCell);
        part.top = 0;
        part.width = static_cast<std::int16_t>(kCell);
        part.height = static_cast<std::int16_t>(kCellHigh);
        // Offsets of -32 and -128 pixels put the origin in the middle of the cell's bottom edge.
        part.x = -static_cast<std::int16_t>(kCell / 2);
        part.y = -static_cast<std::int16_t>(kCellHigh);
        content.parts.push_back(part);
        // The animation's text carries the same number as the part's frame, one above the
        // direction: direction 2 has frame 3 and pairs "STAND_2" with "p3".
        content.animations.push_back({"STAND_" + std::to_string(d), "p" + std::to_string(d + 1)});
    }
    return content;
}

// Writes the demo's files below `folder`; false with the reason.
bool WriteFiles(const std::filesystem::path& folder, std::string& why) {
    std::error_code error;
    std::filesystem::create_directories(folder / "mesh", error);
    std::filesystem::create_directories(folder / "sprite", error);
    if (error) {
        why = error.message();
        return false;
    }
    const auto write = [&why](const std::filesystem::path& path, std::span<const char> bytes) {
        return WriteBytes(path, bytes, why);
    };
    const std::string model = TurnerModel();
    const std::vector<std::uint8_t> sprite = SpriteFileBytes(TurnerSprite());
    const std::vector<std::uint32_t> picture = TurnerPicture();
    // The chain stops at the first failure, so `why` describes the file that failed. The base name
    // "turner" is the one RunTurn gives to both puppets.
    return write(folder / "mesh" / "turner.x", model) &&
           write(folder / "sprite" / "turner.spr",
                 std::span<const char>(reinterpret_cast<const char*>(sprite.data()),
                                       sprite.size())) &&
           platform::write_png(folder / "sprite" / "turner.png", kCell * 5, kCellHigh, picture,
                               true, &why);
}

// The options of one run. puppet_demo checks the step against the range of the chosen demo before
// it is used.
struct demo_t {
    std::int32_t shot_step = kDefaultShotStep;
    std::filesystem::path shot;
};

// Loads both puppets from `folder`, plays the steps from 0 to the shot step, then draws a single
// frame by hand and saves it. Returns 0 when the picture has been written and 1 otherwise.
int RunTurn(const demo_t& demo, const std::filesystem::path& folder, std::ostream& out,
            std::ostream& err) {
    open_game_files(folder.string());
    if (!screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight, false,
                                         true)) {
        err << kCommand << ": no drawing device\n";
        // The cleanup at the end is not reached from here, so the application object is freed on
        // this path too; deleting a null pointer does nothing.
        delete g_D3DApplication;
        return 1;
    }
    gfx::Device& device = *g_D3DApplication->device;
    SetScene(device);
    // The loaders' failure lines go to standard error.
    SetLogDebuggerOutput(true);

    std::int32_t mip_map = 0;
    PlainField field;
    // Stays 1 until the shot is written, so the failure branches need not set it.
    int status = 1;
    {
        // This inner block ends the lives of the puppets, their holders and the system before the
        // models are shut down and the application is deleted below. Within it, the system and the
        // two containers are declared before the puppets and so outlive them, while `mip_map` and
        // `field` outlive the system that uses them.
        tavrin::puppet::system_t system(GetReadKindTable(), mip_map, D3D_TextureMipLevels);
        tavrin::puppet::use_model_and_sprite_holders(system);
        system.field = [&field]() -> tavrin::core::field_port_t& { return field; };
        system.device = [] { return D3D_CurrentDevice(); };
        // Fixed seeds give the same random sequence in each run, so shots can be compared.
        system.random = tavrin::Xorshift::xorshift_t<64>(0x2545F491u, 0x9E3779B9u);
        tavrin::advancer::container_t nodes;
        tavrin::render::container_t render;
        tavrin::puppet::scene_t scene{&nodes, &render};
        const tavrin::basic_string_t<char16_t> name(u"turner");
        // The two puppets share one name; the kind letter decides whether it leads to the model or
        // to the sprite.
        tavrin::puppet::puppet_t model(system, &scene, 'M', name, 1.0f, false, true);
        tavrin::puppet::puppet_t sprite(system, &scene, 'S', name, 1.0f, false, true);
        // 1.6 units to either side of the middle keeps the two apart in the picture.
        model.implement().origin[0] = -1.6f;
        sprite.implement().origin[0] = 1.6f;
        // The cast gives null both for a puppet without a holder and for a holder of another type,
        // so the check below covers a failed load of either kind.
        auto* model_holder = dynamic_cast<tavrin::puppet::model_t*>(model.implement().holder.get());
        auto* sprite_holder =
            dynamic_cast<tavrin::puppet::sprite_t*>(sprite.implement().holder.get());
        if (model_holder == nullptr || model_holder->model() == nullptr ||
            sprite_holder == nullptr || sprite_holder->sprite() == nullptr) {
            err << kCommand << ": the demo's model or sprite did not load\n";
        } else {
            for (tavrin::puppet::puppet_t* p : {&model, &sprite}) {
                p->implement().holder->view_angle = 0.0f;
            }
            // The time per step is fixed instead of measured, so the result does not depend on how
            // fast the machine runs.
            tavrin::advancer::state_t state;
            state.frame_time = kStep;
            state.step_time = kStep;
            state.running = true;
            state.advancing = true;
            // Step 0 is played as well, so a shot at step 60 follows 61 advances. The steps cannot
            // be skipped by jumping to the last facing, because the model's shown yaw follows the
            // facing gradually.
            for (std::int32_t step = 0; step <= demo.shot_step; ++step) {
                const float facing =
                    static_cast<float>(step) * kDegreesPerStep * std::numbers::pi_v<float> / 180.0f;
                for (tavrin::puppet::puppet_t* p : {&model, &sprite}) {
                    // Set before advance, so that the step already works with the new facing. At
                    // step 60 it is 120 degrees, about 2.094 radians.
                    p->implement().holder->facing = facing;
                    p->implement().advance(state);
                }
            }
            tavrin::graphic::view_snapshot_t view;
            // Taken once the stepping is over; the puppets are prepared and rendered a single
            // time, for the step that is shot.
            view.refresh();
            for (tavrin::puppet::puppet_t* p : {&model, &sprite}) {
                p->implement().prepare(view.current());
                p->implement().render(tavrin::render::context_t{});
            }
            device.BeginScene();
            device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
            // The model is drawn before lighting is switched off and blending switched on, as
            // those states are meant for the sprite.
            model_holder->model()->object->Render();
            // The sprite's picture is cut out by its alpha.
            device.SetRenderState(D3DRS_LIGHTING, 0);
            // With these factors a pixel of alpha 0 leaves the background as it is, and one of
            // alpha 255 replaces it.
            device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            for (std::int32_t pass = 0; pass < 5; ++pass) {
                sprite_holder->sprite()->DrawInWorld(pass);
            }
            device.EndScene();
            screen_kit::shot_t shot;
            std::string why;
            // The frame is read back after EndScene. If reading fails, writing is not tried, and
            // `why` holds the reason of the stage that failed.
            if (!screen_kit::read_shot(shot, why) ||
                !screen_kit::write_shot(demo.shot, shot, why)) {
                err << kCommand << ": " << why << "\n";
            } else {
                // Prints the facing that was asked for next to the yaw the model shows, since
                // smoothing can keep the two apart.
                out << "wrote " << demo.shot.string() << " at step " << demo.shot_step
                    << ": facing " << static_cast<float>(demo.shot_step) * kDegreesPerStep
                    << " degrees, model yaw "
                    << model_holder->shown_facing() * 180.0f /
                           std::numbers::pi_v<float> << " degrees, sprite \""
                    << sprite_holder->sprite()->animation_name << "\""
                    << (sprite_holder->mirrored ? " mirrored" : "") << "\n";
                status = 0;
            }
            // The device holds a reference to a bound texture; unbinding it lets the sprite's
            // texture go when the puppets are destroyed at the end of this block.
            device.SetTexture(0, nullptr);
        }
    }
    SetLogDebuggerOutput(false);
    // The models are shut down while the application, through which the device is reached, still
    // exists; it is deleted last.
    D3D_ShutdownModels();
    delete g_D3DApplication;
    return status;
}

// Checks the arguments completely before anything is written, then creates a scratch folder, runs
// the chosen demo in it and removes the folder whatever the outcome. Returns 2 for wrong arguments
// and otherwise the status of the demo, or 1 when its files cannot be written.
int puppet_demo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--shot", "--step"}, kCommand, parsed, err))
        return 2;
    const bool weapon = parsed.positional.size() == 1 && parsed.positional[0] == "weapon";
    if (parsed.positional.size() != 1 || (parsed.positional[0] != "turn" && !weapon) ||
        parsed.option("--shot").empty()) {
        err << kCommand << ": wrong arguments\nusage: " << kCommand << " "
            << puppet_demo_verb().usage << "\n";
        return 2;
    }
    demo_t demo;
    demo.shot = parsed.option("--shot");
    // The range and the default step depend on the demo, so they are chosen before --step is read.
    const std::int32_t last = weapon ? kWeaponSteps : kSteps;
    const std::int32_t first_shot = weapon ? kWeaponShotStep : kDefaultShotStep;
    // The default goes through the same parsing and range check as a number given by the user.
    if (!parse_int32_argument(parsed.option("--step", std::to_string(first_shot)),
                              demo.shot_step) ||
        demo.shot_step < 0 || demo.shot_step > last) {
        err << kCommand << ": --step takes 0 to " << last << "\n";
        return 2;
    }
    std::error_code error;
    // The process id in the name keeps two runs at the same time out of each other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) /
                                         ("gametool-puppet-demo-" + std::to_string(::getpid()));
    std::string why;
    // Without a temporary directory the writing is not attempted, and the message then takes its
    // text from `error` instead of `why`.
    if (error || !(weapon ? WriteWeaponFiles(folder, why) : WriteFiles(folder, why))) {
        err << kCommand << ": cannot write the demo's files: " << (error ? error.message() : why)
            << "\n";
        // Clears away what a partly failed write has left. It comes after the message because it
        // overwrites `error`.
        std::filesystem::remove_all(folder, error);
        return 1;
    }
    if (weapon) {
        // The status is kept in a variable so that the folder can be removed before returning,
        // after a failure as well.
        const int status = RunWeapon(demo.shot_step, demo.shot, folder, out, err);
        std::filesystem::remove_all(folder, error);
        return status;
    }
    const int status = RunTurn(demo, folder, out, err);
    std::filesystem::remove_all(folder, error);
    return status;
}

}  // namespace puppet_demo_parts

// Hands out one static verb, used by the puppet topic and by puppet_demo for its usage line. The
// step ranges and defaults in the text repeat the constants above and have to be changed together
// with them.
const verb_t& puppet_demo_verb() {
    static const verb_t verb{
        "demo", "turn|weapon --shot OUT.png [--step N]",
        "turn: a model puppet and a sprite puppet with five directional variants turn through a "
        "whole turn, 2 degrees a step of 1/60 s, and the screen (1280x720) is shot into OUT.png "
        "after step N (0 to 180, 60 by default); prints the facing, the model's smoothed yaw and "
        "the sprite variant shown. weapon: a model puppet swings a weapon carried on its hand "
        "frame, leaving a trail, over its blob shadow; shot after step N (0 to 120, 30 by "
        "default); prints the trail's samples and the weapon's place",
        puppet_demo_parts::puppet_demo};
    return verb;
}

}  // namespace gametool
