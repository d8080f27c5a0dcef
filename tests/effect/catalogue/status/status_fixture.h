#pragma once

// The status marks' tests: the emitters' runtime with the further textures
// the marks load.

#include <map>
#include <string>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "support/image_fixtures.h"

namespace status_testing {

class status_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"bubble_00", "effect09"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // The billboards of `key` not seen by an earlier call for that key
    // (a billboard is known by its address and lifetime); unlike fresh(),
    // calls for different keys keep apart.
    std::vector<tavrin::effect::CBillboard*> fresh_of(const std::string& key) {
        std::vector<tavrin::effect::CBillboard*> out;
        std::map<const tavrin::effect::CBillboard*, double> now;
        std::map<const tavrin::effect::CBillboard*, double>& seen = seen_by_key_[key];
        for (tavrin::effect::CBillboard* b : keyed(key)) {
            now[b] = b->lifetime;
            const auto it = seen.find(b);
            if (it == seen.end() || it->second != b->lifetime)
                out.push_back(b);
        }
        seen = std::move(now);
        return out;
    }

private:
    std::map<std::string, std::map<const tavrin::effect::CBillboard*, double>> seen_by_key_;
};

}  // namespace status_testing
