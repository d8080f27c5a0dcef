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

    // Steps of `dt` after a first step of 0 until `effect` has left the
    // registry (at most `limit`); the time its last update saw.
    double run_out(const tavrin::effect::CEffect* effect, double dt, int limit = 1000) {
        double t = 0.0;
        for (int i = 0; i < limit && alive(effect); ++i) {
            step(i == 0 ? 0.0 : dt);
            t += i == 0 ? 0.0 : dt;
        }
        return t;
    }

private:
    std::map<std::string, std::map<const tavrin::effect::CBillboard*, double>> seen_by_key_;
};

}  // namespace status_testing
