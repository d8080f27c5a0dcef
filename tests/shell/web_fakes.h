/*
 * Lets a test play the web host without a browser. The provider hands out the environment, the
 * environment the controller, and the controller its view; each is a shared object made in
 * advance, so a test can set flags on it before the page asks for it and read it afterwards.
 * Completions run inside the call that takes them, before it returns, unless the provider is told
 * to fail the call or not to answer. Calls are recorded in public fields, and events happen only
 * when a test fires them through the handler lists or the browser's sink.
 */
#pragma once

// Stand-in hosts of the information page: an environment provider that
// succeeds, fails, fails to start or never answers; controllers and views
// that record what the page asks of them and fire the events a test
// chooses; and a browser control with the same two faces.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/web_host.h"

namespace web_fakes {

using shell::handle;

// Holds the handlers of one event by token. Tokens count up from 1, so 0 is not given out, and a
// removed one is not used again.
template <class Args>
class Handlers {
public:
    shell::WebEventToken Add(std::function<void(Args)> handler) {
        const shell::WebEventToken token = ++next_;
        handlers_[token] = std::move(handler);
        return token;
    }
    void Remove(shell::WebEventToken token) {
        handlers_.erase(token);
        // Counts each call, also one whose token is not registered.
        ++removed;
    }
    // Runs the handlers in the order they were added, since the map is sorted by token. With a
    // reference type for Args they all get the caller's own object, so a test can read what they
    // set in it.
    void Fire(Args args) {
        for (auto& [token, handler] : handlers_)
            handler(args);
    }
    std::size_t size() const { return handlers_.size(); }
    int removed = 0;

private:
    shell::WebEventToken next_ = 0;
    std::map<shell::WebEventToken, std::function<void(Args)>> handlers_;
};

class FakeView final : public shell::WebView {
public:
    void SetScriptEnabled(bool on) override { scripts_on = on; }
    void SetDefaultScriptDialogsEnabled(bool on) override { script_dialogs_on = on; }
    void SetWebMessageEnabled(bool on) override { web_messages_on = on; }
    // Only notes the address; no event follows until a test calls Load.
    HRESULT Navigate(const std::u16string& uri) override {
        navigations.push_back(uri);
        return S_OK;
    }
    HRESULT ExecuteScript(const std::u16string& script) override {
        scripts.push_back(script);
        return S_OK;
    }
    shell::WebEventToken AddNewWindowRequested(
        std::function<void(shell::WebNewWindowArgs&)> handler) override {
        return new_window.Add(std::move(handler));
    }
    void RemoveNewWindowRequested(shell::WebEventToken token) override { new_window.Remove(token); }
    shell::WebEventToken AddNavigationStarting(
        std::function<void(const shell::WebNavigationStartingArgs&)> handler) override {
        return starting.Add(std::move(handler));
    }
    void RemoveNavigationStarting(shell::WebEventToken token) override { starting.Remove(token); }
    shell::WebEventToken AddNavigationCompleted(
        std::function<void(const shell::WebNavigationCompletedArgs&)> handler) override {
        return completed.Add(std::move(handler));
    }
    void RemoveNavigationCompleted(shell::WebEventToken token) override { completed.Remove(token); }

    // A navigation to `uri` with id `id` that ends as `end` says.
    void Load(std::uint64_t id, const std::u16string& uri, shell::WebNavigationCompletedArgs end) {
        starting.Fire({id, uri});
        // Both events must carry the same id, so the one already in `end` is overwritten.
        end.navigation_id = id;
        completed.Fire(end);
    }

    bool scripts_on = false;
    bool script_dialogs_on = false;
    bool web_messages_on = false;
    std::vector<std::u16string> navigations;
    std::vector<std::u16string> scripts;
    Handlers<shell::WebNewWindowArgs&> new_window;
    Handlers<const shell::WebNavigationStartingArgs&> starting;
    Handlers<const shell::WebNavigationCompletedArgs&> completed;
};

class FakeController final : public shell::WebController {
public:
    void SetBounds(platform::dialog::rect r) override { bounds = r; }
    // Each factor is kept in order, whereas SetBounds keeps just the last rectangle.
    void SetZoomFactor(double factor) override { zooms.push_back(factor); }
    std::shared_ptr<shell::WebView> View() override { return view; }
    shell::WebEventToken AddAcceleratorKeyPressed(
        std::function<void(shell::WebAcceleratorKeyArgs&)> handler) override {
        return keys.Add(std::move(handler));
    }
    void RemoveAcceleratorKeyPressed(shell::WebEventToken token) override { keys.Remove(token); }
    void Close() override { ++closes; }

    platform::dialog::rect bounds;
    std::vector<double> zooms;
    std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
    Handlers<shell::WebAcceleratorKeyArgs&> keys;
    int closes = 0;
};

class FakeEnvironment final : public shell::WebEnvironment {
public:
    HRESULT CreateController(handle parent, shell::WebControllerCompletion completion) override {
        parents.push_back(parent);
        // The refusal comes back as the result alone and the completion is not run; the parent has
        // been noted by then.
        if (fail)
            return E_FAIL;
        completion(S_OK, controller);
        return S_OK;
    }
    std::vector<handle> parents;
    bool fail = false;
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();
};

class FakeProvider final : public shell::WebEnvironmentProvider {
public:
    enum class Mode { success, failure, failed_call, no_answer };

    HRESULT CreateEnvironment(const std::u16string& data_folder,
                              shell::WebEnvironmentCompletion completion) override {
        folders.push_back(data_folder);
        // failure starts well and reports the error through the completion; failed_call reports it
        // as the result and does not run the completion; no_answer returns S_OK and keeps the
        // completion in pending, where a test can run it later.
        switch (mode) {
            case Mode::success:
                completion(S_OK, environment);
                return S_OK;
            case Mode::failure:
                completion(E_FAIL, nullptr);
                return S_OK;
            case Mode::failed_call:
                return static_cast<HRESULT>(0x80070002u);
            case Mode::no_answer:
                pending = std::move(completion);
                return S_OK;
        }
        return E_FAIL;
    }

    Mode mode = Mode::success;
    std::vector<std::u16string> folders;
    std::shared_ptr<FakeEnvironment> environment = std::make_shared<FakeEnvironment>();
    shell::WebEnvironmentCompletion pending;
};

class FakeBrowser final : public shell::WebBrowserControl {
public:
    HRESULT GetOpticalZoom(std::int32_t* percent) override {
        *percent = zoom;
        return S_OK;
    }
    HRESULT SetOpticalZoom(std::int32_t percent) override {
        // Throws before anything is changed, so zoom and zooms still hold what they held before
        // the call.
        if (throw_on_zoom)
            throw std::runtime_error("zoom refused");
        zoom = percent;
        zooms.push_back(percent);
        return S_OK;
    }
    HRESULT Navigate(const std::u16string& uri) override {
        navigations.push_back(uri);
        return S_OK;
    }
    bool Busy() override { return busy; }
    HRESULT SetBodyBackground(std::uint32_t colour) override {
        backgrounds.push_back(colour);
        return S_OK;
    }
    std::uint32_t Connect(shell::BrowserEventSink* s) override {
        sink = s;
        // A fixed cookie, so a test can look for 7 in disconnected.
        return 7;
    }
    void Disconnect(std::uint32_t cookie) override {
        disconnected.push_back(cookie);
        // There is one sink at a time, and it goes whatever the cookie says.
        sink = nullptr;
    }

    // Hands an event to the connected sink and returns its answer; with no sink connected the
    // result is E_FAIL.
    HRESULT Fire(std::int32_t id, shell::BrowserEventParams& params) {
        return sink ? sink->Invoke(id, params) : E_FAIL;
    }

    std::int32_t zoom = 100;
    std::vector<std::int32_t> zooms;
    std::vector<std::u16string> navigations;
    std::vector<std::uint32_t> backgrounds;
    std::vector<std::uint32_t> disconnected;
    bool busy = false;
    bool throw_on_zoom = false;
    // Not owned: it must live until Disconnect clears this pointer.
    shell::BrowserEventSink* sink = nullptr;
};

}  // namespace web_fakes
