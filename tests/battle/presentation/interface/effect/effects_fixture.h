/*
 * Lets a test write table rows, play an effect through the real port and read back what reached
 * the runtime. Rows are written before the effect is played; Run then pushes the returned node and
 * steps the harness, and the calls it makes land in the recording runtime. One volume value ties
 * the parts together: the volume scopes change it, and the runtime copies it into each spawn
 * record. Unit, player and cell answers are looked up at the time of the call, so a test may
 * change them after construction.
 */
#pragma once

// A battle's presentation on the kit's step harness whose effects port is
// the program's, over a recording effect runtime, recorded sounds and
// volume scopes, and single-effect, effect and actor tables written as game
// files. Every call the bodies make lands in one trace, in order.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/presentation/interface/effect/program_effects.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_makers.h"
#include "device/effect_runtime_fake.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tools/battle_kit/step_harness.h"
#include "tools/screen_kit/table_rows.h"

namespace effects_testing {

using namespace tavrin::Interface;

// A power of two is exact in binary, so steps of this size add up without rounding error.
inline constexpr double kStep = 1.0 / 64.0;

// Effect requests as spawned, with the flag and volume state at the time.
struct spawned_t {
    tavrin::effect::EffectRequest request;
    std::uint8_t nested = 0;
    float volume = 1.0f;
};

class recording_runtime_t final : public effect_testing::quiet_effects_t {
public:
    // std::to_string prints six decimals, and the tests compare the text, so a zero step must read
    // "update 0.000000".
    void update(double dt) override { trace.push_back("update " + std::to_string(dt)); }
    void refresh_view() override { trace.push_back("refresh_view"); }
    void end_view_frame() override { trace.push_back("end_view_frame"); }
    void apply_lights() override { trace.push_back("apply_lights"); }
    tavrin::effect::spawned_effect_t spawn(const tavrin::effect::EffectRequest& request) override {
        // The volume is copied at this moment because the scope around the spawn may restore it
        // before the test looks.
        spawned.push_back({request, group2_, *volume});
        trace.push_back("spawn " + std::to_string(request.number));
        return nullptr;
    }

    std::vector<std::string> trace;
    std::vector<spawned_t> spawned;
    // Not owned. It has to be set before the first spawn, which reads through it unchecked.
    float* volume = nullptr;
};

// Keeps a function instead of a finished setup, so the setup is put together anew each time a port
// is made. A derived fixture can thus pass a lambda that adjusts MakeSetup's result.
class effects_maker_t final : public port_maker_t<effects_port_t> {
public:
    explicit effects_maker_t(std::function<program_effects_setup_t()> setup)
        : setup_(std::move(setup)) {}
    std::unique_ptr<effects_port_t> make(implement_t& state) override {
        return std::make_unique<program_effects_t>(state, setup_());
    }

private:
    std::function<program_effects_setup_t()> setup_;
};

class EffectsFixture : public testing::Test {
protected:
    EffectsFixture() {
        // The battle's side of the door, answered from `units` and
        // `player_kind`.
        door.probe_unit.Set([this](implement_t&, unit_t unit) -> std::optional<unit_probe_t> {
            const auto found = units.find(unit);
            if (found == units.end())
                return std::nullopt;
            return found->second;
        });
        door.player_kind.Set([this](implement_t&) { return player_kind; });
        runtime.volume = &volume;
        // Starts from the kit's own makers and replaces just the effects one. The facade is built
        // last, when the door and the volume pointer are already in place.
        port_makers_t makers = harness.kit().makers();
        makers.effects = &maker;
        harness.build_facade(makers);
    }

    program_effects_setup_t MakeSetup() {
        program_effects_setup_t setup;
        setup.env.runtime = &runtime;
        setup.env.play_sound = [this](const char16_t* name, float v) {
            runtime.trace.push_back("sound " + Narrow(name) + " " + std::to_string(v));
        };
        setup.env.lower_volumes = [this](float factor) -> std::shared_ptr<void> {
            runtime.trace.push_back("volumes " + std::to_string(factor));
            const float saved = volume;
            // Scopes multiply: 0.5 inside 0.5 leaves 0.25. A factor of zero or less silences
            // completely and never makes the volume negative.
            volume = factor <= 0.0f ? 0.0f : volume * factor;
            // The pointer is null, but a shared_ptr built with a deleter still runs it when the
            // last owner lets go, and that ends the scope. Each scope puts back the value it
            // found, so nested ones must end innermost first.
            return std::shared_ptr<void>(nullptr, [this, saved](void*) {
                volume = saved;
                runtime.trace.push_back("volumes restored");
            });
        };
        setup.env.config_cell = [this](std::int32_t cell, double fallback) {
            const auto found = cells.find(cell);
            // A cell the test did not set returns the caller's fallback.
            return found != cells.end() ? found->second : fallback;
        };
        setup.singly = &tables->singly;
        setup.effects = &tables->effect;
        setup.actors = &tables->actor;
        setup.units = &door;
        return setup;
    }

    // Keeps the low byte of each character, which is enough for ASCII names; a null name gives an
    // empty string.
    static std::string Narrow(const char16_t* text) {
        std::string out;
        for (; text != nullptr && *text != 0; ++text)
            out.push_back(static_cast<char>(*text));
        return out;
    }

    void SinglyRows(const std::vector<screen_kit::singly_row_t>& rows) {
        const std::vector<std::uint8_t> bytes = screen_kit::singly_table(rows);
        tree.Write("data/btSingly.dat", std::string(bytes.begin(), bytes.end()));
        tables->singly.invalidate();
    }
    void EffectRows(const std::vector<screen_kit::effect_row_t>& rows) {
        const std::vector<std::uint8_t> bytes = screen_kit::effect_table(rows);
        // The string is built from iterators so that zero bytes in the table survive. Invalidating
        // comes after the write, so that rows read earlier are not kept in use.
        tree.Write("data/btEffect.dat", std::string(bytes.begin(), bytes.end()));
        tables->effect.invalidate();
    }
    void ActorRows(const std::vector<screen_kit::actor_row_t>& rows) {
        const std::vector<std::uint8_t> bytes = screen_kit::actor_table(rows);
        tree.Write("data/btActor.dat", std::string(bytes.begin(), bytes.end()));
        tables->actor.invalidate();
    }

    program_effects_t& Port() {
        // A cast to a reference throws std::bad_cast if the facade holds another kind of port, so
        // a wiring mistake fails at once.
        return dynamic_cast<program_effects_t&>(*harness.state().effects());
    }
    // Pushes `node` into the main container and steps once: it runs.
    void Run(const node_ptr& node) {
        harness.state().main()->push(node);
        harness.step(kStep);
    }
    // The trace since the last call.
    std::vector<std::string> Trace() {
        std::vector<std::string> lines = std::move(runtime.trace);
        // A moved-from vector has no guaranteed content; the clear makes the next trace start
        // empty.
        runtime.trace.clear();
        return lines;
    }

    file_testing::FileTree tree{"en-US"};
    std::unique_ptr<tavrin::info::game_tables_t> tables =
        std::make_unique<tavrin::info::game_tables_t>();
    float volume = 1.0f;
    recording_runtime_t runtime;
    std::map<std::int32_t, double> cells;
    std::map<unit_t, unit_probe_t> units;
    std::int32_t player_kind = 0;
    effect_units_t door;
    effects_maker_t maker{[this] { return MakeSetup(); }};
    // Declared last and so destroyed first: the port inside it holds plain pointers to the
    // runtime, tables and door above, which must outlive it.
    battle_kit::step_harness_t harness{{}, false};
};

}  // namespace effects_testing
