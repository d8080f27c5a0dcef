#pragma once

// The emitters' and hits' tests: the spawn helpers' runtime with the
// further textures they load, the sounds that start, and the billboards
// first seen since a step (an address alone does not tell a new billboard
// from one freed before, so its lifetime goes with it).

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effect/catalogue/shared/spawn_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/registry.h"
#include "support/image_fixtures.h"

namespace emitters_testing {

class emitters_test : public spawn_testing::spawn_test {
protected:
    void SetUp() override {
        spawn_test::SetUp();
        for (const char* key : {"ball_05", "explo_00", "cross_01", "blood_00"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
        };
    }

    // The billboards of `key` not seen by an earlier call.
    std::vector<tavrin::effect::CBillboard*> fresh(const std::string& key) {
        std::vector<tavrin::effect::CBillboard*> out;
        std::map<const tavrin::effect::CBillboard*, double> now;
        for (tavrin::effect::CBillboard* b : all_billboards()) {
            if (texture_key(*b) != key)
                continue;
            now[b] = b->lifetime;
            const auto it = seen_.find(b);
            if (it == seen_.end() || it->second != b->lifetime)
                out.push_back(b);
        }
        seen_ = std::move(now);
        return out;
    }

    static bool finite(const tavrin::effect::BillboardParam& p) {
        return std::isfinite(p.position[0]) && std::isfinite(p.position[1]) &&
               std::isfinite(p.position[2]) && std::isfinite(p.size[0]) &&
               std::isfinite(p.size[1]) && std::isfinite(p.rotation);
    }

    std::vector<std::u16string> sounds;

private:
    std::map<const tavrin::effect::CBillboard*, double> seen_;
};

}  // namespace emitters_testing
