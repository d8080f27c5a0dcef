// A grid menu of 60 visible labelled cells (3 columns of 20 rows) drawn
// headless on the OpenGL back end, one frame a draw (begin, clear, the menu,
// end, present): with every item's label cache warm, and with every cache
// outdated (each item's revision moved, so every label is measured again).
//
// What is timed is the menu's draw, where the labels are measured, in
// processor time of the drawing thread: a busy shared machine moves it far
// less than wall time, and the frame's start and present (where the
// software renderer's threads, LP_NUM_THREADS, finish the same picture
// either way) are left out. Before a benchmark times anything it draws both
// ways until the times settle: the first draws also build the glyph pages,
// the programs and the renderer's shader variants.
//
// One device and menu serve every benchmark of the program, made by the
// first and taken down once the benchmarks have run (bench_main.h), so that
// nothing of the device is left to the program's exit. A device made after
// another one drew in this process gets the context that one left to the
// pool, and the software renderer draws there several times slower (three
// to four times per draw here); a scene per benchmark would compare the
// benchmarks' order, not their draws.
//
// ColdOverWarm draws the two ways in pairs and reports the median of each
// (`warm_us`, `cold_us`) and, as medians over the pairs, their ratio
// `cold_over_warm` and the difference `saved_us`. The labels' measuring is a
// small part of a draw beside the glyphs' draws, so LabelMeasuring times
// that part alone: what the cache saves a draw, `saved_per_draw_us`.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <time.h>

#include "bench/bench_main.h"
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

using Clock = std::chrono::steady_clock;

// Draws of each kind before timing, and the least time they take together.
constexpr int kWarmUpDraws = 20;
constexpr double kWarmUpSeconds = 1.0;
constexpr int kTimedDraws = 100;

// Processor time of the calling thread, in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The device, the rasteriser and one menu.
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
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // One frame with the menu; `cold` outdates every label first. Returns
    // the processor time of this thread in the menu's draw, which is where
    // the labels are measured (the frame's start and its present, where the
    // renderer finishes the picture, are the same either way).
    double Draw(bool cold) {
        if (cold) {
            for (auto& column : menu->columns) {
                for (auto& item : column->cells)
                    item->revision = menu2::NextSerial(item->revision);
            }
        }
        gfx::Device* device = g_D3DApplication->device;
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        const double start = ThreadSeconds();
        menu->Draw(false);
        const double seconds = ThreadSeconds() - start;
        device->EndScene();
        device->PresentEx(0);
        return seconds;
    }

    // Measures every label as a draw with outdated caches does, in the
    // item's font with its layout flags; the processor time of this thread.
    double MeasureLabels() {
        D3DFont* font = menu->font.get();
        const std::uint32_t flags = (font->flags & ~0x7u) | kFontMeasureIcons;
        const double start = ThreadSeconds();
        for (auto& column : menu->columns) {
            for (auto& item : column->cells) {
                const std::u16string& text = item->text;
                std::int32_t width = 0;
                std::int32_t height = 0;
                D3DFont::GetTextExtent(font->shared.get(), text.data(), text.data() + text.size(),
                                       &font->scale, flags, &width, &height, nullptr);
                benchmark::DoNotOptimize(width);
            }
        }
        return ThreadSeconds() - start;
    }

    // Both kinds of draw, in turn, until the first-use work is done.
    void WarmUp() {
        const Clock::time_point start = Clock::now();
        for (int n = 0;
             n < kWarmUpDraws ||
             std::chrono::duration<double>(Clock::now() - start).count() < kWarmUpSeconds;
             ++n) {
            Draw(false);
            Draw(true);
        }
    }

    bool ready = false;
    std::shared_ptr<menu2::CMenu2> menu;
};

// The program's scene, made by the first benchmark that runs and taken
// down after the last.
std::unique_ptr<Scene>& CurrentScene() {
    static std::unique_ptr<Scene> scene;
    return scene;
}

void MakeScene(const benchmark::State&) {
    if (!CurrentScene()) {
        CurrentScene() = std::make_unique<Scene>();
        bench::AtBenchmarksEnd([] { CurrentScene().reset(); });
    }
    if (CurrentScene()->ready)
        CurrentScene()->WarmUp();
}

Scene* ReadyScene(benchmark::State& state) {
    Scene* scene = CurrentScene().get();
    if (!scene || !scene->ready) {
        state.SkipWithError("no headless device or font");
        return nullptr;
    }
    return scene;
}

void MenuDraw(benchmark::State& state, bool cold) {
    Scene* scene = ReadyScene(state);
    if (!scene)
        return;
    for (auto _ : state)
        state.SetIterationTime(scene->Draw(cold));
}

void WarmCache(benchmark::State& state) {
    MenuDraw(state, false);
}
void ColdCache(benchmark::State& state) {
    MenuDraw(state, true);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Both kinds in pairs, the order turned every pair: the ratio and the
// saving are the medians over the pairs, so that a stretch of load on a
// shared machine, which slows both draws of a pair alike, moves neither.
void ColdOverWarm(benchmark::State& state) {
    Scene* scene = ReadyScene(state);
    if (!scene)
        return;
    std::vector<double> warm;
    std::vector<double> cold;
    std::vector<double> ratio;
    std::vector<double> saved;
    for (auto _ : state) {
        const bool cold_first = warm.size() % 2 == 1;
        const double first = scene->Draw(cold_first);
        const double second = scene->Draw(!cold_first);
        warm.push_back(cold_first ? second : first);
        cold.push_back(cold_first ? first : second);
        state.SetIterationTime(first + second);
        if (warm.back() > 0.0)
            ratio.push_back(cold.back() / warm.back());
        saved.push_back(cold.back() - warm.back());
    }
    state.counters["warm_us"] = Median(warm) * 1e6;
    state.counters["cold_us"] = Median(cold) * 1e6;
    state.counters["saved_us"] = Median(saved) * 1e6;
    state.counters["cold_over_warm"] = Median(ratio);
}

// The measuring that a warm cache saves each draw of the menu.
void LabelMeasuring(benchmark::State& state) {
    Scene* scene = ReadyScene(state);
    if (!scene)
        return;
    std::vector<double> seconds;
    for (auto _ : state) {
        seconds.push_back(scene->MeasureLabels());
        state.SetIterationTime(seconds.back());
    }
    state.counters["saved_per_draw_us"] = Median(seconds) * 1e6;
}

// Fixed counts: the library would otherwise run each benchmark several times
// to find one, each time after a warm-up of its own.
BENCHMARK(WarmCache)
    ->Setup(MakeScene)
    ->Iterations(kTimedDraws)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdCache)
    ->Setup(MakeScene)
    ->Iterations(kTimedDraws)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdOverWarm)
    ->Setup(MakeScene)
    ->Iterations(kTimedDraws)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(LabelMeasuring)
    ->Setup(MakeScene)
    ->Iterations(kTimedDraws)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
