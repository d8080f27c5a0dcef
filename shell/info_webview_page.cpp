// The information page over a web-view host (template 236): the controller
// asked for at initialisation, the page fitted and zoomed, and the event
// handlers that keep new windows out of the dialog, close the dialog on
// Escape, colour the page and log failed navigations.

#include <map>
#include <memory>

#include "app/settings.h"
#include "base/log.h"
#include "base/text/dialog_texts.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/info_page.h"
#include "shell/options_sheet.h"

namespace shell {

namespace {

using platform::dialog::dialog_system;

// The registered handlers of one page: the controller's accelerator keys and
// the view's new windows and navigations, and the addresses being loaded.
class WebViewEventHandlers {
public:
    struct Callbacks {
        std::function<void(WebAcceleratorKeyArgs&)> accelerator;
        std::function<void(WebNewWindowArgs&)> new_window;
        std::function<void(const WebNavigationCompletedArgs&, const std::u16string* uri)> completed;
    };

    // Only stores the two objects; nothing is hooked up until Register runs.
    WebViewEventHandlers(std::shared_ptr<WebController> controller, std::shared_ptr<WebView> view)
        : controller_(std::move(controller)), view_(std::move(view)) {}
    // The registered lambdas capture this object, so they have to be removed before it goes.
    ~WebViewEventHandlers() { Unregister(); }
    // A copy would hold the same tokens and remove them a second time, while the lambdas still
    // pointed at the first object.
    WebViewEventHandlers(const WebViewEventHandlers&) = delete;
    WebViewEventHandlers& operator=(const WebViewEventHandlers&) = delete;

    // Call once per object: a second call would overwrite the tokens, and the earlier handlers
    // could then no longer be removed. The callbacks are stored before the first handler is added,
    // because the lambdas call through them.
    void Register(Callbacks callbacks) {
        callbacks_ = std::move(callbacks);
        accelerator_.Set(controller_->AddAcceleratorKeyPressed(
            [this](WebAcceleratorKeyArgs& args) { callbacks_.accelerator(args); }));
        new_window_.Set(view_->AddNewWindowRequested(
            [this](WebNewWindowArgs& args) { callbacks_.new_window(args); }));
        // The start of a navigation is where its address is noted, keyed by the navigation id. A
        // second start under the same id replaces the address, so the last one is reported.
        starting_.Set(view_->AddNavigationStarting([this](const WebNavigationStartingArgs& args) {
            loading_[args.navigation_id] = args.uri;
        }));
        completed_.Set(
            view_->AddNavigationCompleted([this](const WebNavigationCompletedArgs& args) {
                std::optional<std::u16string> uri;
                // The address is moved out and its entry erased, so finished navigations do not
                // pile up in the map. A completion without a recorded start passes null.
                if (const auto it = loading_.find(args.navigation_id); it != loading_.end()) {
                    uri = std::move(it->second);
                    loading_.erase(it);
                }
                // The pointer refers to a local string and is good only during the call.
                callbacks_.completed(args, uri ? &*uri : nullptr);
            }));
    }

    // Safe to repeat: Take clears the flag, so a second run, such as the destructor's after an
    // explicit call, removes nothing.
    void Unregister() {
        if (accelerator_.registered)
            controller_->RemoveAcceleratorKeyPressed(accelerator_.Take());
        if (new_window_.registered)
            view_->RemoveNewWindowRequested(new_window_.Take());
        if (starting_.registered)
            view_->RemoveNavigationStarting(starting_.Take());
        if (completed_.registered)
            view_->RemoveNavigationCompleted(completed_.Take());
    }

private:
    struct Registration {
        WebEventToken token = 0;
        bool registered = false;
        // A zero token counts as not registered and is never passed to a Remove call.
        void Set(WebEventToken t) {
            token = t;
            registered = t != 0;
        }
        WebEventToken Take() {
            registered = false;
            return token;
        }
    };

    std::shared_ptr<WebController> controller_;
    std::shared_ptr<WebView> view_;
    Callbacks callbacks_;
    Registration accelerator_;
    Registration new_window_;
    Registration starting_;
    Registration completed_;
    std::map<std::uint64_t, std::u16string> loading_;
};

// "^https?:.*$": the scheme, then anything but a line break.
bool IsWebAddress(const std::u16string& uri) {
    // The comparison is case-sensitive, so an address starting with "HTTP:" does not count as a
    // web address.
    if (!uri.starts_with(u"http:") && !uri.starts_with(u"https:"))
        return false;
    for (const char16_t c : uri) {
        if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029')
            return false;
    }
    return true;
}

// Run in the page once its navigation has ended: black after a success, white after a failure.
constexpr const char16_t* kBlackBackground = u"document.body.style.backgroundColor = 'black';";
constexpr const char16_t* kWhiteBackground = u"document.body.style.backgroundColor = 'white';";

// Shared by the copies of the page procedure. The pending controller callback holds it only
// weakly, and the event handlers, which it owns, point back to it without owning it.
struct WebViewPageState {
    InfoPageConfig config;
    handle page = nullptr;
    std::shared_ptr<WebEnvironment> environment;
    std::shared_ptr<WebController> controller;
    std::shared_ptr<WebView> view;
    std::unique_ptr<DialogFontHolder> font;
    std::unique_ptr<WebViewEventHandlers> handlers;
    // Set on WM_DESTROY. The state can outlive the window while a procedure copy still holds it,
    // so a live pointer alone does not prove that the page exists.
    bool destroyed = false;
};

class WebViewPage {
public:
    WebViewPage(DialogShell& shell, InfoPageConfig config)
        : shell_(shell), state_(std::make_shared<WebViewPageState>()) {
        state_->config = std::move(config);
    }

    // Returns 1 for the messages handled here and 0 for the rest, also when the shell has no
    // dialog system.
    std::intptr_t operator()(handle page, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, page, reinterpret_cast<const WebViewPageParam*>(lparam));
                return 1;
            case WM_DESTROY:
                Destroy();
                return 1;
            default:
                // The font is resized before the fit, so the client area is measured after any
                // change the font makes. It may arrive before the controller does; Fit then does
                // nothing.
                if (message == kPageDpiChanged) {
                    if (state_->font)
                        state_->font->apply_size(wparam, true, lparam != 0);
                    Fit(*system);
                    return 1;
                }
                return 0;
        }
    }

private:
    void Init(dialog_system& system, handle page, const WebViewPageParam* param) {
        state_->page = page;
        DialogTarget target(system, page);
        // Template 236 takes the texts of "145", the number of the browser-control page, so both
        // forms of the page share one set.
        const FontSpec description = ApplyDialogText(&target, "145");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(page, description, false, true);
        AttachPageToSheet(shell_, page);
        // Without an environment the page still has its texts, font and place in the sheet, but no
        // view.
        if (!param || !param->environment)
            return;
        // The parameter lives only for this call, so a share of the environment is kept in the
        // state.
        state_->environment = param->environment;
        // A weak pointer keeps a late answer from prolonging the page's state. The shell is
        // captured as a plain pointer and must outlive the request.
        const std::weak_ptr<WebViewPageState> weak = state_;
        DialogShell* shell = &shell_;
        // This result covers only the request itself; the outcome of the creation reaches the
        // callback as its own result.
        const HRESULT hr = state_->environment->CreateController(
            page, [weak, shell](HRESULT result, std::shared_ptr<WebController> controller) {
                OnControllerCreated(*shell, weak, result, std::move(controller));
            });
        if (FAILED(hr))
            LogPrintfW(u"%s: 0x%08x", u"CreateCoreWebView2Controller",
                       static_cast<std::uint32_t>(hr));
    }

    // Static, because by the time the answer comes the procedure object that asked may be gone. It
    // works from the state alone: fit, view, settings, handlers, then navigation.
    static void OnControllerCreated(DialogShell& shell, const std::weak_ptr<WebViewPageState>& weak,
                                    HRESULT result, std::shared_ptr<WebController> controller) {
        const std::shared_ptr<WebViewPageState> state = weak.lock();
        if (!state || state->destroyed) {
            // The page went first: nothing is left to show the view in.
            if (controller)
                controller->Close();
            return;
        }
        dialog_system* system = shell.system();
        if (FAILED(result) || !controller || !system)
            return;  // the page stays empty
        state->controller = std::move(controller);
        // Bounds and zoom are set before anything loads. This also makes up for DPI changes that
        // came while there was no controller.
        FitState(*system, *state);
        state->view = state->controller->View();
        if (!state->view)
            return;
        const std::u16string address = state->config.url ? state->config.url(true) : u"";
        // Set before Navigate, so that they hold for the first page.
        state->view->SetScriptEnabled(true);
        state->view->SetDefaultScriptDialogsEnabled(true);
        state->view->SetWebMessageEnabled(true);
        state->handlers = std::make_unique<WebViewEventHandlers>(state->controller, state->view);
        // A plain pointer, since the state owns the handlers and a shared one would form a cycle
        // that never frees. It stays good because the handlers are removed before the state goes.
        WebViewPageState* raw = state.get();
        state->handlers->Register(
            {[system, raw](WebAcceleratorKeyArgs& args) {
                 if (args.virtual_key != VK_ESCAPE)
                     return;
                 // Posted rather than sent, so the dialog closes after this handler has returned
                 // and the view is not torn down inside its own event.
                 system->post_message(system->top_level(raw->page), WM_CLOSE, 0, 0);
                 args.handled = true;
             },
             [raw](WebNewWindowArgs& args) {
                 // The request is marked handled only when the address was really opened: a result
                 // of 33 counts, 32 does not.
                 if (IsWebAddress(args.uri) && raw->config.open && raw->config.open(args.uri) > 32)
                     args.handled = true;
             },
             [raw](const WebNavigationCompletedArgs& args, const std::u16string* uri) {
                 // Success needs both: the flag could be read, and it says yes.
                 if (SUCCEEDED(args.success_query) && args.success) {
                     raw->view->ExecuteScript(kBlackBackground);
                     return;
                 }
                 LogNavigateErrorHead();
                 raw->view->ExecuteScript(kWhiteBackground);
                 if (uri)
                     LogPrintfW(u"URL   : %s", *uri);
                 // The code line appears only when reading the success flag failed; an ordinary
                 // failed navigation shows just its status.
                 if (FAILED(args.success_query))
                     LogPrintfW(u"Code  : 0x%08x", static_cast<std::uint32_t>(args.success_query));
                 // Statuses 0 to 18 have a text; 19, for example, is logged as "Unknown. (19)".
                 if (const char16_t* text = WebErrorStatusText(args.web_error_status)) {
                     LogPrintfW(u"Status: %s", text);
                 } else {
                     LogPrintfW(u"Status: Unknown. (%d)", args.web_error_status);
                 }
                 LogNavigateErrorEnd();
             }});
        // Comes last, so that the handlers already see the start of this navigation and its
        // address is known if it fails.
        state->view->Navigate(address);
    }

    static void FitState(dialog_system& system, WebViewPageState& state) {
        if (!state.controller)
            return;
        const platform::dialog::rect client = system.client_rect(state.page);
        state.controller->SetBounds(client);
        // Without a DPI source, the system's single scale serves for both directions.
        const DpiPair dpi = state.config.dpi_of ? state.config.dpi_of(state.page)
                                                : DpiPair{system.dpi_scale(), system.dpi_scale()};
        const std::optional<PageSize> design =
            state.config.design_size ? state.config.design_size() : std::nullopt;
        // Example: a client area of 800 x 600 at scale 1.25 is 640 x 480 unscaled. For a design of
        // 640 x 400 the ratios are 1.0 and 1.2, and the smaller, 1.0, becomes the zoom, so the
        // whole page fits.
        state.controller->SetZoomFactor(
            WebViewZoom({client.width(), client.height()}, dpi, design));
    }

    void Fit(dialog_system& system) { FitState(system, *state_); }

    // The order matters. The flag goes first, so that a controller arriving later is closed at
    // once; the handlers are removed while the view and controller are still open; only then is
    // the controller closed and the environment released.
    void Destroy() {
        state_->destroyed = true;
        state_->handlers.reset();
        state_->view.reset();
        if (state_->controller) {
            state_->controller->Close();
            state_->controller.reset();
        }
        state_->environment.reset();
        if (state_->font)
            state_->font->reset();
    }

    DialogShell& shell_;
    std::shared_ptr<WebViewPageState> state_;
};

}  // namespace

// Each call makes a fresh state, so one returned procedure serves one page; its copies share that
// state. The shell must outlive them.
platform::dialog::procedure_fn MakeInfoWebViewPage(DialogShell& shell, InfoPageConfig config) {
    return WebViewPage(shell, std::move(config));
}

}  // namespace shell
