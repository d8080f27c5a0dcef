#pragma once

// Layer tests: the device owner on the recording back end, a temporary
// program folder and documents folder, the scenario state reset around every
// test and neighbours that record what the layers ask of them.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "base/files/file_kinds.h"
#include "device/owner_fixture.h"
#include "device/texture/d3d_image_cache.h"
#include "script/layers/scenario_layers.h"
#include "script/port_fakes.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace layer_testing {

class LayerTest : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        ResetScenarioForTesting();
        neighbours_.Install();
        if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"))
            saved_documents_ = d;
        setenv("XDG_DOCUMENTS_DIR", documents_.path().c_str(), 1);
        D3D_ClearImageCache();
    }
    void TearDown() override {
        ResetScenarioForTesting();
        ResetPortsForTesting();
        D3D_ClearImageCache();
        Settings = saved_settings_;
        if (saved_documents_.empty())
            unsetenv("XDG_DOCUMENTS_DIR");
        else
            setenv("XDG_DOCUMENTS_DIR", saved_documents_.c_str(), 1);
        OwnerTest::TearDown();
    }

    // An entry {kind 0, name, a bare layer at (x, 0), priority}.
    CLayer* AddLayer(const std::u16string& name, std::int32_t priority, float x = 0.0f) {
        LayerEntry entry;
        entry.name = name;
        entry.priority = priority;
        entry.layer = Ref<CLayer>::adopt(new CLayer());
        entry.layer->position[0] = x;
        CLayer* layer = entry.layer.get();
        ScenarioLayers().entries.push_back(std::move(entry));
        return layer;
    }

    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> names;
        for (const LayerEntry& e : ScenarioLayers().entries)
            names.push_back(e.name);
        return names;
    }

    // Writes a picture of `width` x `height` in `argb` as the PNG file
    // `relative` of the program folder.
    void WritePicture(const std::string& relative, std::uint32_t width, std::uint32_t height,
                      std::uint32_t argb) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(width, height, argb), true);
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const std::u16string& line : LogLines())
            out.push_back(file_testing::Utf8(line));
        return out;
    }

    file_testing::FileTree tree_{"en-US"};
    testing_support::temp_dir documents_;
    scenario_testing::FakeNeighbours neighbours_;
    ShellSettings saved_settings_;
    std::string saved_documents_;
};

}  // namespace layer_testing
