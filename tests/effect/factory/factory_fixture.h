#pragma once

// The effect factory's tests: the spawn helpers' runtime (a fake device, a
// program folder with a small white picture per texture key, so each
// drawable's texture tells its key) and what the tests ask of it: the
// registered effects of a class, and the billboards of a key.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/catalogue/shared/spawn_fixture.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/runtime.h"

namespace factory_testing {

class factory_test : public spawn_testing::spawn_test {
protected:
    // The registered effects of class T in slot order.
    template <class T>
    std::vector<T*> effects_of() const {
        std::vector<T*> out;
        for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
            if (auto* e = dynamic_cast<T*>(runtime.effects[slot]))
                out.push_back(e);
        }
        return out;
    }

    // The registered billboards whose texture is `key`, category by category.
    std::vector<tavrin::effect::CBillboard*> keyed(const std::string& key) const {
        std::vector<tavrin::effect::CBillboard*> out;
        for (tavrin::effect::CBillboard* b : all_billboards()) {
            if (texture_key(*b) == key)
                out.push_back(b);
        }
        return out;
    }
};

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
