#pragma once

// The "Notice" tab of the start-up dialog: the information page. Its
// address (the information server's page for this product, or the notice
// page of the "doc" folder), the design size of its picture "back.jpg",
// the zoom that fits a page of that size into the tab, and the two page
// procedures (template 236 over a web-view host, template 145 over the
// browser control).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "shell/web_host.h"

struct ShellSettings;

namespace shell {

class DialogShell;

inline constexpr std::int32_t kInfoBrowserPage = 145;
inline constexpr std::int32_t kInfoWebViewPage = 236;
// The browser control's host in template 145.
inline constexpr std::int32_t kInfoBrowserHost = 1297;

platform::dialog::dialog_template InfoBrowserPageTemplate();
platform::dialog::dialog_template InfoWebViewPageTemplate();

// --- The address --------------------------------------------------------

struct InfoUrlSources {
    bool connect_network = false;
    // The information server's address (ends in "/").
    std::string server;
    // BuildInfoQuery with the encoding flag.
    std::function<std::string(bool utf8)> query;
    // The resolved path of "index.html" of read kind 3 (language folder
    // first), in the program's form.
    std::function<std::u16string()> index_path;
    std::u16string product_name;
};

// BuildInfoURL: with the network on, the server's address and "?" and the
// query (encoding flag set); off, the file URL of the notice page (escaped
// when `webview`) and "?" and the query, then "&title=" and the escaped
// product name, left out again when the escaping fails.
std::u16string BuildInfoURL(const InfoUrlSources& sources, bool webview);

// The program's sources: "ConnectNetwork", the configured server, the
// query of this program and the program's "doc" folder.
InfoUrlSources ProgramInfoUrlSources();

// --- The design size ------------------------------------------------------

struct PageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// The largest "back.jpg" read for its size.
inline constexpr std::uint32_t kDesignPictureMaxBytes = 32u << 20;

// The size in the header of an image file's bytes; none for bytes that are
// not a readable image or give a zero side.
// Mend: the header is checked before it is trusted (a damaged picture gives
// no design size, never a read past its bytes).
std::optional<PageSize> ReadDesignSize(std::span<const std::uint8_t> bytes);

// GetInfoPageSize's record: read once, then known or failed.
class InfoPageSize {
public:
    // `read` gives the picture's bytes (empty when there is none).
    explicit InfoPageSize(std::function<std::vector<std::uint8_t>()> read)
        : read_(std::move(read)) {}
    std::optional<PageSize> Get();
    int reads() const { return reads_; }

private:
    enum class State : std::uint8_t { unread, known, failed };
    std::function<std::vector<std::uint8_t>()> read_;
    State state_ = State::unread;
    PageSize size_;
    int reads_ = 0;
};

// The bytes of "back.jpg" of read kind 3, language folder first (at most
// kDesignPictureMaxBytes); empty when it cannot be read.
std::vector<std::uint8_t> ReadProgramDesignPicture();

// --- Zoom -----------------------------------------------------------------

struct DpiPair {
    float x = 1.0f;
    float y = 1.0f;
};

// The web view's zoom: min(client w / dpi x / design w, client h / dpi y /
// design h), a ratio that is no finite number ignored; 1.0 without a
// design size or when neither ratio can be had.
double WebViewZoom(platform::dialog::size client, DpiPair dpi, std::optional<PageSize> design);

// The browser control's optical zoom in percent, rounded down: factor x
// min(client w / design w, client h / design h) x 100 with a design size,
// factor x dpi x 100 without.
std::int32_t BrowserOpticalZoom(float factor, platform::dialog::size client,
                                std::optional<PageSize> design, float dpi);

// GetTopLevelDpiScale: the vertical DPI scale of the window reached by
// climbing from `window` through its parents while the window is a child.
float GetTopLevelDpiScale(const platform::dialog::dialog_system& system, handle window,
                          const std::function<DpiPair(handle)>& dpi_of);

// --- Logging --------------------------------------------------------------

// The text of a web error status (0 to 18), or null for another.
const char16_t* WebErrorStatusText(std::int32_t status);

// A failed navigation's log entry: its first line "[Infomation Navigate
// error]" (narrow text) and its closing empty line, each only while
// logging is on. The text keeps its spelling: log readers look for it.
void LogNavigateErrorHead();
void LogNavigateErrorEnd();

// --- The pages ------------------------------------------------------------

struct InfoPageConfig {
    ShellSettings* settings = nullptr;  // "ConnectNetwork"
    // BuildInfoURL with the web-view flag.
    std::function<std::u16string(bool webview)> url;
    // GetInfoPageSize.
    std::function<std::optional<PageSize>()> design_size;
    // The DPI scale of a window's screen.
    std::function<DpiPair(handle)> dpi_of;
    // The system's default action for an address: above 32 when it ran.
    std::function<int(const std::u16string&)> open;
    // The browser control of the host control 1297 of a page; null when
    // there is none.
    std::function<std::shared_ptr<WebBrowserControl>(platform::dialog::dialog_system&, handle host)>
        browser_for;
};

// What the web-view page is made with (WM_INITDIALOG's parameter points to
// it for the duration of the call).
struct WebViewPageParam {
    std::intptr_t flag = 0;
    std::shared_ptr<WebEnvironment> environment;
};

// InfoWebViewPageProc and InfoBrowserPageProc over `config`.
platform::dialog::procedure_fn MakeInfoWebViewPage(DialogShell& shell, InfoPageConfig config);
platform::dialog::procedure_fn MakeInfoBrowserPage(DialogShell& shell, InfoPageConfig config);

}  // namespace shell
