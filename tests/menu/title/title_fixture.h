/*
 * Gives the title tests two fixtures: one that puts data files, pictures and flag files on disk
 * for code that works on files alone, and one that builds a whole title screen on top of the menu
 * fixture. In the second, the ports handed to the screen are lambdas bound to the fixture, so
 * calls out of the screen land in its vectors and questions from the screen are answered from its
 * fields. Messages the screen posts wait in a queue until a test delivers them. The screen must be
 * built after the ports are filled and destroyed while those fields still exist.
 */
#pragma once

// The title tests' files: a program folder for the title's data files and
// pictures, a documents folder for the flag files, the log, and the data
// files written by our own writers.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/title/title_gallery.h"
#include "platform/path.h"
#include "support/documents_folder.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/log_capture.h"

namespace title_testing {

using Bytes = std::vector<std::uint8_t>;

// Puts the low byte first whatever the machine's own byte order: 0x12345678 is appended as 78 56
// 34 12.
inline void AppendU32(Bytes& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Each entry becomes one record. An entry may join several picture names with "+", and "*" holds a
// place without a name.
inline Bytes NameFile(const std::vector<std::string>& entries) {
    return WriteTitleNameRecords(entries);
}

// Has no SetUp of its own, so a derived fixture can override SetUp without calling this one.
class TitleFilesTest : public ::testing::Test {
protected:
    // "data\<name>.dat" of the program folder.
    void WriteData(const std::string& name, const Bytes& bytes) {
        tree_.Write("data/" + name + ".dat", std::string(bytes.begin(), bytes.end()));
        // Paths looked up earlier may be cached, so the cache is dropped after the write; a file
        // written in the middle of a test is then found by the next load.
        platform::invalidate_path_cache();
    }
    // "bmp\title\<name>" as a one-colour PNG.
    void WritePicture(const std::string& name, std::uint32_t width, std::uint32_t height,
                      std::uint32_t argb) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(width, height, argb), true);
        tree_.Write("bmp/title/" + name, std::string(bytes.begin(), bytes.end()));
        platform::invalidate_path_cache();
    }
    // Only builds the path; neither the file nor its folder has to exist yet.
    std::filesystem::path SaveFile(const std::string& name) const {
        return documents_.save_folder() / name;
    }
    bool Has(const std::string& name) const { return std::filesystem::exists(SaveFile(name)); }
    // A file that cannot be opened reads as an empty vector, the same as an empty file, so use Has
    // to tell the two apart. Binary mode keeps line-end bytes as they are.
    Bytes Read(const std::string& name) const {
        std::ifstream in(SaveFile(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const Bytes& bytes) const {
        // The save folder may not exist before the first save, and opening a stream does not
        // create it.
        std::filesystem::create_directories(documents_.save_folder());
        std::ofstream out(SaveFile(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the bytes to disk before the cache is dropped and the code under test
        // opens the file.
        out.close();
        platform::invalidate_path_cache();
    }

    file_testing::FileTree tree_{"en-US"};
    testing_support::documents_folder documents_;
    testing_support::log_capture log_;
};

}  // namespace title_testing

// The title screen over the recording device, with every neighbour a fake
// that records what reaches it.
#include <optional>

#include "core/typed_text.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "menu/menu_fixture.h"
#include "menu/title/title_process.h"
#include "menu/title/title_screen.h"
#include "script/menus/frame_menu.h"

namespace title_testing {

class FakeEffects : public TitleEffects {
public:
    void UpdateAllEffects(double seconds) override { updates.push_back(seconds); }
    void DrawEffectLayer(std::int32_t layer) override {
        layers.push_back(layer);
        // Runs after the layer is recorded, so a test can look at the screen in the middle of a
        // draw. The check is needed because calling an empty std::function throws.
        if (on_draw)
            on_draw();
    }
    std::function<void()> on_draw;
    std::vector<double> updates;
    std::vector<std::int32_t> layers;
};

struct Posted {
    std::uint32_t message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
};

class TitleScreenTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        D3D_ClearImageCache();
        ASSERT_TRUE(GDIPLUS::Initialize());
        ResetFrameMenusForTesting();
        FrameMenuGlobals().metrics_read = true;
        log_.emplace();
        // The lambdas capture the fixture and read its fields at each call, so a test may change
        // scale, area, input or blocked after SetUp and the screen's next question gets the new
        // value.
        TitlePorts p;
        p.play_sound = [this](const char* name) { sounds.emplace_back(name); };
        p.set_script_var = [this](std::string_view name, std::int32_t value) {
            vars.emplace_back(std::string(name), value);
        };
        p.call_label = [this](const std::u16string& path, const std::string& label) {
            labels.emplace_back(path, label);
            // Runs inside the screen's own call, after the label is recorded, so a test can act on
            // the screen while a label is being called.
            if (on_label)
                on_label();
        };
        p.capture_screen = [this] { ++captures; };
        p.pointer = [this](POINT* at) {
            *at = pointer;
            return true;
        };
        p.warp_pointer = [this](POINT at) {
            // The warp also moves the recorded pointer, so the next pointer query and the next
            // Send use the new place.
            pointer = at;
            warps.push_back(at);
        };
        p.post_message = [this](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
            posted.push_back(Posted{m, w, l});
        };
        p.set_cursor_shape = [this](std::int32_t shape) { shapes.push_back(shape); };
        p.input_blocked = [this] { return blocked; };
        p.menu_holds_keyboard = [] { return false; };
        p.read_input = [this](double) { return input; };
        p.screen_scale = [this] { return scale; };
        p.game_area = [this] { return area; };
        p.screen_rect = [this] { return screen_rect; };
        p.message_font_height = [] { return 20; };
        p.effects = &effects;
        p.typed_text = &typed;
        screen.emplace(std::move(p));
    }
    void TearDown() override {
        // The screen goes first because its ports point into this object. The recording vectors
        // are declared after it, so left to the destructor they would be gone before the screen.
        screen.reset();
        ResetFrameMenusForTesting();
        D3D_ClearImageCache();
        DestroyAllFonts();
        log_.reset();
        MenuTest::TearDown();
    }

    void WriteData(const std::string& name, const Bytes& bytes) {
        files_.Write("data/" + name + ".dat", std::string(bytes.begin(), bytes.end()));
        platform::invalidate_path_cache();
    }
    void WritePicture(const std::string& name, std::uint32_t width, std::uint32_t height,
                      std::uint32_t argb) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(width, height, argb), true);
        files_.Write("bmp/title/" + name, std::string(bytes.begin(), bytes.end()));
        platform::invalidate_path_cache();
    }
    void WriteItems(const std::string& name, const std::vector<TitleItemRecord>& records) {
        WriteData(name, WriteTitleItemRecords(records));
    }
    // A record of one image "cell.png" with cells of 100 x 50 laid 110 x 60
    // apart.
    static TitleItemRecord Cells(std::int32_t cx, std::int32_t cy, std::int32_t max,
                                 std::int32_t order) {
        // The step is wider than the cell, 110 against 100 and 60 against 50, so a mix-up of the
        // two shows in the rectangles. The id 7 is the one that animation records must carry to
        // reach these items.
        TitleItemRecord r;
        r.id = 7;
        r.images = {"cell.png", "*", "*"};
        r.cells_x = cx;
        r.cells_y = cy;
        r.max_cells = max;
        r.order = order;
        r.cell_width = 100;
        r.cell_height = 50;
        r.step_x = 110;
        r.step_y = 60;
        r.script = "*";
        r.label = "*";
        r.left_result = 0;
        return r;
    }
    TitleState& State() { return *screen->State(); }
    std::vector<RECT> Rects() {
        std::vector<RECT> out;
        for (const auto& item : State().items)
            out.push_back(item->rect);
        return out;
    }
    std::string Log() const { return log_->text(); }
    // Key messages come as the title's input translation posts them (no
    // key data); pointer messages carry the pointer.
    void Send(std::uint32_t message, std::uintptr_t wparam = 0) {
        // Pointer messages pack x into the low 16 bits and y into the next 16: a pointer at (300,
        // 40) gives 40 * 65536 + 300 = 2621740. The masks keep a negative x from spilling into y.
        const bool key = message == WM_KEYDOWN || message == WM_KEYUP;
        screen->Process()->HandleMessage(
            nullptr, message, wparam, key ? 0 : (pointer.x & 0xFFFF) | (pointer.y & 0xFFFF) << 16);
    }
    // Delivers the posted messages in order (new posts go to the end).
    void Deliver() {
        while (!posted.empty()) {
            // Copied and removed before it is handled, because the handler may post again and so
            // move the vector's storage. The loop ends when nothing is left, so a message that
            // always posts another would keep it running.
            const Posted p = posted.front();
            posted.erase(posted.begin());
            screen->Process()->HandleMessage(nullptr, p.message, p.wparam, p.lparam);
        }
    }

    file_testing::FileTree files_{"en-US"};
    testing_support::documents_folder documents_;
    std::optional<testing_support::log_capture> log_;
    FakeEffects effects;
    tavrin::core::typed_text_buffer_t typed;
    std::optional<TitleScreen> screen;

    std::vector<std::string> sounds;
    std::vector<std::pair<std::string, std::int32_t>> vars;
    std::vector<std::pair<std::u16string, std::string>> labels;
    std::function<void()> on_label;
    int captures = 0;
    POINT pointer{0, 0};
    std::vector<POINT> warps;
    std::vector<Posted> posted;
    std::vector<std::int32_t> shapes;
    bool blocked = false;
    TitleInput input;
    double scale = 1.0;
    RECT area{0, 0, 1280, 720};
    RECT screen_rect{0, 0, 1280, 720};
};

}  // namespace title_testing
