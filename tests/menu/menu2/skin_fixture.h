#pragma once

// Skin tests: the menu fixture with a program folder for the frame
// pictures, written as one-colour PNGs by our own encoder.

#include <string>
#include <vector>

#include "device/texture/d3d_image_cache.h"
#include "menu/menu_fixture.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace menu_testing {

class SkinTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        D3D_ClearImageCache();
    }
    void TearDown() override {
        D3D_ClearImageCache();
        MenuTest::TearDown();
    }
    void WritePicture(const std::string& relative, std::uint32_t width, std::uint32_t height,
                      std::uint32_t argb = 0xFFFFFFFFu) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(width, height, argb), true);
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<gfx::RecordedCall> Calls(const std::string& name) const {
        return recorder_.Calls(name);
    }

    file_testing::FileTree tree_{"en-US"};
};

}  // namespace menu_testing
