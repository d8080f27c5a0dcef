#pragma once

// The program's hosts of the information page. This system has no web
// engine: both hosts show a rendition of the page inside it: the page's
// picture ("back.jpg") at the page's zoom, its address and a link that
// opens the address in the desktop's browser. A navigation to an address
// succeeds once the rendition shows it; the page's background scripts
// colour the rendition.

#include <functional>
#include <memory>
#include <string>

#include "platform/image.h"
#include "shell/web_host.h"

namespace shell {

class DialogShell;

struct RenditionSources {
    // The page's picture, decoded; null when there is none.
    std::function<std::shared_ptr<const platform::image>()> picture;
    // The desktop's handler for an address: above 32 when it ran.
    std::function<int(const std::u16string&)> open;
};

// The rendition's controls inside its window.
inline constexpr std::int32_t kRenditionPicture = 2;
inline constexpr std::int32_t kRenditionAddress = 3;
inline constexpr std::int32_t kRenditionLink = 4;

// An environment provider whose environments are made at once.
std::unique_ptr<WebEnvironmentProvider> MakeRenditionProvider(DialogShell& shell,
                                                              RenditionSources sources);

// A browser control shown in the host control `host`.
std::shared_ptr<WebBrowserControl> MakeRenditionBrowser(DialogShell& shell, handle host,
                                                        RenditionSources sources);

// The program's sources: "back.jpg" of read kind 3, and platform::shell_open.
RenditionSources ProgramRenditionSources();

}  // namespace shell
