// The mode core's ports: their plain answers, the program's debug-overlay
// port and its installation, and the system-menu listener calls.

#include "base/log.h"
#include "base/text/font_descriptions.h"
#include "core/core_install.h"
#include "core/debug_ports.h"
#include "core/field_port.h"
#include "core/system_menu.h"
#include "core/typed_text.h"
#include "device/model/model_instance.h"
#include "device/sound/sound_by_name.h"
#include "device/text/d3d_font.h"

namespace tavrin::debugdraw {
namespace {

// In a LOGFONT a positive height asks for a cell height; a negative one would ask for a character
// height.
constexpr std::int32_t kFontHeight = 13;

}  // namespace

void program_debug_port_t::play_sound(const char16_t* name) {
    tavrin::sound::play(name, 1.0f, 0.0f);
}

// Changes the height in a copy of the set's first entry, so the set itself keeps its own. detach()
// gives up the reference, which leaves the caller to release the font; the result is null when
// there is no monospace set.
D3DFont* program_debug_port_t::make_font() {
    const FontSet* set = GetMonospaceFontSpec();
    if (!set)
        return nullptr;
    FontSpec spec = (*set)[0];
    spec.logfont.lfHeight = kFontHeight;
    return D3D_MakeFont(spec).detach();
}

debug_port_t& debug_port_t::Plain() {
    static program_debug_port_t port(nullptr);
    return port;
}

}  // namespace tavrin::debugdraw

namespace tavrin::core {
namespace {

// Stands in for a field: callers can use the port without testing for one, but must accept the
// empty reference from make_map().
class no_field_t final : public field_port_t {
public:
    Ref<CFieldMap> make_map() override { return {}; }
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment&, RandomState128&) override {}
    void apply(const SFieldEnvironment&) override {}
    void render_scene(const SFieldEnvironment&, const RECT&, CFieldMap&) override {}
};

class no_system_menu_t final : public system_menu_port_t {
public:
    void add_listener(system_menu_listener_t, void*) override {
        // The listener is dropped whether or not this logs, which is why remove_listener() has
        // nothing to find and answers false.
        if (FirstAbsentUse(kPortId))
            LogPrintfW(u"error: AddSystemMenuListener: the system menu is not installed");
    }
    bool remove_listener(system_menu_listener_t, void*) override { return false; }
};

}  // namespace

// The base class's own answer; no_field_t does not define load_model and so gives this empty
// reference.
Ref<CModel> field_port_t::load_model(CFieldMap&, const char16_t*, bool, std::uint32_t) {
    return {};
}

field_port_t& field_port_t::Plain() {
    static no_field_t port;
    return port;
}

system_menu_port_t& system_menu_port_t::Plain() {
    static no_system_menu_t port;
    return port;
}

void install_core_ports() {
    // Static because the port is installed by pointer and must outlive this call. A second call
    // installs the same object again.
    static debugdraw::program_debug_port_t debug(&shell_typed_text());
    InstallPort<debugdraw::debug_port_t>(&debug);
}

}  // namespace tavrin::core

void AddSystemMenuListener(tavrin::core::system_menu_listener_t listener, void* user) {
    GetPort<tavrin::core::system_menu_port_t>().add_listener(listener, user);
}

bool RemoveSystemMenuListener(tavrin::core::system_menu_listener_t listener, void* user) {
    return GetPort<tavrin::core::system_menu_port_t>().remove_listener(listener, user);
}
