#pragma once

// Grid menu tests: the skin fixture (frame pictures written by our own
// encoder), menus filled with labelled items, and a menu font from DejaVu
// Sans for exact text extents.

#include <memory>
#include <string>
#include <utility>

#include "app/cursor.h"
#include "device/text/d3d_font.h"
#include "menu/menu2/grid_menu.h"
#include "skin_fixture.h"

namespace menu_testing {

// A pointer that records where it was put.
class RecordingPointer : public PointerPort {
public:
    bool Position(POINT* at) override {
        *at = position;
        return true;
    }
    void MoveTo(POINT at) override {
        position = at;
        ++moves;
    }
    POINT position{0, 0};
    int moves = 0;
};

class GridTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        Cursor().pointer = &pointer_;
        // Menus drawn for the first time would glide the pointer onto
        // themselves, and hit tests find nothing while it glides.
        Settings.CursorAutoMove = 0;
    }
    void TearDown() override {
        menus_.clear();
        ResetCursorState();
        if (gdiplus_)
            GDIPLUS::Shutdown();
        SkinTest::TearDown();
    }

    // A menu at (x, y) of w x h with 24-pixel cells, no font.
    std::shared_ptr<menu2::CMenu2> MakeMenu(float x, float y, float w, float h,
                                            menu2::CMenu2::OnSelect select = nullptr) {
        auto menu = std::make_shared<menu2::CMenu2>(D3DXVECTOR2(x, y), D3DXVECTOR2(w, h),
                                                    std::move(select));
        menu->fixedCellHeight = 24.0f;
        NoFont(*menu);
        menus_.push_back(menu);
        return menu;
    }

    // The menu keeps no font (and makes none).
    static void NoFont(menu2::CMenu2& menu) {
        menu.font.reset();
        menu.fontRequested = true;
    }

    static menu2::CMenu2Item* Add(menu2::CMenu2& menu, const std::u16string& text,
                                  std::uint32_t flags = 0) {
        return menu.AddItem(std::make_unique<menu2::CMenu2Item>(flags, std::u16string(text),
                                                                0xFFFFFFFFu, any::CAny()));
    }

    // `count` items "0", "1", ... in the current column.
    static void Fill(menu2::CMenu2& menu, int count, std::uint32_t flags = 0) {
        for (int i = 0; i < count; ++i) {
            std::u16string text;
            for (char c : std::to_string(i))
                text.push_back(static_cast<char16_t>(c));
            Add(menu, text, flags);
        }
    }

    // A DejaVu Sans font of `height` pixels owned the way the menu owns it.
    menu2::SharedFont DejaVu(std::int32_t height) {
        if (!gdiplus_) {
            EXPECT_TRUE(GDIPLUS::Initialize());
            gdiplus_ = true;
        }
        FontSpec spec{};
        spec.logfont.lfHeight = height;
        spec.logfont.lfWeight = 400;
        spec.logfont.lfQuality = ANTIALIASED_QUALITY;
        const std::u16string face = u"DejaVu Sans";
        for (std::size_t i = 0; i < face.size(); ++i)
            spec.logfont.lfFaceName[i] = face[i];
        spec.flags = 0x2;
        D3DFont* font = nullptr;
        EXPECT_EQ(D3D_CreateFont(spec, &font, 0), S_OK);
        return menu2::SharedFont(font, [](D3DFont* f) {
            if (f)
                f->Release();
        });
    }

    static float Extent(D3DFont* font, const std::u16string& text) {
        std::int32_t w = 0;
        std::int32_t h = 0;
        EXPECT_EQ(D3DFont::GetTextExtent(font->shared.get(), text.data(), text.data() + text.size(),
                                         &font->scale, font->flags, &w, &h, nullptr),
                  S_OK);
        return static_cast<float>(w);
    }

    std::vector<std::shared_ptr<menu2::CMenu2>> menus_;
    RecordingPointer pointer_;
    bool gdiplus_ = false;
};

}  // namespace menu_testing
