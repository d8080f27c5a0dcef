#pragma once

// A field for the battle's floor loads in tests: every map it makes is
// empty, nothing is drawn. Installed while the object lives, so that a
// battle's field load reaches its stage loader.
//
//   battle_kit::empty_field_t field;

#include "base/ports.h"
#include "core/field_port.h"
#include "device/model/model_instance.h"

namespace battle_kit {

class empty_field_t : public tavrin::core::field_port_t {
public:
    empty_field_t() : installed_(*this) {}

    Ref<CFieldMap> make_map() override { return Ref<CFieldMap>::adopt(new map_t); }
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment&, RandomState128&) override {}
    void apply(const SFieldEnvironment&) override {}
    void render_scene(const SFieldEnvironment&, const RECT&, CFieldMap&) override {}

private:
    class map_t : public CFieldMap {
    public:
        ModelRenderContext* render_context() override { return &context_; }

    private:
        ModelRenderContext context_;
    };

    PortInstallation<tavrin::core::field_port_t> installed_;
};

}  // namespace battle_kit
