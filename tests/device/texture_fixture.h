#pragma once

// The texture tests' fixture: the device owner on the recording back end
// with its log, a temporary program folder with the file kinds built, the
// image cache emptied and the load settings at their start values; every
// texture must be gone again when a test ends.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "owner_fixture.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace device_testing {

class TextureTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        D3D_ClearImageCache();
        D3D_SetImageDecoderAvailableForTesting(true);
        D3D_EnableImageCache = true;
        D3D_ImageCacheBypass = 0;
        D3D_TextureSizeDivisor = 1;
        D3D_TextureMipLevels = 1;
        saved_budget_ = D3D_GetImageCache().budget;
    }
    void TearDown() override {
        {
            CCriticalSectionScope lock(D3DResourceLock);
            EXPECT_TRUE(D3D_TextureSet().empty()) << "a test left textures behind";
        }
        D3D_GetImageCache().budget = saved_budget_;
        D3D_ClearImageCache();
        D3D_SetImageDecoderAvailableForTesting(true);
        D3D_TextureSizeDivisor = 1;
        D3D_TextureMipLevels = 1;
        OwnerTest::TearDown();
    }

    // Writes `bytes` as the loose file `relative` ('/' between components)
    // of the program folder and returns its full path.
    std::u16string WriteFile(const std::string& relative, const image_testing::Bytes& bytes) {
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
        std::u16string path = tree_.Program();
        for (char c : relative)
            path.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
        return path;
    }

    // The log lines as UTF-8.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const std::u16string& line : LogLines())
            out.push_back(file_testing::Utf8(line));
        return out;
    }

    file_testing::FileTree tree_{"en-US"};
    std::int32_t saved_budget_ = 0;
};

}  // namespace device_testing
