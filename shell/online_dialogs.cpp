#include "shell/online_dialogs.h"

#include "base/log.h"
#include "platform/path.h"
#include "platform/window.h"

namespace shell {

OnlineDialogsConfig DefaultOnlineDialogs() {
    OnlineDialogsConfig config;
    config.message_box = [](void* owner, const std::u16string& text, const std::u16string& caption,
                            std::uint32_t flags) {
        return platform::window::message_box(owner, text, caption, flags);
    };
    // A downloaded installer is a program for another system: it is never
    // run here.
    config.launch = [](const std::u16string& file, const std::u16string&) {
        LogPrintfW(u"%s: %s%s", u"CheckForUpdate", u"the update is not started on this system: ",
                   platform::display_path(file));
        return false;
    };
    config.timing = DefaultUpdateTiming();
    return config;
}

}  // namespace shell
