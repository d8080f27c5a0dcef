#pragma once

// The effect factory's tests: the spawn helpers' runtime (a fake device, a
// program folder with a small white picture per texture key, so each
// drawable's texture tells its key), and an effect that tells when it goes.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/catalogue/shared/spawn_fixture.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/runtime.h"

namespace factory_testing {

using factory_test = spawn_testing::spawn_test;

// An effect that says when it goes, for the tests of owners: it sets
// `*deleted` (when given) in its destructor and appends its tag to `*order`.
class probe_effect_t : public tavrin::effect::CEffect {
public:
    probe_effect_t(tavrin::effect::runtime_t& runtime, std::int32_t mode, bool* deleted = nullptr,
                   std::vector<int>* order = nullptr, int tag = 0)
        : CEffect(runtime, 16, 1, 1, 0.0, mode), deleted_(deleted), order_(order), tag_(tag) {}
    ~probe_effect_t() override {
        if (deleted_ != nullptr)
            *deleted_ = true;
        if (order_ != nullptr)
            order_->push_back(tag_);
    }
    bool Update(double) override { return true; }

private:
    bool* deleted_;
    std::vector<int>* order_;
    int tag_;
};

}  // namespace factory_testing
