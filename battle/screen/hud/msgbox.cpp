/*
 * Fills a menu widget with rows and lets its input end a modal box exactly once. Each constructor
 * builds and opens the menu, installs the decide and cancel handlers, and as its last step hands
 * the menu and the box to the core. A handler first lets the box note its outcome and then has it
 * remove itself; on_suicide reads that outcome to choose the sound and to call the caller's
 * function. The box holds its menu strongly, while the handlers in the menu hold the box weakly.
 */
#include "battle/screen/hud/msgbox.h"

#include <limits>
#include <string>
#include <utility>

#include "app/shell_state.h"
#include "base/any.h"
#include "core/core.h"
#include "device/input/input_devices.h"
#include "gamedata/tables/bttext.h"
#include "menu/menu2/grid_menu.h"
#include "widget/menu.h"

namespace tavrin::Interface {

namespace {

using tavrin::widget::menu::menu_t;

constexpr std::uint32_t kBoxWhite = 0xFFFFFFFFu;

// Both boxes' menu: centred, sized to its rows, over the blurred
// background, with the inline icons of the battle.
std::shared_ptr<menu_t> make_menu() {
    // The coordinates and the argument after them are passed as NaN, not as numbers, so a fixed
    // position or width must not be read back from here.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::shared_ptr<menu_t> menu = menu_t::create(msgbox::kInputPriority, msgbox::kFontSize, false,
                                                  D3DXVECTOR2(nan, nan), nan, -1, 0, 0, true);
    menu->set_icons(msgbox::kIcons);
    return menu;
}

// Drawn above the HUD, given input, owned by the core's suicider list.
void register_box(tavrin::core::core_t& core, const std::shared_ptr<menu_t>& menu,
                  const std::shared_ptr<tavrin::suicider::node_t>& box) {
    // The attach gives the box its lasting owner: the makers return only a weak pointer, which
    // would otherwise expire at once.
    core.draw_container().push_back(menu);
    core.inputters().push_back(menu);
    tavrin::suicider::attach(core.owned_nodes, box);
}

// The layout the boxes start with: no first-layout pass of the menu's own
// (the list is marked ready here), the view a reader scrolls, no cursor
// highlight.
void settle(menu_t& menu) {
    // The notice box alone uses this; the query box keeps its cursor highlight, since the cursor's
    // row matters there.
    menu.first_prepare = false;
    menu.list->ready = true;
    menu.list->scrollMode = true;
    menu.list->SetCursorAppearance(nullptr);
}

// Hands out a reference, which no box keeps: the constructors copy the characters into their rows.
const basic_string_t<char16_t>& battle_text(std::int32_t key) {
    return tavrin::bttext::wide_text(tavrin::bttext::find(0, key));
}

// Decide and cancel both close a box; the handled input was taken by the
// menu (its input step disables the input once an event was delivered).
template <class Box>
menu_t::handler_t closing_handler(const std::shared_ptr<Box>& self, tavrin::core::core_t& core,
                                  std::function<void(Box&, const any::CAny*)> before) {
    // A strong pointer here would close the ring box, menu, handler, box, and none of them would
    // ever be freed.
    const std::weak_ptr<Box> weak = self;
    tavrin::core::core_t* owner = &core;
    return [weak, owner, before = std::move(before)](
               const tavrin::inputter::state_t&, menu2::CMenu2Item*, const any::CAny* data, bool) {
        // The locked pointer keeps the box alive through its own suicide(), which gives up the
        // owner's hold on it.
        const std::shared_ptr<Box> box = weak.lock();
        if (!box)
            return true;
        // This has to run before suicide(), because on_suicide reads the flag that it sets.
        if (before)
            before(*box, data);
        owner->acknowledge_click();
        box->suicide();
        return true;
    };
}

}  // namespace

// --- Notice ---------------------------------------------------------------------------

notice_msgbox_t::notice_msgbox_t(const std::shared_ptr<notice_msgbox_t>& self,
                                 tavrin::core::core_t& core,
                                 const basic_string_t<char16_t>& message,
                                 std::function<void()> on_close, float shift, msgbox_sound_t play)
    : tavrin::pre_shared::enable_pre_shared_from_this<notice_msgbox_t>(self),
      core_(&core),
      on_close_(std::move(on_close)),
      play_(std::move(play)) {
    // menu_ stays null on this path, so menu() returns null, and on_close never runs: a caller
    // must not wait for it.
    if (message.empty())
        return;
    menu_ = make_menu();
    const std::u16string_view text = message.view();
    std::size_t start = 0;
    // Stopping at start == size leaves out the empty piece after a final line feed: "a\n" gives
    // one row, while "a\n\nb" gives three, the middle one empty.
    while (start < text.size()) {
        const std::size_t feed = text.find(u'\n', start);
        std::size_t end = feed == std::u16string_view::npos ? text.size() : feed;
        // Without end > start an empty line would look at the character before it, or at index -1
        // when the text begins with a line feed. A carriage return with no line feed after it
        // stays in the row.
        if (feed != std::u16string_view::npos && end > start && text[end - 1] == u'\r')
            --end;
        const std::u16string line(text.substr(start, end - start));
        // For "+Yes\r\nno" the feed is at 5 and end drops to 4, so the first line is "+Yes" and
        // becomes the item "Yes"; start moves to 6 and "no" becomes a plain line.
        if (!line.empty() && line[0] == u'+')
            menu_->add_item(line.substr(1), msgbox::kItemFlags, kBoxWhite, any::CAny());
        else
            menu_->add_item_ex(-1, line, msgbox::kLineFlags, kBoxWhite, any::CAny());
        if (feed == std::u16string_view::npos)
            break;
        start = feed + 1;
    }
    menu_->set_order(msgbox::kDrawPriority, 1.0f);
    menu_->open();
    settle(*menu_);
    // Rows count from 0, so -1 names none of them.
    menu_->request_cursor_row(-1);
    // The shift is added to the position the menu holds by now, so this must not move up before
    // the menu has one: NaN plus an offset stays NaN. A shift of -0.5 lowers x by 320 and leaves y
    // alone.
    if (shift != 0.0f)
        menu_->set_position({menu_->position.x + msgbox::kShiftPixels * shift, menu_->position.y});
    // Cancel passes no function to run first, so decided_ stays false and the closing sound is
    // "se002".
    menu_->cancel_handler = closing_handler<notice_msgbox_t>(self, core, {});
    menu_->decide_handler = closing_handler<notice_msgbox_t>(
        self, core, [](notice_msgbox_t& box, const any::CAny*) { box.decided_ = true; });
    register_box(core, menu_, self);
}

notice_msgbox_t::~notice_msgbox_t() = default;

void notice_msgbox_t::on_suicide(bool by_owner) {
    if (by_owner)
        return;
    // The sound comes first, so a box opened from on_close_ follows this one's closing sound.
    // Either function may be empty.
    if (play_)
        play_(decided_ ? u"se001" : u"se002");
    if (on_close_)
        on_close_();
}

// --- Query ----------------------------------------------------------------------------

query_msgbox_t::query_msgbox_t(const std::shared_ptr<query_msgbox_t>& self,
                               tavrin::core::core_t& core, const basic_string_t<char16_t>& heading,
                               const basic_string_t<char16_t>& label,
                               std::function<void(bool)> on_close, bool yes_default,
                               msgbox_sound_t play)
    : tavrin::pre_shared::enable_pre_shared_from_this<query_msgbox_t>(self),
      core_(&core),
      yes_default_(yes_default),
      on_close_(std::move(on_close)),
      play_(std::move(play)) {
    menu_ = make_menu();
    menu_->set_heading(std::u16string(heading.view()), msgbox::kHeadingColour);
    const basic_string_t<char16_t>& yes = label.empty() ? battle_text(msgbox::kYesKey) : label;
    // The yes row carries the scalar 1 and the no row an empty value; the decide handler tells
    // them apart by this data, not by row number.
    menu_->add_item(std::u16string(yes.view()), 0, kBoxWhite,
                    any::CAny::Scalar(any::CAny::kScalar2, 1));
    menu_->add_item(std::u16string(battle_text(msgbox::kNoKey).view()), 0, kBoxWhite, any::CAny());
    menu_->set_order(msgbox::kDrawPriority, 1.0f);
    menu_->open();
    menu_->request_cursor_row(yes_default ? 0 : 1);
    menu_->cancel_handler = closing_handler<query_msgbox_t>(self, core, {});
    menu_->decide_handler =
        closing_handler<query_msgbox_t>(self, core, [](query_msgbox_t& box, const any::CAny* data) {
            // Null data, another kind or a zero scalar leaves answer_ false, so deciding on the no
            // row ends like a cancel.
            if (data != nullptr &&
                (data->kind() == any::CAny::kScalar2 || data->kind() == any::CAny::kScalar3) &&
                data->scalar_bits() != 0)
                box.answer_ = true;
        });
    // Y and N answer while the box takes the player's keys; the snapshot is
    // read again so the key is not seen twice.
    const std::weak_ptr<menu_t> weak_menu = menu_;
    // The function is stored in the menu's own list, so it holds the menu weakly to avoid keeping
    // it alive through itself.
    menu_->list->onAdvance = [weak_menu](menu2::CMenu2& list, double) {
        const bool yes = DIApplication::IsKeyTriggered(msgbox::kYesVirtualKey);
        // Y wins when both keys trigger in the same step.
        const bool no = !yes && DIApplication::IsKeyTriggered(msgbox::kNoVirtualKey);
        if (!(yes || no) || !list.IsActive())
            return;
        // The keys go through the menu's decide and cancel paths instead of closing the box here,
        // so the handlers above still run.
        if (const std::shared_ptr<menu_t> menu = weak_menu.lock()) {
            if (yes)
                menu->commands.push_back(
                    {menu2::Input_Decide, false, false, tavrin::widget::menu::no_row});
            else
                menu->request_cancel();
        }
        DIApplication::RefreshKeyState(ShellPaused());
    };
    register_box(core, menu_, self);
}

query_msgbox_t::~query_msgbox_t() = default;

void query_msgbox_t::on_suicide(bool by_owner) {
    if (by_owner)
        return;
    if (play_)
        play_(answer_ ? u"se001" : u"se002");
    // A caller gets false for the no row and for cancel alike and cannot tell them apart.
    if (on_close_)
        on_close_(answer_);
}

// --- Makers ---------------------------------------------------------------------------

std::weak_ptr<notice_msgbox_t> make_notice_msgbox(tavrin::core::core_t& core,
                                                  const basic_string_t<char16_t>& message,
                                                  std::function<void()> on_close, float shift,
                                                  msgbox_sound_t play) {
    return tavrin::pre_shared::create<notice_msgbox_t>(core, message, std::move(on_close), shift,
                                                       std::move(play));
}

std::weak_ptr<notice_msgbox_t> make_notice_msgbox(tavrin::core::core_t& core, std::int32_t key,
                                                  std::function<void()> on_close,
                                                  msgbox_sound_t play) {
    // If the text of the key is empty, no box opens, as with an empty message.
    return make_notice_msgbox(core, battle_text(key), std::move(on_close), 0.0f, std::move(play));
}

std::weak_ptr<query_msgbox_t> make_query_msgbox(tavrin::core::core_t& core,
                                                const basic_string_t<char16_t>& heading,
                                                const basic_string_t<char16_t>& label,
                                                std::function<void(bool)> on_close,
                                                bool yes_default, msgbox_sound_t play) {
    return tavrin::pre_shared::create<query_msgbox_t>(core, heading, label, std::move(on_close),
                                                      yes_default, std::move(play));
}

std::weak_ptr<query_msgbox_t> make_query_msgbox(tavrin::core::core_t& core,
                                                const basic_string_t<char16_t>& heading,
                                                std::function<void(bool)> on_close,
                                                bool yes_default, msgbox_sound_t play) {
    // The temporary empty label lives until this statement ends, which is long enough for the
    // constructor that tests it.
    return make_query_msgbox(core, heading, basic_string_t<char16_t>(), std::move(on_close),
                             yes_default, std::move(play));
}

}  // namespace tavrin::Interface
