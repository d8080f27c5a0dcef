#include "shell/tray_port.h"

namespace {

// The window system has no notification area: nothing is ever added.
class NoTray final : public TrayPort {
public:
    bool AddIcon(void*, std::uint32_t, std::uint32_t, std::int32_t,
                 const std::u16string&) override {
        return false;
    }
    void RemoveIcon(void*, std::uint32_t) override {}
    std::uint32_t TrackMenu(void*, WindowMenu&) override { return 0; }
};

}  // namespace

TrayPort& TrayPort::Plain() {
    static NoTray plain;
    return plain;
}
