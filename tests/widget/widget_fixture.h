#pragma once

// Widget tests: the device owner on the recording back end, a program
// folder for pictures (PNGs from our own encoder) and the image table, and
// helpers that read back what a widget drew.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/draw_node.h"
#include "device/gfx/fvf.h"
#include "device/gfx/recording.h"
#include "device/owner_fixture.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/graphic_scene.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/image_tables.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace widget_testing {

class WidgetTest : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        D3D_ClearImageCache();
        tavrin::info::invalidate_tables();
    }
    void TearDown() override {
        tavrin::info::invalidate_tables();
        D3D_ClearImageCache();
        OwnerTest::TearDown();
    }

    void WritePicture(const std::string& relative, std::uint32_t width, std::uint32_t height,
                      std::uint32_t argb = 0xFFFFFFFFu) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(width, height, argb), true);
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    // An image record: `name` (up to 32 bytes), the rectangle and offsets.
    static tavrin::imageinf_t Image(std::int32_t id, const std::string& name, float left, float top,
                                    float right, float bottom, float ox, float oy) {
        tavrin::imageinf_t r{};
        r.set_i32_at(0, id);
        r.set_f32_at(8, ox);
        r.set_f32_at(12, oy);
        r.set_f32_at(16, left);
        r.set_f32_at(20, top);
        r.set_f32_at(24, right);
        r.set_f32_at(28, bottom);
        for (std::size_t i = 0; i < name.size() && i < 32; ++i)
            r.bytes[32 + i] = static_cast<std::uint8_t>(name[i]);
        return r;
    }
    void WriteImages(const std::vector<tavrin::imageinf_t>& records) {
        gamedata_test::write_table(tree_, "btImage", records);
        tavrin::info::invalidate_tables();
    }

    // The identity context: no snapping, opacity `alpha`.
    static tavrin::draw::context_t Plain(double alpha = 1.0) {
        tavrin::draw::context_t c;
        c.matrix = tavrin::graphic::identity_matrix();
        c.alpha = alpha;
        return c;
    }
    static tavrin::draw::context_t Moved(float x, float y, bool snap) {
        tavrin::draw::context_t c = Plain();
        c.matrix = tavrin::graphic::translation_matrix(x, y);
        c.snap = snap;
        return c;
    }

    std::vector<gfx::RecordedCall> Draws() const { return recorder_.Calls("DrawPrimitiveUP"); }
    // The vertices of the only draw since the calls were last cleared.
    std::vector<gfx::VertexFields> OnlyDraw() const {
        const auto draws = Draws();
        EXPECT_EQ(draws.size(), 1u);
        std::vector<gfx::VertexFields> v;
        if (draws.size() != 1)
            return v;
        for (std::uint32_t i = 0; i < draws[0].VertexCount(); ++i)
            v.push_back(draws[0].Vertex(i));
        return v;
    }

    file_testing::FileTree tree_{"en-US"};
};

}  // namespace widget_testing
