#pragma once

// The browser control's event sink of the information page: a counted
// object connected to the control's events for as long as it lives.

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/dialog/dialog_system.h"
#include "shell/info_page.h"
#include "shell/web_host.h"

namespace shell {

class CWebEventForTrident final : public BrowserEventSink {
public:
    enum class Interface : std::uint8_t { unknown, dispatch, other };

    // Count 1 (the creator's), zoom unknown, no timers; connected to the
    // browser's events.
    CWebEventForTrident(platform::dialog::dialog_system& system, InfoPageConfig config, handle page,
                        std::shared_ptr<WebBrowserControl> browser);
    CWebEventForTrident(const CWebEventForTrident&) = delete;
    CWebEventForTrident& operator=(const CWebEventForTrident&) = delete;

    // Accepts the unknown and the dispatch interface.
    HRESULT QueryInterface(Interface wanted, void** object);
    std::uint32_t AddRef();
    // The last release kills both timers, disconnects from the browser's
    // events and frees the sink.
    std::uint32_t Release();
    // These three succeed and do nothing.
    HRESULT GetTypeInfoCount(std::uint32_t* count);
    HRESULT GetTypeInfo(std::uint32_t index, std::uint32_t locale, void** info);
    HRESULT GetIDsOfNames();
    // The control's events by dispatch id; every exception is caught and
    // logged. S_OK.
    HRESULT Invoke(std::int32_t dispatch_id, BrowserEventParams& params) override;

    // FitInfoBrowserZoom.
    void FitZoom();
    // A DPI change: FitZoom at the first tick of a 10 ms timer, unless one
    // is pending.
    void ScheduleRezoom();

    float zoom() const { return zoom_; }
    std::uint32_t cookie() const { return cookie_; }

private:
    ~CWebEventForTrident() override = default;
    void StartBackgroundTimer();

    platform::dialog::dialog_system& system_;
    InfoPageConfig config_;
    std::uint32_t count_ = 1;
    std::uint32_t cookie_ = 0;
    float zoom_ = std::numeric_limits<float>::quiet_NaN();
    std::uintptr_t background_timer_ = 0;
    std::uintptr_t rezoom_timer_ = 0;
    handle page_ = nullptr;
    std::shared_ptr<WebBrowserControl> browser_;
};

}  // namespace shell
