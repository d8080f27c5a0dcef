// A grid menu of 60 visible labelled cells (3 columns of 20 rows) drawn
// headless on the OpenGL back end: with every item's label cache warm
// against the same draw with every cache outdated (each item's revision
// moved, so every label is measured again). The warm draw should be clearly
// faster; the cold-over-warm ratio is reported as a counter.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/text/d3d_font.h"
#include "menu/menu2/base_container.h"
#include "menu/menu2/grid_menu.h"
#include "menu/menu2/item_label.h"
#include "menu/menu2/menu_globals.h"

namespace {

// The device, the rasteriser and one menu, made once for the program.
struct Scene {
    Scene() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        const D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(640, 560);
        ready = D3D_CreateDirect3D(false) && SUCCEEDED(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL)) &&
                GDIPLUS::Initialize();
        if (!ready)
            return;
        FontSpec spec{};
        spec.logfont.lfHeight = 18;
        spec.logfont.lfWeight = 400;
        spec.logfont.lfQuality = ANTIALIASED_QUALITY;
        std::u16string(u"DejaVu Sans").copy(spec.logfont.lfFaceName, LF_FACESIZE - 1);
        spec.flags = kFontAsciiPage | kFontProportional;
        D3DFont* raw = nullptr;
        ready = SUCCEEDED(D3D_CreateFont(spec, &raw, 0));
        const menu2::SharedFont font(raw, [](D3DFont* f) {
            if (f)
                f->Release();
        });
        menu = std::make_shared<menu2::CMenu2>(D3DXVECTOR2(20, 20), D3DXVECTOR2(600, 480), nullptr);
        menu->font = font;
        menu->fontRequested = true;
        menu->fixedCellHeight = 24.0f;
        menu->SetColumnCount(3);
        for (int c = 0; c < 3; ++c) {
            menu->currentColumn = c;
            for (int r = 0; r < 20; ++r) {
                const std::string s = "Entry " + std::to_string(c * 20 + r + 1);
                menu->AddItem(std::make_unique<menu2::CMenu2Item>(
                    menu2::kLabelCentreX | menu2::kLabelSqueezeX,
                    std::u16string(s.begin(), s.end()), 0xFFFFFFFFu, any::CAny()));
            }
        }
        menu->currentColumn = 0;
        menu2::CWidgets::GetInstance().Refresh();
    }
    ~Scene() {
        menu.reset();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        delete g_D3DApplication;
    }
    void Draw(bool cold) {
        if (cold) {
            for (auto& column : menu->columns) {
                for (auto& item : column->cells)
                    item->revision = menu2::NextSerial(item->revision);
            }
        }
        gfx::Device* device = g_D3DApplication->device;
        device->BeginScene();
        menu->Draw(false);
        device->EndScene();
    }

    bool ready = false;
    std::shared_ptr<menu2::CMenu2> menu;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void MenuDraw(benchmark::State& state, bool cold) {
    Scene& scene = TheScene();
    if (!scene.ready) {
        state.SkipWithError("no headless device or font");
        return;
    }
    scene.Draw(false);  // the glyphs and caches in place
    for (auto _ : state)
        scene.Draw(cold);
}

void WarmCache(benchmark::State& state) {
    MenuDraw(state, false);
}
void ColdCache(benchmark::State& state) {
    MenuDraw(state, true);
}

// Both in one run: the ratio of cold to warm draw time.
void ColdOverWarm(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ready) {
        state.SkipWithError("no headless device or font");
        return;
    }
    using clock = std::chrono::steady_clock;
    double warm = 0.0;
    double cold = 0.0;
    scene.Draw(false);
    for (auto _ : state) {
        auto t0 = clock::now();
        scene.Draw(false);
        auto t1 = clock::now();
        scene.Draw(true);
        auto t2 = clock::now();
        warm += std::chrono::duration<double>(t1 - t0).count();
        cold += std::chrono::duration<double>(t2 - t1).count();
    }
    if (warm > 0.0)
        state.counters["cold_over_warm"] = cold / warm;
}

BENCHMARK(WarmCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdOverWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
