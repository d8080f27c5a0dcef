/*
 * Builds the title's items from definition and animation files and keeps the pages per mode, the
 * balloon texts and the gallery popup. A build runs in a fixed order: InitTitle makes the state,
 * BeginAddTitleItem marks the end of the present items, _AddTitleItem appends new ones, and
 * EndAddTitleItem drops the old ones and rebuilds the cursor. The mode and page have to be set
 * before the adding, because they decide which records and cells become items. Calls to the shell,
 * such as sound, script, pointer and input, go through a set of replaceable ports. Pages, balloon
 * texts and the popup's choice live outside the state and survive a new InitTitle.
 */
#include "menu/title/title_screen.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/cursor.h"
#include "app/shell_state.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/files/path_exists.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "base/store/registry.h"
#include "base/text/font_descriptions.h"
#include "device/gfx/d3d_application.h"
#include "device/input/input_devices.h"
#include "device/input/modifier_keys.h"
#include "device/sound/direct_sound.h"
#include "device/sound/sound_levels.h"
#include "device/texture/d3d_texture.h"
#include "gamedata/common/script_variables.h"
#include "menu/title/title_process.h"
#include "platform/codepage.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"
#include "script/layers/scenario_layers.h"
#include "script/state/message_slot.h"

namespace {

constexpr std::int32_t kDataKind = 4;
constexpr std::int32_t kScriptKind = 6;
constexpr std::int32_t kSoundKind = 8;
constexpr std::int32_t kBitmapKind = 17;
// Bounds the cell counts read from a file: whatever its numbers are, one record makes at most 4096
// items.
constexpr std::int32_t kMaxCellsPerRecord = 4096;
// The longest item or animation file name, in bytes of the code page.
constexpr std::size_t kTitleItemNameLimit = 263;

// Text that cannot be converted becomes an empty string, the same as an empty name.
std::u16string Wide(std::string_view narrow) {
    std::optional<std::u16string> w = platform::to_utf16(platform::CP_ACP, narrow);
    return w ? *w : std::u16string();
}

// An empty field counts as none as well, not just one that starts with an asterisk.
bool IsNone(const std::string& field) {
    return field.empty() || field.front() == '*';
}

// The name is copied first because CreateFileName needs a terminated string, which a view does not
// promise. An empty result means that no path was found, and the callers test for it.
std::u16string DataPath(std::u16string_view name) {
    const std::u16string n(name);
    const char16_t* path = CreateFileName(GetReadKindTable(), kDataKind, n.c_str());
    return path ? std::u16string(path) : std::u16string();
}

// A missing path and a failed load both give an empty reference, which makes AddTitleItems give
// up.
Ref<D3DTexture> LoadTitleTexture(const std::string& name) {
    const std::u16string relative = u"title\\" + Wide(name);
    const char16_t* path = CreateFileName(GetReadKindTable(), kBitmapKind, relative.c_str());
    if (!path || !*path)
        return {};
    const std::u16string p(path);
    D3DTexture* texture = nullptr;
    {
        // The inner block limits the lock to the load itself; it is released before the texture is
        // wrapped for the caller.
        CCriticalSectionScope lock(D3DResourceLock);
        if (FAILED(D3D_LoadTexture(p.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)))
            return {};
    }
    return Ref<D3DTexture>::adopt(texture);
}

// Left and top reduced modulo the texture's picture size; a size of 0
// leaves the rectangle as it is.
void WrapSource(RECT& r, const D3DTexture* texture) {
    if (!texture)
        return;
    const std::int32_t w = static_cast<std::int32_t>(texture->image_width);
    const std::int32_t h = static_cast<std::int32_t>(texture->image_height);
    // The size is taken before the corner moves, so only the position wraps: 300..400 on a picture
    // 256 wide becomes 44..144. The right or bottom edge may still lie past the picture. A
    // negative corner stays negative, as % keeps the sign.
    const std::int32_t width = r.right - r.left;
    const std::int32_t height = r.bottom - r.top;
    if (w > 0)
        r.left %= w;
    if (h > 0)
        r.top %= h;
    r.right = r.left + width;
    r.bottom = r.top + height;
}

// Merges keyboard, pad and mouse into one snapshot of what is held down now. Without an input
// device the defaults of TitleInput are returned.
TitleInput ReadShellInput(double seconds) {
    TitleInput in;
    DIApplication* input = g_DIApplication;
    if (!input)
        return in;
    static_cast<void>(seconds);
    auto key = [&](std::uint32_t vk) { return ModifierAwareKeyDown(input->keys, vk); };
    // The order is left, up, right, down; the pad lines below add to the same slots by index.
    in.arrows = {key(VK_LEFT), key(VK_UP), key(VK_RIGHT), key(VK_DOWN)};
    // The stick's rest position is derived from the configured range: -1000..1000 gives 0, and
    // with a dead zone of 200 the stick counts from 201 or -201 on.
    const std::int32_t mid = (input->axis_min + input->axis_max) / 2;
    const std::int32_t dead = input->dead_zone;
    const DIPadState& pad = input->pad;
    // The stick counts only with a pad (a missing pad's axes read 0, which
    // is not the middle of every configured range).
    const bool stick = input->pad_device || input->xinput;
    in.arrows[0] = in.arrows[0] || pad.pov_x < 0 || (stick && pad.stick_x < mid - dead);
    in.arrows[2] = in.arrows[2] || pad.pov_x > 0 || (stick && pad.stick_x > mid + dead);
    in.arrows[1] = in.arrows[1] || pad.pov_y < 0 || (stick && pad.stick_y < mid - dead);
    in.arrows[3] = in.arrows[3] || pad.pov_y > 0 || (stick && pad.stick_y > mid + dead);
    // The high bit of a DirectInput button byte is set while the button is down; the mouse buttons
    // below use the same test.
    auto button = [&](int i) { return (pad.joy.rgbButtons[i] & 0x80) != 0; };
    in.confirm = key(VK_RETURN) || key(VK_SPACE) || button(0);
    in.cancel = key(VK_ESCAPE) || button(1);
    in.page_up = key(VK_PRIOR) || button(4);
    in.page_down = key(VK_NEXT) || button(5);
    in.left_button = (input->mouse_state.buttons[0] & 0x80) != 0;
    in.right_button = (input->mouse_state.buttons[1] & 0x80) != 0;
    // A repeat time of zero or less falls back to a default, so a repeat never runs without a
    // pause.
    in.repeat_delay = input->repeat_delay > 0.0 ? input->repeat_delay : 0.5;
    in.repeat_interval = input->repeat_interval > 0.0 ? input->repeat_interval : 0.1;
    // Only the low byte is used as the key code. A code of 0 means that no key is set and must not
    // be queried.
    const std::uint32_t fast = static_cast<std::uint32_t>(GetKeyCustom(6)) & 0xFF;
    in.fast = key(VK_CONTROL) || (fast != 0 && key(fast));
    return in;
}

}  // namespace

// Binds each port to the real shell, sound, script and window functions. The item building and the
// popup check the ports they use before calling, so those may be left empty and then fall back to
// a default or do nothing.
TitlePorts DefaultTitlePorts() {
    TitlePorts p;
    p.play_sound = [](const char* name) {
        const std::u16string n = Wide(name);
        const char16_t* path = CreateFileName(GetReadKindTable(), kSoundKind, n.c_str());
        if (!path || !*path)
            return;
        const std::int32_t level = ApplyMasterVolume(EffectVolumeLevel.load());
        // Shifts the level to DirectSound's scale, where 0 is full volume and -10000 is silence: a
        // level of 7000 becomes -3000. The clamp holds levels outside 0..10000 at the ends.
        DirectSound::PlayFile(path, std::clamp(level - 10000, -10000, 0), 0x80, 1.0f);
    };
    p.set_script_var = [](std::string_view name, std::int32_t value) { SetScriptVar(name, value); };
    p.call_label = [](const std::u16string& path, const std::string& label) {
        CallScriptLabel(GetScriptEngine(), path.empty() ? nullptr : path.c_str(), label.c_str(),
                        u":Title:");
    };
    p.capture_screen = [] { CaptureScreenLayer(nullptr, nullptr, 0, 1.0); };
    p.capture_title_layer = [] { CaptureScreenLayer(u"title", nullptr, 0, 1.0); };
    p.label_exists = [](const std::u16string& path, const std::string& label) {
        return ScriptLabelExists(GetScriptEngine(), path.c_str(), label.c_str());
    };
    p.pointer = [](POINT* at) { return GetPointerPosition(at); };
    p.warp_pointer = [](POINT at) { SetPointerPosition(at); };
    p.post_message = [](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
        platform::window::post_message(Shell.MainWindow, message, wparam, lparam);
    };
    p.set_cursor_shape = [](std::int32_t shape) { SetCursorShape(shape); };
    p.input_blocked = [] { return ShellPaused() || Shell.DialogCount > 0; };
    p.menu_holds_keyboard = [] { return FrameMenuGlobals().focused != nullptr; };
    p.read_input = ReadShellInput;
    p.screen_scale = [] { return Shell.ScreenScale; };
    p.game_area = [] { return Shell.ContentRect; };
    p.screen_rect = [] { return RECT{0, 0, Shell.ScreenWidth, Shell.ScreenHeight}; };
    p.message_font_height = [] { return SlotFontHeight(); };
    return p;
}

TitleScreen::TitleScreen(TitlePorts ports) : ports_(std::move(ports)) {}

// The popup's callback captures this object, so the menu has to be gone before the screen is.
TitleScreen::~TitleScreen() {
    ReleaseProcess();
    CloseTitleMenu();
}

void TitleScreen::ReleaseProcess() {
    // The member is cleared before the delete, so anything the process's destructor calls back
    // into here finds no process to delete a second time.
    if (process_) {
        CTitleProcess* p = process_;
        process_ = nullptr;
        delete p;
    }
}

// The pointer is cleared only if it still names this process, so the end of an older one cannot
// detach its successor. The balloon, the popup and the state are dropped in either case.
void TitleScreen::ProcessGone(CTitleProcess* process) {
    if (process_ == process)
        process_ = nullptr;
    hover_balloon_.reset();
    CloseTitleMenu();
    state_.reset();
}

void TitleScreen::InitTitle() {
    // This has to come before the new state is made: deleting the process frees the title state,
    // and a state made earlier would go with it.
    ReleaseProcess();
    state_ = std::make_unique<TitleState>();
    ResetIndices();
}

void TitleScreen::ResetIndices() {
    if (!state_)
        return;
    // -1 stands for no item. The indices are positions in the item list, so they are void as soon
    // as the list is replaced.
    state_->hovered = state_->pressed = state_->clicked = state_->chosen = state_->last_run = -1;
}

// Remembers how many items there are now. Everything before this mark is the old build, which
// EndAddTitleItem removes.
void TitleScreen::BeginAddTitleItem() {
    if (state_)
        state_->first_new = state_->items.size();
}

// Puts the number into both names, checks them, resolves the paths and leaves the work to
// AddTitleItems. A negative number leaves the names as they are, percent signs included.
bool TitleScreen::_AddTitleItem(std::u16string_view definition, std::int32_t number,
                                std::u16string_view animation) {
    std::u16string def(definition);
    std::u16string anim(animation);
    if (number >= 0) {
        def = FormatTitleFileName(def, number);
        anim = FormatTitleFileName(anim, number);
    }
    for (const std::u16string* name : {&def, &anim}) {
        // The limit counts bytes in the code page, not characters, so the name is converted just
        // to measure it. A name the code page cannot express is refused too.
        const std::optional<std::string> narrow = platform::from_utf16(platform::CP_ACP, *name);
        if (!narrow || narrow->size() > kTitleItemNameLimit) {
            LogLineA("Title: AddItem error.");
            return false;
        }
    }
    const std::u16string anim_path = anim.empty() ? std::u16string() : DataPath(anim);
    if (!AddTitleItems(DataPath(def), anim_path)) {
        LogLineA("Title: AddItem error.");
        return false;
    }
    return true;
}

// With page 2 showing, condition 2 holds, -2 does not and -3 does. Without a mode the page is -1,
// so no positive condition holds and every negative one does.
bool TitleScreen::PageConditionHolds(std::int32_t condition) const {
    if (condition == 0)
        return true;
    const std::int32_t page = GetTitlePage();
    if (condition > 0)
        return page == condition;
    // INT32_MIN is answered first because its negation does not fit in 32 bits.
    return condition == INT32_MIN || page != -condition;
}

// Turns each record that fits the page into a grid of items, one per cell, and appends them to the
// state. An unreadable definition, an animation file without a whole record or a named image that
// does not load makes it return false; items appended before that point stay in the list.
bool TitleScreen::AddTitleItems(const std::u16string& definition_path,
                                const std::u16string& animation_path) {
    if (!state_ || definition_path.empty())
        return false;
    const platform::local_buffer def = LoadLocalizedFileOwned(definition_path.c_str());
    const std::vector<TitleItemRecord> records =
        ReadTitleItemRecords(reinterpret_cast<const std::uint8_t*>(def.data()), def.size());
    if (records.empty())
        return false;
    std::vector<TitleAnimRecord> anims;
    if (!animation_path.empty()) {
        int in_archive = 0;
        // An animation file that does not exist is no error: the items are then made without
        // animations.
        if (FileExists(animation_path.c_str(), nullptr, &in_archive)) {
            const platform::local_buffer file = LoadLocalizedFileOwned(animation_path.c_str());
            anims = ReadTitleAnimRecords(reinterpret_cast<const std::uint8_t*>(file.data()),
                                         file.size());
            if (anims.empty())
                return false;
        }
    }
    const double scale = ports_.screen_scale ? ports_.screen_scale() : 1.0;
    const RECT area = ports_.game_area ? ports_.game_area() : RECT{0, 0, 1280, 720};
    const std::int32_t page = GetTitlePage();

    for (const TitleItemRecord& r : records) {
        if (!PageConditionHolds(r.page_condition))
            continue;
        // A negative count becomes 0, so such a record makes no items.
        const std::int32_t cx = std::clamp(r.cells_x, 0, kMaxCellsPerRecord);
        const std::int32_t cy = std::clamp(r.cells_y, 0, kMaxCellsPerRecord);
        const std::int32_t limit = std::clamp(r.max_cells, 0, kMaxCellsPerRecord);
        // The outer loop walks the columns for order 2 and the rows for every other order. For 3
        // by 2 cells, order 1 puts k = 0..2 in the first row, while order 2 puts k = 0 and 1 in
        // the first column.
        const bool columns = r.order == 2;
        const std::int32_t outer_count = columns ? cx : cy;
        const std::int32_t inner_count = columns ? cy : cx;
        std::int32_t k = 0;
        for (std::int32_t outer = 0; outer < outer_count && k < limit; ++outer) {
            // k advances in the loop header, so a cell skipped by the gallery test below still
            // uses up its number and its place. Results and balloons of the later cells therefore
            // do not shift.
            for (std::int32_t inner = 0; inner < inner_count && k < limit; ++inner, ++k) {
                std::int32_t c = 0;
                std::int32_t row = 0;
                if (r.order == 1) {
                    c = inner;
                    row = outer;
                } else if (r.order == 2) {
                    c = outer;
                    row = inner;
                } else if (r.order == 3) {
                    // With a single row or column this gives a diagonal: three cells land at (0,
                    // 0), (1, 1) and (2, 2).
                    c = row = std::max(outer, inner);
                }
                // A cell's gallery entry is the left result plus its number: 10 and k = 3 give
                // entry 13. On page 0 there is no entry. The sum is made in 64 bits so that it
                // cannot overflow.
                const std::int32_t gallery =
                    page == 0 ? -1 : static_cast<std::int32_t>(std::int64_t{r.left_result} + k);
                // Condition -1 takes every cell; any other value needs an entry in exactly that
                // state.
                if (r.gallery_condition != -1 &&
                    gallery_.EntryState(gallery) != r.gallery_condition)
                    continue;
                auto item = std::make_unique<TitleItem>();
                item->id = r.id;
                // Worked out in double, so large file values cannot overflow an int. Only the
                // definition's units are scaled, and the area's corner is added in screen pixels
                // afterwards: column 2, step 100, offset 50, scale 1.5 and an area at 10 give 250,
                // then 375, then 385.
                const double left = static_cast<double>(c) * r.step_x + r.offset_x;
                const double top = static_cast<double>(row) * r.step_y + r.offset_y;
                item->rect.left = tavrin::SaturatingTruncate(left * scale) + area.left;
                item->rect.top = tavrin::SaturatingTruncate(top * scale) + area.top;
                // The size is scaled on its own, so all cells of a record are equally large
                // wherever their corner was truncated.
                item->rect.right = item->rect.left + tavrin::SaturatingTruncate(
                                                         static_cast<double>(r.cell_width) * scale);
                item->rect.bottom =
                    item->rect.top +
                    tavrin::SaturatingTruncate(static_cast<double>(r.cell_height) * scale);
                for (std::size_t s = 0; s < kTitleImageCount; ++s) {
                    RECT& src = item->source[s];
                    // Source rectangles are in picture pixels and are not scaled. They advance by
                    // the cell size, not by the step, so the cells lie side by side in the picture
                    // even when they are spread out on the screen.
                    src.left = tavrin::SaturatingTruncate(static_cast<double>(c) * r.cell_width +
                                                          r.source_x[s]);
                    src.top = tavrin::SaturatingTruncate(static_cast<double>(row) * r.cell_height +
                                                         r.source_y[s]);
                    src.right =
                        tavrin::SaturatingTruncate(static_cast<double>(src.left) + r.cell_width);
                    src.bottom =
                        tavrin::SaturatingTruncate(static_cast<double>(src.top) + r.cell_height);
                }
                // -1 means no result and is not counted up. Items shown for unseen entries get -1
                // here too, whatever the record says.
                item->left_result =
                    r.left_result == -1 || r.gallery_condition == 1
                        ? -1
                        : static_cast<std::int32_t>(std::int64_t{r.left_result} + k);
                item->right_result =
                    r.right_result == -1
                        ? -1
                        : static_cast<std::int32_t>(std::int64_t{r.right_result} + k);
                // Only cells tied to a gallery condition get a balloon, and its text has the same
                // index as the gallery entry.
                item->balloon = r.gallery_condition != -1 ? gallery : -1;
                item->script = IsNone(r.script) ? std::u16string(u"title")
                                                : platform::utf8_to_utf16(r.script).value_or(u"");
                item->label = IsNone(r.label) ? std::string() : r.label;
                item->layer = r.layer;
                item->style = r.style;
                for (std::size_t s = 0; s < kTitleImageCount; ++s) {
                    if (IsNone(r.images[s]))
                        continue;
                    item->image_names[s] = r.images[s];
                    item->textures[s] = LoadTitleTexture(r.images[s]);
                    if (!item->textures[s])
                        return false;
                    // Wrapping needs the picture's size, so it comes after the load. Cells that
                    // lie beyond the picture start again at its beginning, which lets many cells
                    // share one small image.
                    WrapSource(item->source[s], item->textures[s].get());
                }
                // The animations are copied into each item, so every cell of a record keeps its
                // own elapsed time.
                for (const TitleAnimRecord& a : anims)
                    if (a.id == r.id)
                        item->anims.push_back(a);
                state_->items.push_back(std::move(item));
            }
        }
    }
    return true;
}

void TitleScreen::EndAddTitleItem() {
    if (!state_) {
        hover_balloon_.reset();
        return;
    }
    // An addition that made no item keeps the items there were.
    if (state_->first_new > 0 && state_->first_new < state_->items.size()) {
        // With 5 old and 3 new items the mark is 5 and the size 8, so items 0 to 4 go and the new
        // ones move to the front. The old build stays in the list until its successor is complete.
        state_->items.erase(state_->items.begin(),
                            state_->items.begin() + static_cast<std::ptrdiff_t>(state_->first_new));
        // Clearing the mark keeps a second call from dropping the items that were just added.
        state_->first_new = 0;
    }
    // The keys and the pad move between the items of every build, the first
    // one (nothing dropped) included.
    BuildTitleCursor();
    ResetIndices();
    hover_balloon_.reset();
}

// Grows both tables to cover the mode, filling new entries with 0 and keeping the old ones.
// SetTitlePage and SetTitlePageMax index without a size check and rely on this. A negative mode
// means that none is selected.
void TitleScreen::SetTitleMode(std::int32_t mode) {
    mode_ = mode;
    if (mode >= 0) {
        if (pages_.size() <= static_cast<std::size_t>(mode))
            pages_.resize(static_cast<std::size_t>(mode) + 1, 0);
        if (page_max_.size() <= static_cast<std::size_t>(mode))
            page_max_.resize(static_cast<std::size_t>(mode) + 1, 0);
    }
}

void TitleScreen::SetTitlePage(std::int32_t page) {
    if (mode_ >= 0)
        pages_[static_cast<std::size_t>(mode_)] = page;
}

// -1 means that no mode is selected, which is distinct from page 0.
std::int32_t TitleScreen::GetTitlePage() const {
    if (mode_ < 0 || static_cast<std::size_t>(mode_) >= pages_.size())
        return -1;
    return pages_[static_cast<std::size_t>(mode_)];
}

void TitleScreen::SetTitlePageMax(std::int32_t page) {
    if (mode_ >= 0)
        page_max_[static_cast<std::size_t>(mode_)] = page;
}

std::int32_t TitleScreen::GetTitlePageMax() const {
    if (mode_ < 0 || static_cast<std::size_t>(mode_) >= page_max_.size())
        return -1;
    return page_max_[static_cast<std::size_t>(mode_)];
}

// The file holds the last page of each mode. The tables change only after a successful read, so a
// failure keeps the previous ones.
bool TitleScreen::LoadTitlePageData(std::u16string_view name) {
    const std::u16string path = DataPath(name);
    const platform::local_buffer file =
        path.empty() ? platform::local_buffer() : LoadLocalizedFileOwned(path.c_str());
    std::vector<std::int32_t> pages =
        ReadTitlePageRecords(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    if (pages.empty()) {
        LogLineA("Title: LoadPage error.");
        return false;
    }
    page_max_ = std::move(pages);
    // Modes that still exist keep their current page and new ones start at 0.
    pages_.resize(page_max_.size(), 0);
    // The tables may have become shorter than the old mode, so none stays selected; SetTitleMode
    // has to be called before pages can be set.
    mode_ = -1;
    return true;
}

// Pages run from 1 to the mode's last page and wrap at both ends: with 5 pages, 5 + 1 gives 1 and
// 1 - 1 gives 5. A larger step that overshoots also stops at the end it wraps to. A mode without a
// last page does nothing.
void TitleScreen::StepTitlePage(std::int32_t delta) {
    const std::int32_t last = GetTitlePageMax();
    if (mode_ < 0 || last <= 0)
        return;
    std::int64_t page = std::int64_t{GetTitlePage()} + delta;
    if (page <= 0)
        page = last;
    else if (page > last)
        page = 1;
    SetTitlePage(static_cast<std::int32_t>(page));
}

bool TitleScreen::LoadTitleBalloonData(std::u16string_view name) {
    const std::u16string path = DataPath(name);
    int in_archive = 0;
    // A file that does not exist is accepted and the earlier texts stay. A file that exists but
    // holds no whole record is an error, and so is a name without a path.
    if (!path.empty() && !FileExists(path.c_str(), nullptr, &in_archive))
        return true;
    const platform::local_buffer file =
        path.empty() ? platform::local_buffer() : LoadLocalizedFileOwned(path.c_str());
    std::vector<std::u16string> texts =
        ReadTitleBalloonRecords(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    if (texts.empty()) {
        LogLineA("Title: LoadBalloon error.");
        return false;
    }
    balloon_texts_ = std::move(texts);
    return true;
}

void TitleScreen::ShowItemBalloon(const TitleItem& item) {
    if (item.balloon < 0 || static_cast<std::size_t>(item.balloon) >= balloon_texts_.size()) {
        hover_balloon_.reset();
        return;
    }
    // A balloon that is up is kept, whichever item it was made for, so repeated calls do not
    // rebuild it. It has to be reset before another item's text can appear.
    if (hover_balloon_)
        return;
    const std::u16string& text = balloon_texts_[static_cast<std::size_t>(item.balloon)];
    if (text.empty())
        return;
    // The middle of the item, summed in 64 bits against overflow: 100 and 300 give 200. The
    // balloon sits at the item's top edge with its tail pointing down.
    const std::int32_t x =
        static_cast<std::int32_t>((std::int64_t{item.rect.left} + item.rect.right) / 2);
    hover_balloon_ = CreateBalloon(x, item.rect.top, text, nullptr, kBalloonTailDown);
}

// --- Gallery popup ----------------------------------------------------------

bool TitleScreen::OpenTitleMeMenu(std::int32_t index, const std::vector<std::u16string>& texts) {
    // Opens a popup with one row per name of a gallery entry. The choice arrives later through
    // TitleMenuCallback, which stores it in menu_state_; true means the request was accepted,
    // false that there is nothing to choose from.
    const std::vector<std::string>& entries = gallery_.Entries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return false;
    const std::vector<std::string_view> names =
        SplitTitleNameList(entries[static_cast<std::size_t>(index)]);
    if (names.empty()) {
        // An entry without names needs no question, so the choice is 0 at once and no menu opens.
        menu_state_.choice = 0;
        return true;
    }
    if (names.size() == 1 || names.size() > static_cast<std::size_t>(kTitleNamesPerEntry))
        return false;
    hover_balloon_.reset();
    // Closes an earlier popup and also resets the choice, so it has to run before the new menu is
    // recorded below.
    CloseTitleMenu();
    const std::int32_t font_height = ports_.message_font_height ? ports_.message_font_height() : 25;
    // Rows are 1.2 times the font height, cut to whole pixels: 24 gives 28.
    const std::int32_t row = tavrin::SaturatingTruncate(font_height * 1.2);
    auto* menu = new CMenu();
    CMenu* opened = menu->Open(
        kMenuAuto, row,
        [this](CMenu& m, std::int32_t event, std::intptr_t argument, void*) {
            return TitleMenuCallback(m, event, argument);
        },
        nullptr, 0);
    if (!opened)
        return false;
    const char16_t* frame = CreateFileName(GetReadKindTable(), kBitmapKind, u"frame");
    if (frame && *frame)
        opened->SetFrame(frame);
    if (const FontSet* fonts = GetInterfaceFontSpec()) {
        // The font is copied before its height is changed, so the interface's shared font set
        // stays as it was.
        FontSpec font = (*fonts)[0];
        font.logfont.lfHeight = font_height;
        opened->SetFont(font);
    }
    // Bit i belongs to name i: a value of 5 enables rows 0 and 2, and row 1 is greyed and
    // disabled.
    const std::uint8_t bits = gallery_.GetSave99Flag(index);
    for (std::size_t i = 0; i < names.size(); ++i) {
        MenuItem item;
        // A missing text still makes a row, so that row numbers and name numbers stay the same.
        item.text = i < texts.size() ? texts[i] : std::u16string();
        if (!(bits & (1u << i))) {
            item.flags = kItemDisabled;
            item.colour = 0xFF808080u;
        }
        opened->AddItem(item);
    }
    // From here on CloseTitleMenu can find the menu and delete it. -1 marks the choice as still
    // open.
    menu_state_.menu = MenuHandle(opened);
    menu_state_.count = static_cast<std::int32_t>(names.size());
    menu_state_.choice = -1;
    opened->UpdateLayout();
    opened->SetFocus();
    return true;
}

// Returns 1 for an event it has dealt with and 0 for the rest, an index past the last row
// included.
std::int32_t TitleScreen::TitleMenuCallback(CMenu& menu, std::int32_t event, std::intptr_t index) {
    if (event == kMenuDecide && index >= 0) {
        if (index >= menu.ItemCount())
            return 0;
        // A disabled row only plays a sound; the menu stays open and no choice is stored.
        if (menu.GetItem(static_cast<std::int32_t>(index)).flags & kItemDisabled) {
            if (ports_.play_sound)
                ports_.play_sound("se003");
            return 1;
        }
        // Closing resets the choice to -1, so the index is stored after it. It also deletes the
        // menu, so the menu reference must not be used from here on.
        CloseTitleMenu();
        menu_state_.choice = static_cast<std::int32_t>(index);
        if (ports_.play_sound)
            ports_.play_sound("se001");
        // Passes the decision to the title as a left press; the state may already be gone while
        // the popup is still up.
        if (state_)
            state_->left_pressed = true;
        return 1;
    }
    // Cancelling leaves the choice at -1 and is passed on as a right press.
    if (event == kMenuCancel) {
        CloseTitleMenu();
        if (ports_.play_sound)
            ports_.play_sound("se002");
        if (state_)
            state_->right_pressed = true;
        return 1;
    }
    return 0;
}

void TitleScreen::CloseTitleMenu() {
    // The menu may have been deleted elsewhere, so the handle is checked before the delete. The
    // fields are reset either way, which lets this be called when no popup is open.
    const bool open = IsLiveMenu(menu_state_.menu);
    if (open)
        delete menu_state_.menu.menu;
    menu_state_.menu = MenuHandle{};
    menu_state_.count = 0;
    menu_state_.choice = -1;
    // The key press that closed a menu does not act on the title too; it is
    // held back until a key goes up. Without a menu there is no such press:
    // a title shown again (after the story) takes its first key.
    if (open)
        menu_state_.key_block = true;
}
