/*
 * Implements two message logs. The dynamic log stacks short-lived lines over a shaded band:
 * push_line() adds at the bottom and lifts the older ones, while advance() lets expired lines
 * drift up, fade and vanish, and ends the log when none remain. The stable log instead shows a
 * given history in a menu window that scrolls by rows and closes on cancel. Both are held by the
 * core's owned nodes and end through suicide().
 */
#include "battle/screen/hud/log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "battle/screen/hud/hud_priorities.h"
#include "core/core.h"
#include "device/texture/graphic_scene.h"
#include "gamedata/tables/bttext.h"
#include "menu/menu2/grid_menu.h"
#include "platform/format.h"
#include "widget/boxes.h"
#include "widget/font_text.h"
#include "widget/menu.h"

namespace tavrin::Interface {

namespace {

using namespace dynamic_log;

constexpr std::uint32_t kLogWhite = 0xFFFFFFFFu;

// The close button's pictures (normal, hover, pressed) and its place at the
// frame's top-right corner.
constexpr std::array<std::int32_t, 3> kCloseImages = {1021, 1022, 1023};
constexpr std::array<float, 4> kCloseOffsets = {-36.0f, -4.0f, -4.0f, 28.0f};

}  // namespace

// --- Dynamic log ---------------------------------------------------------------------

void dynamic_log_t::line_t::set_position(double p) {
    // Positions count in slots and may be fractional. kBottomSlot is y = 0 of the log, and each
    // slot of difference shifts the text by kSlotPixels.
    position = p;
    if (text)
        text->set_position({0.0f, static_cast<float>(p - kBottomSlot) * kSlotPixels});
}

dynamic_log_t::dynamic_log_t(const std::shared_ptr<dynamic_log_t>& self, tavrin::core::core_t& core)
    : tavrin::advancer::node_t(0),
      tavrin::draw::has_children_t(hud_priority::kDynamicLog, 0.0f),
      tavrin::pre_shared::enable_pre_shared_from_this<dynamic_log_t>(self),
      core_(&core) {
    // The origin sits at y = 720, so the band's lower edge and the bottom line, both at 0, are
    // placed from there. The log starts invisible and advance() raises its alpha.
    transform = tavrin::graphic::translation_matrix(0.0f, 720.0f);
    alpha = 0.0;
    background_ = std::make_shared<tavrin::widget::gradation_box_t>(
        tavrin::widget::readable_rect_t{0.0f, kBandTop, kBandWidth, 0.0f}, tavrin::widget::dir_up,
        kBandColour, kBandFadeColour, 1.0, kBandGradient);
    push_back(background_);
    core.draw_container().push_back(self);
    core.advancers().push_back(self);
    tavrin::suicider::attach(core.owned_nodes, self);
}

dynamic_log_t::~dynamic_log_t() = default;

// Makes room, then adds the new line at the bottom slot. The returned reference points into
// lines_, from which later calls remove elements, so it is for immediate use.
dynamic_log_t::line_t& dynamic_log_t::push_line(const basic_string_t<char16_t>& text,
                                                std::weak_ptr<const void> keeper) {
    // Walks from the newest line to the oldest: the newest moves to at most kBottomSlot - 1, the
    // next to at most kBottomSlot - 2. Taking the minimum leaves lines that have already risen
    // higher where they are.
    double k = 1.0;
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it, k += 1.0) {
        it->set_position(std::min(it->position, kBottomSlot - k));
        // A line still being held gets its full time again, so a burst of messages stays together.
        // One whose time has run out is not revived.
        if (it->hold > 0.0)
            it->hold = kHoldSeconds;
    }
    // Drops the oldest lines, even kept ones, until the new one fits within kMostLines.
    while (lines_.size() > kMostLines - 1)
        lines_.pop_front();
    line_t line;
    line.keeper = std::move(keeper);
    line.text = std::make_shared<tavrin::widget::font_text_t>(kTextSize, D3DXVECTOR2(0.0f, 0.0f),
                                                              kLogWhite, 1.0);
    line.text->take_text(std::u16string(text.view()));
    line.text->set_align(-1, 2);
    line.set_position(kBottomSlot);
    push_back(line.text);
    lines_.push_back(std::move(line));
    return lines_.back();
}

void dynamic_log_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.running)
        return;
    if (lines_.empty()) {
        suicide();
        return;
    }
    const double dt = step.step_time;
    if (dt > 0.0) {
        for (line_t& line : lines_)
            line.hold -= dt;
    }
    // The loop runs from the oldest line to the newest. index counts the lines that remain so far,
    // next_slot is the first slot below the last kept line, and top tracks the highest text for
    // the band.
    double index = 0.0;
    double next_slot = 1.0;
    double target_alpha = 0.0;
    float top = 0.0f;
    bool kept = false;
    for (auto it = lines_.begin(); it != lines_.end();) {
        line_t& line = *it;
        // A kept line does not move, holds the band at full alpha, and makes the lines after it
        // queue up behind it.
        if (line.kept()) {
            index += 1.0;
            next_slot = line.position + 1.0;
            target_alpha = 1.0;
            kept = true;
            top = std::min(top, line.text->position.y);
            ++it;
            continue;
        }
        // A free line rises one slot per second but not past its target. With nothing kept, the
        // first line aims for slot 0 and the second for slot 1, so the second waits there until
        // the first is gone.
        const double target_slot = kept ? next_slot : index;
        line.set_position(std::max(target_slot, line.position - dt));
        float fade_offset = 0.0f;
        if (line.position >= 1.0) {
            target_alpha = 1.0;
        } else {
            // Above slot 1 a line loses its opacity within one second. Only a line aiming for a
            // slot under 1 gets here, so lines normally fade one after another.
            const double a = std::min(1.0, line.text->opacity - dt);
            line.text->set_alpha(a);
            if (a <= 0.0) {
                // An erased line does not raise index, so the next line can already head for the
                // freed slot in this same step.
                it = lines_.erase(it);
                continue;
            }
            // The band stays at full strength until the text is half faded: opacity 0.7 gives 1,
            // opacity 0.3 gives 0.6.
            target_alpha = 2.0 * a > 1.0 ? 1.0 : std::max(target_alpha, 2.0 * a);
            // Lowers the band's edge as the line fades, three quarters of a slot at opacity 0.25,
            // so the band does not jump when the line is erased.
            fade_offset = static_cast<float>((1.0 - a) * kSlotPixels);
        }
        index += 1.0;
        top = std::min(top, line.text->position.y + fade_offset);
        if (kept)
            next_slot += 1.0;
        ++it;
    }
    // Checked again because the loop may have erased the last line.
    if (lines_.empty()) {
        suicide();
        return;
    }
    // Moves toward the target at a limited rate and stops exactly on it, so alpha cannot swing
    // around the target.
    if (target_alpha > alpha)
        alpha = std::min(target_alpha, alpha + kFadeInRate * dt);
    else if (target_alpha < alpha)
        alpha = std::max(target_alpha, alpha - kFadeOutRate * dt);
    // The band keeps at least its kBandTop height and grows when the highest line plus the margin
    // reaches beyond it.
    background_->set_rect(0.0f, std::min(kBandTop, top - kBandMargin), kBandWidth, 0.0f);
}

// --- Stable log ----------------------------------------------------------------------

std::u16string format_one_number(std::u16string_view text, std::int32_t number) {
    std::u16string format;
    format.reserve(text.size() + 8);
    bool substituted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            format.push_back(text[i]);
            continue;
        }
        if (!substituted) {
            // Accepts flags and a width, then d, i or u. Precision and length modifiers are not
            // accepted, so "%.2d" or "%ld" stays literal.
            std::size_t j = i + 1;
            while (j < text.size() &&
                   std::u16string_view(u"-+ #0").find(text[j]) != std::u16string_view::npos)
                ++j;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
                ++j;
            if (j < text.size() && (text[j] == u'd' || text[j] == u'i' || text[j] == u'u')) {
                format.append(text.substr(i, j + 1 - i));
                substituted = true;
                // Continues after the conversion letter, which has already been copied.
                i = j;
                continue;
            }
        }
        format.append(u"%%");
    }
    return platform::format(format.c_str(), number);
}

stable_log_t::stable_log_t(const std::shared_ptr<stable_log_t>& self, tavrin::core::core_t& core,
                           std::int32_t first, std::function<void()> on_close,
                           const std::vector<log_entry_t>& history,
                           std::function<void(const char16_t*)> play)
    : tavrin::pre_shared::enable_pre_shared_from_this<stable_log_t>(self),
      core_(&core),
      on_close_(std::move(on_close)) {
    using tavrin::widget::menu::menu_t;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    menu_ =
        menu_t::create(stable_log::kInputPriority, stable_log::kFontSize, false,
                       D3DXVECTOR2(nan, nan), stable_log::kWidth, stable_log::kRows, 0, 0, true);
    menu_->set_order(hud_priority::kGuide, 1.0f);
    // The heading's number is the count of history entries, not of visible rows.
    const std::u16string heading = format_one_number(
        tavrin::bttext::wide_text(tavrin::bttext::find(0, stable_log::kHeadingKey)).view(),
        static_cast<std::int32_t>(history.size()));
    menu_->set_heading(heading, kLogWhite);
    for (const log_entry_t& entry : history)
        menu_->add_item(std::u16string(entry.text.view()), 0, kLogWhite, any::CAny());
    menu_->spacing = stable_log::kRowPitch;
    // Only the sign of first matters here: a positive value requests row 0, any other -1.
    menu_->request_cursor_row(first > 0 ? 0 : -1);
    menu_->list->scrollMode = true;
    menu_->add_close_button(kCloseImages, kCloseOffsets);
    menu_->list->SetCursorAppearance(nullptr);
    menu_->first_prepare = false;
    menu_->list->ready = true;

    const std::weak_ptr<menu_t> weak_menu = menu_;
    menu_->input_hook = [weak_menu](const tavrin::inputter::state_t&, menu2::CMenu2& list,
                                    menu2::Input_ID& id, bool& repeat, bool& by_pointer) {
        switch (id) {
            case menu2::Input_Up:
            case menu2::Input_Down:
                // Up and Down scroll the list by one row, and the id is then cleared so that it no
                // longer names a cursor move.
                list.ScrollRows(id == menu2::Input_Up ? -1 : 1);
                id = static_cast<menu2::Input_ID>(-1);
                return true;
            case menu2::Input_Decide:
            case menu2::Input_Cancel:
            case menu2::Input_MouseLeft:
            case menu2::Input_MouseRight:
                return false;
            default:
                // Reaches the list as a pointer repeat: no pointer warp, and
                // nothing beyond the repeatable moves.
                repeat = true;
                by_pointer = true;
                return false;
        }
    };
    // The log owns the menu and the menu owns this handler, so a strong pointer here would form a
    // cycle and keep both alive.
    const std::weak_ptr<stable_log_t> weak_self = self;
    menu_->cancel_handler = [weak_self, play](const tavrin::inputter::state_t&, menu2::CMenu2Item*,
                                              const any::CAny*, bool) {
        if (play)
            play(u"se002");
        // Ending the log leads to on_suicide(), which tells the opener; the handler does not call
        // on_close_ itself.
        if (const std::shared_ptr<stable_log_t> live = weak_self.lock())
            live->suicide();
        return true;
    };
    // Opened and given the core's input as the message boxes are, so that
    // the cancel input reaches the window at all.
    menu_->open();
    // The menu is what the core draws and sends input to. The log object only owns it and is
    // itself attached to the core's owned nodes.
    core.draw_container().push_back(menu_);
    core.inputters().push_back(menu_);
    tavrin::suicider::attach(core.owned_nodes, self);
}

stable_log_t::~stable_log_t() = default;

void stable_log_t::on_suicide(bool by_owner) {
    // The callback runs only when the log ends by itself, not when its owner takes it down.
    if (!by_owner && on_close_)
        on_close_();
}

}  // namespace tavrin::Interface
