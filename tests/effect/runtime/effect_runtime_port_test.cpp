/*
 * Checks the port that drives the effect runtime: updates under a mask, seeding, the view frame
 * and clearing. Two tests install the process's runtime, look its port up and compare what the
 * port does with process_runtime(). The service tests build a runtime_service_t straight over the
 * fixture's runtime, so what goes in through the service can be read back from the runtime's
 * fields.
 */
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/ports.h"
#include "device/effect_runtime_port.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_runtime_install.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"
#include "effect/runtime/runtime_service.h"

using namespace tavrin::effect;
using effect_testing::probe_t;
using effect_testing::updates_of;

namespace effect_runtime_port_test {

// Installs the process's runtime for one test and takes it out again,
// with every effect it holds.
class installed_runtime_t {
public:
    installed_runtime_t() { install_effect_runtime(); }
    // The runtime and the ports belong to the process and outlast the test, so both are emptied
    // here. As a destructor this also runs when an ASSERT leaves the test early.
    ~installed_runtime_t() {
        ClearAllEffects(process_runtime());
        ResetPortsForTesting();
    }
};

}  // namespace effect_runtime_port_test

using namespace effect_runtime_port_test;

TEST(EffectRuntimePort, UpdateWithMaskStepsTheInstalledRuntimeUnderTheMaskForOneCall) {
    const installed_runtime_t installed;
    runtime_port_t* port = FindPort<runtime_port_t>();
    ASSERT_NE(port, nullptr);
    install_effect_runtime();
    EXPECT_EQ(FindPort<runtime_port_t>(), port) << "installing again changes nothing";

    runtime_t& runtime = process_runtime();
    effect_testing::update_log_t log;
    // The numbers after the name are the category, the update mask, the start time and the
    // registration mode.
    new probe_t(runtime, log, "group1", 0, 1, 0.0, 1);
    // While the scope is 1, the mask 1 asked for becomes 2. The mask used below, 0xFFFFFFFD, has
    // bit 1 clear, so it stops group2 (mask 2) and lets group1 (mask 1) run.
    runtime.spawn_scope = 1;
    new probe_t(runtime, log, "group2", 0, 1, 0.0, 1);
    runtime.spawn_scope = 0;
    // Two frames are needed: an effect's first update gets dt 0 whatever the mask, so the groups
    // differ only from the entry at index 1 on.
    for (int frame = 0; frame < 2; ++frame)
        update_with_mask(*port, 0.1, static_cast<std::int32_t>(0xFFFFFFFDu));
    EXPECT_EQ(port->update_mask(), runtime_port_t::kNoMask) << "the mask is put back";
    EXPECT_EQ(runtime.run_mask, 0xFFFFFFFFu);
    ASSERT_EQ(updates_of(log, "group1").size(), 2u);
    EXPECT_EQ(updates_of(log, "group1")[1].dt, 0.1);
    ASSERT_EQ(updates_of(log, "group2").size(), 2u);
    EXPECT_EQ(updates_of(log, "group2")[1].dt, 0.0) << "group 2 stands still";
    port->update(0.1);
    EXPECT_EQ(updates_of(log, "group2")[2].dt, 0.1);
    port->clear_all();
    EXPECT_EQ(runtime.effect_count, 0);
}

TEST(EffectRuntimePort, SeedingTheInstalledPortSeedsTheProcesssRuntime) {
    const installed_runtime_t installed;
    runtime_port_t& port = GetPort<runtime_port_t>();
    // Taken before the port seeds or draws, so a step of the process-wide generator would show in
    // the last comparison.
    const RandomState128 global = GetGlobalXorShift128();
    port.seed_random({5u, 6u, 7u, 8u});
    EXPECT_EQ(process_runtime().random, (RandomState128{5u, 6u, 7u, 8u}));
    RandomState128 expected_state{5u, 6u, 7u, 8u};
    // Both sides start from the same seed and must agree in the value and in the steps taken. The
    // larger bound may come first.
    const double expected = RandomRealRange(4.0, 2.0, expected_state);
    EXPECT_EQ(port.random_real_range(4.0, 2.0), expected);
    EXPECT_EQ(process_runtime().random, expected_state);
    EXPECT_EQ(GetGlobalXorShift128(), global) << "the process-wide state is not drawn from";
}

class EffectRuntimeService : public effect_testing::runtime_test {};

TEST_F(EffectRuntimeService, KeepsTheMaskTheSceneFlagAndTheViewFrame) {
    bool active = false;
    // The lambda captures `active` by reference, so the change further down reaches the service
    // without another call to it.
    runtime_service_t service(runtime, [&] { return active; });
    EXPECT_EQ(service.update_mask(), runtime_port_t::kNoMask);
    // The service takes the mask signed and the runtime keeps it unsigned, so the top bit has to
    // survive the conversion both ways.
    service.set_update_mask(static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(runtime.run_mask, 0x80000000u);
    EXPECT_EQ(service.update_mask(), static_cast<std::int32_t>(0x80000000u));

    EXPECT_FALSE(service.in_3d_scene());
    service.set_in_3d_scene(true);
    EXPECT_TRUE(runtime.in_3d_scene);

    service.refresh_view();
    EXPECT_EQ(runtime.view.refreshed, 1);
    EXPECT_EQ(runtime.view.half_width, 640.0f);
    service.end_view_frame();
    EXPECT_EQ(runtime.view.refreshed, 0);

    EXPECT_FALSE(service.input_active());
    active = true;
    EXPECT_TRUE(service.input_active());
    // A null callback is allowed and counts as no input.
    runtime_service_t no_input(runtime, nullptr);
    EXPECT_FALSE(no_input.input_active());
}

TEST_F(EffectRuntimeService, UpdatesAndClearsTheRuntime) {
    runtime_service_t service(runtime, nullptr);
    new probe_t(runtime, log, "p", 0, 1, 0.0, 1);
    // The first step carries dt 0, so the second one is needed to see 0.25 in the log.
    service.update(0.25);
    service.update(0.25);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].dt, 0.25);
    service.draw_layer(5, runtime_port_t::kAllDrawGroups);
    service.apply_lights();
    service.clear_all();
    EXPECT_EQ(runtime.effect_count, 0);
    EXPECT_EQ(runtime.EffectLiveCount[0], 0);
}

TEST_F(EffectRuntimeService, WithoutADeviceTheViewIsNotRefreshed) {
    runtime_t bare(nullptr, sound_env_t{}, effect_testing::kTestSeed);
    runtime_service_t service(bare, nullptr);
    service.refresh_view();
    EXPECT_EQ(bare.view.refreshed, 0);
    // A user and a key give the camera something to apply during the update, while this runtime
    // has no device to hand it to.
    bare.camera.AddUser();
    bare.camera.keys.resize(1);
    service.update(0.1);
    EXPECT_EQ(device.set_camera_calls, 0);
}
