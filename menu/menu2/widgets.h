#pragma once

// The menu widget framework: every live menu widget of the game sits in one
// process-wide container, CWidgets, which the frame function updates and
// draws once per frame. The container decides the active layer (the
// highest group), the focus (the front entry), the order in which events
// reach the widgets (front to back) and in which they are drawn (back to
// front, with stencil masking so that a lower layer never shows through an
// upper one), and it owns the one tooltip balloon over the menus. A second
// container, CAdvancables, holds objects that only need a per-frame step.
//
// Widgets enter the container at the end of their constructor and leave it
// at the start of their destructor. Every operation takes the widgets lock
// (GetWidgetsLock, re-entrant) for its whole duration; widget callbacks run
// while it is held. User-interface thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "menu/menu2/base_container.h"
#include "menu/menu2/menu_input.h"
#include "menu/menu2/menu_ports.h"

class CCriticalSection;

namespace menu2 {

class CWidget;

// The lock over both containers, the widgets' container fields and the menu
// input state.
CCriticalSection& GetWidgetsLock();

// The pointer-shape mix-in: `changeCursor(entering)` returns true when it
// set the pointer shape itself; empty when the widget does not change it.
class CHasChangeMouseCursor {
public:
    virtual ~CHasChangeMouseCursor() = default;
    std::function<bool(bool entering)> changeCursor;
};

// A pending tooltip.
struct SBalloonRequest {
    std::uint32_t id = 0;
    std::function<BalloonPtr(long x, long y)> factory;
    float x = 0.0f;
    float y = 0.0f;
    double delay = 0.0;  // seconds left
};

struct GroupSortFunc {
    // Higher groups first.
    bool operator()(const CWidget* a, const CWidget* b) const;
};

class CWidgets : public CBaseContainer<CWidget*, GroupSortFunc> {
public:
    CWidgets();
    ~CWidgets() override;

    // The process-wide container.
    static CWidgets& GetInstance();

    void Refresh() override;
    void OnReordered() override { UpdateActiveGroup(); }
    void SortIfDirty() override;

    // Stable sort by group, highest first, when out of order (the change
    // counter moves only then); clears `dirty` and updates the active group.
    void Sort();
    void UpdateActiveGroup();
    bool IsTopOfGroup(const CWidget* w);
    bool IsFront(const CWidget* w);
    // False when `w` is disabled and not yet in front; true otherwise.
    bool BringToFront(CWidget* w);
    void ActivateFirstEnabled();
    void RaiseGroup(CWidget* w);
    void NewTopGroup(CWidget* w);
    // The next (previous) enabled menu of the group of `w` (null: the front
    // widget) by serial, wrapping around.
    void FocusNextMenu(CWidget* w);
    void FocusPrevMenu(CWidget* w);
    // A tooltip after the "BalloonTime" delay; 0 when "BalloonEnable" is off
    // or `text` is empty.
    std::uint32_t RequestBalloon(const std::u16string& text, float x, float y,
                                 const SBalloonStyle& style);
    // Drops the pending request and the shown balloon.
    void DropBalloon();

    // The frame's steps: dt in seconds.
    void Update(double dt);
    void Draw();
    // After every Draw (the frame function): prevFrameSerial = frameSerial,
    // then frameSerial moves on, skipping 0.
    void AdvanceFrameSerial();

    // Input (menu/menu2/widgets_input.cpp).
    void ResetInput();
    void DispatchEvent(const EventRecord& event, std::uint32_t group);

    std::uint32_t topGroup = 1;
    CWidget* focus = nullptr;

    std::deque<EventRecord> events;
    bool resetPending = false;
    std::int32_t wheelAccumulator = 0;
    std::int32_t keyState[kInputSlots] = {};  // 0 not yet seen up, 1 up, 2 down
    double repeatDeadline[kInputSlots] = {};
    std::int32_t lastPointerX = 0;
    std::int32_t lastPointerY = 0;
    std::weak_ptr<CHasChangeMouseCursor> hoverChanger;
    bool pointerOverWidget = false;
    bool forcePointerEvent = false;

    std::int32_t warpCountdown = 0;
    std::int32_t stencilState = 0;  // 0 untested, 1 stencil, -1 none
    std::uint32_t stencilMax = 0;   // 1, 15 or 255
    std::uint32_t frameSerial = 1;
    std::uint32_t prevFrameSerial = 0;

    std::unique_ptr<SBalloonRequest> balloonRequest;
    BalloonPtr balloon;
    std::uint32_t balloonId = 0;
    std::uint32_t balloonChangeSnapshot = 0;

private:
    friend class CWidget;
    void Insert(CWidget* w);
    void Remove(CWidget* w);
    void MoveToFront(std::size_t index);
    void FocusMenu(CWidget* w, bool next);
    void WarpAfterCreation();
    void TranslateInput();
    void LongCancelStep(const bool down[kInputSlots], std::uint32_t mask, std::int32_t x,
                        std::int32_t y, bool* long_cancel);
    void PointerShapeStep(const std::shared_ptr<CHasChangeMouseCursor>& changer);
    void NoHoverStep();
    void UpdateBalloon(double dt);
    void DrawBalloon();
    bool DrawnLastFrame(const CWidget* w) const;
    std::shared_ptr<CHasChangeMouseCursor> collectedChanger_;
};

// The root of the widgets.
class CBaseWidget {
public:
    virtual ~CBaseWidget() = default;
    virtual bool IsVisible() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual bool IsFront() const = 0;
    virtual bool IsTopOfGroup() const = 0;
    virtual bool IsInActiveGroup() const = 0;
    virtual std::uint32_t GetGroup() const = 0;
    virtual bool WantsLongCancel() const { return false; }
};

// The long cancel shared by its holders (CWidget::HoldLongCancel).
struct CLongCancel {
    std::int32_t state = 0;  // 0 initial, 1 holding, -1 armed
    double deadline = 0.0;   // seconds; +infinity when not timing
};

// The kind tag of the grid menu, for the container's menu focus moves,
// which pick grid menus of exactly that type.
inline constexpr std::uint32_t kGridMenuKind = 1;

// Tag of the widget constructor that leaves the container untouched until
// CWidget::Register.
struct deferred_registration_t {};

class CWidget : public CBaseWidget, public std::enable_shared_from_this<CWidget> {
public:
    // Enters the container in front, in the group of the front entry (1
    // when it is empty); every widget is owned by a shared pointer.
    CWidget(float x, float y);
    // Stays out of the container until Register (the mode menu widget
    // registers its list when it is first opened).
    CWidget(float x, float y, deferred_registration_t);
    ~CWidget() override;
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    bool IsVisible() const override { return visible; }
    bool IsEnabled() const override { return enabled; }
    bool IsFront() const override;
    bool IsTopOfGroup() const override;
    bool IsInActiveGroup() const override { return inActiveGroup; }
    std::uint32_t GetGroup() const override { return group; }
    // Moves the pointer onto the widget's cursor; true when it did.
    virtual bool WarpPointer(bool immediate, bool force);
    // `stencilPass`: the mask pass of layered drawing.
    virtual void Draw(bool stencilPass) = 0;
    // Returns the result flags (kHandled, kPointerHit).
    virtual std::uint32_t HandleInput(const EventRecord& event, std::uint32_t inFlags) = 0;
    virtual void OnActiveGroupChanged(bool /*inActiveGroup*/) {}
    virtual void OnFocusChanged(bool /*hasFocus*/) {}
    // kGridMenuKind for the grid menu class itself (not its subclasses).
    virtual std::uint32_t KindTag() const { return 0; }

    // Enters the container as the plain constructor does; false (nothing
    // done) when the widget is already in.
    bool Register();
    bool IsRegistered() const { return registered; }

    // False (and nothing done) when disabled.
    bool BringToFront();
    void SetEnabled(bool value);

    // Fills `holder` with the one long cancel (made when none exists), or
    // lets go of it.
    static void HoldLongCancel(std::shared_ptr<CLongCancel>& holder, bool take);
    // The cancel now held can no longer become a long cancel.
    static void SuspendLongCancel();

    std::uint32_t serial;
    std::uint32_t dirtyFlags = 0xFFFFFFFFu;
    bool visible = true;
    bool enabled = true;
    std::int32_t warpRequest = 1;  // 0 none, 1 warp, 2 warp at once
    bool warpForce = false;
    float x;
    float y;
    std::uint32_t group = 1;
    bool inActiveGroup = false;
    std::uint32_t lastDrawnFrame = 0;  // 0: never drawn

private:
    bool registered = false;
};

// An object that only needs a per-frame step; registers itself.
class CAdvancable {
public:
    CAdvancable();
    virtual ~CAdvancable();
    CAdvancable(const CAdvancable&) = delete;
    CAdvancable& operator=(const CAdvancable&) = delete;
    virtual void Advance(double dt) = 0;
};

class CAdvancables : public CBaseContainer<CAdvancable*, no_operate_t> {
public:
    static CAdvancables& GetInstance();
    // False when `a` is null or present.
    bool Add(CAdvancable* a);
    void Remove(CAdvancable* a);
    void AdvanceAll(double dt);
};

// The serial counter and live count shared by the widgets and the skins:
// Construct returns the next serial; when the live count drops to 0 the
// serials start again at 1.
std::uint32_t TakeWidgetSerial();
void ReleaseWidgetSerial();

}  // namespace menu2
