// The rendition of the information page: a borderless window inside the
// page with the picture at the zoom, the address and a link to the desktop
// browser, behind the web-view host and the browser control of this system.

#include "shell/web_rendition.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/log.h"
#include "platform/dialog/dialog_system.h"
#include "platform/shell_open.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/info_page.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::dialog_system;
using platform::dialog::rect;
namespace style = platform::dialog::style;

// The background behind the picture (a label under everything).
constexpr std::int32_t kRenditionBackground = 1;
// A navigation shown: the rendition reports it after the message loop
// turned once, as a web engine would.
constexpr std::uint32_t kNavigationShown = WM_USER + 1;

// All three have equal red, green and blue bytes, so they read the same in either channel order.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0x202020;

// The window, its state and its procedure.
class RenditionView : public std::enable_shared_from_this<RenditionView> {
public:
    // Only stores its arguments. The window waits for Create, because weak_from_this needs the
    // object to be owned by a shared_ptr already.
    RenditionView(DialogShell& shell, RenditionSources sources)
        : shell_(shell), sources_(std::move(sources)) {}

    // Makes the window in `parent` over its whole client area.
    bool Create(handle parent) {
        dialog_system* system = shell_.system();
        if (!system)
            return false;
        platform::dialog::dialog_template t;
        t.number = -kInfoWebViewPage;
        t.units = platform::dialog::units(0, 0, 10, 10);
        t.style = style::child | style::visible;
        // The window's procedure holds a weak pointer, so the window does not keep the view alive.
        // A message that arrives after the view has gone is answered with 0.
        const std::weak_ptr<RenditionView> weak = weak_from_this();
        window_ = system->create_dialog(
            t, parent,
            [weak](handle h, std::uint32_t m, std::uintptr_t wp,
                   std::intptr_t lp) -> std::intptr_t {
                const std::shared_ptr<RenditionView> self = weak.lock();
                return self ? self->Procedure(h, m, wp, lp) : 0;
            },
            0);
        if (!window_)
            return false;
        // Each control goes to the bottom of the z-order: the link first,
        // so that the background ends up under everything.
        system->create_control(window_, control_kind::link, kRenditionLink,
                               style::visible | style::tab_stop, {},
                               u"<a>Open in the desktop browser</a>", nullptr);
        system->create_control(window_, control_kind::label, kRenditionAddress, style::visible, {},
                               u"", nullptr);
        system->create_control(window_, control_kind::image_view, kRenditionPicture, style::visible,
                               {}, u"", nullptr);
        system->create_control(window_, control_kind::label, kRenditionBackground, style::visible,
                               {}, u"", nullptr);
        // The controls are made with empty rectangles; this first layout gives them their places
        // and loads the picture.
        SetBounds(system->client_rect(parent));
        return true;
    }

    // Can be called again: the controller's Close runs it, and so does its destructor through
    // Close. The is_window check covers a window that went away with its parent, and clearing the
    // handle makes Layout return early from then on.
    void Destroy() {
        dialog_system* system = shell_.system();
        if (system && system->is_window(window_))
            system->destroy_window(window_);
        window_ = nullptr;
    }

    // The rectangle is in the parent's client coordinates. It is kept so that SetScale can lay out
    // again without being given it.
    void SetBounds(rect bounds) {
        bounds_ = bounds;
        Layout();
    }
    // The picture's scale: the page's zoom times the screen's DPI scale.
    void SetScale(double scale) {
        // NaN, infinity, zero and negative scales become 1.0, so the sizes that Layout computes
        // from the scale cannot turn negative or undefined. SetOpticalZoom(0), for one, shows the
        // picture at its own size.
        scale_ = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
        Layout();
    }
    void SetAddress(const std::u16string& address) {
        // The copy kept here, not the label's text, is what a click on the link hands on.
        address_ = address;
        if (dialog_system* system = shell_.system())
            system->set_item_text(window_, kRenditionAddress, address_);
    }
    // Draws nothing itself. Invalidating the two labels makes them ask for their colours again
    // through WM_CTLCOLORSTATIC, which reads background_.
    void SetBackground(std::uint32_t colour) {
        background_ = colour;
        if (dialog_system* system = shell_.system()) {
            for (const std::int32_t id : {kRenditionBackground, kRenditionAddress})
                system->invalidate(system->item(window_, id), true);
        }
    }
    // Reports a shown navigation through `done` after the loop turned.
    void PostShown(std::function<void()> done) {
        // Without a dialog system the callback is dropped and the navigation is not reported as
        // completed.
        dialog_system* system = shell_.system();
        if (!system)
            return;
        // A message carries integers, not a std::function, so the callback waits in pending_ under
        // a number that travels as wparam. Numbers start at 1, and two navigations under way at
        // once stay apart.
        const std::uintptr_t id = ++next_post_;
        pending_[id] = std::move(done);
        system->post_message(window_, kNavigationShown, id, 0);
    }
    // A click on the link.
    std::function<void(const std::u16string& address)> on_link;

    handle window() const { return window_; }
    const std::u16string& address() const { return address_; }
    std::uint32_t background() const { return background_; }

    // Opens the address with the desktop's handler.
    void OpenAddress(const std::u16string& address) {
        // Follows the ShellExecute convention that a result of 32 or less is a failure; a missing
        // opener counts as one too. The failure is logged and the caller hears nothing of it.
        if (!sources_.open || sources_.open(address) <= 32)
            LogPrintfW(u"%s: %s", u"ShellExecuteW", u"the address could not be opened");
    }

private:
    // Returns 1 for a message it handled and 0 for one it leaves to the dialog system.
    std::intptr_t Procedure(handle, std::uint32_t message, std::uintptr_t wparam,
                            std::intptr_t lparam) {
        switch (message) {
            case WM_INITDIALOG:
                return 1;
            case WM_DRAWITEM: {
                const auto* item =
                    reinterpret_cast<const platform::dialog::draw_item_info*>(lparam);
                if (!item || item->control_id != kRenditionPicture || !item->target)
                    return 0;
                // Cleared first, so that the control is blank when there is no picture.
                item->target->clear();
                if (picture_)
                    item->target->draw_image(picture_, item->item_rect, true);
                return 1;
            }
            case WM_CTLCOLORSTATIC: {
                dialog_system* system = shell_.system();
                // Here wparam is a pointer to a colour record that this code fills in, while
                // lparam is the label asking for its colours.
                auto* colours = reinterpret_cast<platform::dialog::static_colours*>(wparam);
                if (!system || !colours)
                    return 0;
                const std::int32_t id = system->id_of(reinterpret_cast<handle>(lparam));
                if (id != kRenditionBackground && id != kRenditionAddress)
                    return 0;
                colours->opaque = true;
                colours->background = background_;
                // Text is white on everything but pure white: on the initial 0x202020 it is white,
                // on 0xFFFFFF it is black.
                colours->text = background_ == kWhite ? kBlack : kWhite;
                return 1;
            }
            case WM_NOTIFY: {
                const auto* header =
                    reinterpret_cast<const platform::dialog::notify_header*>(lparam);
                if (!header || header->code != NM_CLICK ||
                    static_cast<std::int32_t>(header->id_from) != kRenditionLink) {
                    return 0;
                }
                // The web view or browser control sets on_link so that the page can take the click
                // first. With no such owner the address goes straight to the desktop.
                if (on_link) {
                    on_link(address_);
                } else {
                    OpenAddress(address_);
                }
                return 1;
            }
            default:
                if (message == kNavigationShown) {
                    const auto it = pending_.find(wparam);
                    if (it == pending_.end())
                        return 1;
                    // Taken out of the map before it runs, so that a callback runs at most once
                    // and may start another navigation, which adds to pending_.
                    std::function<void()> done = std::move(it->second);
                    pending_.erase(it);
                    if (done)
                        done();
                    return 1;
                }
                return 0;
        }
    }

    // Places everything anew from bounds_ and scale_, and so serves changes of either. Before
    // Create and after Destroy it does nothing, though the new values stay stored.
    void Layout() {
        dialog_system* system = shell_.system();
        if (!system || !system->is_window(window_))
            return;
        if (!picture_loaded_) {
            // Set before the load and whatever its result, so a picture that is missing or broken
            // is not read again on each resize.
            picture_loaded_ = true;
            picture_ = sources_.picture ? sources_.picture() : nullptr;
        }
        const int width = std::max(0, bounds_.width());
        const int height = std::max(0, bounds_.height());
        system->move_window(window_, {bounds_.left, bounds_.top});
        system->size_window(window_, {width, height});
        // Takes a rectangle in the window's own client coordinates. Negative sizes, which a very
        // small window gives for the text rows, become 0.
        const auto place = [&](std::int32_t id, rect r) {
            const handle control = system->item(window_, id);
            system->move_window(control, {r.left, r.top});
            system->size_window(control, {std::max(0, r.width()), std::max(0, r.height())});
        };
        place(kRenditionBackground, {0, 0, width, height});
        if (picture_) {
            // Rounded down, then cut to the window: a picture 400 wide at a scale of 1.25 gives
            // 500, and in a window 480 wide the control gets 480.
            const int w = static_cast<int>(std::floor(picture_->width * scale_));
            const int h = static_cast<int>(std::floor(picture_->height * scale_));
            place(kRenditionPicture, {0, 0, std::min(w, width), std::min(h, height)});
        } else {
            // An empty rectangle takes the picture control out of view.
            place(kRenditionPicture, {});
        }
        // Both text rows are 18 pixels high and measured from the bottom edge. In a window 300
        // high the address takes 256 to 274 and the link 276 to 294.
        const int line = 18;
        place(kRenditionAddress, {8, height - 2 * line - 8, width - 8, height - line - 8});
        place(kRenditionLink, {8, height - line - 6, width - 8, height - 6});
        system->invalidate(window_, true);
    }

    // Held by reference, so the shell must outlive the view. Its dialog system may be null and is
    // asked for anew at each use.
    DialogShell& shell_;
    RenditionSources sources_;
    handle window_ = nullptr;
    rect bounds_;
    double scale_ = 1.0;
    std::u16string address_;
    std::uint32_t background_ = kGrey;
    std::shared_ptr<const platform::image> picture_;
    // Means that the load was tried, not that picture_ is set.
    bool picture_loaded_ = false;
    std::uintptr_t next_post_ = 0;
    // Callbacks whose kNavigationShown message has not arrived yet, by the number sent in wparam.
    std::map<std::uintptr_t, std::function<void()>> pending_;
};

// A list of handlers by token.
template <class Args>
class HandlerList {
public:
    // Tokens start at 1, so 0 can tell the caller that an empty handler was not added. They are
    // not reused after a removal, and as the map is ordered by token, handlers run in the order
    // they were added.
    WebEventToken Add(std::function<void(Args)> handler) {
        if (!handler)
            return 0;
        const WebEventToken token = ++next_;
        handlers_[token] = std::move(handler);
        return token;
    }
    void Remove(WebEventToken token) { handlers_.erase(token); }
    // Works on a copy of the list, so a handler may add or remove handlers while it runs. One
    // removed during the round is still called in that round. Args is a reference type in the
    // lists below, so the handlers share one object, and the caller sees what they set in it.
    void Fire(Args args) {
        std::vector<std::function<void(Args)>> now;
        for (auto& [token, handler] : handlers_)
            now.push_back(handler);
        for (auto& handler : now)
            handler(args);
    }

private:
    WebEventToken next_ = 0;
    std::map<WebEventToken, std::function<void(Args)>> handlers_;
};

// The web-view face of a RenditionView: navigations turn into label text and posted completions,
// and clicks on the link into new-window requests.
class RenditionWebView final : public WebView {
public:
    explicit RenditionWebView(std::shared_ptr<RenditionView> view) : view_(std::move(view)) {
        view_->on_link = [this](const std::u16string& address) {
            WebNewWindowArgs args;
            args.uri = address;
            new_window_.Fire(args);
            // A window the page did not take would show the address: the
            // desktop's browser does.
            if (!args.handled)
                view_->OpenAddress(address);
        };
    }
    // The controller shares the view, which can therefore outlive this object. The callback holds
    // `this` and has to go first.
    ~RenditionWebView() override { view_->on_link = nullptr; }

    // There is no script engine or message channel behind the view, so these three switches have
    // nothing to change.
    void SetScriptEnabled(bool) override {}
    void SetDefaultScriptDialogsEnabled(bool) override {}
    void SetWebMessageEnabled(bool) override {}
    // The starting handlers run inside this call; the completed ones wait for the posted message.
    // Both get the same id, counted from 1, by which a page can match them. Success is reported
    // without anything being fetched.
    HRESULT Navigate(const std::u16string& uri) override {
        const std::uint64_t id = ++next_navigation_;
        view_->SetAddress(uri);
        starting_.Fire({id, uri});
        view_->PostShown([this, id] {
            WebNavigationCompletedArgs args;
            args.navigation_id = id;
            args.success = true;
            completed_.Fire(args);
        });
        return S_OK;
    }
    // Runs no script. It looks for the quoted word 'black', then 'white', so a text with both
    // turns the rendition black. Other scripts change nothing and still return S_OK.
    HRESULT ExecuteScript(const std::u16string& script) override {
        if (script.find(u"'black'") != std::u16string::npos)
            view_->SetBackground(kBlack);
        else if (script.find(u"'white'") != std::u16string::npos)
            view_->SetBackground(kWhite);
        return S_OK;
    }
    WebEventToken AddNewWindowRequested(std::function<void(WebNewWindowArgs&)> handler) override {
        return new_window_.Add(std::move(handler));
    }
    void RemoveNewWindowRequested(WebEventToken token) override { new_window_.Remove(token); }
    WebEventToken AddNavigationStarting(
        std::function<void(const WebNavigationStartingArgs&)> handler) override {
        return starting_.Add(std::move(handler));
    }
    void RemoveNavigationStarting(WebEventToken token) override { starting_.Remove(token); }
    WebEventToken AddNavigationCompleted(
        std::function<void(const WebNavigationCompletedArgs&)> handler) override {
        return completed_.Add(std::move(handler));
    }
    void RemoveNavigationCompleted(WebEventToken token) override { completed_.Remove(token); }

private:
    std::shared_ptr<RenditionView> view_;
    std::uint64_t next_navigation_ = 0;
    HandlerList<WebNewWindowArgs&> new_window_;
    HandlerList<const WebNavigationStartingArgs&> starting_;
    HandlerList<const WebNavigationCompletedArgs&> completed_;
};

// Owns the rendition's lifetime: its end closes the window, even while a caller still holds the
// WebView from View().
class RenditionController final : public WebController {
public:
    RenditionController(DialogShell& shell, std::shared_ptr<RenditionView> view)
        : shell_(shell),
          view_(std::move(view)),
          web_view_(std::make_shared<RenditionWebView>(view_)) {}
    ~RenditionController() override { Close(); }

    void SetBounds(rect bounds) override { view_->SetBounds(bounds); }
    // At a zoom of 0.5 on a screen with a DPI scale of 1.5 the picture is drawn at 0.75. Without a
    // dialog system the DPI scale counts as 1.
    void SetZoomFactor(double factor) override {
        dialog_system* system = shell_.system();
        view_->SetScale(factor * (system ? system->dpi_scale() : 1.0f));
    }
    std::shared_ptr<WebView> View() override { return web_view_; }
    WebEventToken AddAcceleratorKeyPressed(
        std::function<void(WebAcceleratorKeyArgs&)> handler) override {
        // Keys reach the dialogs, not the rendition: nothing fires.
        return keys_.Add(std::move(handler));
    }
    void RemoveAcceleratorKeyPressed(WebEventToken token) override { keys_.Remove(token); }
    void Close() override { view_->Destroy(); }

private:
    DialogShell& shell_;
    // Must stay declared before web_view_: members are initialised in declaration order, and
    // web_view_ is built from this one.
    std::shared_ptr<RenditionView> view_;
    std::shared_ptr<RenditionWebView> web_view_;
    HandlerList<WebAcceleratorKeyArgs&> keys_;
};

class RenditionEnvironment final : public WebEnvironment {
public:
    RenditionEnvironment(DialogShell& shell, RenditionSources sources)
        : shell_(shell), sources_(std::move(sources)) {}

    // The completion runs before this returns, so the caller must be ready for it. When the window
    // cannot be made, the result is E_FAIL and the completion is not called.
    HRESULT CreateController(handle parent, WebControllerCompletion completion) override {
        // The sources are copied, not moved, so the same environment can make further controllers.
        auto view = std::make_shared<RenditionView>(shell_, sources_);
        if (!view->Create(parent))
            return E_FAIL;
        if (completion)
            completion(S_OK, std::make_shared<RenditionController>(shell_, std::move(view)));
        return S_OK;
    }

private:
    DialogShell& shell_;
    RenditionSources sources_;
};

class RenditionProvider final : public WebEnvironmentProvider {
public:
    RenditionProvider(DialogShell& shell, RenditionSources sources)
        : shell_(shell), sources_(std::move(sources)) {}

    // The first argument is ignored, and the completion runs inside the call.
    HRESULT CreateEnvironment(const std::u16string&, WebEnvironmentCompletion completion) override {
        if (completion)
            completion(S_OK, std::make_shared<RenditionEnvironment>(shell_, sources_));
        return S_OK;
    }

private:
    DialogShell& shell_;
    RenditionSources sources_;
};

// The browser-control face of the same view. It reports through event sinks with a cancel flag,
// where the web view uses handler lists.
class RenditionBrowser final : public WebBrowserControl {
public:
    RenditionBrowser(DialogShell& shell, std::shared_ptr<RenditionView> view)
        : shell_(shell), view_(std::move(view)) {
        view_->on_link = [this](const std::u16string& address) {
            BrowserEventParams params;
            params.url = address;
            Fire(kDispNewWindow3, params);
            if (!params.cancel)
                view_->OpenAddress(address);
        };
    }
    // Detaches the callback that holds `this` before the window is destroyed.
    ~RenditionBrowser() override {
        view_->on_link = nullptr;
        view_->Destroy();
    }

    HRESULT GetOpticalZoom(std::int32_t* percent) override {
        if (!percent)
            return E_POINTER;
        *percent = zoom_;
        return S_OK;
    }
    HRESULT SetOpticalZoom(std::int32_t percent) override {
        zoom_ = percent;
        // Divided by 100.0 to keep the fraction: 150 gives 1.5, where integer division would give
        // 1. Unlike the controller's zoom, no DPI scale is applied here.
        view_->SetScale(percent / 100.0);
        return S_OK;
    }
    HRESULT Navigate(const std::u16string& uri) override {
        BrowserEventParams before;
        before.url = uri;
        // Sinks see the address before anything changes. If one cancels, the old address stays, no
        // completion is posted and the result is still S_OK.
        Fire(kDispBeforeNavigate2, before);
        if (before.cancel)
            return S_OK;
        view_->SetAddress(uri);
        view_->PostShown([this, uri] {
            BrowserEventParams done;
            done.url = uri;
            Fire(kDispNavigateComplete2, done);
        });
        return S_OK;
    }
    bool Busy() override { return false; }
    HRESULT SetBodyBackground(std::uint32_t colour) override {
        view_->SetBackground(colour);
        return S_OK;
    }
    // Keeps the bare pointer without owning it, so a sink must be disconnected before it is
    // destroyed. Cookies start at 1; 0 means that a null sink was refused. A sink connected twice
    // has two cookies and gets each event twice.
    std::uint32_t Connect(BrowserEventSink* sink) override {
        if (!sink)
            return 0;
        sinks_[++next_cookie_] = sink;
        return next_cookie_;
    }
    void Disconnect(std::uint32_t cookie) override { sinks_.erase(cookie); }

private:
    void Fire(std::int32_t id, BrowserEventParams& params) {
        std::vector<BrowserEventSink*> now;
        for (auto& [cookie, sink] : sinks_)
            now.push_back(sink);
        for (BrowserEventSink* sink : now) {
            // An earlier sink in this round may have disconnected a later one, which may be gone
            // by now. The pointer is therefore looked up in sinks_ by value, without touching the
            // object, before it is called.
            if (std::find_if(sinks_.begin(), sinks_.end(), [sink](const auto& entry) {
                    return entry.second == sink;
                }) != sinks_.end()) {
                sink->Invoke(id, params);
            }
        }
    }

    DialogShell& shell_;
    std::shared_ptr<RenditionView> view_;
    std::int32_t zoom_ = 100;
    std::uint32_t next_cookie_ = 0;
    std::map<std::uint32_t, BrowserEventSink*> sinks_;
};

}  // namespace

// The provider keeps the sources and copies them into each environment it makes.
std::unique_ptr<WebEnvironmentProvider> MakeRenditionProvider(DialogShell& shell,
                                                              RenditionSources sources) {
    return std::make_unique<RenditionProvider>(shell, std::move(sources));
}

// Returns null when there is no dialog system, when the host is not a window or when the
// rendition's window cannot be made. The control it returns destroys that window when its last
// owner lets go.
std::shared_ptr<WebBrowserControl> MakeRenditionBrowser(DialogShell& shell, handle host,
                                                        RenditionSources sources) {
    dialog_system* system = shell.system();
    if (!system || !system->is_window(host))
        return nullptr;
    auto view = std::make_shared<RenditionView>(shell, std::move(sources));
    if (!view->Create(host))
        return nullptr;
    return std::make_shared<RenditionBrowser>(shell, std::move(view));
}

RenditionSources ProgramRenditionSources() {
    RenditionSources sources;
    // Reads and decodes when called, which a view does once, at its first layout. No bytes give
    // null without a log line; bytes that do not decode give null and a line with the reason.
    sources.picture = []() -> std::shared_ptr<const platform::image> {
        const std::vector<std::uint8_t> bytes = ReadProgramDesignPicture();
        if (bytes.empty())
            return nullptr;
        auto picture = std::make_shared<platform::image>();
        std::string why;
        if (!platform::decode_image(bytes, picture.get(), &why)) {
            LogPrintfW(u"%s: %s \"%s\"", u"InfoPage", why, u"back.jpg");
            return nullptr;
        }
        return picture;
    };
    sources.open = [](const std::u16string& address) { return platform::shell_open(address); };
    return sources;
}

}  // namespace shell
