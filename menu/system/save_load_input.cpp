// The save and load window's input: decisions and cancels of its menus,
// the input filters that turn pages and move the focus, the shortcut keys,
// drag and drop, and the copy, move and delete operations with their
// questions.

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "app/window_menu.h"
#include "base/log.h"
#include "base/text/localized_text.h"
#include "base/text/product_info.h"
#include "device/input/input_devices.h"
#include "menu/menu2/menu_globals.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_slots.h"
#include "menu/system/message_box.h"
#include "menu/system/save_load_window.h"
#include "platform/format.h"
#include "script/state/scenario_state.h"

namespace menu2 {
namespace {

// The longest question text, counted in UTF-16 units; Cut drops what lies beyond it.
constexpr std::size_t kQuestionMax = 1024;
// Windows virtual-key codes, which KeyDown uses as indexes into the key table.
constexpr std::uint32_t kVkOemMinus = 0xBD;
constexpr std::uint32_t kVkDelete = 0x2E;
constexpr std::uint32_t kVkLShift = 0xA0;
constexpr std::uint32_t kVkRShift = 0xA1;
constexpr std::uint32_t kVkLControl = 0xA2;
constexpr std::uint32_t kVkRControl = 0xA3;
// How far in pixels the pointer must travel from the press point before the press becomes a drag.
constexpr std::int32_t kDragStart = 16;
// What the input filters return: kConsumed for input they have dealt with, kPassed for input they
// leave to the menu, such as a move between two cells of one grid.
constexpr Input_ID kConsumed = static_cast<Input_ID>(-1);
constexpr Input_ID kPassed = static_cast<Input_ID>(0);

// The values are filled in as number, then title, and a localized text must take them in the same
// order. The number is padded to three digits, so 5 shows as 005.
constexpr const char16_t* kBuiltinDelete = u"+%03d \"%s\"\r\n+Delete data.\r\n+Is that okay?";
constexpr const char16_t* kBuiltinCopy =
    u"+%03d \"%s\"\r\n+Overwrite and copy the data here.\r\n+%03d \"%s\"\r\n+Is that okay?";

const char16_t* SaveText(std::uint32_t id, const char16_t* builtin) {
    // The built-in text stands in only for a missing entry; an entry that exists but is empty is
    // returned as it is.
    const char16_t* text = LocalizedTextTable::get(TextTable::saveload, id);
    return text ? text : builtin;
}

std::u16string Cut(std::u16string text) {
    if (text.size() > kQuestionMax)
        text.resize(kQuestionMax);
    return text;
}

bool KeyDown(std::uint32_t vk) {
    // The high bit, 0x80, marks a key that is held down. Without an input object no key counts as
    // down.
    return g_DIApplication && vk < 256 && (g_DIApplication->keys[vk] & 0x80) != 0;
}

// Reads the number stored in an item. On failure *out keeps its value, so callers set a default
// first. The low 32 bits are read as signed, so 0xFFFFFFFF comes out as -1.
bool ItemInt(const CMenu2Item& item, std::int32_t* out) {
    const std::uint32_t kind = item.userData.kind();
    if (kind != any::CAny::kScalar1 && kind != any::CAny::kScalar2)
        return false;
    *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(item.userData.scalar_bits()));
    return true;
}

// Checks all the levels at once: item, stored type and cell pointer. A non-null result can
// therefore be dereferenced twice. It points at what the item holds, so read the slot from it
// before the grids are dropped.
const save_load_cell_ptr* CellOf(const CMenu2Item* item) {
    if (!item)
        return nullptr;
    const save_load_cell_ptr* held = item->userData.object<save_load_cell_ptr>();
    return held && *held ? held : nullptr;
}

// The guide line of an operation mode.
std::u16string GuideOf(std::int32_t mode, const std::u16string& resting) {
    // Copy runs from mode 1, choosing the source, to 4, choosing the destination; move runs from 2
    // to 5. Delete needs a single choice and has mode 3 alone.
    switch (mode) {
        case 1:
            return SaveText(37, u"Select the data you want to copy.");
        case 2:
            return SaveText(38, u"Select the data you want to move.");
        case 3:
            return SaveText(39, u"Select the data you want to delete.");
        case 4:
            return SaveText(40, u"Please select a destination for copying.");
        case 5:
            return SaveText(41, u"Please select a destination.");
        default:
            return resting;
    }
}

std::u16string TitleOf(SaveFlow& saves, std::int32_t slot) {
    // The suspend slot is the last index that has a title here. A slot out of range or without a
    // valid save gives an empty string.
    if (slot < 0 || slot > kSaveLoadSuspendSlot)
        return std::u16string();
    const SaveSlotInfo& info = saves.Table().slots[static_cast<std::size_t>(slot)];
    return info.valid ? std::u16string(info.header.Title()) : std::u16string();
}

}  // namespace

std::u16string FormatDeleteQuestion(const char16_t* text, std::int32_t slot,
                                    const std::u16string& title) {
    // Slots count from 0 inside and from 1 on screen: slot 4 with the title A gives +005 "A" in
    // the built-in text.
    return Cut(platform::format(FormatOrBuiltin(text, kBuiltinDelete), slot + 1, title));
}

std::u16string FormatCopyQuestion(const char16_t* text, std::int32_t source,
                                  const std::u16string& source_title, std::int32_t destination,
                                  const std::u16string& destination_title) {
    // The source comes first and the destination second. Copying slot 0 to slot 11 shows 001 and
    // then 012.
    return Cut(platform::format(FormatOrBuiltin(text, kBuiltinCopy), source + 1, source_title,
                                destination + 1, destination_title));
}

// Folds a destination step back to the step that chooses a source, 4 to 1 and 5 to 2. The Delete
// key and a drag store the result as the mode to return to, because the source of a half-finished
// copy or move is not kept.
std::int32_t save_load_menu_t::PickingMode() const {
    switch (operation_mode) {
        case 1:
        case 4:
            return 1;
        case 2:
        case 5:
            return 2;
        case 3:
            return 3;
        default:
            return 0;
    }
}

// --- Operation modes -------------------------------------------------------------------

bool save_load_menu_t::SetOperationMode(std::int32_t mode, bool rebuild, std::int32_t source) {
    // Asking for the mode already set, with no rebuild and no source, changes nothing and returns
    // false, which OnOperationDecided answers with the refusal sound. A source or a rebuild forces
    // the work even in the same mode.
    if (mode == operation_mode && !rebuild && source == -1)
        return false;
    operation_mode = mode;
    source_slot = source;
    // The confirmation and pending-load marks belong to the state being left; DrawCellRecord would
    // go on filling those cells if they stayed.
    confirming_slot = -1;
    pending_load_slot = -1;
    guide = GuideOf(mode, guide_text());
    if (operations_) {
        for (auto it = operations_->ItemsBegin(); it != operations_->ItemsEnd(); ++it) {
            CMenu2Item* item = it->get();
            std::int32_t value = 0;
            if (!item || !ItemInt(*item, &value))
                continue;
            // The item of copy or move stays coloured during its destination step, by the same
            // rule as in DrawOperationItem.
            const bool matches =
                value == mode || (value == 1 && mode == 4) || (value == 2 && mode == 5);
            const std::uint32_t colour = matches ? kSaveLoadChosenColour : 0xFFFFFFFFu;
            if (item->focusedColor != colour || item->unfocusedColor != colour) {
                item->focusedColor = colour;
                item->unfocusedColor = colour;
                // The revision goes up only when a colour has really changed. It skips 0 if the
                // counter wraps around.
                item->revision = item->revision + 1 == 0 ? 1 : item->revision + 1;
            }
        }
    }
    if (rebuild) {
        // Throws the cell records away so that none made before a copy, move or delete is shown
        // again. Without a rebuild they stay for the new grids.
        cells_.clear();
        FindNewestSaves();
    }
    std::optional<Cell> cursor;
    // Taken before the grids are dropped and set again on the new grid below, so the cursor stays
    // on its cell.
    if (auto grid = page_grid(current_page))
        cursor = grid->GetCursorCell();
    // Something else may still hold a reference to a grid. Hidden, disabled and without these
    // callbacks, an old grid no longer calls into this window through them.
    for (auto& [page, grid] : grids_) {
        grid->visible = false;
        grid->SetEnabled(false);
        grid->onSelect = nullptr;
        grid->onPreInput = nullptr;
        grid->onDrawItem = nullptr;
        grid->onDrawAfter = nullptr;
    }
    grids_.clear();
    const std::int32_t page = current_page;
    // The page asked for is the one already current. With -1 here, no comparison with current_page
    // can mistake the new grid's page for one already shown.
    current_page = -1;
    std::shared_ptr<CMenu2> grid = SwitchPage(page);
    if (grid && cursor)
        grid->SetCursor(*cursor, false);
    return true;
}

void save_load_menu_t::AfterOperation(bool restore, std::int32_t return_mode, std::int32_t own_mode,
                                      std::int32_t source) {
    // Both ways rebuild, because the saves may have changed. An operation begun by a drag or the
    // Delete key returns to the mode before it; one begun from the menu goes on in own_mode, with
    // the given source.
    if (restore)
        SetOperationMode(return_mode, true, -1);
    else
        SetOperationMode(own_mode, true, source);
}

void save_load_menu_t::OperateOnSlot(std::int32_t slot, std::int32_t return_mode) {
    // The central step for a chosen slot. return_mode is -1 when the slot was picked in the grid,
    // and otherwise the mode to go back to after a drop or the Delete key. A running drag is
    // refused, so EndDrag clears dragged_slot before it calls here.
    if (Dragging()) {
        PlaySystemSound(u"se003");
        return;
    }
    switch (operation_mode) {
        case 1:
        case 2: {
            // The first pick fixes the source and moves on to the matching destination step.
            const std::int32_t next = operation_mode == 1 ? 4 : 5;
            if (SetOperationMode(next, false, slot)) {
                source_slot = slot;
                PlaySystemSound(u"se001");
            } else {
                PlaySystemSound(u"se003");
            }
            return;
        }
        case 3:
            // Only normal slots can be deleted: the suspend save is refused
            // before any question.
            if (!slot_info(slot, nullptr) || slot >= kSaveLoadNormalSlots) {
                PlaySystemSound(u"se003");
                return;
            }
            PlaySystemSound(u"se001");
            // Marks the cell while the question is open; DrawCellRecord gives it the confirmation
            // fill.
            confirming_slot = slot;
            AskDelete(slot, return_mode);
            return;
        case 4:
        case 5: {
            // Copied to a local because SetOperationMode overwrites source_slot, while the copy
            // question and the calls below still need the value.
            const std::int32_t source = source_slot;
            if (!slot_info(source, nullptr)) {
                PlaySystemSound(u"se003");
                return;
            }
            // Choosing the source again calls the operation off. A drop on the cell where the drag
            // began ends here as well.
            if (slot == source) {
                SetOperationMode(0, true, -1);
                PlaySystemSound(u"se002");
                return;
            }
            // The suspend slot and anything beyond it cannot be a destination.
            if (slot >= kSaveLoadNormalSlots || slot < 0) {
                SetOperationMode(0, true, -1);
                PlaySystemSound(u"se003");
                return;
            }
            // A move goes through SwapSaveSlots and starts without a question; of the two
            // operations, only a copy onto an existing save asks first.
            if (operation_mode == 5) {
                RunMove(slot, source, return_mode);
                return;
            }
            // No save at the destination means nothing to overwrite, so the copy runs at once.
            if (!slot_info(slot, nullptr)) {
                RunCopy(slot, source, return_mode);
                return;
            }
            PlaySystemSound(u"se001");
            confirming_slot = slot;
            SaveFlow& saves = flows().Saves();
            const std::u16string text =
                FormatCopyQuestion(LocalizedTextTable::get(TextTable::saveload, 43), source,
                                   TitleOf(saves, source), slot, TitleOf(saves, slot));
            // The answer may arrive after the window is gone. The weak pointer lets the callback
            // notice that without keeping the window alive.
            std::weak_ptr<toplevel_menu_t> weak = weak_from_this();
            ShowMessageBox(
                modal, text.c_str(), GetProductTitle().c_str(), kBoxYesNoSilent,
                [weak, slot, source, return_mode](int answer) {
                    auto self = std::dynamic_pointer_cast<save_load_menu_t>(weak.lock());
                    if (!self) {
                        LogPrintf("save window: a copy answer came after its window closed");
                        return;
                    }
                    // 6 is IDYES, the Yes answer of a Windows message box.
                    if (answer == 6) {
                        self->RunCopy(slot, source, return_mode);
                        return;
                    }
                    // After a refusal, an operation begun from the grid stays in mode 4 with its
                    // source, so another destination can be chosen. A drop goes back to its
                    // earlier mode.
                    if (return_mode >= 0)
                        self->SetOperationMode(return_mode, true, -1);
                    // Needed for the case where SetOperationMode was not called, since the cell
                    // would otherwise keep its confirmation fill.
                    self->confirming_slot = -1;
                    PlaySystemSound(u"se002");
                });
            return;
        }
        default:
            PlaySystemSound(u"se003");
            return;
    }
}

void save_load_menu_t::AskDelete(std::int32_t slot, std::int32_t return_mode) {
    // The question text is built before the box opens, so it names the save as it was when asked.
    // The deletion itself waits for the answer.
    const std::u16string text = FormatDeleteQuestion(
        LocalizedTextTable::get(TextTable::saveload, 42), slot, TitleOf(flows().Saves(), slot));
    std::weak_ptr<toplevel_menu_t> weak = weak_from_this();
    ShowMessageBox(modal, text.c_str(), GetProductTitle().c_str(), kBoxYesNoSilent,
                   [weak, slot, return_mode](int answer) {
                       auto self = std::dynamic_pointer_cast<save_load_menu_t>(weak.lock());
                       if (!self) {
                           LogPrintf("save window: a delete answer came after its window closed");
                           return;
                       }
                       const bool restore = return_mode >= 0;
                       if (answer == 6) {
                           const bool done = DeleteSaveSlot(self->flows().Saves().Table(), slot);
                           PlaySystemSound(done ? u"se001" : u"se003");
                           // Runs whether or not the deletion worked, so the cells are read anew
                           // either way. From the grid the window stays in mode 3, ready for the
                           // next deletion.
                           self->AfterOperation(restore, return_mode, 3, -1);
                           return;
                       }
                       if (restore)
                           self->SetOperationMode(return_mode, true, -1);
                       self->confirming_slot = -1;
                       PlaySystemSound(u"se002");
                   });
}

void save_load_menu_t::RunCopy(std::int32_t destination, std::int32_t source,
                               std::int32_t return_mode) {
    const bool restore = return_mode >= 0;
    if (CopySaveSlot(flows().Saves().Table(), destination, source)) {
        // After a copy picked in the grid the window returns to mode 1, where another source can
        // be chosen.
        AfterOperation(restore, return_mode, 1, -1);
        PlaySystemSound(u"se001");
        return;
    }
    // A failed copy keeps mode 4 and its source, so the user can try another destination without
    // choosing the source again.
    AfterOperation(restore, return_mode, 4, source);
    PlaySystemSound(u"se003");
}

void save_load_menu_t::RunMove(std::int32_t destination, std::int32_t source,
                               std::int32_t return_mode) {
    // Works as RunCopy does, with 2 as the mode after success and 5, with the source kept, after a
    // failure.
    const bool restore = return_mode >= 0;
    if (SwapSaveSlots(flows().Saves().Table(), destination, source)) {
        AfterOperation(restore, return_mode, 2, -1);
        PlaySystemSound(u"se001");
        return;
    }
    AfterOperation(restore, return_mode, 5, source);
    PlaySystemSound(u"se003");
}

void save_load_menu_t::SwitchMode(std::int32_t target) {
    // Target 1 is the save window and any other value the load window; each has its own system
    // flag that permits it.
    const bool allowed = GetSystemFlag(target == 1 ? kFlagSaveEnable : kFlagLoadEnable);
    if (!allowed) {
        const char16_t* text = LocalizedTextTable::get(TextTable::saveload, target == 1 ? 50 : 51);
        // Without a text to explain the refusal, only the sound is played.
        if (!text || !*text) {
            PlaySystemSound(u"se003");
            return;
        }
        ShowMessageBox(modal, text, GetInformationCaption().c_str(), kBoxOk, nullptr);
        return;
    }
    // Closing may end this window: keep it until the end.
    const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
    Cell cursor{0, 0};
    // Read before closing, so that the other window opens with its cursor on the same cell.
    if (auto grid = page_grid(current_page))
        cursor = grid->GetCursorCell();
    SystemWindowOrder order;
    order.kind = target == 1 ? SystemWindowOrderKind::kSaveMenu : SystemWindowOrderKind::kLoadMenu;
    order.modal = modal;
    order.mode_tabs = mode_tabs_asked;
    order.last_normal_page = last_normal_page;
    // The save window opens on the last normal page, while the load window opens on the page shown
    // now.
    order.start_page = target == 1 ? last_normal_page : current_page;
    // Everything the new window needs is taken into locals before the close, so nothing is read
    // from this one afterwards.
    SystemFlows& f = flows();
    toplevel_menu_t::close(false);
    if (auto other = MakeSaveLoadWindow(f, order, cursor))
        PushSystemWindow(other);
    else
        LogPrintf("save window: the other window could not be made");
    PlaySystemSound(u"se001");
}

// --- Decisions ---------------------------------------------------------------------------

void save_load_menu_t::OnCancel() {
    // A drag has to end before anything can be cancelled.
    if (Dragging()) {
        PlaySystemSound(u"se003");
        return;
    }
    PlaySystemSound(u"se002");
    // Each cancel goes back one step: from 4 to 1, from 1 to 0, and from 0 the window closes.
    // Going back from 4 or 5 also drops the chosen source.
    switch (operation_mode) {
        case 1:
        case 2:
        case 3:
            SetOperationMode(0, false, -1);
            return;
        case 4:
            SetOperationMode(1, false, -1);
            return;
        case 5:
            SetOperationMode(2, false, -1);
            return;
        default:
            CloseFromHandler();
            return;
    }
}

void save_load_menu_t::on_decide(CMenu2&, bool decided, const GridT<int, int>* cell, bool) {
    if (!decided) {
        OnCancel();
        return;
    }
    // These decisions come from the page bar, where a chosen cell is a page tab.
    OnPageDecided(cell);
}

void save_load_menu_t::OnPageDecided(const Cell* cell) {
    CMenu2& bar = menu();
    const std::int32_t page = cell ? cell->x : -1;
    const CMenu2Item* item = cell ? bar.GetItem(*cell) : nullptr;
    std::int32_t value = -1;
    // The page comes from the number stored in the tab's item; the column is used only to check
    // the range.
    if (!item || !ItemInt(*item, &value) || page < 0 ||
        page >= static_cast<std::int32_t>(bar.columns.size())) {
        PlaySystemSound(u"se003");
        return;
    }
    PlaySystemSound(u"se001");
    // Passing true leaves the pointer where it is. The bar is then brought forward again, so the
    // focus stays on the tabs after the page has changed.
    TurnTo(value, true);
    if (bar.IsEnabled())
        bar.BringToFront();
}

void save_load_menu_t::OnPageHover(const Cell& cell) {
    // Hovering over a tab turns the page only during a drag, which lets a cell be dropped on
    // another page.
    if (!Dragging() || cell.x < 0 || cell.x >= page_count || cell.x == current_page)
        return;
    SwitchPage(cell.x);
}

void save_load_menu_t::OnSlotDecided(std::int32_t page, bool decided, const Cell* cell) {
    if (!decided) {
        OnCancel();
        return;
    }
    // Saving, loading or an operation may close the window while this method runs; the reference
    // keeps the object alive until it returns.
    const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
    // A strong reference, because SetOperationMode clears grids_ while `held` still points at an
    // item of this grid.
    std::shared_ptr<CMenu2> grid = page_grid(page);
    const CMenu2Item* item = grid && cell ? grid->GetItem(*cell) : nullptr;
    const save_load_cell_ptr* held = CellOf(item);
    if (!held) {
        PlaySystemSound(u"se003");
        return;
    }
    const std::int32_t slot = (*held)->slot;
    if (operation_mode == 0) {
        // Only a pickable cell saves or loads.
        if (!(*held)->pickable || Dragging()) {
            PlaySystemSound(u"se003");
            return;
        }
        select(slot);
        return;
    }
    // Passing -1 says that there is no earlier mode to return to.
    OperateOnSlot(slot, -1);
}

void save_load_menu_t::OnModeTabDecided(bool decided, const Cell* cell) {
    if (!decided) {
        OnCancel();
        return;
    }
    const CMenu2Item* item = cell ? mode_tabs_->GetItem(*cell) : nullptr;
    std::int32_t value = -1;
    if (!item || !ItemInt(*item, &value)) {
        PlaySystemSound(u"se003");
        return;
    }
    // The tab with value 2 acts as a cancel: it steps back out of an operation or, in mode 0,
    // closes the window.
    if (value == 2) {
        OnCancel();
        return;
    }
    if (value != mode) {
        SwitchMode(value);
        return;
    }
    // Choosing the tab of the window already open ends a running operation; with none running
    // there is nothing to do, and the choice is refused.
    if (operation_mode != 0) {
        PlaySystemSound(u"se001");
        SetOperationMode(0, false, -1);
        return;
    }
    PlaySystemSound(u"se003");
}

void save_load_menu_t::OnOperationDecided(bool decided, const Cell* cell) {
    if (!decided) {
        OnCancel();
        return;
    }
    const CMenu2Item* item = cell ? operations_->GetItem(*cell) : nullptr;
    std::int32_t value = 0;
    if (!item || !ItemInt(*item, &value)) {
        PlaySystemSound(u"se003");
        return;
    }
    // Choosing the active operation again switches it off. During the destination step of a copy
    // the mode is 4 and the item holds 1, so the same choice goes back to picking a source.
    const bool changed = SetOperationMode(value == operation_mode ? 0 : value, false, -1);
    PlaySystemSound(changed ? u"se001" : u"se003");
}

// --- Input filters -----------------------------------------------------------------------

void save_load_menu_t::Focus(CMenu2* target) {
    // A missing or disabled menu is skipped. During a drag this applies to the mode tabs and the
    // operations.
    if (target && target->IsEnabled())
        target->BringToFront();
}

std::shared_ptr<CMenu2> save_load_menu_t::TurnTo(std::int32_t page, bool byPointer) {
    std::shared_ptr<CMenu2> old = page_grid(current_page);
    // For the current page or one out of range the grid in place is returned, so callers can still
    // focus it.
    if (page == current_page || page < 0 || page >= page_count)
        return old;
    const Cell cursor = old ? old->GetCursorCell() : Cell{0, 0};
    std::shared_ptr<CMenu2> grid = SwitchPage(page);
    if (grid) {
        grid->SetCursor(cursor, false);
        // The pointer is moved to the cursor only for input that did not come from the pointer, so
        // it is not pulled away from the user's hand.
        if (!byPointer)
            grid->WarpPointerToCursor(false, false);
    }
    return grid;
}

Input_ID save_load_menu_t::Paging(Input_ID id, bool repeat, bool byPointer) {
    std::int32_t target = current_page;
    // A held key stops at the first or last page; only a fresh press goes round. The wheel cases
    // below turn wrapping off altogether.
    bool wrap = !repeat;
    const std::int32_t last = static_cast<std::int32_t>(menu().columns.size()) - 1;
    switch (id) {
        case Input_PageUp:
        case Input_PageLeft:
            target = current_page - 1;
            break;
        case Input_WheelUp:
            target = current_page - 1;
            wrap = false;
            break;
        case Input_PageDown:
        case Input_PageRight:
            target = current_page + 1;
            break;
        case Input_WheelDown:
            target = current_page + 1;
            wrap = false;
            break;
        case Input_Top:
        case Input_First:
            target = 0;
            break;
        case Input_Bottom:
        case Input_Last:
            target = last;
            break;
        case Input_PrevMenu:
            // The menus form a ring. Next leads from the grid to the operations, the mode tabs and
            // back to the grid; Prev runs the other way. A menu that does not exist is passed
            // over.
            Focus(mode_tabs_ ? mode_tabs_.get() : operations_.get());
            return kConsumed;
        case Input_NextMenu:
            Focus(operations_ ? operations_.get() : mode_tabs_.get());
            return kConsumed;
        default:
            return kPassed;
    }
    // With last = 10, paging up from page 0 gives -1: a fresh press goes to page 10, a repeat or
    // the wheel stays on page 0.
    if (target < 0)
        target = wrap ? last : current_page;
    else if (target > last)
        target = wrap ? 0 : current_page;
    std::shared_ptr<CMenu2> grid = TurnTo(target, byPointer);
    // Runs even if the page did not change, so a paging key pressed on the tabs or the operations
    // brings the focus to the grid.
    if (grid && grid->IsEnabled())
        grid->BringToFront();
    return kConsumed;
}

Input_ID save_load_menu_t::OnGridInput(std::int32_t page, Input_ID id, bool repeat,
                                       bool byPointer) {
    std::shared_ptr<CMenu2> grid = page_grid(page);
    if (!grid)
        return kPassed;
    const Cell cursor = grid->GetCursorCell();
    const std::int32_t last = page_count - 1;
    switch (id) {
        case Input_Up:
        case Input_Down: {
            // The grid has rows 0 to 4. Moves between them are left to the menu, and leaving at
            // the top or the bottom leads to the page bar.
            const bool edge = id == Input_Up ? cursor.y <= 0 : cursor.y >= 4;
            if (!edge)
                return kPassed;
            // A held key stops at the edge, so fast scrolling does not run out of the grid.
            if (repeat)
                return kConsumed;
            CMenu2& bar = menu();
            // Puts the bar's cursor on the tab of the page shown, so the step into the bar does
            // not change the page.
            bar.SetCursor(current_page, 0, false);
            Focus(&bar);
            if (!byPointer)
                bar.WarpPointerToCursor(false, false);
            return kConsumed;
        }
        case Input_Left:
        case Input_Right: {
            const bool left = id == Input_Left;
            // There are two columns, 0 and 1. Only a step outwards from the outer one turns the
            // page; the step between them is left to the menu.
            if (cursor.x != (left ? 0 : 1))
                return kPassed;
            std::int32_t target = current_page + (left ? -1 : 1);
            if (target < 0 || target > last) {
                if (repeat)
                    return kConsumed;
                target = target < 0 ? last : 0;
            }
            // Calls SwitchPage rather than TurnTo, which would keep the column. Going right from
            // column 1 of page 3 lands in column 0 of page 4, in the same row.
            std::shared_ptr<CMenu2> next = SwitchPage(target);
            if (next) {
                next->SetCursor(left ? 1 : 0, cursor.y, false);
                Focus(next.get());
                if (!byPointer)
                    next->WarpPointerToCursor(false, false);
            }
            return kConsumed;
        }
        default:
            return Paging(id, repeat, byPointer);
    }
}

Input_ID save_load_menu_t::OnPageBarInput(Input_ID id, bool repeat, bool byPointer) {
    CMenu2& bar = menu();
    switch (id) {
        case Input_Up:
        case Input_Down: {
            if (repeat)
                return kConsumed;
            std::shared_ptr<CMenu2> grid = page_grid(current_page);
            if (!grid)
                return kConsumed;
            const Cell cursor = grid->GetCursorCell();
            // The grid is entered from the far side: Up from the bar leads to the bottom row, 4,
            // and Down to the top row, 0.
            grid->SetCursor(cursor.x, id == Input_Up ? 4 : 0, false);
            Focus(grid.get());
            if (!byPointer)
                grid->WarpPointerToCursor(false, false);
            return kConsumed;
        }
        case Input_Left:
        case Input_Right: {
            const std::int32_t last = static_cast<std::int32_t>(bar.columns.size()) - 1;
            std::int32_t target = current_page + (id == Input_Left ? -1 : 1);
            // At the ends a held key stays on the page, while a fresh press goes round to the
            // other end.
            if (target < 0)
                target = repeat ? current_page : last;
            else if (target > last)
                target = repeat ? current_page : 0;
            // True keeps TurnTo from moving the pointer into the grid; it is moved to the new tab
            // below instead, if the input did not come from the pointer.
            TurnTo(target, true);
            bar.SetCursor(current_page, 0, false);
            if (!byPointer)
                bar.WarpPointerToCursor(false, false);
            return kConsumed;
        }
        default:
            return Paging(id, repeat, byPointer);
    }
}

Input_ID save_load_menu_t::OnModeTabsInput(Input_ID id, bool repeat, bool byPointer) {
    if (id == Input_PrevMenu) {
        // Without an operations menu the ring goes straight on to the grid.
        Focus(operations_ ? operations_.get() : page_grid(current_page).get());
        return kConsumed;
    }
    if (id == Input_NextMenu) {
        Focus(page_grid(current_page).get());
        return kConsumed;
    }
    return Paging(id, repeat, byPointer);
}

Input_ID save_load_menu_t::OnOperationsInput(Input_ID id, bool repeat, bool byPointer) {
    // Takes the ring's next step, to the mode tabs, or to the grid if there are none.
    if (id == Input_NextMenu) {
        Focus(mode_tabs_ ? mode_tabs_.get() : page_grid(current_page).get());
        return kConsumed;
    }
    if (id == Input_PrevMenu) {
        Focus(page_grid(current_page).get());
        return kConsumed;
    }
    return Paging(id, repeat, byPointer);
}

// --- Every frame ---------------------------------------------------------------------------

void save_load_menu_t::UpdateSaveLoadWindow(double) {
    // A handler below may close the window.
    const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
    // The keys come first, since a shortcut can start an operation and even end the window.
    ShortcutKeys();
    // The reference keeps the object alive but not open. A window that is no longer on the stack
    // must not start or finish a drag.
    if (!keep || std::find(system_window_stack().begin(), system_window_stack().end(), keep) ==
                     system_window_stack().end())
        return;
    DragAndDrop();
}

void save_load_menu_t::ShortcutKeys() {
    // The position in the table is the page: '1' opens page 0, '0' page 9 and the minus key page
    // 10. Digit keys have their character codes as virtual-key codes.
    static constexpr std::uint32_t kPageKeys[11] = {'1', '2', '3', '4', '5',        '6',
                                                    '7', '8', '9', '0', kVkOemMinus};
    CMenu2& bar = menu();
    for (std::int32_t n = 0; n < 11; ++n) {
        const bool down = KeyDown(kPageKeys[n]);
        bool& latch = key_latches[static_cast<std::size_t>(n)];
        if (!down) {
            latch = false;
            continue;
        }
        if (latch)
            continue;
        // Set before the tests below, so a press that was refused does not take effect later while
        // the key is still held. Releasing the key clears it.
        latch = true;
        if (!bar.IsEnabled() || !bar.inActiveGroup || n >= page_count)
            continue;
        TurnTo(n, true);
        if (auto grid = page_grid(current_page))
            CWidgets::GetInstance().RaiseGroup(grid.get());
        PlaySystemSound(u"se001");
    }

    const bool down = KeyDown(kVkDelete);
    // Latches 0 to 10 belong to the page keys and this one to Delete, so key_latches needs at
    // least 12 places.
    bool& latch = key_latches[11];
    if (!down) {
        latch = false;
        return;
    }
    if (latch)
        return;
    latch = true;
    std::shared_ptr<CMenu2> grid = page_grid(current_page);
    const save_load_cell_ptr* held = nullptr;
    // The cursor's cell counts only if no drag is running and the grid is enabled and on top in
    // the active group. Otherwise `held` stays null and the press is refused.
    if (!Dragging() && grid && grid->IsEnabled() && grid->inActiveGroup && grid->IsTopOfGroup())
        held = CellOf(grid->CursorItem());
    // Only a filled normal slot can be deleted; the suspend save is refused
    // here too.
    if (!held || !(*held)->enabled || (*held)->slot >= kSaveLoadNormalSlots) {
        PlaySystemSound(u"se003");
        return;
    }
    const std::int32_t slot = (*held)->slot;
    // Must be read before operation_mode is overwritten on the next line. In mode 4 it gives 1, so
    // the window later returns to choosing a source.
    const std::int32_t return_mode = PickingMode();
    // Set directly and not through SetOperationMode, so the grids are not rebuilt before the
    // question appears.
    operation_mode = 3;
    source_slot = -1;
    // An empty guide makes DrawOverlay leave the line out while the question is shown.
    guide.clear();
    OperateOnSlot(slot, return_mode);
}

bool save_load_menu_t::OverBin(std::int32_t x, std::int32_t y) const {
    const SkinTexture& bin = image("bin");
    if (!bin)
        return false;
    // The same scale and corner as in DrawOverlay, so the area that reacts is the picture as
    // drawn. The right and bottom edges do not belong to it.
    const float k = layout_.unit / 1.25f;
    const float w = static_cast<float>(bin->image_width) * k;
    const float h = static_cast<float>(bin->image_height) * k;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    return fx >= bin_x_ && fx < bin_x_ + w && fy >= bin_y_ && fy < bin_y_ + h;
}

void save_load_menu_t::DragAndDrop() {
    const bool button = g_DIApplication && (g_DIApplication->mouse_state.buttons[0] & 0x80) != 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    MenuShellPort& shell = MenuShell();
    const bool have_pointer = shell.Pointer(&x, &y);
    std::shared_ptr<CMenu2> grid = page_grid(current_page);

    if (!button) {
        // Called on each update with the button up. If nothing is dragged it only clears the
        // press, which makes the next one start afresh.
        EndDrag(x, y, have_pointer);
        return;
    }
    if (Dragging()) {
        // Shift makes a copy a move, Control a move a copy.
        const bool shift = KeyDown(kVkLShift) || KeyDown(kVkRShift);
        const bool control = KeyDown(kVkLControl) || KeyDown(kVkRControl);
        // The change outlasts the key: a copy turned into a move by Shift stays a move until
        // Control is pressed.
        if (shift && drag_operation == 4)
            drag_operation = 5;
        else if (control && drag_operation == 5)
            drag_operation = 4;
        // Passes the dragged slot again, because SetOperationMode would otherwise reset the source
        // to -1.
        if (operation_mode != drag_operation)
            SetOperationMode(drag_operation, false, dragged_slot);
        // The suspend save does not make the bin react, which matches the refusal in EndDrag.
        const bool over = have_pointer && dragged_slot < kSaveLoadNormalSlots && OverBin(x, y);
        // The cursor shape is set only when the pointer enters or leaves the bin, not on each
        // update.
        if (over != bin_hover) {
            bin_hover = over;
            shell.SetCursorShape(over ? 2 : 1);
        }
        return;
    }
    // drag_moving stays set until the button is released, so a press that failed one of the checks
    // below is not tried again.
    if (drag_moving || !have_pointer || !grid || !grid->IsFront() || !grid->capture ||
        !grid->capture->onCell)
        return;
    // The first update of a press only records where it began. The distance is measured from there
    // on later updates.
    if (!press_remembered) {
        press_remembered = true;
        press_x = x;
        press_y = y;
        pressed_column = grid->capture->pressedCell.x;
        pressed_row = grid->capture->pressedCell.y;
        return;
    }
    const double dx = static_cast<double>(x - press_x);
    const double dy = static_cast<double>(y - press_y);
    // Straight-line distance: a move of 10 and 12 is about 15.6 and too short, one of 12 and 12 is
    // about 17 and starts the drag.
    if (std::sqrt(dx * dx + dy * dy) < static_cast<double>(kDragStart))
        return;
    drag_moving = true;
    const Cell pressed{pressed_column, pressed_row};
    if (!(grid->capture->pressedCell == pressed))
        return;
    // The layout is brought up to date before the cell's rectangle is read from it.
    grid->UpdateLayout();
    const SRectF rect = grid->GetCellRect(pressed);
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    // The pointer must still be inside the pressed cell when the distance is reached; a quick
    // sweep out of it starts no drag.
    if (!(fx >= rect.left && fx < rect.right && fy >= rect.top && fy < rect.bottom))
        return;
    const save_load_cell_ptr* held = CellOf(grid->GetItem(pressed));
    if (!held || !(*held)->enabled || (*held)->slot == kSaveLoadSuspendSlot)
        return;
    const std::int32_t slot = (*held)->slot;
    // Must be read before SetOperationMode below changes the mode. EndDrag hands it on as the mode
    // to return to.
    drag_return_mode = PickingMode();
    // A drag begun in delete mode starts as a move, as does one of a normal slot with no operation
    // chosen. Shift and Control can change it later.
    if (operation_mode == 2 || operation_mode == 5 || operation_mode == 3)
        drag_operation = 5;
    else if (operation_mode == 1 || operation_mode == 4)
        drag_operation = 4;
    else
        drag_operation = slot < kSaveLoadNormalSlots ? 5 : 4;
    // The copy at the pointer sits where the cell was grabbed.
    grab_x = rect.left - static_cast<float>(press_x);
    grab_y = rect.top - static_cast<float>(press_y);
    dragged_slot = slot;
    // Gives up the grid's hold on the press, so that releasing the button is not also taken as a
    // choice of the cell.
    grid->capture.reset();
    CWidgets& widgets = CWidgets::GetInstance();
    // No real pointer position equals INT_MIN, so the next comparison with the last position sees
    // a change.
    widgets.lastPointerX = INT_MIN;
    widgets.lastPointerY = INT_MIN;
    SetOperationMode(drag_operation, false, slot);
    // Neither menu can be used while a cell is dragged; EndDrag gives them back.
    mode_tabs_->SetEnabled(false);
    operations_->SetEnabled(false);
}

void save_load_menu_t::EndDrag(std::int32_t x, std::int32_t y, bool have_pointer) {
    drag_moving = false;
    press_remembered = false;
    if (!Dragging())
        return;
    const std::int32_t dragged = dragged_slot;
    // Cleared first, since OperateOnSlot refuses to work while a drag is running; the local copy
    // carries the slot on.
    dragged_slot = -1;
    if (bin_hover) {
        bin_hover = false;
        MenuShell().SetCursorShape(1);
    }
    // The mode tabs return to their own setting and not simply to enabled, as they may have been
    // unusable before the drag.
    mode_tabs_->SetEnabled(tabs_usable);
    operations_->SetEnabled(true);
    const std::int32_t return_mode = drag_return_mode;

    std::shared_ptr<CMenu2> grid = page_grid(current_page);
    if (have_pointer && grid && grid->IsTopOfGroup()) {
        const SRectF area{layout_.grid_x, layout_.grid_y,
                          layout_.grid_x + static_cast<float>(layout_.grid_width),
                          layout_.grid_y + static_cast<float>(layout_.grid_height)};
        const auto fx = static_cast<float>(x);
        const auto fy = static_cast<float>(y);
        // Left and top belong to the area, right and bottom do not. This keeps the division below
        // from giving a column or row past the end.
        if (fx >= area.left && fx < area.right && fy >= area.top && fy < area.bottom) {
            // The cursor follows the pointer.
            const Cell hit{static_cast<std::int32_t>((fx - area.left) /
                                                     static_cast<float>(layout_.cell_width)),
                           static_cast<std::int32_t>((fy - area.top) /
                                                     static_cast<float>(layout_.cell_height))};
            // The offset into the grid divided by the cell size gives the cell: with cells 300
            // wide, a pointer 350 from the left edge is in column 1. Setting the cursor there lets
            // CursorItem find the cell dropped on.
            grid->SetCursor(hit, false);
            if (const save_load_cell_ptr* held = CellOf(grid->CursorItem())) {
                // The mode is still 4 or 5 from the drag, so the slot under the pointer is handled
                // as the destination for this source.
                source_slot = dragged;
                OperateOnSlot((*held)->slot, return_mode);
                return;
            }
        }
    }
    // Reached if the drop hit no cell. Over the bin a normal slot goes the same way as with the
    // Delete key, including the question.
    if (have_pointer && OverBin(x, y)) {
        if (dragged < kSaveLoadNormalSlots) {
            operation_mode = 3;
            guide.clear();
            OperateOnSlot(dragged, return_mode);
            return;
        }
        PlaySystemSound(u"se003");
    } else {
        PlaySystemSound(u"se002");
    }
    // A drop that started nothing restores the mode from before the drag; the test avoids a
    // needless change of grids.
    if (operation_mode != return_mode)
        SetOperationMode(return_mode, false, -1);
}

}  // namespace menu2
