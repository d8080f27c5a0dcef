// gametool field view: a dungeon floor's stage built as the battle builds
// it (an open room of a given size, or the floor the generator makes from
// four seed words), with its models loaded on the recording device, and
// what the build chose: the variants the stage offers, and with --print
// each cell's tile, the border band, the water copies and the result. With
// --shot the models load on a drawing device instead and the field's scene
// is rendered headless and written as a picture.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "base/files/file_kinds.h"
#include "base/math/random.h"
#include "command.h"
#include "core/scene.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "field/field_install.h"
#include "field/field_owner.h"
#include "field/floor/create_rogue_map.h"
#include "field/floor/floor.h"
#include "field/floor/layout_tables.h"
#include "field/map/field_environment.h"
#include "field/map/field_map.h"
#include "field/render/field_scene.h"
#include "field/stage/stage_load.h"
#include "tools/gametool/field_verbs.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/seed_words.h"
#include "tools/screen_kit/shot.h"

namespace gametool {
// Named, as the tool's files share one translation unit in batches.
namespace field_view {

// Turns the arguments into a floor and a seed, loads a stage onto that floor through viewer_t, and
// prints the report the load filled in. viewer_t owns the scene, map and models and sets up the
// process-wide device they depend on, so it must be ready before build, and build must run before
// shoot. Printing reads only the report and the floor's size, while a picture is drawn from what
// build left in the viewer. The floor is made before the viewer and outlives it.
constexpr char kCommand[] = "gametool field view";
// Serves as the floor and stage seed when none is given, and as the fixed random state for a
// shot's camera.
constexpr RandomState128 kDefaultSeed{1u, 2u, 3u, 4u};

using tavrin::stratum::stage_report_t;
using tavrin::stratum::stage_tile_t;

// "WxH" as two positive sizes.
bool parse_size(const std::string& text, std::int32_t& width, std::int32_t& height) {
    // Splits at the first "x": "12x8" gives 12 and 8, while "0x8" is refused because both must be
    // positive. The sizes may already be written when the result is false, so callers must not use
    // them then.
    const std::size_t x = text.find('x');
    return x != std::string::npos && parse_int32_argument(text.substr(0, x), width) &&
           parse_int32_argument(text.substr(x + 1), height) && width > 0 && height > 0;
}

// Written in the A,B,C,D form the options take, so a printed seed can be given back as an
// argument.
std::string seed_text(const RandomState128& seed) {
    return std::to_string(seed[0]) + "," + std::to_string(seed[1]) + "," + std::to_string(seed[2]) +
           "," + std::to_string(seed[3]);
}

// A tile as "NNx" ("bgNNx" for a passage), "!" after one that did not load.
std::string token(const stage_tile_t& tile) {
    // A passage with number 5 and letter a that did not load becomes "bg05a!".
    std::string text = tile.kind == stage_tile_t::passage ? "bg" : "";
    if (tile.number < 10)
        text += "0";
    text += std::to_string(tile.number);
    text += tile.letter;
    if (!tile.loaded)
        text += "!";
    return text;
}

// The tokens of a row with runs of one token written "TOKEN*N".
std::string runs(const std::vector<std::string>& tokens) {
    std::string line;
    for (std::size_t i = 0; i < tokens.size();) {
        // j starts on the current token and stops at the first different one, so each run is at
        // least 1 long and the outer loop moves on by whole runs. 01a, 01a, 02b gives "01a*2 02b".
        std::size_t j = i;
        while (j < tokens.size() && tokens[j] == tokens[i])
            ++j;
        line += (line.empty() ? "" : " ") + tokens[i];
        if (j - i > 1)
            line += "*" + std::to_string(j - i);
        i = j;
    }
    return line;
}

void print_cells(const stage_report_t& report, std::int32_t width, std::int32_t height,
                 std::ostream& out) {
    // The outermost ring of cells is left out, so a floor 10 wide shows x 1 to 8. The border is
    // printed separately.
    out << "cells (x 1 to " << width - 2 << "):\n";
    for (std::int32_t y = 1; y < height - 1; ++y) {
        std::string line = "y " + std::to_string(y) + ":";
        for (std::int32_t x = 1; x < width - 1; ++x) {
            // One cell can hold several tiles; they are joined by "/" in report order, and a cell
            // without any shows "--". The whole tile list is searched for each cell, so the work
            // grows with cells times tiles.
            std::string at;
            for (const stage_tile_t& tile : report.tiles) {
                if ((tile.kind == stage_tile_t::cell || tile.kind == stage_tile_t::passage) &&
                    tile.at.x == x && tile.at.y == y)
                    at += (at.empty() ? "" : "/") + token(tile);
            }
            line += " " + (at.empty() ? std::string("--") : at);
        }
        out << line << "\n";
    }
}

// The border band by band (top, bottom, left, right), each as its cells'
// ranges and its tiles in the order placed.
void print_border(const stage_report_t& report, std::int32_t width, std::int32_t height,
                  std::ostream& out) {
    // The margins are bound by position: left, top, right, bottom.
    const auto [left, top, right, bottom] = report.margins;
    struct band_t {
        const char* name;
        std::int32_t x0, y0, x1, y1;  // ends excluded
    };
    // Bands lie around the inner cells, x 1 to width - 2 and y 1 to height - 2. On a 10 x 8 floor
    // with margins of 1, top and bottom have 10 cells each and the sides 6 each, 32 in all. The
    // side bands start one row after the top band's first row and end one row before the bottom
    // band's last, so with wider margins they share rows with those bands.
    const band_t bands[] = {
        {"top", 1 - left, 1 - top, width - 1 + right, 1},
        {"bottom", 1 - left, height - 1, width - 1 + right, height - 1 + bottom},
        {"left", 1 - left, 2 - top, 1, height - 2 + bottom},
        {"right", width - 1, 2 - top, width - 1 + right, height - 2 + bottom},
    };
    std::vector<std::string> tokens;
    for (const stage_tile_t& tile : report.tiles) {
        if (tile.kind == stage_tile_t::border)
            tokens.push_back(token(tile));
    }
    out << "border {" << left << ", " << top << ", " << right << ", " << bottom
        << "}: " << tokens.size() << " tiles\n";
    // Tiles are given to bands by count alone, not by their positions, so the band order here must
    // match the order in which the border was placed.
    std::size_t next = 0;
    for (const band_t& band : bands) {
        // With no border tiles at all, each band counts 0 and prints "none".
        const std::size_t count = tokens.empty() ? 0
                                                 : static_cast<std::size_t>(band.x1 - band.x0) *
                                                       static_cast<std::size_t>(band.y1 - band.y0);
        // Held to the tokens there are, so a short list gives a shorter or empty last band instead
        // of reading past the end.
        const std::size_t end = std::min(tokens.size(), next + count);
        out << band.name << " x " << band.x0 << " to " << band.x1 - 1 << ", y " << band.y0 << " to "
            << band.y1 - 1 << ": "
            << (end > next ? runs({tokens.begin() + static_cast<std::ptrdiff_t>(next),
                                   tokens.begin() + static_cast<std::ptrdiff_t>(end)})
                           : std::string("none"))
            << "\n";
        next = end;
    }
}

void print_water(const stage_report_t& report, std::ostream& out) {
    std::int32_t across = 0;
    std::int32_t down = 0;
    std::size_t loaded = 0;
    for (const stage_tile_t& tile : report.tiles) {
        if (tile.kind != stage_tile_t::water)
            continue;
        // The grid's size is the highest index plus one: copies at x 0 to 4 give 5 across. With no
        // water tiles the line reads 0 x 0.
        across = std::max(across, tile.at.x + 1);
        down = std::max(down, tile.at.y + 1);
        loaded += tile.loaded ? 1 : 0;
    }
    out << "water: " << across << " x " << down << " copies, " << loaded << " loaded\n";
}

// The device (recording, or drawing for a shot) and the field of the
// program for one build.
class viewer_t {
public:
    // Failure is kept in ready_ rather than thrown, so callers must test ready() before build. The
    // field is installed on either path.
    explicit viewer_t(bool drawing) {
        if (drawing) {
            ready_ = screen_kit::open_drawing_device(1280, 720, false, true);
        } else {
            // The recorder has to be in place before the device is created, so that creation and
            // the calls after it reach the recorder.
            gfx::UseEntryPoints(&recorder_);
            D3DPRESENT_PARAMETERS p{};
            p.BackBufferWidth = 1280;
            p.BackBufferHeight = 720;
            p.BackBufferFormat = D3DFMT_X8R8G8B8;
            p.BackBufferCount = 1;
            p.SwapEffect = D3DSWAPEFFECT_DISCARD;
            p.Windowed = 1;
            p.EnableAutoDepthStencil = 1;
            p.AutoDepthStencilFormat = D3DFMT_D24S8;
            // The device is set only if creating Direct3D succeeded; either failure leaves ready_
            // false.
            ready_ = D3D_CreateDirect3D(false) && SUCCEEDED(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL));
        }
        tavrin::field::install_field();
    }
    // The order matters: models and map are let go while the device still exists, then the model
    // system and the application are taken down. Members are destroyed only after this body, so
    // leaving models_ and map_ to them would release both after the device. The entry points are
    // cleared last but before recorder_ dies, so they do not point at a dead object.
    ~viewer_t() {
        models_.clear();
        map_.reset();
        D3D_ShutdownModels();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }
    // Copying is barred because the entry points hold the address of this object's recorder_ and
    // the destructor deletes the global application.
    viewer_t(const viewer_t&) = delete;
    viewer_t& operator=(const viewer_t&) = delete;

    bool ready() const { return ready_; }

    bool build(tavrin::stratum::implement_t& floor, const RandomState128& seed,
               std::int32_t version, const std::string& stage, stage_report_t& report) {
        // Each build gets a new map tied to the program's field state; the viewer keeps it because
        // shoot draws from it later.
        map_ = Ref<tavrin::field::CFieldMap>::adopt(
            new tavrin::field::CFieldMap(tavrin::field::program_field().state));
        // The load works on the viewer's own scene, map and models, which is how shoot finds the
        // environment and models() the count.
        const tavrin::core::has_3d_t::implement_t::load_t work{scene_, *map_, models_};
        const tavrin::stratum::stage_services_t services{GetReadKindTable(), 1280.0f / 720.0f};
        return tavrin::stratum::load_stage(services, floor, work, seed, version, stage, false,
                                           &report);
    }

    std::size_t models() const { return models_.size(); }

    // The stage's environment with its camera over the middle of the floor
    // of `width` x `height` cells, far enough off that the whole floor
    // shows (the fog moved with it), as the scene applies it; then one
    // field scene into the back buffer, written to `path`. The camera on
    // `out`. False with the reason.
    bool shoot(std::int32_t width, std::int32_t height, const std::string& path, std::ostream& out,
               std::string& why) {
        // Worked on as a copy, so moving the camera and fog leaves the scene's loaded environment
        // as it was.
        SFieldEnvironment environment = scene_.loaded;
        SFieldCamera& camera = environment.camera;
        // Half the floor's diagonal, with a tenth to spare for the perspective.
        const float reach =
            std::hypot(static_cast<float>(width), static_cast<float>(height)) * 5.0f * 0.5f * 1.1f;
        // The lower limit keeps the tangent below away from zero, which would make the distance
        // infinite when the field of view is 0.
        const float half_fov = std::max(environment.projection.fov, 0.01f) * 0.5f;
        // A reference of 0 is taken as not given and filled with the stage's own camera distance.
        // This must come before the distance is changed, or the fog would be measured from the
        // moved camera.
        if (environment.fog_reference == 0.0f)
            environment.fog_reference = camera.distance;
        camera.target_x = 0.0f;
        camera.target_y = 0.0f;
        camera.target_z = 0.0f;
        // The camera is only ever moved back, not nearer than the stage had it. For a 20 x 20
        // floor reach is about 77.8; with a field of view of 1 radian the half angle's tangent is
        // about 0.546, so the distance is at least about 142.
        camera.distance = std::max(camera.distance, reach / std::tan(half_fov));
        // A local copy of the fixed seed, so the same arguments start the view from the same
        // random state on each run.
        RandomState128 random = kDefaultSeed;
        environment.ApplyView(random);
        // Bound to the copy's projection, so the values set on the device and printed at the end
        // are those that stand after ApplyView.
        const SFieldPerspective& p = environment.projection;
        D3D_SetProjection(p.fov, p.aspect, p.near_z, p.far_z);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        D3D_SetTransform(D3DTS_WORLD, &identity);
        const D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        // Called once projection, world transform and viewport are all set; a change to one of
        // them belongs above this line.
        D3D_UpdateSceneMatrices();
        gfx::Device* device = g_D3DApplication->device;
        tavrin::field::apply_environment(environment, *device);
        CModel::AdvanceAll(0.0, nullptr);

        tavrin::field::owner_t& owner = tavrin::field::program_field();
        // Without installed settings, default ones are used. The conditional yields a temporary,
        // and binding it to this reference keeps it alive to the end of the method.
        const ShellSettings& settings = owner.settings ? *owner.settings : ShellSettings{};
        // The device caps come from an optional callback; when it is not set, value-initialized
        // caps are passed.
        const tavrin::field::scene_context_t context{
            owner.state, *g_D3DApplication, GetReadKindTable(),
            tavrin::field::scene_settings_t{settings.ReflectLevel, settings.BumpEnable != 0,
                                            settings.ShadowEnable != 0, settings.GlareEnable != 0},
            owner.device_caps ? owner.device_caps() : tavrin::field::field_device_caps_t{}};
        const RECT whole{0, 0, 1280, 720};
        // The back buffer starts as opaque black with depth at its farthest, 1.0, and stencil 0,
        // so nothing left from before shows in the picture or hides the scene.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                      0xFF000000u, 1.0f, 0);
        device->BeginScene();
        tavrin::field::RenderFieldScene(context, &environment, nullptr, &whole, map_.get());
        device->EndScene();
        screen_kit::shot_t shot;
        // The picture is read only after the scene has ended, and written only if reading worked.
        // Whichever step fails leaves its reason in why.
        if (!screen_kit::read_shot(shot, why) || !screen_kit::write_shot(path, shot, why))
            return false;
        const D3DApplication& app = *g_D3DApplication;
        // Eye and look-at come from the application's state, not from the camera record, which
        // holds a target, angles and a distance. They are printed only once the picture has been
        // written.
        out << "camera: eye " << app.eye.x << " " << app.eye.y << " " << app.eye.z << ", look-at "
            << app.look_at.x << " " << app.look_at.y << " " << app.look_at.z << ", fov " << p.fov
            << ", aspect " << p.aspect << ", near " << p.near_z << ", far " << p.far_z << "\n";
        out << "wrote " << path << " (" << shot.width << "x" << shot.height << ")\n";
        return true;
    }

private:
    // Declared first so that it is destroyed last, after the scene, map and models.
    gfx::RecordingBackend recorder_;
    bool ready_ = false;
    // Filled by build; shoot takes its environment from here.
    tavrin::core::scene_t scene_;
    Ref<tavrin::field::CFieldMap> map_;
    // Holds references to the models the stage loaded, so they stay alive between build and shoot.
    std::vector<Ref<CModel>> models_;
};

int view(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args,
                         {"--open", "--floor-seed", "--stage", "--seed", "--version",
                          "--program-folder", "--shot"},
                         kCommand, parsed, err, {"--print"}))
        return 2;
    // Exactly one of the two floor sources must be given; the test open == generated below refuses
    // both and neither.
    const bool open = parsed.options.contains("--open");
    const bool generated = parsed.options.contains("--floor-seed");
    std::int32_t width = 0;
    std::int32_t height = 0;
    RandomState128 floor_seed = kDefaultSeed;
    RandomState128 seed = kDefaultSeed;
    std::int32_t version = 2;
    const std::string stage = parsed.option("--stage");
    // Each value is parsed only if its option is present, so width and height stay 0 for a
    // generated floor. The real size is later asked of the built floor.
    if (!parsed.positional.empty() || open == generated || stage.empty() ||
        (open && !parse_size(parsed.option("--open"), width, height)) ||
        (generated && !screen_kit::parse_seed_words(parsed.option("--floor-seed"), floor_seed)) ||
        !parse_int32_argument(parsed.option("--version", "2"), version))
        return usage_error(field_topic(), field_view_verb(), err);
    // The stage's seed is settled in steps: the default, then the floor's words, then --seed. With
    // --floor-seed 5,6,7,8 alone the stage also gets 5,6,7,8, while --open alone leaves 1,2,3,4.
    if (generated)
        seed = floor_seed;
    if (parsed.options.contains("--seed") &&
        !screen_kit::parse_seed_words(parsed.option("--seed"), seed))
        return usage_error(field_topic(), field_view_verb(), err);

    open_game_files(parsed.option("--program-folder"));
    tavrin::stratum::floor_t floor;
    // The generator is handed floor_seed, not seed, so --seed does not change the words it starts
    // from.
    const bool built =
        open ? floor.build(seed, nullptr, nullptr,
                           [width, height](ROGUE::CRogueMap& map) {
                               tavrin::stratum::make_open_room(map, width, height);
                           })
             : floor.build(seed, nullptr, nullptr, [floor_seed](ROGUE::CRogueMap& map) {
                   CreateRogueMap(map, ROGUE::kBuiltInLayout, floor_seed);
               });
    if (!built) {
        err << kCommand << ": the floor could not be built\n";
        return 1;
    }
    // Taken only after a successful build. The reference belongs to floor, which is declared
    // before the viewer and so outlives it.
    tavrin::stratum::implement_t& implement = *floor.implementation();
    const bool shooting = parsed.options.contains("--shot");
    viewer_t viewer(shooting);
    if (!viewer.ready()) {
        err << kCommand << ": no device\n";
        return 1;
    }
    stage_report_t report;
    // A false result does not end the run: the report is still printed, the result line shows it,
    // and a shot is still tried.
    const bool result = viewer.build(implement, seed, version, stage, report);

    out << "stage " << stage << " on ";
    if (open)
        out << "the open room " << width << "x" << height;
    else
        out << "the floor of seed " << seed_text(floor_seed);
    out << " (" << implement.width() << "x" << implement.height() << " cells), version " << version
        << ", seed " << seed_text(seed) << "\n";
    out << "variants:";
    // The index is the variant's number, and those with a count of 0 are left out: "3:2" means two
    // variants numbered 3.
    for (std::size_t n = 0; n < report.variants.size(); ++n) {
        if (report.variants[n] > 0)
            out << " " << n << ":" << report.variants[n];
    }
    out << "\npassages: 5a " << (report.passage_5a ? "yes" : "no") << ", 1a "
        << (report.passage_1a ? "yes" : "no") << "; water " << (report.water ? "yes" : "no")
        << "\n";
    if (parsed.flag("--print")) {
        print_cells(report, implement.width(), implement.height(), out);
        print_border(report, implement.width(), implement.height(), out);
        print_water(report, out);
    }
    out << "result: " << (result ? "true" : "false") << ", " << viewer.models() << " models\n";
    // The shot comes last, so the whole text report is already out if the picture fails and the
    // exit code becomes 1.
    if (shooting) {
        std::string why;
        if (!viewer.shoot(implement.width(), implement.height(), parsed.option("--shot"), out,
                          why)) {
            err << kCommand << ": " << parsed.option("--shot") << ": " << why << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace field_view

const verb_t& field_view_verb() {
    // Made on first use, as the topic asks for it while static objects are still being set up.
    static const verb_t verb{
        "view",
        "--open WxH | --floor-seed A,B,C,D --stage FOLDER\\FILE [--seed A,B,C,D] [--version N] "
        "[--print] [--shot OUT.png] [--program-folder DIR]",
        "build the stage FOLDER\\FILE (mesh\\map\\ of DIR's files) on the open room of W x H "
        "cells or on the floor the generator makes from four seed words, as a battle does, "
        "its models loaded on the recording device; the stage's seed is --seed, else the "
        "floor's seed words, else 1,2,3,4, its version 2 unless given. Prints the variants "
        "the stage offers and the result, with --print each cell's tiles (NNx, bgNNx for "
        "passages, ! for a model that did not load), the border band row by row and the "
        "water copies; with --shot the models load on a drawing device and the field's "
        "scene (1280x720) is rendered headless into OUT.png, the stage's camera over the "
        "middle of the floor, far enough off to show all of it, and the camera printed",
        field_view::view};
    return verb;
}

}  // namespace gametool
