// gametool screen demo actors: the battle actors of the three figure kinds
// (an effect figure, a model and a sprite) on a 10 x 10 floor, made by the
// actor registry of a battle's presentation over the mode core's 3D scene.
// The floor is a checkered board drawn as a model actor of its own; the
// model walks from one corner of the floor toward the other while the
// camera stays on it.
//
// gametool screen demo footers: three models of the footer categories 6, 8
// and 13 side by side on the floor with their hit-point gauges at 100, 40
// and 0 of 100, under a fixed camera. The footers' text stays hidden (the
// show condition does not hold), so the shot shows the gauges alone.
//
// gametool screen demo throw: an item thrown from a model on cell (3, 5)
// to a model on cell (7, 5) through the battle's effects port, under the
// white screen flash, the camera fixed on cell (5, 5).

#include "tools/gametool/screen_actors_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/driver/pre_shared.h"
#include "base/log.h"
#include "base/ports.h"
#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/footer/footer.h"
#include "battle/presentation/interface/actor/port/actor_port.h"
#include "battle/presentation/interface/camera/program_camera.h"
#include "battle/presentation/interface/effect/flash.h"
#include "battle/presentation/interface/effect/program_effects.h"
#include "battle/presentation/interface/effect/thrown.h"
#include "battle/presentation/interface/host/core_host.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/gauge_panels.h"
#include "battle/screen/hud/hp_panels.h"
#include "battle/screen/hud/log.h"
#include "battle/screen/hud/program_hud.h"
#include "core/core.h"
#include "core/field_port.h"
#include "core/scene.h"
#include "device/common/game_view.h"
#include "device/common/shell_values.h"
#include "device/effect_runtime_port.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_writer.h"
#include "device/text/d3d_font.h"
#include "device/texture/view_snapshot.h"
#include "effect/factory/effect_factory_install.h"
#include "effect/runtime/effect_runtime_install.h"
#include "field/map/field_environment.h"
#include "gamedata/tables/tables.h"
#include "platform/png_writer.h"
#include "puppet/effect_holder.h"
#include "puppet/sprite_holder.h"
#include "puppet/system.h"
#include "tlib/floor_cells.h"
#include "tools/gametool/game_files.h"
#include "tools/gametool/puppet_demo_parts.h"
#include "tools/gametool/screen_hud_demo.h"
#include "tools/screen_kit/footer_gauges.h"
#include "tools/screen_kit/screen_demo.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/table_rows.h"
#include "tools/screen_kit/x_text.h"
#include "widget/boxes.h"

namespace gametool {

namespace actors_demo_parts {

using namespace tavrin::Interface;

constexpr std::uint32_t kFloorCells = 10;
constexpr float kCellSize = 5.0f;
// The actor table's rows and the demo's units.
constexpr std::int32_t kEffectRow = 1;
constexpr std::int32_t kModelRow = 2;
constexpr std::int32_t kSpriteRow = 3;
constexpr std::int32_t kBoardRow = 4;
constexpr unit_t kEffectUnit = 1;
constexpr unit_t kWalkerUnit = 2;
constexpr unit_t kSpriteUnit = 3;
constexpr unit_t kBoardUnit = 4;
// The walker's way and the share of the demo it walks.
constexpr grid_cell_t kWalkFrom{1, 8};
constexpr grid_cell_t kWalkTo{5, 4};
constexpr double kWalkShare = 0.75;
// The footers demo: its units, their categories, cells and hit points (of
// 100), and the cell the camera looks at.
struct footer_unit_t {
    unit_t unit;
    std::int32_t category;
    grid_cell_t cell;
    double hp;
};
constexpr footer_unit_t kFooterUnits[] = {
    {11, 6, {3, 5}, 100.0}, {12, 8, {5, 5}, 40.0}, {13, 13, {7, 5}, 0.0}};
constexpr grid_cell_t kFootersLookAt{5, 5};
// The still demo: the player's and the companions' actor rows (sprites of
// the characters 1 to 3, whose portraits the HUD's files hold) and the log.
constexpr std::int32_t kStillPlayerRow = 200;
const char16_t* const kStillLogLines[kStillDemoLogLines] = {
    u"The hero enters the cave.", u"A slime draws near!", u"The slime is defeated."};
// The throw demo: the thrower's and the target's units and cells, the
// height above their cells the item leaves and lands at, and the item's
// picture's size and the item's.
constexpr unit_t kThrowerUnit = 21;
constexpr unit_t kTargetUnit = 22;
constexpr grid_cell_t kThrowFrom{3, 5};
constexpr grid_cell_t kThrowTo{7, 5};
constexpr float kThrowHeight = 1.5f;
constexpr std::uint32_t kItemPicture = 32;
constexpr float kItemScale = 2.0f;

// The board: one thin slab per cell in two greys, its top at height 0, laid
// around the board actor's cell (5, 4), whose world point is the origin.
std::string BoardModel() {
    screen_kit::x_mesh_t board{
        .name = "Board", .materials = {{"light", 0xFF9098A0u, {}}, {"dark", 0xFF505860u, {}}}};
    for (std::uint32_t y = 0; y < kFloorCells; ++y) {
        for (std::uint32_t x = 0; x < kFloorCells; ++x) {
            const float cx = (static_cast<float>(x) - 5.0f) * kCellSize;
            const float cz = (static_cast<float>(kFloorCells - 1 - y) - 5.0f) * kCellSize;
            const std::uint32_t material = (x + y) % 2;
            board.add_box({cx - 2.45f, -0.5f, cz - 2.45f}, {cx + 2.45f, 0.0f, cz + 2.45f}, material,
                          material);
        }
    }
    screen_kit::x_frame_t root{"Board", {}, {std::move(board)}, {}};
    return screen_kit::write_x_text({root});
}

// A round picture of `colour` whose alpha falls from `centre` in the middle
// to 0 at the rim; with `grey` the colour falls with it (a shadow's
// strength).
std::vector<std::uint32_t> RoundPicture(std::uint32_t size, std::uint32_t colour, float centre,
                                        bool grey = false) {
    std::vector<std::uint32_t> argb(std::size_t{size} * size, 0u);
    const float half = static_cast<float>(size) * 0.5f;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const auto alpha = static_cast<std::uint32_t>(std::lround(255.0f * centre * fall));
            const std::uint32_t rgb = grey ? alpha * 0x010101u : (colour & 0x00FFFFFFu);
            argb[std::size_t{y} * size + x] = (alpha << 24) | rgb;
        }
    }
    return argb;
}

// The thrown item's picture: a disc of kThrowItemColour, transparent around it.
std::vector<std::uint32_t> ItemPicture() {
    std::vector<std::uint32_t> argb(std::size_t{kItemPicture} * kItemPicture, 0u);
    const float half = static_cast<float>(kItemPicture) * 0.5f;
    for (std::uint32_t y = 0; y < kItemPicture; ++y) {
        for (std::uint32_t x = 0; x < kItemPicture; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - half;
            const float dy = static_cast<float>(y) + 0.5f - half;
            if (dx * dx + dy * dy <= (half - 2.0f) * (half - 2.0f))
                argb[std::size_t{y} * kItemPicture + x] = kThrowItemColour;
        }
    }
    return argb;
}

// The thrown item's sprite "BATTLE\ITEM": one animation of the thrown
// item's appearance, the picture centred on the sprite's point.
std::vector<std::uint8_t> ItemSprite() {
    SpriteFileContent content;
    content.magic = "SPX0";
    content.textures = {{"item.png", 0}};
    SpriteFileContent::SPart part;
    part.texture = 0;
    part.frame = 1;
    part.width = static_cast<std::int16_t>(kItemPicture);
    part.height = static_cast<std::int16_t>(kItemPicture);
    part.x = -static_cast<std::int16_t>(kItemPicture / 2);
    part.y = -static_cast<std::int16_t>(kItemPicture / 2);
    content.parts.push_back(part);
    content.animations.push_back({tavrin::Interface::kThrownItemAppearance, "p1"});
    return SpriteFileBytes(content);
}

bool WriteDemoFiles(const std::filesystem::path& folder, floor_demo_t demo, std::string& why) {
    if (!puppet_demo_parts::WriteFiles(folder, why) ||
        !screen_kit::write_footer_gauges(folder, why))
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder / "sprite" / "unit", error);
    std::filesystem::create_directories(folder / "data", error);
    std::filesystem::create_directories(folder / "bmp" / "battle", error);
    std::filesystem::create_directories(folder / "bmp" / "effect", error);
    std::filesystem::create_directories(folder / "battle", error);
    std::filesystem::create_directories(folder / "sprite" / "battle", error);
    // The blob shadows' picture (read by its bare name) and the effect
    // figure's flame.
    if (!error && (!platform::write_png(folder / "battle" / "shadow", 64, 64,
                                        RoundPicture(64, 0xFFFFFFFFu, 0.9f, true), true, &why) ||
                   !platform::write_png(folder / "bmp" / "effect" / "explo_00.png", 64, 64,
                                        RoundPicture(64, 0xFFFF9020u, 1.0f), true, &why) ||
                   !platform::write_png(folder / "sprite" / "battle" / "item.png", kItemPicture,
                                        kItemPicture, ItemPicture(), true, &why)))
        return false;
    const std::vector<std::uint8_t> item = ItemSprite();
    if (!error &&
        !puppet_demo_parts::WriteBytes(
            folder / "sprite" / "battle" / "item.spr",
            std::span<const char>(reinterpret_cast<const char*>(item.data()), item.size()), why))
        return false;
    // The sprite row's figure is "UNIT\CH007": the turning sprite again.
    std::filesystem::copy_file(folder / "sprite" / "turner.spr",
                               folder / "sprite" / "unit" / "ch007.spr", error);
    if (!error)
        std::filesystem::copy_file(folder / "sprite" / "turner.png",
                                   folder / "sprite" / "unit" / "turner.png", error);
    if (error) {
        why = error.message();
        return false;
    }
    const std::string board = BoardModel();
    // The model rows name their models past the "ENEMY" folder.
    std::vector<screen_kit::actor_row_t> actor_rows = {
        {.id = kEffectRow,
         .kind = 'E',
         .number = 1,
         .param1 = 1.0f,
         .param2 = 1.0f,
         .scale = 1.0f,
         .shadow = 4.0f},
        {.id = kModelRow, .kind = 'M', .model = "..\\turner", .scale = 2.5f, .shadow = 4.0f},
        {.id = kSpriteRow, .kind = 'S', .number = 7, .scale = 3.0f, .shadow = 3.0f},
        {.id = kBoardRow, .kind = 'M', .model = "..\\board", .scale = 1.0f},
    };
    if (demo == floor_demo_t::still) {
        // The HUD's pictures and fonts, in one image table with the gauges'.
        if (!write_hud_demo_files(folder, false, screen_kit::footer_gauge_rows(), why))
            return false;
        for (std::int32_t i = 0; i < 3; ++i)
            actor_rows.push_back(
                {.id = i == 0 ? kStillPlayerRow : 200 + i, .kind = 'S', .number = i + 1});
    }
    const std::vector<std::uint8_t> rows = screen_kit::actor_table(actor_rows);
    return puppet_demo_parts::WriteBytes(folder / "mesh" / "board.x", board, why) &&
           puppet_demo_parts::WriteBytes(
               folder / "data" / "btActor.dat",
               std::span<const char>(reinterpret_cast<const char*>(rows.data()), rows.size()), why);
}

// The demo's field: models load plainly and are drawn in the scene's pass
// before the scene's stages (its shadows, figures and effects); the view
// and the lights are the scene environment's.
class DemoField final : public tavrin::core::field_port_t {
public:
    Ref<CFieldMap> make_map() override {
        return Ref<CFieldMap>::adopt(new puppet_demo_parts::PlainMap);
    }
    Ref<CModel> load_model(CFieldMap&, const char16_t* path, bool copy,
                           std::uint32_t options) override {
        Ref<CModel> model = Ref<CModel>::adopt(new CModel);
        if (FAILED(model->Load(path, nullptr, nullptr, copy, options)) || !model->object)
            return {};
        models_.push_back(model);
        return model;
    }
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment& environment, RandomState128& random) override {
        environment.ApplyView(random);
    }
    void apply(const SFieldEnvironment& environment) override {
        if (gfx::Device* device = D3D_CurrentDevice())
            tavrin::field::apply_environment(environment, *device);
    }
    void render_scene(const SFieldEnvironment& environment, const RECT&, CFieldMap&) override {
        gfx::Device* device = D3D_CurrentDevice();
        if (device == nullptr)
            return;
        // As the field does: the matrices the sprites are placed with follow
        // the view just set.
        D3D_UpdateSceneMatrices();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, environment.bg_color, 1.0f,
                      0);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        for (const Ref<CModel>& model : models_) {
            if (model->object && model->reference_count > 1 &&
                (model->flags & CModel::kVisible) != 0)
                model->object->Render();
        }
        // The figures and effects of the stages are drawn unlit.
        device->SetRenderState(D3DRS_LIGHTING, 0);
        for (const std::int32_t stage : {1, 6, 9, 13, 14, 15}) {
            if (this->stage.function != nullptr)
                this->stage.function(this->stage.user, stage, 0);
        }
    }
    // Lets the models go (before the device goes).
    void clear() { models_.clear(); }

private:
    std::vector<Ref<CModel>> models_;
};

// The battle's actors port over the demo's puppets and rows.
class RegistryMaker final : public port_maker_t<actors_port_t> {
public:
    RegistryMaker(tavrin::puppet::system_t& system, actor_table_t& rows)
        : system_(system), rows_(rows) {}
    std::unique_ptr<actors_port_t> make(implement_t& state) override {
        return std::make_unique<actor_registry_t>(state, system_, rows_);
    }

private:
    tavrin::puppet::system_t& system_;
    actor_table_t& rows_;
};

// The battle's actors port of the program (with its footers) over the
// demo's puppets and rows; the footers read the view the scene is drawn
// with and the shell's scale and content rectangle, with no option and no
// fast-forward key.
class FootersMaker final : public port_maker_t<actors_port_t> {
public:
    FootersMaker(tavrin::puppet::system_t& system, actor_table_t& rows)
        : system_(system), rows_(rows) {}
    std::unique_ptr<actors_port_t> make(implement_t& state) override {
        const footer_env_t footers{&tavrin::graphic::view_snapshot().current(), &Shell.ScreenScale,
                                   &Shell.ContentRect, nullptr, nullptr};
        return std::make_unique<battle_actors_t>(state, system_, rows_, actor_cb::screen_view_t{},
                                                 footers);
    }

private:
    tavrin::puppet::system_t& system_;
    actor_table_t& rows_;
};

// The program's HUD port; the player's fast-forward setting off.
class HudMaker final : public port_maker_t<hud_port_t> {
public:
    std::unique_ptr<hud_port_t> make(implement_t& state) override {
        return std::make_unique<program_hud_t>(state, &skip_enable_);
    }

private:
    std::int32_t skip_enable_ = 0;
};

// The battle's camera port over the view the scene is drawn with.
class CameraMaker final : public port_maker_t<camera_port_t> {
public:
    std::unique_ptr<camera_port_t> make(implement_t& state) override {
        return std::make_unique<program_camera_t>(state,
                                                  tavrin::graphic::view_snapshot().current());
    }
};

std::shared_ptr<battle_actor_t> Add(interface_t& facade, unit_t unit, std::int32_t row,
                                    grid_cell_t cell, std::int32_t direction,
                                    std::int32_t category = 6) {
    auto init = std::make_shared<unit_actor_init_t>(unit, row, category, 60.0, true, cell);
    init->direction = direction;
    return std::dynamic_pointer_cast<battle_actor_t>(facade.state()->add_actor(init));
}

D3DXVECTOR3 CellPoint(grid_cell_t cell) {
    const float half = static_cast<float>(kFloorCells) * 0.5f;
    return {(static_cast<float>(cell.x) - half) * kCellSize, 0.0f,
            (static_cast<float>(kFloorCells - 1) - static_cast<float>(cell.y) - half) * kCellSize};
}

// The demo's scene: a dim fixed light, the camera looking down on the floor
// from the south at `look_at`.
void SetEnvironment(tavrin::core::scene_t& scene, const D3DXVECTOR3& look_at) {
    SFieldEnvironment& environment = scene.loaded;
    environment.bg_color = 0xFF202830u;
    environment.ambient = 0xFF404040u;
    environment.light_switches[0] = 1;
    D3DLIGHT9& light = environment.lights[0];
    light = D3DLIGHT9{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.45f, 0.45f, 0.5f, 1.0f};
    light.Direction = {-0.3f, -0.9f, 0.4f};
    environment.camera = {look_at.x, look_at.y, look_at.z, 0.0f, 0.95f, 70.0f};
}

// The light that fades in over the board's middle.
D3DLIGHT9 PointLight() {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1.0f, 0.85f, 0.5f, 1.0f};
    light.Ambient = {0.1f, 0.1f, 0.05f, 1.0f};
    light.Position = {0.0f, 6.0f, 0.0f};
    light.Range = 22.0f;
    light.Attenuation0 = 0.2f;
    light.Attenuation1 = 0.06f;
    return light;
}

// The HUD's part of the still demo: what its panels and log show.
void ReportHud(cockpit_t& cockpit, std::ostream& out) {
    if (const pc_drawer_t* player = cockpit.player_panel.get())
        out << " HP " << player->hp().shown() << "/" << player->maximum() << ",";
    if (const mp_drawer_t* mp = cockpit.mp_panel.get())
        out << " MP " << mp->value() << "/" << mp->maximum() << ",";
    if (const tp_drawer_t* tp = cockpit.tp_panel.get())
        out << " TP " << tp->tp().shown() << ",";
    if (const std::shared_ptr<dp_drawer_t> dp = cockpit.dp_panel.lock())
        out << " DP " << dp->dp().shown() << ",";
    out << " " << cockpit.panels_by_key.size() << " valets, log of " << cockpit.log_history().size()
        << " lines";
    if (const std::shared_ptr<dynamic_log_t> log = cockpit.dynamic_log.lock())
        out << " on screen";
    out << "\n";
}

// The footers demo on a made facade: the board, the three models with
// their gauges set, the frames stepped and drawn, the last one shot. With
// `cockpit` (the still demo) its panels are set up and the log's lines
// added before the first step. 0 on success.
int RunFooters(interface_t& facade, tavrin::core::core_t& core, CProcess& body,
               screen_kit::frame_driver_t& driver, const screen_kit::driver_options_t& options,
               const std::string& shot_path, std::ostream& out, std::ostream& err,
               cockpit_t* cockpit = nullptr) {
    const auto board = Add(facade, kBoardUnit, kBoardRow, {5, 4}, 8);
    std::vector<std::shared_ptr<battle_actor_t>> models;
    for (const footer_unit_t& unit : kFooterUnits)
        models.push_back(Add(facade, unit.unit, kModelRow, unit.cell, 2, unit.category));
    const bool made = board && board->puppet &&
                      std::all_of(models.begin(), models.end(),
                                  [](const auto& model) { return model && model->puppet; });
    if (!made) {
        err << "gametool screen demo: the demo's actors were not made\n";
        return 1;
    }
    for (const footer_unit_t& unit : kFooterUnits)
        facade.container()->push(facade.animate_footer_hp(unit.unit, 0, 100.0, unit.hp));
    if (cockpit != nullptr) {
        populate_hud_demo(*cockpit, kStillPlayerRow);
        std::uint64_t key = 0;
        for (const char16_t* line : kStillLogLines)
            facade.container()->push(facade.log(++key, tavrin::basic_string_t<char16_t>(line)));
    }
    gfx::Device* device = g_D3DApplication->device;
    while (driver.step() < options.steps) {
        const screen_kit::step_t step = driver.advance();
        core.step(&body, false, step.dt);
        device->BeginScene();
        core.draw(&body);
        device->EndScene();
    }
    screen_kit::shot_t shot;
    std::string why;
    if (!screen_kit::read_shot(shot, why)) {
        err << "gametool screen demo: " << why << "\n";
        return 1;
    }
    if (!shot_path.empty() && !screen_kit::write_shot(shot_path, shot, why)) {
        err << "gametool screen demo: " << shot_path << ": " << why << "\n";
        return 1;
    }
    out << "demo " << (cockpit != nullptr ? kStillDemo : kFootersDemo) << ": " << options.steps
        << " steps of " << options.dt << " s;";
    for (std::size_t i = 0; i < models.size(); ++i) {
        const footer_t* footer = models[i]->footer.get();
        out << " category " << kFooterUnits[i].category << " gauge ";
        if (footer == nullptr || !footer->hp)
            out << "missing";
        else
            out << footer->hp->current << (footer->hp->is_shown() ? " shown" : " hidden");
        out << (i + 1 < models.size() ? "," : cockpit != nullptr ? ";" : "\n");
    }
    if (cockpit != nullptr)
        ReportHud(*cockpit, out);
    if (!shot_path.empty())
        out << "wrote " << shot_path << " (" << shot.width << "x" << shot.height << ")\n";
    return 0;
}

// The throw demo on a made facade: the board, the thrower and the target,
// the item thrown and the flash started before the first step, the frames
// stepped and drawn, the last one shot. 0 on success.
int RunThrow(interface_t& facade, tavrin::core::core_t& core, CProcess& body,
             tavrin::puppet::system_t& system, screen_kit::frame_driver_t& driver,
             const screen_kit::driver_options_t& options, const std::string& shot_path,
             std::ostream& out, std::ostream& err) {
    const auto board = Add(facade, kBoardUnit, kBoardRow, {5, 4}, 8);
    const auto thrower = Add(facade, kThrowerUnit, kModelRow, kThrowFrom, 2);
    const auto target = Add(facade, kTargetUnit, kModelRow, kThrowTo, 6);
    if (!board || !board->puppet || !thrower || !thrower->puppet || !target || !target->puppet) {
        err << "gametool screen demo: the demo's actors were not made\n";
        return 1;
    }
    // The battle's effects port as the program makes it, over the demo's
    // puppets: the item lives in the battle's scene and flies with its core.
    program_effects_setup_t setup;
    setup.env.runtime = &GetPort<tavrin::effect::runtime_port_t>();
    setup.env.puppets = &system;
    setup.scene_of_state = true;
    const program_effects_t effects(*facade.state(), std::move(setup));
    tavrin::effect::EffectRequest request;
    const D3DXVECTOR3 from = CellPoint(kThrowFrom) + D3DXVECTOR3(0.0f, kThrowHeight, 0.0f);
    const D3DXVECTOR3 to = CellPoint(kThrowTo) + D3DXVECTOR3(0.0f, kThrowHeight, 0.0f);
    std::copy_n(&from.x, 3, request.position);
    std::copy_n(&to.x, 3, request.target);
    request.scale[0] = kItemScale;
    request.set_param1(kThrowSeconds);
    request.param2 = kThrowRise;
    const std::shared_ptr<fly_appearance_t> item =
        make_thrown_item(effects.env(), request, kThrownItemAppearance);
    const std::shared_ptr<white_t> flash =
        playScreenFlash(core, ScreenFlashSpeed::instant, kThrowFlashFade);
    if (!item || !item->puppet()) {
        err << "gametool screen demo: the thrown item was not made\n";
        return 1;
    }
    gfx::Device* device = g_D3DApplication->device;
    while (driver.step() < options.steps) {
        const screen_kit::step_t step = driver.advance();
        core.step(&body, false, step.dt);
        device->BeginScene();
        core.draw(&body);
        device->EndScene();
    }
    screen_kit::shot_t shot;
    std::string why;
    if (!screen_kit::read_shot(shot, why)) {
        err << "gametool screen demo: " << why << "\n";
        return 1;
    }
    if (!shot_path.empty() && !screen_kit::write_shot(shot_path, shot, why)) {
        err << "gametool screen demo: " << shot_path << ": " << why << "\n";
        return 1;
    }
    const D3DXVECTOR3& at = item->position();
    out << "demo throw: " << options.steps << " steps of " << options.dt << " s; the item at t "
        << item->t() << ", (" << at.x << ", " << at.y << ", " << at.z << "), scale "
        << item->scale() << "; the flash in phase " << flash->phase() << ", alpha "
        << flash->box()->opacity << "\n";
    if (!shot_path.empty())
        out << "wrote " << shot_path << " (" << shot.width << "x" << shot.height << ")\n";
    return 0;
}

int Run(const screen_kit::driver_options_t& options, const std::string& shot_path,
        const std::filesystem::path& folder, floor_demo_t demo, std::ostream& out,
        std::ostream& err) {
    const bool still = demo == floor_demo_t::still;
    const bool footers = demo == floor_demo_t::footers || still;
    open_game_files(folder.string());
    if (!screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight, false,
                                         true)) {
        err << "gametool screen demo: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    screen_kit::set_shot_screen();
    // The still demo's log writes its lines with the font rasteriser.
    if (still && !GDIPLUS::Initialize()) {
        err << "gametool screen demo: no font rasteriser\n";
        delete g_D3DApplication;
        return 1;
    }
    SetLogDebuggerOutput(true);
    const tavrin::stratum::floor_size_t saved_size = tavrin::stratum::floor_size;
    tavrin::stratum::floor_size = {kFloorCells, kFloorCells, kFloorCells * kFloorCells};
    DemoField field;
    int status = 1;
    {
        const PortInstallation<tavrin::core::field_port_t> field_installation(field);
        std::int32_t mip_map = 0;
        tavrin::puppet::system_t system(GetReadKindTable(), mip_map, D3D_TextureMipLevels);
        tavrin::puppet::use_model_and_sprite_holders(system);
        // The effect figure spawns through the program's effect runtime.
        tavrin::effect::install_effect_runtime();
        tavrin::effect::install_effect_factory();
        system.effects = []() -> tavrin::effect::runtime_port_t& {
            return GetPort<tavrin::effect::runtime_port_t>();
        };
        tavrin::puppet::use_effect_holder(system);
        // The effects draw from the driver's seed words, so that two runs
        // show alike.
        GetPort<tavrin::effect::runtime_port_t>().seed_random(options.seed);
        system.field = [&field]() -> tavrin::core::field_port_t& { return field; };
        system.device = [] { return D3D_CurrentDevice(); };
        system.random = tavrin::Xorshift::xorshift_t<64>(0x2545F491u, 0x9E3779B9u);
        actor_table_t rows{u"btActor"};
        RegistryMaker registry_maker(system, rows);
        FootersMaker footers_maker(system, rows);
        CameraMaker camera_maker;
        HudMaker hud_maker;
        port_makers_t makers;
        if (still)
            makers.hud = &hud_maker;
        makers.actors =
            footers ? static_cast<port_maker_t<actors_port_t>*>(&footers_maker) : &registry_maker;
        makers.camera = &camera_maker;

        screen_kit::frame_driver_t driver(options);
        CProcess body("ScreenDemo");
        tavrin::core::has_3d_t scene;
        driver.seed_scene(scene.implement().scene());
        const std::shared_ptr<tavrin::core::core_t> core =
            tavrin::pre_shared::create<tavrin::core::core_t>(&scene, nullptr);
        scene.attach(*core);
        const D3DXVECTOR3 look_at =
            CellPoint(demo == floor_demo_t::actors ? kWalkFrom : kFootersLookAt);
        scene.implement().load_field(
            [&look_at](const tavrin::core::has_3d_t::implement_t::load_t& load) {
                SetEnvironment(load.scene, look_at);
                return true;
            });
        std::int32_t record[4] = {};
        {
            interface_t facade(tavrin::Interface::make_core_host(&scene, nullptr), record, makers);
            facade.state()->actor_yaw = tavrin::Xorshift::xorshift_t<64>(0x1234567u, 0x89ABCDEFu);
            if (footers) {
                cockpit_t* cockpit =
                    still ? &dynamic_cast<program_hud_t&>(*facade.state()->hud()).cockpit()
                          : nullptr;
                status =
                    RunFooters(facade, *core, body, driver, options, shot_path, out, err, cockpit);
            } else if (demo == floor_demo_t::thrown) {
                status =
                    RunThrow(facade, *core, body, system, driver, options, shot_path, out, err);
            } else {
                const auto board = Add(facade, kBoardUnit, kBoardRow, {5, 4}, 8);
                const auto effect = Add(facade, kEffectUnit, kEffectRow, {3, 3}, 4);
                const auto sprite = Add(facade, kSpriteUnit, kSpriteRow, {7, 5}, 4);
                const auto walker = Add(facade, kWalkerUnit, kModelRow, kWalkFrom, 2);
                if (!board || !board->puppet || !walker || !walker->puppet || !sprite ||
                    !sprite->puppet || !effect) {
                    err << "gametool screen demo: the demo's actors were not made\n";
                } else {
                    // The camera follows the walker; a light fades in over the
                    // board for as long as the demo holds its key.
                    auto light_key = std::make_shared<int>(0);
                    auto walking = std::make_shared<int>(0);
                    walker->move_tokens.push_back(walking);
                    facade.container()->push(facade.follow(kWalkerUnit));
                    facade.container()->push(facade.light(light_key, PointLight(), 0.5, 0.5));
                    const std::int32_t steps = options.steps;
                    const std::int32_t walk_steps =
                        std::max(1, static_cast<std::int32_t>(steps * kWalkShare));
                    const D3DXVECTOR3 from = CellPoint(kWalkFrom);
                    const D3DXVECTOR3 to = CellPoint(kWalkTo);
                    const D3DXVECTOR3 way = to - from;
                    walker->puppet->implement().holder->facing = std::atan2(way.x, way.z);
                    gfx::Device* device = g_D3DApplication->device;
                    while (driver.step() < steps) {
                        const screen_kit::step_t step = driver.advance();
                        const std::int32_t done = std::min(driver.step(), walk_steps);
                        const float t = static_cast<float>(done) / static_cast<float>(walk_steps);
                        walker->set_position(from + way * t);
                        if (done == walk_steps)
                            walking.reset();
                        core->step(&body, false, step.dt);
                        device->BeginScene();
                        core->draw(&body);
                        device->EndScene();
                    }
                    screen_kit::shot_t shot;
                    std::string why;
                    if (!screen_kit::read_shot(shot, why)) {
                        err << "gametool screen demo: " << why << "\n";
                    } else if (!shot_path.empty() &&
                               !screen_kit::write_shot(shot_path, shot, why)) {
                        err << "gametool screen demo: " << shot_path << ": " << why << "\n";
                    } else {
                        const auto* shown = dynamic_cast<const tavrin::puppet::sprite_t*>(
                            sprite->puppet->implement().holder.get());
                        out << "demo actors: " << steps << " steps of " << options.dt
                            << " s; the walker at (" << walker->drawn_position.x << ", "
                            << walker->drawn_position.z << "); the sprite "
                            << (shown != nullptr && shown->sprite() != nullptr ? "shown"
                                                                               : "missing");
                        if (shown != nullptr && shown->sprite() != nullptr) {
                            const ISprite& figure = *shown->sprite();
                            out << " playing \"" << figure.animation_name << "\" at ("
                                << figure.position.x << ", " << figure.position.y << ", "
                                << figure.position.z << "), colour " << std::hex << figure.color
                                << std::dec << ", scale " << figure.scale.x << ", frame "
                                << figure.current_frame;
                        }
                        out << "\n";
                        if (!shot_path.empty())
                            out << "wrote " << shot_path << " (" << shot.width << "x" << shot.height
                                << ")\n";
                        status = 0;
                    }
                }
            }
        }
    }
    field.clear();
    tavrin::stratum::floor_size = saved_size;
    SetLogDebuggerOutput(false);
    D3D_ShutdownModels();
    if (still)
        GDIPLUS::Shutdown();
    delete g_D3DApplication;
    return status;
}

}  // namespace actors_demo_parts

int run_actors_demo(const screen_kit::driver_options_t& options, const std::string& shot,
                    std::ostream& out, std::ostream& err, floor_demo_t demo) {
    std::error_code error;
    const char* prefix = demo == floor_demo_t::footers  ? "gametool-footers-demo-"
                         : demo == floor_demo_t::thrown ? "gametool-throw-demo-"
                         : demo == floor_demo_t::still  ? "gametool-still-demo-"
                                                        : "gametool-actors-demo-";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(error) / (prefix + std::to_string(::getpid()));
    std::string why;
    if (error || !actors_demo_parts::WriteDemoFiles(folder, demo, why)) {
        err << "gametool screen demo: cannot write the demo's files: "
            << (error ? error.message() : why) << "\n";
        std::filesystem::remove_all(folder, error);
        return 1;
    }
    const int status = actors_demo_parts::Run(options, shot, folder, demo, out, err);
    std::filesystem::remove_all(folder, error);
    return status;
}

}  // namespace gametool
