#pragma once

// The two small modal boxes that any mode on a core can open: the notice
// box shows a message of one or more lines and closes on decide or cancel;
// the query box asks yes or no (also answered with the keys Y and N). The
// caller keeps the weak pointer a maker returns and learns of the end only
// through its on-close function, which runs after the closing sound when
// the box removes itself, and never when the core's suicider list is
// cleared wholesale (the mode ends).
//
// Each box is a menu widget in the core's draw and inputter containers,
// owned by the core's suicider list (the box keeps its menu alive). Made
// through pre-shared creation. Frame thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"
#include "base/string.h"
#include "battle/screen/hud/log.h"

namespace tavrin::core {
class core_t;
}

namespace tavrin::Interface {

// Plays a sound effect by name at volume 1.0; empty plays nothing.
using msgbox_sound_t = std::function<void(const char16_t*)>;

namespace msgbox {
inline constexpr std::int32_t kInputPriority = static_cast<std::int32_t>(0x80000003u);
inline constexpr std::int32_t kFontSize = 25;
inline constexpr std::int32_t kDrawPriority = 0x7FFFFF83;
inline constexpr const char16_t* kIcons = u"battle\\bt_icons16";
// Format flags of a notice's item line ("+..."), of its other lines.
inline constexpr std::uint32_t kItemFlags = 0x41A;
inline constexpr std::uint32_t kLineFlags = 0x1A;
inline constexpr std::uint32_t kHeadingColour = 0xFF00FFFFu;
// The battle texts (group 0) of the default yes label and of the no row.
inline constexpr std::int32_t kYesKey = 1;
inline constexpr std::int32_t kNoKey = 2;
// The query box's keys: Y decides, N cancels.
inline constexpr std::uint32_t kYesVirtualKey = 0x59;
inline constexpr std::uint32_t kNoVirtualKey = 0x4E;
// A shift of 1 moves a box by half the virtual screen's width.
inline constexpr float kShiftPixels = 640.0f;
}  // namespace msgbox

class notice_msgbox_t : public has_menu_t,
                        public tavrin::suicider::node_t,
                        public tavrin::suicider::has_on_suicide,
                        public tavrin::pre_shared::enable_pre_shared_from_this<notice_msgbox_t> {
public:
    // One row per line of `message` (split at line feeds, a carriage return
    // before one dropped with it, an empty last piece left out); a line
    // that begins with "+" is an item of the text after it. `shift` moves
    // the box by 640 x shift pixels. An empty message makes nothing: the box
    // is not registered and dies with its maker's pointer.
    notice_msgbox_t(const std::shared_ptr<notice_msgbox_t>& self, tavrin::core::core_t& core,
                    const basic_string_t<char16_t>& message, std::function<void()> on_close,
                    float shift, msgbox_sound_t play);
    ~notice_msgbox_t() override;

    // On an ordinary removal: "se001" when decided, else "se002"; then the
    // on-close function.
    void on_suicide(bool by_owner) override;

    const std::shared_ptr<tavrin::widget::menu::menu_t>& menu() const { return menu_; }
    bool decided() const { return decided_; }

private:
    tavrin::core::core_t* core_;
    std::shared_ptr<tavrin::widget::menu::menu_t> menu_;
    bool decided_ = false;
    std::function<void()> on_close_;
    msgbox_sound_t play_;
};

class query_msgbox_t : public has_menu_t,
                       public tavrin::suicider::node_t,
                       public tavrin::suicider::has_on_suicide,
                       public tavrin::pre_shared::enable_pre_shared_from_this<query_msgbox_t> {
public:
    // `heading` over a yes row (`label`, or the default label when empty)
    // and a no row; the cursor starts on yes when `yes_default`.
    query_msgbox_t(const std::shared_ptr<query_msgbox_t>& self, tavrin::core::core_t& core,
                   const basic_string_t<char16_t>& heading, const basic_string_t<char16_t>& label,
                   std::function<void(bool)> on_close, bool yes_default, msgbox_sound_t play);
    ~query_msgbox_t() override;

    // On an ordinary removal: "se001" and true for yes, else "se002" and
    // false.
    void on_suicide(bool by_owner) override;

    const std::shared_ptr<tavrin::widget::menu::menu_t>& menu() const { return menu_; }
    bool yes_default() const { return yes_default_; }
    bool answer() const { return answer_; }

private:
    tavrin::core::core_t* core_;
    std::shared_ptr<tavrin::widget::menu::menu_t> menu_;
    bool yes_default_;
    bool answer_ = false;
    std::function<void(bool)> on_close_;
    msgbox_sound_t play_;
};

// The makers: the box on `core`, as a weak pointer that expires when it
// closes. The text-key form shows the battle text (group 0) of `key`,
// unshifted; the short query form has the default yes label.
std::weak_ptr<notice_msgbox_t> make_notice_msgbox(tavrin::core::core_t& core,
                                                  const basic_string_t<char16_t>& message,
                                                  std::function<void()> on_close, float shift,
                                                  msgbox_sound_t play);
std::weak_ptr<notice_msgbox_t> make_notice_msgbox(tavrin::core::core_t& core, std::int32_t key,
                                                  std::function<void()> on_close,
                                                  msgbox_sound_t play);
std::weak_ptr<query_msgbox_t> make_query_msgbox(tavrin::core::core_t& core,
                                                const basic_string_t<char16_t>& heading,
                                                const basic_string_t<char16_t>& label,
                                                std::function<void(bool)> on_close,
                                                bool yes_default, msgbox_sound_t play);
std::weak_ptr<query_msgbox_t> make_query_msgbox(tavrin::core::core_t& core,
                                                const basic_string_t<char16_t>& heading,
                                                std::function<void(bool)> on_close,
                                                bool yes_default, msgbox_sound_t play);

}  // namespace tavrin::Interface
