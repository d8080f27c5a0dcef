#pragma once

// The script-call mixin of a mode that hands the floor to the scenario for a
// while and continues afterwards (the battle's conversations). It keeps a
// queue of requests; the frame step of its core runs them while the mode is
// on top and advancing. Running one calls a scenario label, which puts a
// "Script" process on top of the mode; when the mode is on top again the
// request's "after" callable runs. While requests are pending or a call is
// in progress the mixin holds a life token in its core's life list, so the
// mode does not end meanwhile. User-interface thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/noncopyable.h"
#include "base/string.h"

class CProcess;

namespace tavrin::inputter {
struct state_t;
}

namespace tavrin::core {

class core_t;
struct life_list_t;

// What the mixin uses of the script host and the scenario.
class script_host_i {
public:
    virtual ~script_host_i() = default;

    // The file names of the script stack's entries from the top down (an
    // entry may have none).
    virtual std::vector<std::u16string> stack_file_names() = 0;
    // The path of script `name` by the script file kind.
    virtual std::u16string script_path(std::u16string_view name) = 0;
    // Resets the scenario's skip request and, while its skip mode is on,
    // lets the scenario re-evaluate it.
    virtual void reset_skip() = 0;
    // Calls `label` (UTF-8) of the script at `path`; true when the label was
    // found and called (a "Script" process is then on top).
    virtual bool call_script(const char16_t* path, const char* label) = 0;
    // A full garbage collection of the script engine's Lua state, when the
    // engine and its state exist.
    virtual void collect_garbage() = 0;
};

// The program's script host.
script_host_i& program_script_host();

struct adv_request_t {
    basic_string_t<char16_t> script;  // empty: the default script
    basic_string_t<char16_t> label;
    std::function<void()> before;  // called just before the label
    std::function<void()> after;   // called when the mode runs on top again
};

class has_adv_t : private tavrin::noncopyable {
public:
    // `host` null: the program's script host. The owning system sets `core`.
    explicit has_adv_t(script_host_i* host = nullptr);
    // Calls a stored "after" callable, drops the token, collects the Lua
    // state's garbage and drops the pending requests without calling them.
    ~has_adv_t();

    // The default script from the script stack, from the top down: the
    // first named entry whose base name is neither "battle_test" nor "test"
    // (ignoring case), else the first named entry, else none.
    void choose_default_script();

    // Appends a request at the back.
    void push(adv_request_t request) { requests.push_back(std::move(request)); }
    bool requests_pending() const { return !requests.empty(); }

    // Runs requests from the front until one calls its label (true) or none
    // is left (false). A request whose label is not found is dropped after
    // its "before" ran; its "after" stays stored.
    bool run_pending();

    // Every sub-step's hook: true when a label was called and the frame step
    // must end.
    bool step(CProcess* body, const inputter::state_t& state, life_list_t& life);
    // Every draw's check of the life token: once nothing is pending and the
    // mode is on top again, the token goes and input pauses for 0.25 s.
    void check_token(CProcess* body, life_list_t& life);

    // A token (a shared 1) in `life` unless one is held already.
    void hold(life_list_t& life);

    basic_string_t<char16_t> default_script;  // a path; empty for none
    std::deque<adv_request_t> requests;
    std::function<void()> after;  // of the request called last
    bool called = false;
    std::shared_ptr<std::int32_t> life_token;
    core_t* core = nullptr;

private:
    script_host_i* host_;
};

}  // namespace tavrin::core
