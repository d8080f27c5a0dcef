// gametool puppet demo weapon: a model puppet swings a blade carried on its
// hand frame. The swing's events show the blade for the play and begin a
// trail between the blade's hilt and tip frames; the puppet casts a blob
// shadow on a light floor. The files are written into a scratch program
// folder, the puppet is stepped by 1/60 s and the screen is shot at one
// step.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "base/driver/advancer.h"
#include "base/log.h"
#include "base/math/random.h"
#include "core/shadow.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_object.h"
#include "device/render_container.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_vertex.h"
#include "device/texture/view_snapshot.h"
#include "platform/png_writer.h"
#include "puppet/accessory.h"
#include "puppet/definitions.h"
#include "puppet/events.h"
#include "puppet/locus.h"
#include "puppet/model_holder.h"
#include "puppet/puppet.h"
#include "puppet/system.h"
#include "tools/gametool/game_files.h"
#include "tools/gametool/puppet_demo_parts.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/x_text.h"

namespace gametool::puppet_demo_parts {

namespace {

// Builds two small models and two pictures in code, writes them to a folder, then plays one puppet
// from that folder and renders a single frame of it. WriteWeaponFiles has to run before RunWeapon
// on the same folder. The two halves meet only through strings: the file names "swinger", "blade"
// and "trail", the frame names "Hand", "Hilt" and "Tip" and the animation name "SWING" must match
// between the model builders, Define, AddEvents and RunWeapon. RunWeapon sets up device, puppet
// system, definition, puppet, accessory and events in that order before it steps and draws.
constexpr std::uint32_t kSwingTicks = 4800;  // one second
constexpr std::uint32_t kSwingKeys = 6;
constexpr std::uint32_t kFloorColour = 0xFF8A96A0u;

// The hand's place on the swing's arc at `t` (0 to 1): from above the left
// shoulder over the head down to the right, in front of the body.
screen_kit::x_vector_t HandOnArc(float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    // The angle falls from 150 to -30 degrees. At t = 0 the hand is near (-0.78, 1.55), at t = 1/3
    // it passes the top at 90 degrees with y = 2.0, and at t = 1 it ends near (0.78, 0.65).
    const float angle = (150.0f - 180.0f * t) * pi / 180.0f;
    return {0.9f * std::cos(angle), 1.1f + 0.9f * std::sin(angle), -0.45f};
}

std::string SwingerModel() {
    screen_kit::x_mesh_t body{.name = "Torso",
                              .materials = {{"cloth", 0xFF4070B0u, {}}, {"cap", 0xFF30508Au, {}}}};
    body.add_box({-0.35f, 0.0f, -0.25f}, {0.35f, 1.3f, 0.25f}, 0, 1);
    screen_kit::x_mesh_t fist{.name = "Fist", .materials = {{"skin", 0xFFE0B090u, {}}}};
    fist.add_box({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, 0, 0);
    screen_kit::x_frame_t root{"Swinger", {}, {}, {}};
    root.children.push_back({"Body", {}, {std::move(body)}, {}});
    // The frame rests where both animations have their first key, so the hand does not jump when
    // one of them starts.
    root.children.push_back({"Hand", HandOnArc(0.0f), {std::move(fist)}, {}});
    screen_kit::x_track_t swing{"Hand", {}};
    for (std::uint32_t k = 0; k < kSwingKeys; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(kSwingKeys - 1);
        // Multiplying before dividing keeps the integer times exact: the keys fall at 0, 960,
        // 1920, 2880, 3840 and 4800 ticks, 36 degrees apart on the arc.
        swing.keys.push_back({kSwingTicks * k / (kSwingKeys - 1), HandOnArc(t)});
    }
    // Two equal keys hold the hand at the start of the arc for the whole second.
    const screen_kit::x_track_t still{"Hand",
                                      {{0, HandOnArc(0.0f)}, {kSwingTicks, HandOnArc(0.0f)}}};
    return screen_kit::write_x_text({root}, {{"SWING", {swing}}, {"STAND", {still}}});
}

// The blade points up its frame's y axis; "Hilt" and "Tip" mark its ends.
std::string BladeModel() {
    screen_kit::x_mesh_t blade{
        .name = "Edge", .materials = {{"steel", 0xFFD8E0E8u, {}}, {"brass", 0xFFC09030u, {}}}};
    blade.add_box({-0.04f, 0.0f, -0.04f}, {0.04f, 1.1f, 0.04f}, 0, 0);
    blade.add_box({-0.16f, 0.08f, -0.05f}, {0.16f, 0.14f, 0.05f}, 1, 1);
    screen_kit::x_frame_t root{"Blade", {}, {std::move(blade)}, {}};
    // The hilt sits just above the brass guard, which ends at y = 0.14, and the tip at 1.1 is the
    // top of the steel box. The trail therefore spans the free part of the blade.
    root.children.push_back({"Hilt", {0.0f, 0.15f, 0.0f}, {}, {}});
    root.children.push_back({"Tip", {0.0f, 1.1f, 0.0f}, {}, {}});
    return screen_kit::write_x_text({root});
}

// The trail's picture: white, clear at the hilt (u = 0) and more opaque
// toward the tip (u = 1).
std::vector<std::uint32_t> TrailPicture() {
    constexpr std::uint32_t width = 32;
    // Eight equal rows of 32 pixels. WriteWeaponFiles passes the same 32 and 8 as literals, so a
    // change of size has to be made in both places.
    std::vector<std::uint32_t> argb(std::size_t{width} * 8);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const auto x = static_cast<std::uint32_t>(i % width);
        // Alpha grows from 0 at x = 0 through 82 at x = 16 to 160 at x = 31, so even the tip edge
        // stays partly transparent.
        argb[i] = (160u * x / (width - 1)) << 24 | 0xFFFFFFu;
    }
    return argb;
}

// The blob: a disc whose colour (subtracted from the floor) fades outward.
std::vector<std::uint32_t> ShadowPicture() {
    constexpr std::uint32_t size = 64;
    std::vector<std::uint32_t> argb(std::size_t{size} * size);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // The added half takes the pixel's centre, which keeps the disc symmetric: column 0
            // maps to about -0.984 and column 63 to about 0.984.
            const float dx = (static_cast<float>(x) + 0.5f) / size * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / size * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Beyond the unit circle the level is held at 0, since 1 - d would turn negative in
            // the corners, where d reaches about 1.39. Next to the centre d is about 0.022, which
            // gives a byte of 249.
            const float level = d >= 1.0f ? 0.0f : 1.0f - d;
            const auto byte = static_cast<std::uint32_t>(level * 255.0f);
            // All four channels get the same byte. Where it is 0, subtracting the colour leaves
            // the floor as it is.
            argb[std::size_t{y} * size + x] = byte << 24 | byte << 16 | byte << 8 | byte;
        }
    }
    return argb;
}

// The floor the shadow darkens: a light square around the puppet.
void DrawFloor(gfx::Device& device) {
    using vertex_t = tavrin::graphic::l_vertex_t;
    const std::uint32_t colour = kFloorColour;
    // In this strip order the first triangle runs clockwise seen from above, so the culling of
    // counterclockwise faces set by SetScene keeps the floor visible.
    const vertex_t floor[4] = {{-4.0f, 0.0f, -3.0f, colour},
                               {-4.0f, 0.0f, 3.0f, colour},
                               {4.0f, 0.0f, -3.0f, colour},
                               {4.0f, 0.0f, 3.0f, colour}};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device.SetTransform(D3DTS_WORLD, &identity);
    // The floor shows its vertex colours unchanged, so lighting is off for this draw only. It is
    // turned on again at the end because the models drawn next rely on it.
    device.SetRenderState(D3DRS_LIGHTING, 0);
    device.SetTexture(0, nullptr);
    device.SetFVF(vertex_t::fvf);
    device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(vertex_t));
    device.SetRenderState(D3DRS_LIGHTING, 1);
}

// The swinger's definition: the hand carries slot 0, the trail runs from
// the blade's hilt to its tip with the trail picture.
void Define(tavrin::puppet::definition_t& definition) {
    using tavrin::basic_string_t;
    // The order matters, as the slots and the trail refer to these names by index: 0 is the hand,
    // 1 the hilt and 2 the tip.
    definition.names = {basic_string_t<char>("Hand"), basic_string_t<char>("Hilt"),
                        basic_string_t<char>("Tip")};
    definition.accessory_slots =
        std::make_unique<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0});
    definition.locus = std::make_unique<tavrin::puppet::implement_t::locus_def_t>();
    definition.locus->texture = basic_string_t<char16_t>(u"trail");
    definition.locus->first = 1;
    definition.locus->second = 2;
}

// The swing's events: the blade shown, tilted outward, from the start; the
// trail begun a tenth of a second in.
void AddEvents(tavrin::puppet::implement_t::anime_inf_t& swing) {
    auto show = std::make_unique<tavrin::puppet::show_accessory_t>();
    // Slot 0 is the slot RunWeapon fills with the blade, and the trail event below names it too.
    show->slot = 0;
    show->rotation[2] = -0.35f;
    swing.events.emplace(0.0, std::move(show));
    auto param = std::make_shared<tavrin::puppet::implement_t::locus_param_t>();
    // Begun at 0.1 s, a trail of 0.7 s ends at 0.8 s, before the one-second swing is over.
    param->duration = 0.7;
    param->colour = 0xFFFFB040u;
    param->fade_curve = 0;
    param->fade_time = 0.3;
    param->grow_curve = 0;
    param->grow_time = 0.3;
    param->width = 1.2f;
    auto begin = std::make_unique<tavrin::puppet::begin_locus_t>();
    begin->slot = 0;
    begin->param = std::move(param);
    swing.events.emplace(0.1, std::move(begin));
}

}  // namespace

bool WriteWeaponFiles(const std::filesystem::path& folder, std::string& why) {
    std::error_code error;
    for (const char* sub : {"mesh", "bmp", "battle"}) {
        std::filesystem::create_directories(folder / sub, error);
    }
    if (error) {
        why = error.message();
        return false;
    }
    const std::string swinger = SwingerModel();
    const std::string blade = BladeModel();
    const std::vector<std::uint32_t> trail = TrailPicture();
    const std::vector<std::uint32_t> shadow = ShadowPicture();
    // The chain stops at the first failure, so `why` speaks of that file, and files written before
    // it stay in the folder. The shadow picture is a PNG stored under a name without an extension.
    return WriteBytes(folder / "mesh" / "swinger.x", swinger, why) &&
           WriteBytes(folder / "mesh" / "blade.x", blade, why) &&
           platform::write_png(folder / "bmp" / "trail.png", 32, 8, trail, true, &why) &&
           platform::write_png(folder / "battle" / "shadow", 64, 64, shadow, true, &why);
}

int RunWeapon(std::int32_t shot_step, const std::filesystem::path& shot_path,
              const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
    // The scratch folder becomes the game's file source before anything is loaded, since the
    // puppet, blade and trail are asked for by bare name later.
    open_game_files(folder.string());
    if (!screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight, false,
                                         true)) {
        err << kCommand << ": no drawing device\n";
        // This early return skips the common shutdown at the end, so it deletes the application
        // itself. Deleting a null pointer does nothing.
        delete g_D3DApplication;
        return 1;
    }
    gfx::Device& device = *g_D3DApplication->device;
    SetScene(device);
    SetLogDebuggerOutput(true);

    std::int32_t mip_map = 0;
    // Declared outside the block below so that it outlives the system, whose `field` callback
    // holds a reference to it.
    PlainField field;
    // Stays 1 until the picture is written. The error branches only print and then fall through to
    // the same shutdown.
    int status = 1;
    {
        // The block exists for lifetimes: puppet, containers and system are destroyed at its end,
        // before the models are shut down and the application with its device is deleted.
        tavrin::puppet::system_t system(GetReadKindTable(), mip_map, D3D_TextureMipLevels);
        tavrin::puppet::use_model_and_sprite_holders(system);
        system.field = [&field]() -> tavrin::core::field_port_t& { return field; };
        system.device = [] { return D3D_CurrentDevice(); };
        // Fixed seeds give each run the same random sequence, so pictures of the same step can be
        // compared.
        system.random = tavrin::Xorshift::xorshift_t<64>(0x2545F491u, 0x9E3779B9u);
        const std::shared_ptr<tavrin::puppet::implement_t::shared_t> store =
            tavrin::puppet::implement_t::shared_t::get(system);
        const tavrin::basic_string_t<char16_t> name(u"swinger");
        // The definition is filled in before the puppet is constructed with the same kind 'M' and
        // name.
        Define(store->definition('M', name));
        tavrin::advancer::container_t nodes;
        tavrin::render::container_t render;
        tavrin::core::SHADOW::shadow_list_t shadows;
        // The scene holds plain pointers to the three containers. They are declared before the
        // puppet and so are destroyed after it.
        tavrin::puppet::scene_t scene{&nodes, &render, &shadows};
        tavrin::puppet::puppet_t puppet(system, &scene, 'M', name, 1.0f, false, true);
        tavrin::puppet::implement_t& implement = puppet.implement();
        implement.holder->facing = std::numbers::pi_v<float>;
        implement.holder->view_angle = 0.0f;
        implement.set_accessory({0, tavrin::basic_string_t<char16_t>(u"blade"), false});
        const float no_offset[3] = {0.0f, 0.0f, 0.0f};
        implement.set_shadow(1.6f, 100.0f, no_offset);
        // The events are attached before play is called with the same name.
        AddEvents(implement.anime_info(tavrin::basic_string_t<char>("SWING"), false));
        auto* body = dynamic_cast<tavrin::puppet::model_t*>(implement.holder.get());
        tavrin::puppet::implement_t::accessory_t* weapon = implement.accessory(0);
        // The cast gives null when the holder is not a model. The tests run from left to right,
        // each guarding the next, and the drawing code below uses both models without testing
        // again.
        if (body == nullptr || body->model() == nullptr || weapon == nullptr ||
            weapon->model.get() == nullptr) {
            err << kCommand << ": the demo's puppet or weapon did not load\n";
        } else if (!puppet.play(tavrin::basic_string_t<char>("SWING"), {}, true, 0.0).started) {
            err << kCommand << ": the swing did not start\n";
        } else {
            tavrin::advancer::state_t state;
            state.frame_time = kStep;
            state.step_time = kStep;
            state.running = true;
            state.advancing = true;
            tavrin::graphic::view_snapshot_t view;
            view.refresh();
            // Step 0 is played as well, so shot step 30 means 31 advances of 1/60 s, about 0.52 s.
            // That lies between the trail's begin at 0.1 s and its end at 0.8 s. A negative shot
            // step would play none.
            for (std::int32_t step = 0; step <= shot_step; ++step) {
                implement.advance(state);
                implement.prepare(view.current());
            }
            implement.render(tavrin::render::context_t{});
            device.BeginScene();
            device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
            // The order of drawing counts: the floor must be there before the shadow is subtracted
            // from it, and the blended trails come last, over the finished picture.
            DrawFloor(device);
            body->model()->object->Render();
            if (weapon->visible) {
                weapon->model->object->Render();
            }
            tavrin::render::context_t pass;
            pass.view = &view.current();
            tavrin::core::SHADOW::render_shadows(shadows, pass);
            // Trails are placed in world space and blended, their fade in
            // the vertex alpha times the picture's.
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            device.SetTransform(D3DTS_WORLD, &identity);
            device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            // The context is reused from the shadows with its view kept; the layer makes this
            // broadcast the trails' pass.
            pass.layer = tavrin::puppet::implement_t::locus_t::kPass;
            render.broadcast(pass);
            device.EndScene();
            screen_kit::shot_t shot;
            std::string why;
            // The shot is written only if it could be read, and either failure leaves its reason
            // in `why`.
            if (!screen_kit::read_shot(shot, why) ||
                !screen_kit::write_shot(shot_path, shot, why)) {
                err << kCommand << ": " << why << "\n";
            } else {
                // The fourth row of a Direct3D world matrix is the translation, so _41 to _43 are
                // the blade's position in the world.
                const D3DXMATRIX& at = weapon->model->object->world;
                const std::size_t samples =
                    implement.trails != nullptr && !implement.trails->trails.empty()
                        ? implement.trails->trails.back()->samples.size()
                        : 0;
                out << "wrote " << shot_path.string() << " at step " << shot_step << ": "
                    << (weapon->visible ? "weapon shown" : "weapon hidden") << " at (" << at._41
                    << ", " << at._42 << ", " << at._43 << "), trail samples " << samples
                    << ", shadow " << (implement.shadow != nullptr ? "cast" : "none") << "\n";
                status = 0;
            }
            // Unbinds the texture while the objects drawn with it still exist.
            device.SetTexture(0, nullptr);
        }
    }
    SetLogDebuggerOutput(false);
    // Models go first, while the device they were loaded on still exists.
    D3D_ShutdownModels();
    delete g_D3DApplication;
    return status;
}

}  // namespace gametool::puppet_demo_parts
