#pragma once

// The healing effects' tests: the flash helpers' runtime with the further
// textures the healing effects load, the billboards of a key made since the
// last look (an address alone does not tell a new billboard from one freed
// before, so its lifetime goes with it), and stepping at a fixed dt.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effect/catalogue/arrow/flash_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/registry.h"
#include "support/image_fixtures.h"

namespace heal_testing {

class heal_test : public flash_testing::flash_test {
protected:
    void SetUp() override {
        flash_test::SetUp();
        for (const char* key : {"circle_17", "circle_30"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // The registered billboards of `key` not seen by an earlier call for
    // that key.
    std::vector<tavrin::effect::CBillboard*> made(const std::string& key) {
        std::vector<tavrin::effect::CBillboard*> out;
        std::map<const tavrin::effect::CBillboard*, double> now;
        std::map<const tavrin::effect::CBillboard*, double>& seen = seen_[key];
        for (tavrin::effect::CBillboard* b : all_billboards()) {
            if (texture_key(*b) != key)
                continue;
            now[b] = b->lifetime;
            const auto it = seen.find(b);
            if (it == seen.end() || it->second != b->lifetime)
                out.push_back(b);
        }
        seen = std::move(now);
        return out;
    }

    // The number of sounds of `key` so far.
    std::size_t played(const std::u16string& key) const {
        std::size_t n = 0;
        for (const auto& s : sounds)
            n += s == key ? 1 : 0;
        return n;
    }

    // Steps `effect` through the registry at dt (the first step 0) while
    // it lives, counting the new billboards of `key` in each step; the
    // counts by step (index 0 the first step).
    std::vector<std::size_t> run_counting(const tavrin::effect::CEffect* effect, double dt,
                                          const std::string& key, int limit = 1000) {
        std::vector<std::size_t> counts;
        for (int i = 0; i < limit && alive(effect); ++i) {
            step(i == 0 ? 0.0 : dt);
            counts.push_back(made(key).size());
        }
        return counts;
    }

    static std::size_t total(const std::vector<std::size_t>& counts) {
        std::size_t n = 0;
        for (std::size_t c : counts)
            n += c;
        return n;
    }

private:
    std::map<std::string, std::map<const tavrin::effect::CBillboard*, double>> seen_;
};

}  // namespace heal_testing
