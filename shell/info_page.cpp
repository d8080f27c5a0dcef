// The information page's address, design size and zoom rules, and its two
// templates.

#include "shell/info_page.h"

#include <cmath>
#include <limits>
#include <vector>

#include "app/net/info_request.h"
#include "app/net/online_config.h"
#include "app/settings.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/files/localized_path.h"
#include "base/log.h"
#include "base/text/product_info.h"
#include "platform/image.h"
#include "platform/path.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_template;
using platform::dialog::units;
namespace style = platform::dialog::style;

// Room for the longest address the pages navigate to.
constexpr std::size_t kUrlCapacity = 2084;

// Copies each byte to one unit without decoding, so it suits ASCII text such as addresses and
// escaped queries.
std::u16string Widen(const std::string& narrow) {
    return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

// The single host control covers the page's whole area; the browser is created on it and FitZoom
// measures it.
dialog_template InfoBrowserPageTemplate() {
    dialog_template t;
    t.number = kInfoBrowserPage;
    t.units = units(2, 14, 365, 213);
    t.style = style::child | style::visible;
    t.controls = {control_template{kInfoBrowserHost, control_kind::image_view,
                                   units(0, 0, 365, 213), style::visible, u""}};
    return t;
}

// Has the same rectangle as the browser page but no host control.
dialog_template InfoWebViewPageTemplate() {
    dialog_template t;
    t.number = kInfoWebViewPage;
    t.units = units(2, 14, 365, 213);
    t.style = style::child | style::visible;
    return t;
}

// Online the address is the server, "?" and the query, and nothing else. Offline it is a file URL
// of the local index page with the same query, plus the product name as a title when that can be
// escaped.
std::u16string BuildInfoURL(const InfoUrlSources& sources, bool webview) {
    const std::string query_text = sources.query ? sources.query(sources.connect_network) : "";
    const std::u16string query = u"?" + Widen(query_text);
    if (sources.connect_network)
        return Widen(sources.server) + query;

    std::u16string path = sources.index_path ? sources.index_path() : std::u16string();
    // The program's paths begin at the root ("\home\..."); the URL's three
    // slashes already name it.
    if (!path.empty() && path.front() == u'\\')
        path.erase(0, 1);
    std::vector<char16_t> buffer(kUrlCapacity, u'\0');
    // A result of zero or less counts as an empty path, which also keeps a negative length out of
    // the string constructor.
    const int written = MakeFileUrl(buffer.data(), buffer.size(), path.c_str(), -1, webview);
    std::u16string address(buffer.data(), static_cast<std::size_t>(written > 0 ? written : 0));
    address += query;
    // Remembers where the title begins, so a failed escape can remove "&title=" again and leave an
    // address without a half-written parameter.
    const std::size_t before_title = address.size();
    address += u"&title=";
    std::vector<char16_t> title(address.begin(), address.end());
    // Zero-fills the rest up to the fixed capacity, so the escaping gets a bounded, terminated
    // buffer that already holds the address.
    title.resize(kUrlCapacity, u'\0');
    if (EscapeUrlText(title.data(), title.size(), sources.product_name.c_str())) {
        address.assign(title.data());
    } else {
        address.resize(before_title);
    }
    return address;
}

// The network switch, server and product name are read now, while the query and index path are
// callbacks run by BuildInfoURL. The local file is thus not resolved when the network is on.
InfoUrlSources ProgramInfoUrlSources() {
    InfoUrlSources sources;
    sources.connect_network = Settings.ConnectNetwork != 0;
    sources.server = Online().info_server;
    sources.query = [](bool utf8) { return BuildInfoQuery(EncodingFlag(utf8)); };
    sources.index_path = [] {
        return ResolveLocalizedPath(CreateFileName(GetReadKindTable(), 3, u"index.html"), nullptr);
    };
    sources.product_name = GetProductInfo();
    return sources;
}

std::optional<PageSize> ReadDesignSize(std::span<const std::uint8_t> bytes) {
    platform::image_info info;
    if (bytes.empty() || !platform::read_image_info(bytes, &info, nullptr))
        return std::nullopt;
    // Zero edges are refused because the zoom functions divide by this size.
    if (info.width == 0 || info.height == 0 || info.width > platform::kMaxImageEdge ||
        info.height > platform::kMaxImageEdge) {
        return std::nullopt;
    }
    return PageSize{static_cast<std::int32_t>(info.width), static_cast<std::int32_t>(info.height)};
}

// The first call reads the picture and later calls reuse the outcome. A failure is remembered too,
// so a missing or unreadable picture is not tried again on each zoom.
std::optional<PageSize> InfoPageSize::Get() {
    if (state_ == State::unread) {
        ++reads_;
        const std::vector<std::uint8_t> bytes = read_ ? read_() : std::vector<std::uint8_t>();
        const std::optional<PageSize> size = ReadDesignSize(bytes);
        state_ = size ? State::known : State::failed;
        if (size)
            size_ = *size;
    }
    if (state_ == State::known)
        return size_;
    return std::nullopt;
}

// Any failure gives an empty vector, which ReadDesignSize turns into no design size. The bytes are
// copied out because the loaded block is released on return.
std::vector<std::uint8_t> ReadProgramDesignPicture() {
    const char16_t* path = CreateFileName(GetReadKindTable(), 3, u"back.jpg");
    if (!path || !FileExists(path, nullptr, nullptr))
        return {};
    const platform::local_buffer block = LoadLocalizedFileOwned(path, kDesignPictureMaxBytes);
    if (!block)
        return {};
    const auto* first = reinterpret_cast<const std::uint8_t*>(block.data());
    return std::vector<std::uint8_t>(first, first + block.size());
}

// Converts the client area to unscaled pixels and takes the tighter direction so the whole design
// fits. A 960 x 600 client at 1.5 over an 800 x 600 design gives 0.8 across and about 0.67 down,
// so 0.67.
double WebViewZoom(platform::dialog::size client, DpiPair dpi, std::optional<PageSize> design) {
    if (!design)
        return 1.0;
    const double across = client.width / static_cast<double>(dpi.x) / design->width;
    const double down = client.height / static_cast<double>(dpi.y) / design->height;
    // A zero DPI makes a quotient infinite or not a number; that direction is then dropped, and
    // 1.0 remains if both are.
    const bool across_ok = std::isfinite(across);
    const bool down_ok = std::isfinite(down);
    if (across_ok && down_ok)
        return std::min(across, down);
    if (across_ok)
        return across;
    if (down_ok)
        return down;
    return 1.0;
}

// With a design, the factor scales the tighter fit: 1.25 with a 600 x 300 client over 800 x 600
// gives 1.25 * 0.5 * 100 = 62.5, so 62. Without one, the DPI scale takes the fit's place: 1.0 at
// 1.5 gives 150.
std::int32_t BrowserOpticalZoom(float factor, platform::dialog::size client,
                                std::optional<PageSize> design, float dpi) {
    double target = 0.0;
    if (design) {
        const double scale = std::min(client.width / static_cast<double>(design->width),
                                      client.height / static_cast<double>(design->height));
        target = static_cast<double>(factor) * scale * 100.0;
    } else {
        target = static_cast<double>(factor) * static_cast<double>(dpi) * 100.0;
    }
    // Rounded down; a target that is no number (a zero-sized client over
    // a design, say) keeps the control at 100 percent.
    if (!std::isfinite(target))
        return 100;
    target = std::floor(target);
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined behaviour.
    if (target <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (target >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(target);
}

// Climbs through parents while the window has the child style and stops at the first that lacks
// it, has no parent or is unknown to the dialog system. The DPI is asked of that window, and its
// vertical value is used.
float GetTopLevelDpiScale(const platform::dialog::dialog_system& system, handle window,
                          const std::function<DpiPair(handle)>& dpi_of) {
    handle reached = window;
    while (reached) {
        const platform::dialog::window_state* s = system.state(reached);
        if (!s || !s->parent || (s->style & style::child) == 0)
            break;
        reached = s->parent;
    }
    if (dpi_of)
        return dpi_of(reached).y;
    return system.dpi_scale();
}

// The status is the index into the table, so the order of the texts must not change: 7 gives
// "Timeout.". The last valid value is 18; negative or larger ones give null.
const char16_t* WebErrorStatusText(std::int32_t status) {
    static constexpr const char16_t* kTexts[] = {
        u"Unknown.",
        u"Certificate common name is incorrect.",
        u"Certificate expired.",
        u"Client certificate contains errors.",
        u"Certificate revoked.",
        u"Certificate is invalid.",
        u"Server unreachable.",
        u"Timeout.",
        u"Error http invalid server response.",
        u"Connection aborted.",
        u"Connection reset.",
        u"Disconnected.",
        u"Cannot connect.",
        u"Host name not resolved.",
        u"Operation canceled.",
        u"Redirect failed.",
        u"Unexpected error.",
        u"Valid authentication credentials required.",
        u"Valid proxy authentication required.",
    };
    if (status < 0 || status >= static_cast<std::int32_t>(std::size(kTexts)))
        return nullptr;
    return kTexts[status];
}

// Opens the log block that LogNavigateErrorEnd closes with an empty line; the sink writes the
// status code and URL between the two.
void LogNavigateErrorHead() {
    if (LogEnabled != 0)
        LogLineA("[Infomation Navigate error]");
}

void LogNavigateErrorEnd() {
    if (LogEnabled != 0)
        LogPrintfW(u"");
}

}  // namespace shell
