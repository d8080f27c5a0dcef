#pragma once

// A battle's presentation on a real stepping core, stepped by hand: the
// core with its 3D scene and its adventure part (over a script host that
// calls nothing), the kit's recording ports and the facade. `step` hands
// every advancer node of the core one step record; the recorder's clock sums
// the running steps' times.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/script_calls.h"
#include "tools/battle_kit/recording/kit.h"

namespace tavrin::core {
class core_t;
class has_3d_t;
}  // namespace tavrin::core

namespace tavrin::Interface {
class interface_t;
class implement_t;
}  // namespace tavrin::Interface

namespace battle_kit {

// The scenario side as the adventure part sees it: an empty script stack,
// and no label is ever found. A scripted run sets `on_call`, which is told
// each label the battle calls (it may run the label's function) and
// answers whether a scenario process was put on top.
class idle_script_host_t : public tavrin::core::script_host_i {
public:
    std::vector<std::u16string> stack_file_names() override { return {}; }
    std::u16string script_path(std::u16string_view name) override;
    void reset_skip() override {}
    bool call_script(const char16_t*, const char* label) override {
        return on_call ? on_call(label) : false;
    }
    void collect_garbage() override {}

    std::function<bool(const char* label)> on_call;
};

class step_harness_t {
public:
    // With `build` false the facade is made later by build_facade.
    explicit step_harness_t(kit_options_t options = {}, bool build = true);
    // The facade first, then the core, the scene and the adventure part.
    ~step_harness_t();
    step_harness_t(const step_harness_t&) = delete;
    step_harness_t& operator=(const step_harness_t&) = delete;

    // Makes the facade with the kit's makers; its exceptions reach the caller.
    void build_facade();
    // The same with `makers` (the kit's with some replaced by a test's own).
    void build_facade(const tavrin::Interface::port_makers_t& makers);
    void drop_facade();

    // One step of `dt` seconds: `running` is the mode running at all (the
    // step time is 0 otherwise), `front` the battle being the front-most
    // process.
    void step(double dt, bool running = true, bool front = true);
    // `count` equal steps.
    void steps(int count, double dt, bool running = true, bool front = true);

    tavrin::Interface::interface_t& facade() { return *facade_; }
    bool has_facade() const { return facade_ != nullptr; }
    tavrin::Interface::implement_t& state();
    tavrin::core::core_t& core();
    tavrin::core::has_adv_t& adventure() { return adventure_; }
    recorder_t& recorder() { return kit_.recorder; }
    kit_t& kit() { return kit_; }
    double now() const { return kit_.recorder.now; }

private:
    kit_t kit_;
    idle_script_host_t host_;
    tavrin::core::has_adv_t adventure_;
    std::unique_ptr<tavrin::core::has_3d_t> scene_;
    std::shared_ptr<tavrin::core::core_t> core_;
    std::array<std::int32_t, 4> system_record_{};
    std::unique_ptr<tavrin::Interface::interface_t> facade_;
};

}  // namespace battle_kit
