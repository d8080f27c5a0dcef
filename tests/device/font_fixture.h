#pragma once

// Fonts on the recording back end: an owner with a 1280x720 device, DejaVu
// faces, and every font released after each test.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/text/logfont.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "owner_fixture.h"

namespace device_testing {

inline FontSpec MakeFontSpec(std::u16string_view face, std::int32_t height, std::uint32_t flags,
                             std::uint8_t charset = 0, std::int32_t weight = 400,
                             std::uint8_t quality = ANTIALIASED_QUALITY) {
    FontSpec spec{};
    spec.logfont.lfHeight = height;
    spec.logfont.lfWeight = weight;
    spec.logfont.lfCharSet = charset;
    spec.logfont.lfQuality = quality;
    for (std::size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i)
        spec.logfont.lfFaceName[i] = face[i];
    spec.flags = flags;
    spec.scale = 0.0f;
    return spec;
}

class FontTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        SetUpDevice();
        ASSERT_TRUE(GDIPLUS::Initialize());
    }
    void TearDown() override {
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        OwnerTest::TearDown();
    }

    // Lets a test change the adapter before the device exists.
    virtual void SetUpDevice() { MakeOwnerWithDevice(); }

    D3DFont* MakeFont(const FontSpec& spec, std::uint32_t texture_size = 0) {
        D3DFont* font = nullptr;
        EXPECT_EQ(D3D_CreateFont(spec, &font, texture_size), S_OK);
        return font;
    }
};

}  // namespace device_testing
