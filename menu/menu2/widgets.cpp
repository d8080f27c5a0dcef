/*
 * Keeps the list of live menu widgets in stacking order, front entry first, and decides which
 * widget has the focus. Widgets enter the list through Register and leave it in their destructor.
 * Operations that reorder the list mostly just set the dirty mark; the next SortIfDirty or Refresh
 * sorts by group and lets UpdateActiveGroup send the notifications. CAdvancables is a second list,
 * of objects stepped by time, under the same lock. That lock is taken again by nested calls, so it
 * must be re-entrant.
 */
#include "menu/menu2/widgets.h"

#include <algorithm>
#include <limits>

#include "base/lock.h"
#include "menu/menu2/menu_globals.h"

namespace menu2 {

CCriticalSection& GetWidgetsLock() {
    return Globals().widgetsLock;
}

// Higher groups come first. Equal groups compare false both ways, as a sort predicate requires.
bool GroupSortFunc::operator()(const CWidget* a, const CWidget* b) const {
    return a->group > b->group;
}

// --- Serials --------------------------------------------------------------------

std::uint32_t TakeWidgetSerial() {
    MenuGlobals& g = Globals();
    ++g.liveCount;
    return ++g.serialCounter;
}

void ReleaseWidgetSerial() {
    MenuGlobals& g = Globals();
    // The counter starts over only when the last live widget is gone. With serials 1, 2 and 3
    // given out, destroying 2 does not free its number; after all three are gone the next widget
    // gets 1 again.
    if (g.liveCount > 0 && --g.liveCount == 0)
        g.serialCounter = 0;
}

// --- Container --------------------------------------------------------------------

CWidgets::CWidgets() = default;
CWidgets::~CWidgets() = default;

CWidgets& CWidgets::GetInstance() {
    return Globals().widgets;
}

void CWidgets::SortIfDirty() {
    if (dirty)
        Sort();
}

void CWidgets::Refresh() {
    CCriticalSectionScope lock(GetWidgetsLock());
    if (dirty)
        Sort();
    else
        UpdateActiveGroup();
}

void CWidgets::Sort() {
    CCriticalSectionScope lock(GetWidgetsLock());
    bool ordered = true;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].item && entries[i - 1].item &&
            entries[i].item->group > entries[i - 1].item->group) {
            ordered = false;
            break;
        }
    }
    if (!ordered) {
        // The sort must be stable: a widget moved to the front stays ahead of its own group while
        // higher groups pass it. If c of group 1 was moved before a and b of group 2, the result
        // is a, b, c. Entries without an item count as group 0 and go last.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            const std::uint32_t ga = a.item ? a.item->group : 0;
            const std::uint32_t gb = b.item ? b.item->group : 0;
            return ga > gb;
        });
        NoteChange();
    }
    // Cleared before the notifications, so that a change made by one of them can mark the order
    // dirty again.
    dirty = false;
    UpdateActiveGroup();
}

void CWidgets::UpdateActiveGroup() {
    CCriticalSectionScope lock(GetWidgetsLock());
    if (entries.empty()) {
        focus = nullptr;
        return;
    }
    CWidget* front = entries.front().item;
    if (!front)
        return;
    const std::uint32_t active = front->group;
    // Copied first: the notifications may change the container.
    std::vector<CWidget*> order;
    for (const Entry& e : entries)
        order.push_back(e.item);
    for (CWidget* w : order) {
        // An earlier notification may have removed this widget. IndexOf is asked first, so that a
        // pointer no longer listed is not followed.
        if (!w || IndexOf(w) < 0)
            continue;
        const bool in_active = w->group == active;
        if (in_active != w->inActiveGroup) {
            w->inActiveGroup = in_active;
            w->OnActiveGroupChanged(in_active);
        }
    }
    if (front != focus) {
        CWidget* old = focus;
        // Stored before the two calls, so that code run by them already finds the new focus. The
        // old widget is told first, and only if it is still listed.
        focus = front;
        if (old && IndexOf(old) >= 0)
            old->OnFocusChanged(false);
        front->OnFocusChanged(true);
    }
}

bool CWidgets::IsFront(const CWidget* w) {
    CCriticalSectionScope lock(GetWidgetsLock());
    SortIfDirty();
    return !entries.empty() && entries.front().item == w;
}

// Looks at the order as it stands, without sorting first. Members of a group lie side by side
// after a sort, so it is enough to compare with the entry just before.
bool CWidgets::IsTopOfGroup(const CWidget* w) {
    CCriticalSectionScope lock(GetWidgetsLock());
    const std::ptrdiff_t i = IndexOf(const_cast<CWidget*>(w));
    if (i < 0)
        return false;
    if (i == 0)
        return true;
    const CWidget* before = entries[static_cast<std::size_t>(i) - 1].item;
    return !before || before->group != w->group;
}

void CWidgets::MoveToFront(std::size_t index) {
    // Copied because the erase destroys the element. The new front may belong to a lower group;
    // the next sort then takes it back to the head of that group.
    Entry e = entries[index];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    entries.push_front(e);
    dirty = true;
    NoteChange();
}

// False only for a disabled widget that is listed behind the front. A widget already in front, or
// not listed at all, gives true without any move. The balloon is dropped in each of these cases.
bool CWidgets::BringToFront(CWidget* w) {
    CCriticalSectionScope lock(GetWidgetsLock());
    DropBalloon();
    const std::ptrdiff_t i = IndexOf(w);
    if (i > 0) {
        if (!w->IsEnabled())
            return false;
        MoveToFront(static_cast<std::size_t>(i));
    }
    return true;
}

void CWidgets::ActivateFirstEnabled() {
    CCriticalSectionScope lock(GetWidgetsLock());
    SortIfDirty();
    // With a disabled A before an enabled B in the same group, B is moved ahead of A. If the first
    // entry is enabled, nothing changes and the balloon stays.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CWidget* w = entries[i].item;
        if (!w || !w->IsEnabled())
            continue;
        if (i != 0) {
            DropBalloon();
            balloonId = 0;
            MoveToFront(i);
        }
        return;
    }
}

void CWidgets::RaiseGroup(CWidget* w) {
    CCriticalSectionScope lock(GetWidgetsLock());
    if (!w)
        return;
    topGroup = NextSerial(topGroup);
    // Kept aside because the loop also overwrites the group of w, and the later comparison needs
    // the old number. The other members move up together with w and keep their relative order.
    const std::uint32_t old_group = w->group;
    for (Entry& e : entries) {
        if (e.item && e.item->group == old_group)
            e.item->group = topGroup;
    }
    if (w->group == old_group)  // not in the container
        w->group = topGroup;
    const std::ptrdiff_t i = IndexOf(w);
    if (i > 0 && w->IsEnabled())
        MoveToFront(static_cast<std::size_t>(i));
    DropBalloon();
    balloonId = 0;
    dirty = true;
    NoteChange();
}

// Unlike RaiseGroup, this takes w alone out of its group; the former companions keep their number.
// Its place in the list changes only at the next sort.
void CWidgets::NewTopGroup(CWidget* w) {
    CCriticalSectionScope lock(GetWidgetsLock());
    if (!w)
        return;
    topGroup = NextSerial(topGroup);
    w->group = topGroup;
    DropBalloon();
    balloonId = 0;
    dirty = true;
    NoteChange();
}

void CWidgets::FocusNextMenu(CWidget* w) {
    FocusMenu(w, true);
}
void CWidgets::FocusPrevMenu(CWidget* w) {
    FocusMenu(w, false);
}

// Steps through the enabled grid menus of one group by serial, not by stacking order, which
// changes with each step. With serials 2, 5 and 9, next from 5 picks 9, and next from 9 finds
// nothing beyond and wraps to 2. The starting widget is left out, so a lone menu leads to no move.
void CWidgets::FocusMenu(CWidget* w, bool next) {
    CCriticalSectionScope lock(GetWidgetsLock());
    SortIfDirty();
    if (entries.empty())
        return;
    const CWidget* origin = w ? w : entries.front().item;
    if (!origin)
        return;
    const std::uint32_t g = origin->group;
    const std::uint32_t s = origin->serial;
    CWidget* beyond = nullptr;  // smallest above S (largest below S)
    CWidget* wrap = nullptr;    // smallest (largest) of all
    for (const Entry& e : entries) {
        CWidget* c = e.item;
        if (!c || c == origin || !c->IsEnabled() || c->group != g || c->KindTag() != kGridMenuKind)
            continue;
        if (next) {
            if (c->serial > s && (!beyond || c->serial < beyond->serial))
                beyond = c;
            if (!wrap || c->serial < wrap->serial)
                wrap = c;
        } else {
            if (c->serial < s && (!beyond || c->serial > beyond->serial))
                beyond = c;
            if (!wrap || c->serial > wrap->serial)
                wrap = c;
        }
    }
    CWidget* pick = beyond ? beyond : wrap;
    if (pick)
        BringToFront(pick);
}

void CWidgets::Insert(CWidget* w) {
    CCriticalSectionScope lock(GetWidgetsLock());
    // The new widget takes the group of the front entry, so the order has to be up to date before
    // that is read.
    SortIfDirty();
    w->group = entries.empty() || !entries.front().item ? 1 : entries.front().item->group;
    if (IndexOf(w) < 0) {
        entries.push_front(Entry{w, 0});
        // Needed although the order still holds: SortIfDirty reaches UpdateActiveGroup, which
        // moves the focus to the new front, only when this is set.
        dirty = true;
        NoteChange();
        OnChanged();
    }
    warpCountdown = 2;
}

void CWidgets::Remove(CWidget* w) {
    CCriticalSectionScope lock(GetWidgetsLock());
    const std::ptrdiff_t i = IndexOf(w);
    if (i >= 0)
        entries.erase(entries.begin() + i);
    // Forgotten before Refresh, which then gives the focus to the new front. This runs from the
    // widget's destructor, so w must get no more notifications.
    if (focus == w)
        focus = nullptr;
    NoteChange();
    Refresh();
}

// A stamp of 0 never counts as drawn, even while prevFrameSerial is itself 0.
bool CWidgets::DrawnLastFrame(const CWidget* w) const {
    return w->lastDrawnFrame != 0 && w->lastDrawnFrame == prevFrameSerial;
}

void CWidgets::AdvanceFrameSerial() {
    CCriticalSectionScope lock(GetWidgetsLock());
    prevFrameSerial = frameSerial;
    frameSerial = NextSerial(frameSerial);
}

// --- Widget ---------------------------------------------------------------------

CWidget::CWidget(float px, float py) : serial(TakeWidgetSerial()), x(px), y(py) {
    Register();
}

// Leaves the widget unlisted until Register is called, which lets a derived class finish its own
// construction first.
CWidget::CWidget(float px, float py, deferred_registration_t)
    : serial(TakeWidgetSerial()), x(px), y(py) {}

CWidget::~CWidget() {
    if (registered)
        CWidgets::GetInstance().Remove(this);
    ReleaseWidgetSerial();
}

bool CWidget::Register() {
    if (registered)
        return false;
    registered = true;
    CWidgets::GetInstance().Insert(this);
    return true;
}

bool CWidget::IsFront() const {
    return CWidgets::GetInstance().IsFront(this);
}

bool CWidget::IsTopOfGroup() const {
    return CWidgets::GetInstance().IsTopOfGroup(this);
}

bool CWidget::WarpPointer(bool, bool) {
    return false;
}

bool CWidget::BringToFront() {
    if (!IsEnabled())
        return false;
    CWidgets::GetInstance().BringToFront(this);
    return true;
}

void CWidget::SetEnabled(bool value) {
    CCriticalSectionScope lock(GetWidgetsLock());
    const bool was = enabled;
    enabled = value;
    // Only the change from disabled to enabled gets here. The widget brought forward is the first
    // enabled one in the list, which need not be this one.
    if (value && !was)
        CWidgets::GetInstance().ActivateFirstEnabled();
}

void CWidget::HoldLongCancel(std::shared_ptr<CLongCancel>& holder, bool take) {
    MenuGlobals& g = Globals();
    CCriticalSectionScope lock(g.longCancelLock);
    if (!take) {
        holder.reset();
        return;
    }
    if (holder)
        return;
    // The global keeps only a weak reference, so the object lives as long as some holder does.
    // Looking it up and creating it under one lock keeps two callers from each making their own.
    holder = g.longCancel.lock();
    if (!holder) {
        holder = std::make_shared<CLongCancel>();
        holder->state = 0;
        holder->deadline = std::numeric_limits<double>::infinity();
        g.longCancel = holder;
    }
}

void CWidget::SuspendLongCancel() {
    MenuGlobals& g = Globals();
    CCriticalSectionScope lock(g.longCancelLock);
    // Acts only when somebody holds the object and creates none. The local pointer keeps it alive
    // during the change, and the infinite deadline is one that no finite time reaches.
    if (std::shared_ptr<CLongCancel> lc = g.longCancel.lock()) {
        lc->state = 1;
        lc->deadline = std::numeric_limits<double>::infinity();
    }
}

// --- Advancables ------------------------------------------------------------------

CAdvancable::CAdvancable() {
    CAdvancables::GetInstance().Add(this);
}

CAdvancable::~CAdvancable() {
    CAdvancables::GetInstance().Remove(this);
}

CAdvancables& CAdvancables::GetInstance() {
    return Globals().advancables;
}

bool CAdvancables::Add(CAdvancable* a) {
    CCriticalSectionScope lock(GetWidgetsLock());
    // Null and an object already listed are refused, so no object is listed twice.
    if (!a || IndexOf(a) >= 0)
        return false;
    entries.push_front(Entry{a, 0});
    dirty = true;
    NoteChange();
    OnChanged();
    return true;
}

void CAdvancables::Remove(CAdvancable* a) {
    CCriticalSectionScope lock(GetWidgetsLock());
    const std::ptrdiff_t i = IndexOf(a);
    if (i < 0)
        return;
    entries.erase(entries.begin() + i);
    NoteChange();
}

void CAdvancables::AdvanceAll(double dt) {
    // Held for the whole walk, so an object destroyed on another thread waits in Remove until the
    // walk is over.
    CCriticalSectionScope lock(GetWidgetsLock());
    Walk(true, [dt](CAdvancable* a) {
        a->Advance(dt);
        return false;
    });
}

}  // namespace menu2
