#pragma once

// The hosts that show the information page: a web-view host (environment,
// controller and view, each created asynchronously and answering through
// completion handlers and registered event handlers) and the older
// browser control (an object the page drives and whose events arrive
// through one dispatch call). The program's hosts are our own rendition
// (shell/web_rendition.h); tests give fakes that fire the events.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialog/dialog_types.h"
#include "platform/win32_types.h"

namespace shell {

using platform::dialog::handle;

// A registration of an event handler; 0 is no registration.
using WebEventToken = std::int64_t;

struct WebAcceleratorKeyArgs {
    bool key_down = true;
    std::uint32_t virtual_key = 0;
    bool handled = false;  // set by the handler
};

struct WebNewWindowArgs {
    std::u16string uri;
    bool handled = false;  // set by the handler: no window opens
};

struct WebNavigationStartingArgs {
    std::uint64_t navigation_id = 0;
    std::u16string uri;
};

struct WebNavigationCompletedArgs {
    std::uint64_t navigation_id = 0;
    // The answer of the success query; a failed query leaves `success`
    // unknown (false).
    HRESULT success_query = S_OK;
    bool success = false;
    // The web error status (0 to 18 are the known ones).
    std::int32_t web_error_status = 0;
};

class WebView {
public:
    virtual ~WebView() = default;
    // The view's settings.
    virtual void SetScriptEnabled(bool enabled) = 0;
    virtual void SetDefaultScriptDialogsEnabled(bool enabled) = 0;
    virtual void SetWebMessageEnabled(bool enabled) = 0;
    virtual HRESULT Navigate(const std::u16string& uri) = 0;
    virtual HRESULT ExecuteScript(const std::u16string& script) = 0;
    // Registrations; a token of 0 means the registration failed.
    virtual WebEventToken AddNewWindowRequested(std::function<void(WebNewWindowArgs&)> handler) = 0;
    virtual void RemoveNewWindowRequested(WebEventToken token) = 0;
    virtual WebEventToken AddNavigationStarting(
        std::function<void(const WebNavigationStartingArgs&)> handler) = 0;
    virtual void RemoveNavigationStarting(WebEventToken token) = 0;
    virtual WebEventToken AddNavigationCompleted(
        std::function<void(const WebNavigationCompletedArgs&)> handler) = 0;
    virtual void RemoveNavigationCompleted(WebEventToken token) = 0;
};

class WebController {
public:
    virtual ~WebController() = default;
    // In the parent window's client area.
    virtual void SetBounds(platform::dialog::rect bounds) = 0;
    virtual void SetZoomFactor(double factor) = 0;
    virtual std::shared_ptr<WebView> View() = 0;
    virtual WebEventToken AddAcceleratorKeyPressed(
        std::function<void(WebAcceleratorKeyArgs&)> handler) = 0;
    virtual void RemoveAcceleratorKeyPressed(WebEventToken token) = 0;
    // The view and its windows go.
    virtual void Close() = 0;
};

using WebControllerCompletion =
    std::function<void(HRESULT result, std::shared_ptr<WebController> controller)>;

class WebEnvironment {
public:
    virtual ~WebEnvironment() = default;
    // Asks for a controller in `parent`; the completion runs later on the
    // interface thread (or at once). A failed call gives no completion.
    virtual HRESULT CreateController(handle parent, WebControllerCompletion completion) = 0;
};

using WebEnvironmentCompletion =
    std::function<void(HRESULT result, std::shared_ptr<WebEnvironment> environment)>;

class WebEnvironmentProvider {
public:
    virtual ~WebEnvironmentProvider() = default;
    // Starts creating an environment that keeps its data in `data_folder`;
    // the completion runs later on the interface thread (or at once, or
    // never). A failed call gives no completion.
    virtual HRESULT CreateEnvironment(const std::u16string& data_folder,
                                      WebEnvironmentCompletion completion) = 0;
};

// --- The browser control ------------------------------------------------

// The events of the browser control, by dispatch id.
inline constexpr std::int32_t kDispBeforeNavigate = 100;
inline constexpr std::int32_t kDispNavigateComplete = 101;
inline constexpr std::int32_t kDispBeforeNavigate2 = 250;
inline constexpr std::int32_t kDispNavigateComplete2 = 252;
inline constexpr std::int32_t kDispNavigateError = 271;
inline constexpr std::int32_t kDispNewWindow3 = 273;

// The arguments of one event: those it carries, and the cancel flag the
// sink may set.
struct BrowserEventParams {
    std::optional<std::u16string> url;
    std::optional<std::int32_t> status_code;
    bool cancel = false;
};

class BrowserEventSink;

class WebBrowserControl {
public:
    virtual ~WebBrowserControl() = default;
    // The optical zoom in percent.
    virtual HRESULT GetOpticalZoom(std::int32_t* percent) = 0;
    virtual HRESULT SetOpticalZoom(std::int32_t percent) = 0;
    virtual HRESULT Navigate(const std::u16string& uri) = 0;
    virtual bool Busy() = 0;
    // The document body's background colour (0: black).
    virtual HRESULT SetBodyBackground(std::uint32_t colour) = 0;
    // The event connection: a cookie (0: none) and its end.
    virtual std::uint32_t Connect(BrowserEventSink* sink) = 0;
    virtual void Disconnect(std::uint32_t cookie) = 0;
};

class BrowserEventSink {
public:
    virtual ~BrowserEventSink() = default;
    // One event of the control; S_OK.
    virtual HRESULT Invoke(std::int32_t dispatch_id, BrowserEventParams& params) = 0;
};

}  // namespace shell
