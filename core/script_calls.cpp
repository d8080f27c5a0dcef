/*
 * Queues calls into scenario scripts for a mode and lets the mode carry on once they return.
 * step() runs on each sub-step: it first calls the finished request's `after`, then starts the
 * next request through run_pending() if the mode's process is on top. The program's host, or one
 * passed in, does the actual script work. A life token taken while requests wait is released by
 * check_token() only when the queue is empty and the mode is on top again, so it also covers the
 * time a script is running.
 */
#include "core/script_calls.h"

#include "app/process.h"
#include "base/files/file_kinds.h"
#include "base/string_cast.h"
#include "core/core.h"
#include "core/inputter.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/message/window_bar.h"
#include "script/scenario_skip.h"
#include "script/state/scenario_state.h"

namespace tavrin::core {
namespace {

constexpr std::int32_t kScriptFileKind = 6;

class program_host_t : public script_host_i {
public:
    std::vector<std::u16string> stack_file_names() override {
        std::vector<std::u16string> names;
        if (const ScriptEngine* engine = GetScriptEngine()) {
            // The engine's stack grows at its back, so walking it in reverse gives the top entry
            // first, the order choose_default_script() relies on.
            for (auto it = engine->stack.rbegin(); it != engine->stack.rend(); ++it)
                names.push_back(it->name);
        }
        return names;
    }
    std::u16string script_path(std::u16string_view name) override {
        const std::u16string text(name);
        // The view need not end in a null character, hence the copy. A null result becomes an
        // empty path.
        const char16_t* path = CreateFileName(GetReadKindTable(), kScriptFileKind, text.c_str());
        return path ? std::u16string(path) : std::u16string();
    }
    void reset_skip() override {
        ScenarioState& s = Scenario();
        if (!s.bar)
            return;
        // The latch is cleared before UpdateScenarioSkip(), so the update does not see the old
        // request.
        s.Modes().skip_latch = false;
        if (s.Modes().skip_now)
            UpdateScenarioSkip();
    }
    bool call_script(const char16_t* path, const char* label) override {
        return CallScript(path, label) != 0;
    }
    void collect_garbage() override { CollectScriptGarbage(); }
};

char16_t Lower(char16_t c) {
    // Folds A to Z only; other letters must match exactly.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// The file name without its extension (the part from the last '.' after
// the last folder separator).
std::u16string_view BaseName(std::u16string_view name) {
    // A dot inside a folder name is not an extension: "a.b\town" stays whole. The folder part is
    // kept, so "ev\test.x" gives "ev\test", which does not equal "test".
    const std::size_t folder = name.find_last_of(u"\\/");
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string_view::npos && (folder == std::u16string_view::npos || dot > folder))
        return name.substr(0, dot);
    return name;
}

}  // namespace

script_host_i& program_script_host() {
    static program_host_t host;
    return host;
}

has_adv_t::has_adv_t(script_host_i* host) : host_(host ? host : &program_script_host()) {}

has_adv_t::~has_adv_t() {
    if (after) {
        // Moved to a local first, so the callable may store a new `after` without destroying
        // itself while it runs.
        const std::function<void()> call = std::move(after);
        after = nullptr;
        call();
    }
    life_token.reset();
    host_->collect_garbage();
    requests.clear();
    default_script = {};
}

void has_adv_t::choose_default_script() {
    const std::vector<std::u16string> names = host_->stack_file_names();
    // Both pointers refer into `names`, which outlives them. For a stack of "", "test.x", "town.x"
    // from the top, the fallback is "test.x" and the choice "town.x". With no named entry,
    // default_script keeps its value.
    const std::u16string* fallback = nullptr;
    const std::u16string* chosen = nullptr;
    for (const std::u16string& name : names) {
        if (name.empty())
            continue;
        if (!fallback)
            fallback = &name;
        const std::u16string_view base = BaseName(name);
        if ((base.size() == 11 && EqualIgnoringCase(base, u"battle_test")) ||
            (base.size() == 4 && EqualIgnoringCase(base, u"test")))
            continue;
        chosen = &name;
        break;
    }
    if (!chosen)
        chosen = fallback;
    if (chosen)
        default_script = basic_string_t<char16_t>(host_->script_path(*chosen));
}

bool has_adv_t::run_pending() {
    while (!requests.empty()) {
        // The request leaves the queue before its callables run, so `before` may push further
        // requests safely.
        adv_request_t request = std::move(requests.front());
        requests.pop_front();
        after = std::move(request.after);
        if (request.before)
            request.before();
        host_->reset_skip();
        std::u16string path;
        // A named script is resolved to a path here; default_script already is one and is used as
        // it stands.
        if (!request.script.empty())
            path = host_->script_path(request.script.view());
        else
            path = std::u16string(default_script.view());
        const basic_string_t<char8_t> label = string_cast<char8_t>(request.label);
        if (host_->call_script(path.c_str(), reinterpret_cast<const char*>(label.c_str()))) {
            called = true;
            return true;
        }
    }
    return false;
}

void has_adv_t::hold(life_list_t& life) {
    if (life_token)
        return;
    life_token = std::make_shared<std::int32_t>(1);
    life.push_back(life_token);
}

bool has_adv_t::step(CProcess* body, const inputter::state_t& state, life_list_t& life) {
    if (!state.advancing)
        return false;
    if (requests_pending())
        hold(life);
    // This comes before run_pending(), which overwrites `after`; in the other order the finished
    // request's callable would be lost. A request it pushes can start in this same step.
    if (after) {
        const std::function<void()> call = std::move(after);
        after = nullptr;
        call();
    }
    if (requests_pending() && body && CProcess::Top() == body)
        return run_pending();
    return false;
}

void has_adv_t::check_token(CProcess* body, life_list_t& life) {
    if (requests_pending()) {
        hold(life);
        return;
    }
    // While a script process is above the mode, Top() is not `body`, so the token stays although
    // the queue is empty.
    if (!life_token || !body || CProcess::Top() != body)
        return;
    life_token.reset();
    if (core)
        core->interrupt_input();
}

}  // namespace tavrin::core
