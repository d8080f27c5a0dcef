// The information page over the browser control (template 145): the event
// sink that zooms the page to the tab, colours its background once loaded,
// hands new windows to the system's browser and logs failed navigations.

#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "app/settings.h"
#include "base/log.h"
#include "base/ref.h"
#include "base/text/dialog_texts.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/info_page.h"
#include "shell/info_trident_sink.h"
#include "shell/options_sheet.h"

namespace shell {

namespace {

using platform::dialog::dialog_system;

// The page's timers (10 ms each): the re-zoom after a DPI change, and the
// sink's background colouring.
constexpr std::uintptr_t kRezoomTimer = 0x5A31;
// Differs from the re-zoom id because both timers can be pending on the same page, and each is
// killed by its id.
constexpr std::uintptr_t kBackgroundTimer = 0x5A32;

}  // namespace

// Connecting comes last, in the body, so the members are set before the control can send an event.
// A cookie of 0 means there is no connection to undo.
CWebEventForTrident::CWebEventForTrident(dialog_system& system, InfoPageConfig config, handle page,
                                         std::shared_ptr<WebBrowserControl> browser)
    : system_(system), config_(std::move(config)), page_(page), browser_(std::move(browser)) {
    cookie_ = browser_ ? browser_->Connect(this) : 0;
}

// Follows the COM rules: a successful answer carries a reference for the caller, and a refused one
// clears the out pointer. Both accepted interfaces are this same object.
HRESULT CWebEventForTrident::QueryInterface(Interface wanted, void** object) {
    if (!object)
        return E_POINTER;
    if (wanted == Interface::unknown || wanted == Interface::dispatch) {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t CWebEventForTrident::AddRef() {
    return ++count_;
}

// The last reference tears down in order: the timers go first because their callbacks capture
// this, then the event connection, then the object. The count is copied to a local because the
// member is gone after the delete.
std::uint32_t CWebEventForTrident::Release() {
    const std::uint32_t left = --count_;
    if (left == 0) {
        if (background_timer_)
            system_.kill_timer(page_, background_timer_);
        if (rezoom_timer_)
            system_.kill_timer(page_, rezoom_timer_);
        if (browser_ && cookie_ != 0)
            browser_->Disconnect(cookie_);
        delete this;
    }
    return left;
}

HRESULT CWebEventForTrident::GetTypeInfoCount(std::uint32_t*) {
    return S_OK;
}
HRESULT CWebEventForTrident::GetTypeInfo(std::uint32_t, std::uint32_t, void**) {
    return S_OK;
}
HRESULT CWebEventForTrident::GetIDsOfNames() {
    return S_OK;
}

// Needs a zoom_ that is either a known base factor or not-a-number, which means it must still be
// read from the control. A reading of 125 percent becomes 1.25; a failed reading leaves 1.0.
void CWebEventForTrident::FitZoom() {
    if (!browser_)
        return;
    if (std::isnan(zoom_)) {
        zoom_ = 1.0f;
        std::int32_t percent = 0;
        if (SUCCEEDED(browser_->GetOpticalZoom(&percent)))
            zoom_ = static_cast<float>(percent) / 100.0f;
    }
    // Measured on the host control, not on the page, since the host's area is what the browser
    // fills.
    const platform::dialog::rect client =
        system_.client_rect(system_.item(page_, kInfoBrowserHost));
    const std::optional<PageSize> design =
        config_.design_size ? config_.design_size() : std::nullopt;
    const float dpi = GetTopLevelDpiScale(system_, page_, config_.dpi_of);
    browser_->SetOpticalZoom(
        BrowserOpticalZoom(zoom_, {client.width(), client.height()}, design, dpi));
}

// Several DPI changes in quick succession collapse into one re-zoom, because a pending timer makes
// further calls return at once.
void CWebEventForTrident::ScheduleRezoom() {
    if (rezoom_timer_)
        return;
    rezoom_timer_ = kRezoomTimer;
    // The sink's last Release kills the timer before the sink goes.
    system_.set_timer(page_, kRezoomTimer, 10, [this](handle, std::uintptr_t) {
        // Killing the timer makes it fire once, and clearing the field lets the next DPI change
        // schedule again.
        system_.kill_timer(page_, kRezoomTimer);
        rezoom_timer_ = 0;
        FitZoom();
    });
}

// Polls every 10 ms until the control is no longer busy, then sets the background once and stops.
// A second call while polling does nothing.
void CWebEventForTrident::StartBackgroundTimer() {
    if (background_timer_)
        return;
    background_timer_ = kBackgroundTimer;
    system_.set_timer(page_, kBackgroundTimer, 10, [this](handle, std::uintptr_t) {
        if (browser_ && browser_->Busy())
            return;
        system_.kill_timer(page_, kBackgroundTimer);
        background_timer_ = 0;
        if (browser_)
            browser_->SetBodyBackground(0);
    });
}

// Exceptions are logged and stopped here, since they must not cross into the control that calls
// the sink. The control gets S_OK whatever happened.
HRESULT CWebEventForTrident::Invoke(std::int32_t dispatch_id, BrowserEventParams& params) {
    try {
        switch (dispatch_id) {
            case kDispBeforeNavigate:
            case kDispBeforeNavigate2:
                // The control goes back to 100 percent and the base is marked unread, so the next
                // FitZoom does not take the previous page's fitted zoom as its base and scale it
                // again.
                if (browser_)
                    browser_->SetOpticalZoom(100);
                zoom_ = std::numeric_limits<float>::quiet_NaN();
                break;
            case kDispNavigateComplete:
            case kDispNavigateComplete2:
                // The fit applies to both kinds of page, but the background is coloured only when
                // the network setting is on.
                FitZoom();
                if (config_.settings && config_.settings->ConnectNetwork != 0)
                    StartBackgroundTimer();
                break;
            case kDispNavigateError:
                // A fixed base of 1.0 is set, so FitZoom does not ask the control for one after a
                // failed navigation.
                zoom_ = 1.0f;
                FitZoom();
                LogNavigateErrorHead();
                if (params.status_code)
                    LogPrintfW(u"Status code: %ld", *params.status_code);
                if (params.url)
                    LogPrintfW(u"URL        : %s", *params.url);
                LogNavigateErrorEnd();
                break;
            case kDispNewWindow3:
                // Answers above 32 mean success, as with ShellExecute. Only then is the control's
                // own window cancelled; for other schemes or a failed open the event is left
                // alone.
                if (params.url &&
                    (params.url->starts_with(u"http:") || params.url->starts_with(u"https:")) &&
                    config_.open && config_.open(*params.url) > 32) {
                    params.cancel = true;
                }
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        LogPrintf("exception %s", e.what());
    } catch (...) {
        LogPrintf("exception");
    }
    return S_OK;
}

namespace {

// Held through a shared pointer so that copies of the page procedure work on the same font and
// sink.
struct BrowserPageState {
    InfoPageConfig config;
    std::unique_ptr<DialogFontHolder> font;
    Ref<CWebEventForTrident> sink;  // the page's reference
};

class BrowserPage {
public:
    BrowserPage(DialogShell& shell, InfoPageConfig config)
        : shell_(shell), state_(std::make_shared<BrowserPageState>()) {
        state_->config = std::move(config);
    }

    std::intptr_t operator()(handle page, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, page);
                return 1;
            case WM_DESTROY:
                // Dropping the page's reference here, if it is the last, kills the timers and
                // disconnects while the page handle is still at hand.
                state_->sink.reset();
                if (state_->font)
                    state_->font->reset();
                return 1;
            default:
                if (message == kPageDpiChanged) {
                    // The font is resized at once, while the zoom waits for the timer and so runs
                    // after this message has been handled.
                    if (state_->font)
                        state_->font->apply_size(wparam, true, lparam != 0);
                    if (state_->sink)
                        state_->sink->ScheduleRezoom();
                    return 1;
                }
                return 0;
        }
    }

private:
    void Init(dialog_system& system, handle page) {
        DialogTarget target(system, page);
        const FontSpec description = ApplyDialogText(&target, "145");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(page, description, false, true);
        AttachPageToSheet(shell_, page);
        // An earlier sink must go before a new one is made: both use the same timer ids on this
        // page, so a late release could kill the new sink's timers.
        state_->sink.reset();
        std::shared_ptr<WebBrowserControl> browser;
        if (state_->config.browser_for)
            browser = state_->config.browser_for(system, system.item(page, kInfoBrowserHost));
        // A missing control is logged and the page stays up without content; with no sink, later
        // DPI messages touch the font alone.
        if (!browser) {
            LogPrintfW(u"%s: %s", u"InfoBrowserPageProc", u"the browser control is not available");
            return;
        }
        // The sink takes over the new object's first reference and is connected before Navigate,
        // so it also sees the events of the first navigation.
        state_->sink = Ref<CWebEventForTrident>::adopt(
            new CWebEventForTrident(system, state_->config, page, browser));
        const std::u16string address = state_->config.url ? state_->config.url(false) : u"";
        browser->Navigate(address);
    }

    DialogShell& shell_;
    std::shared_ptr<BrowserPageState> state_;
};

}  // namespace

// Each call makes its own state, so two pages built from the same configuration do not share a
// sink or font.
platform::dialog::procedure_fn MakeInfoBrowserPage(DialogShell& shell, InfoPageConfig config) {
    return BrowserPage(shell, std::move(config));
}

}  // namespace shell
