// The stage build: names, field record and environment, then the tiles
// (field/stage/stage_tiles.cpp).

#include "field/stage/stage_load.h"

#include <utility>

#include "base/files/file_access.h"
#include "field/floor/implement.h"
#include "field/map/field_map.h"
#include "field/map/xfile_extend.h"
#include "field/stage/stage_builder.h"
#include "platform/format.h"
#include "tlib/floor_lookups.h"

namespace tavrin::stratum {

namespace {

// The missing environment's closer camera: elevation 50 degrees, distance
// 70, field of view 25 degrees.
constexpr float kFallbackElevation = 0.87266463f;
constexpr float kFallbackDistance = 70.0f;
constexpr float kFallbackFov = 0.43633232f;

}  // namespace

// Services, floor, work and report are held by reference and must outlive the builder; the seed
// goes into the letter chooser, and the two names are owned.
stage_builder_t::stage_builder_t(const stage_services_t& services, const implement_t& floor,
                                 const core::has_3d_t::implement_t::load_t& work,
                                 field::CFieldMap* map, const RandomState128& seed,
                                 std::int32_t version, std::string folder, std::string file,
                                 stage_report_t& report)
    : services_(services),
      floor_(floor),
      work_(work),
      map_(map),
      variants_(seed, version),
      folder_(std::move(folder)),
      file_(std::move(file)),
      report_(report) {
    // The margins are fixed here from the floor's field record, and both the border band and the
    // water grid read them back from the report.
    report_.margins = border_margins(floor_.field_row());
}

std::u16string stage_builder_t::environment_path() const {
    const std::u16string name = platform::format(kEnvironmentFormat, folder_, file_);
    return CreateFileName(services_.read_kinds, 21, name.c_str());
}

std::u16string stage_builder_t::stage_model_path(const char16_t* format, std::int32_t number,
                                                 char letter) const {
    // The letter is widened to an integer for the format's %c: folder A, file B, number 5 and
    // letter b give A\B_05b with the tile format.
    const std::u16string name =
        platform::format(format, folder_, file_, number, static_cast<std::int32_t>(letter));
    return CreateFileName(services_.read_kinds, 21, name.c_str());
}

bool stage_builder_t::stage_model_exists(const char16_t* format, std::int32_t number,
                                         char letter) const {
    const std::u16string path = stage_model_path(format, number, letter);
    // An empty path counts as a missing model and is not looked up.
    return !path.empty() && FileExists(path.c_str(), nullptr, nullptr);
}

bool stage_builder_t::probe() {
    bool any = false;
    for (std::int32_t number = 0; number < kTileNumbers; ++number) {
        std::int32_t count = 0;
        // Counting stops at the first gap: with letters a, b and d present the count is 2, and d
        // is never chosen. The limit of 26 ends the letters at 'z'.
        while (count < 26 &&
               stage_model_exists(kTileFormat, number, static_cast<char>('a' + count)))
            ++count;
        report_.variants[static_cast<std::size_t>(number)] = count;
        any = any || count > 0;
    }
    // Without 5 'a', passage cells are tiled like other floor; without 1 'a', every passage cell
    // takes shape 5 'a'.
    report_.passage_5a = stage_model_exists(kPassageFormat, 5, 'a');
    report_.passage_1a = stage_model_exists(kPassageFormat, 1, 'a');
    report_.water = stage_model_exists(kWaterFormat, 1, 'a');
    return any;
}

bool load_stage(const stage_services_t& services, implement_t& floor,
                const core::has_3d_t::implement_t::load_t& work, const RandomState128& seed,
                std::int32_t version, const std::string& name, bool, stage_report_t* report) {
    stage_report_t local;
    stage_report_t& found = report ? *report : local;
    // Cleared before the builder exists, because its constructor already writes the margins here.
    found = stage_report_t{};
    // 1.
    const split_path_t names = split_path(name);
    // The record must be stored before the builder is constructed, since the constructor derives
    // the margins from it.
    floor.field_row() = find_field_row(names.joined.c_str());
    // A field filled through another map than the field's own gets no
    // tiles.
    auto* map = dynamic_cast<field::CFieldMap*>(&work.field_map);
    stage_builder_t build(services, floor, work, map, seed, version, names.folder, names.name,
                          found);
    // 2.
    SFieldEnvironment& environment = work.scene.loaded;
    // The environment is settled before the tiles because each model load is handed a pointer to
    // it.
    const std::u16string environment_path = build.environment_path();
    if (!environment.Load(environment_path.c_str(), services.screen_aspect)) {
        // Replacing the whole object drops whatever the failed load left in it. The build still
        // goes on to place tiles, though its result is now false.
        environment = SFieldEnvironment(services.screen_aspect);
        environment.camera.pitch = kFallbackElevation;
        environment.camera.distance = kFallbackDistance;
        environment.projection.fov = kFallbackFov;
        build.ok = false;
    }
    // 3, 4, 5.
    if (!build.probe())
        return build.ok;
    // Placing a model dereferences the map, so a null one must stop here. The probe has already
    // filled in the report's counts.
    if (!map)
        return false;
    // 6 to 12.
    build.place_cells();
    // Follows the cells because both draw letters from one random sequence; swapping the two would
    // change the letters a seed gives. The water draws none.
    build.place_border();
    build.place_water();
    // 13.
    return build.ok;
}

}  // namespace tavrin::stratum
