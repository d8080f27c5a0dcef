// gametool screen demo log: five lines of the battle log on a mode core
// without a scene; the log fades in over its first steps and its lines are
// still held when the shot is taken, so they stand in slots 1 to 5 over
// the band.
//
// gametool screen demo msgbox: a notice of two lines, the second an item
// row, half a screen width left of the middle, and a yes/no question with
// its cursor on yes in the middle. The battle texts of the question's rows
// come from a text file the demo writes.

#include "tools/gametool/screen_log_demo.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"
#include "battle/screen/hud/log.h"
#include "battle/screen/hud/msgbox.h"
#include "core/core.h"
#include "device/common/game_view.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "gamedata/tables/bttext.h"
#include "menu/menu2/widgets.h"
#include "tools/gametool/game_files.h"
#include "tools/gametool/puppet_demo_parts.h"
#include "tools/screen_kit/screen_demo.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/tdl_tree.h"
#include "widget/boxes.h"
#include "widget/font_text.h"
#include "widget/menu.h"

namespace gametool {

namespace log_demo_parts {

using namespace tavrin::Interface;
using screen_kit::tdl_value_t;

// The backdrop under the demos: a light grey-blue, so that the band's and
// the frames' shading shows.
constexpr std::uint32_t kBackdropColour = 0xFF8090A0u;

const char16_t* const kLogLines[kLogDemoLines] = {
    u"The hero enters the cave.", u"A slime draws near!", u"The hero attacks.",
    u"The slime takes 12 damage.", u"The slime is defeated."};

// The battle texts of group 0 the boxes read: the yes and no rows.
bool WriteTexts(const std::filesystem::path& folder, std::string& why) {
    std::error_code error;
    std::filesystem::create_directories(folder / "data", error);
    if (error) {
        why = error.message();
        return false;
    }
    const std::vector<std::uint8_t> texts = screen_kit::write_tdl_document(tdl_value_t::object(
        {{"0", tdl_value_t::object({{"1", "Yes"}, {"2", "No"}, {"19", "Battle log (%d)"}})}}));
    return puppet_demo_parts::WriteBytes(
        folder / "data" / "btText.dat",
        std::span<const char>(reinterpret_cast<const char*>(texts.data()), texts.size()), why);
}

// Steps and draws the core (and the menus the widget container draws) for
// the driver's steps, then reads the last frame.
bool Play(tavrin::core::core_t& core, CProcess& body, screen_kit::frame_driver_t& driver,
          const screen_kit::driver_options_t& options, screen_kit::shot_t& shot, std::string& why) {
    gfx::Device* device = g_D3DApplication->device;
    while (driver.step() < options.steps) {
        const screen_kit::step_t step = driver.advance();
        core.step(&body, false, step.dt);
        menu2::CWidgets::GetInstance().Update(step.dt);
        device->BeginScene();
        core.draw(&body);
        menu2::CWidgets::GetInstance().Draw();
        device->EndScene();
        menu2::CWidgets::GetInstance().AdvanceFrameSerial();
    }
    return screen_kit::read_shot(shot, why);
}

int Run(log_demo_t demo, const screen_kit::driver_options_t& options, const std::string& shot_path,
        const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
    open_game_files(folder.string());
    tavrin::bttext::reset();
    if (!screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight, false,
                                         true)) {
        err << "gametool screen demo: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    screen_kit::set_shot_screen();
    int status = 1;
    if (!GDIPLUS::Initialize()) {
        err << "gametool screen demo: no font rasteriser\n";
    } else {
        screen_kit::frame_driver_t driver(options);
        CProcess body("ScreenDemo");
        const std::shared_ptr<tavrin::core::core_t> core =
            tavrin::pre_shared::create<tavrin::core::core_t>(nullptr, nullptr);
        std::string summary;
        std::shared_ptr<dynamic_log_t> log;
        std::shared_ptr<notice_msgbox_t> notice;
        std::shared_ptr<query_msgbox_t> query;
        // A backdrop for the band and the boxes to darken.
        const auto backdrop = std::make_shared<tavrin::widget::solid_box_t>(
            tavrin::widget::readable_rect_t{0.0f, 0.0f, 1280.0f, 720.0f}, kBackdropColour, 1.0);
        core->draw_container().push_back(backdrop);
        if (demo == log_demo_t::log) {
            log = tavrin::pre_shared::create<dynamic_log_t>(*core);
            for (const char16_t* line : kLogLines)
                log->push_line(tavrin::basic_string_t<char16_t>(line), {});
        } else {
            notice =
                make_notice_msgbox(
                    *core,
                    tavrin::basic_string_t<char16_t>(u"You found a chest.\r\n+Healing herb x3\n"),
                    {}, kNoticeShift, {})
                    .lock();
            query =
                make_query_msgbox(*core, tavrin::basic_string_t<char16_t>(u"Go down the stairs?"),
                                  {}, true, {})
                    .lock();
        }
        screen_kit::shot_t shot;
        std::string why;
        if (!Play(*core, body, driver, options, shot, why)) {
            err << "gametool screen demo: " << why << "\n";
        } else if (!shot_path.empty() && !screen_kit::write_shot(shot_path, shot, why)) {
            err << "gametool screen demo: " << shot_path << ": " << why << "\n";
        } else {
            out << "demo " << (demo == log_demo_t::log ? kLogDemo : kMsgboxDemo) << ": "
                << options.steps << " steps of " << options.dt << " s;";
            if (log) {
                out << " " << log->lines().size() << " lines at slots";
                for (const auto& line : log->lines())
                    out << " " << line.position;
                out << ", alpha " << log->alpha << ", band top " << log->background()->top << "\n";
            } else {
                const auto rows = [](const tavrin::widget::menu::menu_t& menu) {
                    return menu.list->columns[0]->cells.size();
                };
                out << " the notice of " << (notice ? rows(*notice->menu()) : 0) << " rows at x "
                    << (notice ? notice->menu()->position.x : 0.0f) << ", the question of "
                    << (query ? rows(*query->menu()) : 0) << " rows on row "
                    << (query ? query->menu()->list->GetCursorCell().y : -1) << "\n";
            }
            if (!shot_path.empty())
                out << "wrote " << shot_path << " (" << shot.width << "x" << shot.height << ")\n";
            status = 0;
        }
        log.reset();
        notice.reset();
        query.reset();
        tavrin::suicider::release_all(core->owned_nodes);
    }
    DestroyAllFonts();
    GDIPLUS::Shutdown();
    delete g_D3DApplication;
    return status;
}

}  // namespace log_demo_parts

int run_log_demo(log_demo_t demo, const screen_kit::driver_options_t& options,
                 const std::string& shot, const std::string& program_folder, std::ostream& out,
                 std::ostream& err) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) /
                                         ("gametool-log-demo-" + std::to_string(::getpid()));
    std::string why;
    if (!error && log_demo_parts::WriteTexts(folder, why)) {
        // The menus' frame pictures: the game's picture archive.
        const std::filesystem::path pictures =
            (program_folder.empty()
                 ? std::filesystem::read_symlink("/proc/self/exe", error).parent_path() /
                       "../../data"
                 : std::filesystem::path(program_folder)) /
            "picture.pak";
        if (std::filesystem::exists(pictures, error))
            std::filesystem::copy_file(pictures, folder / "picture.pak", error);
        else
            err << "gametool screen demo: no " << pictures.string()
                << "; the menus are drawn without their frames\n";
        if (error)
            why = error.message();
    }
    if (error || !why.empty()) {
        err << "gametool screen demo: cannot write the demo's files: "
            << (error ? error.message() : why) << "\n";
        std::filesystem::remove_all(folder, error);
        return 1;
    }
    const int status = log_demo_parts::Run(demo, options, shot, folder, out, err);
    std::filesystem::remove_all(folder, error);
    return status;
}

}  // namespace gametool
