#include "effect/factory/factory_spawner.h"

#include <string>
#include <utility>

#include "base/log.h"
#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The port's view of a handed-back effect. While the factory's handle owns
// it (not activated yet) or the keep flag is set, this object owns it;
// otherwise the registry does, and the setters ask it first whether the
// effect still lives. Clearing all effects deletes a kept effect that is
// still registered: holders drop their effects before they clear.
class port_effect_impl_t final : public port_effect_t {
public:
    port_effect_impl_t(runtime_t& runtime, EffectHandle handle)
        : runtime_(runtime),
          effect_(handle.get()),
          id_(handle->handle()),
          handle_(std::move(handle)) {}

    ~port_effect_impl_t() override {
        if (handle_.owned() || !kept_)
            return;  // the handle deletes it, or the registry has it
        effect_->Deactivate();
        delete effect_;
    }

    void activate(std::int32_t mode) override {
        if (handle_.owned())
            (void)handle_.Activate(mode);
    }
    void set_keep(bool keep) override {
        if (!exists())
            return;
        kept_ = keep;
        if (keep)
            effect_->flags |= CEffect::kKeep;
        else
            effect_->flags &= ~CEffect::kKeep;
    }
    bool registered() const override { return IsEffectAlive(runtime_, id_); }
    void set_position(const float position[3]) override {
        if (exists())
            effect_->SetPosition(position);
    }
    void set_scale(float scale) override {
        if (exists())
            effect_->SetScale(scale);
    }
    void set_colour(std::uint32_t argb) override {
        if (exists())
            effect_->SetColour(argb);
    }
    void set_alpha(std::int32_t alpha) override {
        if (exists())
            effect_->SetAlpha(alpha);
    }
    bool step(double dt) override {
        if (!handle_.owned())
            return false;
        effect_->previousTime = effect_->time;
        effect_->time += dt;
        return effect_->Update(dt);
    }

private:
    // Owned (by the handle or through the keep flag), or still registered.
    bool exists() const { return handle_.owned() || kept_ || registered(); }

    runtime_t& runtime_;
    CEffect* effect_;
    effect_handle_t id_;
    EffectHandle handle_;
    bool kept_ = false;
};

}  // namespace

spawned_effect_t factory_spawner_t::spawn(const EffectRequest& request) {
    EffectHandle handle = SpawnEffect(runtime_, request);
    if (!handle)
        return nullptr;
    return std::make_unique<port_effect_impl_t>(runtime_, std::move(handle));
}

bool factory_spawner_t::spawn_named(std::string_view name, const named_spawn_t& args) {
    const float* const p = args.position;
    if (name == "SpawnSparkleRing")
        SpawnSparkleRing(runtime_, p, args.size, args.parameter);
    else if (name == "SpawnSparkleRingBlue")
        SpawnSparkleRingBlue(runtime_, p, args.size, args.parameter);
    else if (name == "SpawnSparkleRingOrange")
        SpawnSparkleRingOrange(runtime_, p, args.size, args.parameter);
    else if (name == "SpawnSparkleRingWhite")
        SpawnSparkleRingWhite(runtime_, p, args.size, args.parameter);
    else if (name == "SpawnElementSparkleRing")
        SpawnElementSparkleRing(runtime_, p, args.index, args.size, args.parameter);
    else if (name == "SpawnTypedSparkleRing")
        SpawnTypedSparkleRing(runtime_, p, args.index, args.size, args.parameter);
    else if (name == "SpawnGreySmokePuff")
        SpawnGreySmokePuff(runtime_, p, args.size);
    else if (name == "SpawnGreySmokeBurst" || name == "SpawnGreySmoke")
        SpawnGreySmokeBurst(runtime_, p, args.size);
    else {
        const std::string note = "effects: no spawner named \"" + std::string(name) + "\"";
        if (runtime_.logged_once.insert(note).second)
            LogLineA(note.c_str());
        return false;
    }
    return true;
}

}  // namespace tavrin::effect
