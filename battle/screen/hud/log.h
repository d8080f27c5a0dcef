#pragma once

// The battle log on screen. The dynamic log shows the last few lines at the
// bottom-left corner over a dark band: a line enters at the bottom slot,
// pushes the older lines up, stays readable while it is held, then drifts
// to the top slot and fades out; when its last line has gone the node
// removes itself, and the cockpit's next line makes a new one. The stable
// log is the scrollable window over the whole history, closed with the
// cancel input. The history itself and the operations that fill and read
// it are the cockpit's (cockpit.h).
//
// Both are nodes of the battle core: made through pre-shared creation, kept
// by the core's suicider list. Frame thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"
#include "base/string.h"
#include "core/draw_bone.h"

namespace tavrin::core {
class core_t;
}
namespace tavrin::widget {
class font_text_t;
class gradation_box_t;
}  // namespace tavrin::widget
namespace tavrin::widget::menu {
class menu_t;
}

namespace tavrin::Interface {

// One line of the battle log's history: the caller's sort key (the act
// stamp of the step that produced it) and the interned text.
struct log_entry_t {
    std::uint64_t key = 0;
    basic_string_t<char16_t> text;
};

// The dynamic log's geometry and times.
namespace dynamic_log {
inline constexpr double kHoldSeconds = 2.0;
// Slots are numbered from the top; the bottom slot is kBottomSlot.
inline constexpr double kBottomSlot = 5.0;
inline constexpr float kSlotPixels = 24.0f;
inline constexpr std::size_t kMostLines = 5;
inline constexpr std::uint32_t kTextSize = 20;
// The band behind the lines, relative to the bottom-left corner.
inline constexpr float kBandTop = -144.0f;
inline constexpr float kBandWidth = 1280.0f;
inline constexpr float kBandMargin = 48.0f;
inline constexpr std::uint32_t kBandColour = 0x80000000u;
inline constexpr std::uint32_t kBandFadeColour = 0x00000000u;
inline constexpr float kBandGradient = 24.0f;
// The node's alpha moves toward its target at these rates per second.
inline constexpr double kFadeInRate = 5.0;
inline constexpr double kFadeOutRate = 2.0;
}  // namespace dynamic_log

class dynamic_log_t : public tavrin::suicider::node_t,
                      public tavrin::advancer::node_t,
                      public tavrin::draw::has_children_t,
                      public tavrin::pre_shared::enable_pre_shared_from_this<dynamic_log_t> {
public:
    struct line_t {
        // While it lives the line stays as if it were still held.
        std::weak_ptr<const void> keeper;
        double hold = dynamic_log::kHoldSeconds;  // seconds left
        double position = dynamic_log::kBottomSlot;
        std::shared_ptr<tavrin::widget::font_text_t> text;

        // Stores `p` and stands the text's bottom-left corner (p - 5) slots
        // above the screen's bottom edge.
        void set_position(double p);
        // Held or kept alive by its keeper.
        bool kept() const { return hold > 0.0 || !keeper.expired(); }
    };

    // Invisible at first (alpha 0), at the screen's bottom-left corner;
    // registered in the core's draw and advancer containers and owned by its
    // suicider list.
    dynamic_log_t(const std::shared_ptr<dynamic_log_t>& self, tavrin::core::core_t& core);
    ~dynamic_log_t() override;

    // Moves every line up at least one slot (the newest to slot 4, the one
    // before to 3, ...), holds the held lines again for the whole hold
    // time, keeps at most four of them (dropping the oldest) and adds the
    // new line at the bottom slot.
    line_t& push_line(const basic_string_t<char16_t>& text, std::weak_ptr<const void> keeper);

    // On running steps only: counts the hold times down, lets the lines
    // that are no longer kept rise toward their slots and fade out above
    // slot 1, fades the whole log toward its target alpha (in at 5, out at
    // 2 per second) and fits the band to the lines. Removes itself when no
    // line is left.
    void advance(const tavrin::advancer::state_t& step) override;

    const std::deque<line_t>& lines() const { return lines_; }
    const std::shared_ptr<tavrin::widget::gradation_box_t>& background() const {
        return background_;
    }

private:
    std::deque<line_t> lines_;
    std::shared_ptr<tavrin::widget::gradation_box_t> background_;
    tavrin::core::core_t* core_;
};

// A box or window that shows itself through a menu widget.
class has_menu_t {};

// The stable log's window and its input.
namespace stable_log {
inline constexpr std::int32_t kInputPriority = static_cast<std::int32_t>(0x80000005u);
inline constexpr std::int32_t kFontSize = 17;
inline constexpr float kWidth = 850.0f;
inline constexpr std::int32_t kRows = 20;
inline constexpr std::int32_t kRowPitch = 140;
// The battle text (group 0) of the heading; its one number is the count of
// entries.
inline constexpr std::int32_t kHeadingKey = 19;
}  // namespace stable_log

class stable_log_t : public has_menu_t,
                     public tavrin::suicider::node_t,
                     public tavrin::suicider::has_on_suicide,
                     public tavrin::pre_shared::enable_pre_shared_from_this<stable_log_t> {
public:
    // The window over `history`, opened on its first row when `first` is
    // above 0, else on its last; the cancel input ("se002" through `play`)
    // closes it. The menu is drawn by the core's draw container and the log
    // owned by its suicider list.
    stable_log_t(const std::shared_ptr<stable_log_t>& self, tavrin::core::core_t& core,
                 std::int32_t first, std::function<void()> on_close,
                 const std::vector<log_entry_t>& history,
                 std::function<void(const char16_t*)> play);
    ~stable_log_t() override;

    // On an ordinary removal (false), calls the on-close function when set.
    void on_suicide(bool by_owner) override;

    const std::shared_ptr<tavrin::widget::menu::menu_t>& menu() const { return menu_; }

private:
    tavrin::core::core_t* core_;
    std::shared_ptr<tavrin::widget::menu::menu_t> menu_;
    std::function<void()> on_close_;
};

// `text` (a data text) with its first integer conversion (%d, %i or %u with
// flags and width) replaced by `number`; every other percent sign stays as
// it stands, so a data text can never ask for arguments it was not given.
std::u16string format_one_number(std::u16string_view text, std::int32_t number);

}  // namespace tavrin::Interface
