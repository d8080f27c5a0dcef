/*
 * Runs the layer that in-game system windows sit on. The first window acquires a group, which
 * tells the listeners, and then a process that saves and switches off older menus, balloons and
 * sprites; later windows share both. Update and window messages go through one dispatch to the
 * handlers of the windows, while Draw paints a dimmed, blurred still of the game. The stack owns
 * the pushed windows, which own the process and the group, so removing the last one restores the
 * old state first and then tells the listeners. Everything hangs on one state object that holds
 * process and group only weakly.
 */
#include "menu/system/system_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "base/lock.h"
#include "device/gfx/back_buffer.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/sound/direct_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sprite/sprite.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_vertex.h"
#include "menu/menu2/frame_appearance.h"
#include "menu/menu2/widgets.h"
#include "platform/window.h"
#include "script/menus/balloon.h"
#include "script/menus/frame_menu.h"

namespace menu2 {
namespace {

// Flag bits of the older menus. Both are set in a menu while it is suspended, and their former
// values are kept in its record.
constexpr std::uint32_t kOldMenuBit2 = 0x2;
constexpr std::uint32_t kOldMenuBit8000 = 0x8000;
// Flag bits of sprites. Both are cleared during suspension, so Restore needs the saved pair to
// tell a sprite that was drawn but not running from one that was neither.
constexpr std::uint32_t kSpriteDrawn = 0x1;
constexpr std::uint32_t kSpriteRunning = 0x8;

struct Listener {
    SystemMenuListener callback = nullptr;
    void* user = nullptr;
    // Number of the last notification this entry was told of, or the counter's value at
    // registration. An entry whose stamp equals the running notification is skipped.
    std::uint32_t stamp = 0;
};

// The process-wide state of the system windows, in one owner.
struct SystemWindowState {
    // Weak, so that the windows alone decide how long the process and the group live. A strong
    // pointer here would keep the older menus suspended after the last window closed.
    std::weak_ptr<toplevel_t> process;
    std::weak_ptr<toplevel_menu_t::caller_t> group;
    system_window_stack_t stack;
    std::list<Listener> listeners;
    std::uint32_t counter = 0;
    bool listeners_changed = false;
    // When empty, PlaySystemSound goes to the sound device.
    std::function<void(const char16_t*)> sound_player;
};

SystemWindowState& State() {
    static SystemWindowState state;
    return state;
}

// Brings the key state up to date and drops queued key and mouse messages, so that input given
// before a switch does not act on what comes after it. It runs when the process starts, when it
// ends and before each on_decide.
void RefreshAndFlush() {
    DIApplication::RefreshKeyState(ShellPaused());
    FlushKeyMessages();
    FlushMouseMessages();
}

bool FlushRange(std::uint32_t first, std::uint32_t last) {
    // The quit message lies outside both ranges and is never taken off, so
    // there is nothing to post again.
    platform::window::remove_messages(first, last);
    return false;
}

// Walks from the front of the stack, so the newest match wins. The test runs inside the walk and
// must not open or close windows, as that would invalidate the deque's iterators.
template <class Test>
std::shared_ptr<toplevel_menu_t> FindWindow(Test test) {
    for (const auto& window : State().stack)
        if (window && test(*window))
            return window;
    return nullptr;
}

}  // namespace

bool FlushKeyMessages() {
    return FlushRange(0x100, 0x109);
}

bool FlushMouseMessages() {
    return FlushRange(0x201, 0x20E);
}

// --- Background -------------------------------------------------------------

namespace {

// Saves device states on the way in and puts them back, last first, on the
// way out, also when the draw is left by an exception.
class StateSaver {
public:
    explicit StateSaver(gfx::Device* device) : device_(device) {}
    ~StateSaver() {
        // Reverse order matters because a state may be saved twice. Draw saves the game's
        // MINFILTER, then its own POINT before setting LINEAR; going backwards sets POINT first
        // and the game's value last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            switch (it->kind) {
                case 0:
                    device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(it->type), it->value);
                    break;
                case 1:
                    device_->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(it->type),
                                             it->value);
                    break;
                default:
                    device_->SetTextureStageState(
                        0, static_cast<D3DTEXTURESTAGESTATETYPE>(it->type), it->value);
                    break;
            }
        }
    }
    StateSaver(const StateSaver&) = delete;
    StateSaver& operator=(const StateSaver&) = delete;

    // Reads the current value before setting the new one, so each call adds one entry to undo.
    // Sampler and Stage do the same for stage 0 only.
    void Render(D3DRENDERSTATETYPE type, std::uint32_t value) {
        std::uint32_t old = 0;
        device_->GetRenderState(type, &old);
        saved_.push_back({0, static_cast<std::uint32_t>(type), old});
        device_->SetRenderState(type, value);
    }
    void Sampler(D3DSAMPLERSTATETYPE type, std::uint32_t value) {
        std::uint32_t old = 0;
        device_->GetSamplerState(0, type, &old);
        saved_.push_back({1, static_cast<std::uint32_t>(type), old});
        device_->SetSamplerState(0, type, value);
    }
    void Stage(D3DTEXTURESTAGESTATETYPE type, std::uint32_t value) {
        std::uint32_t old = 0;
        device_->GetTextureStageState(0, type, &old);
        saved_.push_back({2, static_cast<std::uint32_t>(type), old});
        device_->SetTextureStageState(0, type, value);
    }

private:
    struct Saved {
        // 0 is a render state, 1 a sampler state, and anything else a texture stage state; the
        // destructor's switch relies on these numbers.
        int kind;
        std::uint32_t type;
        std::uint32_t value;
    };
    gfx::Device* device_;
    std::vector<Saved> saved_;
};

}  // namespace

HRESULT CaptureBackBuffer(D3DPlane& plane) {
    gfx::Device* device = D3D_CurrentDevice();
    gfx::Texture* texture = plane.texture ? plane.texture->texture2d() : nullptr;
    if (!device || !texture)
        return E_FAIL;
    // Each step below runs only when the one before it succeeded, so the result is the first
    // failure. The stretch needs no matching sizes: null rectangles mean the whole surface on both
    // sides.
    gfx::BackBuffer back;
    Ref<gfx::Surface> target;
    HRESULT hr = gfx::GrabBackBuffer(device, back);
    if (SUCCEEDED(hr))
        hr = texture->GetSurfaceLevel(0, target.out());
    D3DSURFACE_DESC target_desc{};
    if (SUCCEEDED(hr))
        hr = target->GetDesc(&target_desc);
    if (SUCCEEDED(hr))
        hr =
            device->StretchRect(back.surface.get(), nullptr, target.get(), nullptr, D3DTEXF_LINEAR);
    return hr;  // both surfaces are released by their holders on every path
}

Ref<D3DPlane> CreateSystemMenuBackground() {
    const std::int32_t screen_w = Shell.ScreenWidth;
    const std::int32_t screen_h = Shell.ScreenHeight;
    // The lower bound of 1 keeps the texture size and the divisions below valid on a screen of 0
    // or 1 pixel. Odd sizes round down: a width of 1281 gives 640, and the scale of 1281 / 640
    // makes up for the lost half.
    const std::uint32_t half_w = static_cast<std::uint32_t>(std::max(screen_w / 2, 1));
    const std::uint32_t half_h = static_cast<std::uint32_t>(std::max(screen_h / 2, 1));
    Ref<D3DPlane> plane = Ref<D3DPlane>::adopt(new D3DPlane());
    HRESULT hr = plane->CreateTexture(half_w, half_h, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, true);
    if (SUCCEEDED(hr))
        hr = CaptureBackBuffer(*plane);
    if (FAILED(hr))
        return nullptr;
    plane->name = u"System menu BG";
    if (plane->texture)
        plane->texture->name = u"System menu BG";
    const float w = static_cast<float>(half_w);
    const float h = static_cast<float>(half_h);
    using Vertex = tavrin::graphic::screen_textured_vertex_t;
    // A strip of four corners in half-size pixels, white so that the texture's colours pass
    // unchanged. The shift of half a pixel lines texels up with pixel centres, which lie on whole
    // coordinates in Direct3D 9.
    const Vertex quad[4] = {
        {-0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {w - 0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
        {-0.5f, h - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
        {w - 0.5f, h - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
    };
    plane->CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvfTex1, quad, 4, 0, D3DPOOL_SYSTEMMEM);
    plane->position[0] = plane->position[1] = plane->position[2] = 0.0f;
    plane->scale[0] = static_cast<float>(screen_w) / w;
    plane->scale[1] = static_cast<float>(screen_h) / h;
    plane->flags |= D3DPlane::kTransformChanged;
    plane->UpdateVertices(true);
    return plane;
}

float SystemMenuBlurOffset(std::int32_t screen_width, std::int32_t screen_height) {
    // The smaller ratio wins, so the tighter side of the screen sets the size. 1280x720 gives 1 x
    // 1.25 x 1.5 = 1.875 pixels; 1024x768 gives min(0.8, 1.067) = 0.8 and so 1.5 pixels.
    const double scale = std::min(screen_width / 1280.0, screen_height / 720.0);
    return static_cast<float>(scale * 1.25) * 1.5f;
}

// --- Handler connections ------------------------------------------------------

handler_connection_t::~handler_connection_t() {
    if (key == 0)
        return;
    // The process may already be gone, in which case there is nothing to disconnect. Otherwise the
    // entry is emptied and not erased, because DispatchMessage may be standing on it at this
    // moment.
    if (std::shared_ptr<toplevel_t> owner = process.lock()) {
        auto it = owner->handlers_.find(key);
        if (it != owner->handlers_.end())
            it->second = nullptr;
    }
}

// --- The process --------------------------------------------------------------

toplevel_t::toplevel_t() : CProcess("SystemMenu") {
    // Its windows own the process (shared); the stack's count holds that
    // share too, so a scenario shut-down that drops references (a load
    // answered in a message box) leaves it to them instead of deleting it.
    ref_count = 2;
    background_ = CreateSystemMenuBackground();
    Suspend();
    RefreshAndFlush();
}

// Restore comes first, so the older menus have their flags and focus back before the flush. The
// settings message is posted and not sent, so it is handled from the queue later, when this
// process no longer takes it.
toplevel_t::~toplevel_t() {
    Restore();
    RefreshAndFlush();
    if (resend_)
        platform::window::post_message(Shell.MainWindow, kMsgSettingsChangedResend, 0, 0);
}

// Saves the state of everything older, then switches it off. Restore is the counterpart, and every
// flag changed here needs its saved value there.
void toplevel_t::Suspend() {
    FrameMenuState& old = FrameMenuGlobals();
    old_focus_ = old.focused;
    focus_serial_ = old.focused ? old.focused->Serial() : 0;
    for (CMenu* m : old.menus) {
        // A menu listed twice must be saved once only: a second pass would record the bits and
        // colours already changed here as the original ones.
        if (!m || menus_.count(m))
            continue;
        old_menu_record& record = menus_[m];
        menu_serials_[m] = m->Serial();
        record.bit2 = (m->flags & kOldMenuBit2) ? -1 : 1;
        record.bit8000 = (m->flags & kOldMenuBit8000) ? -1 : 1;
        m->flags |= kOldMenuBit2 | kOldMenuBit8000;
        for (const auto& item : m->items) {
            if (!item)
                continue;
            const std::uint32_t c = item->colour;
            // Halves red, green and blue in one step and keeps alpha. The mask removes the bit
            // that each channel shifts into its neighbour: 0xFF80C0FF becomes 0xFF40607F.
            const std::uint32_t d = ((c >> 1) & 0x007F7F7Fu) | (c & 0xFF000000u);
            record.item_colours[item.get()] = {c, d};
            item->colour = d;
        }
        record.suspended = true;
    }

    // An invisible, disabled menu placed as the top group to keep the older widgets from acting. A
    // window asks for the process before it creates its own menu, so the window's group comes to
    // lie above this one.
    blocker_ = CMenu2::Create(D3DXVECTOR2(kAutoSize, kAutoSize), D3DXVECTOR2(kAutoSize, kAutoSize),
                              nullptr);
    blocker_->visible = false;
    blocker_->SetEnabled(false);
    {
        CCriticalSectionScope lock(GetWidgetsLock());
        CWidgets::GetInstance().NewTopGroup(blocker_.get());
    }

    for (CBalloon* b : BalloonList()) {
        if (!b)
            continue;
        // True means the balloon was visible before. One that was hidden already must stay hidden
        // after Restore.
        balloons_[b] = (b->flags & kBalloonListHidden) == 0;
        b->flags |= kBalloonListHidden;
    }
    for (ISprite* s : ISprite::List()) {
        if (!s)
            continue;
        sprites_[s] = {(s->flags & kSpriteDrawn) != 0, (s->flags & kSpriteRunning) != 0};
        s->flags &= ~(kSpriteDrawn | kSpriteRunning);
    }
}

// Walks the live lists and looks each object up in the records, never the other way round, so a
// saved address whose object has died is not followed. Objects that appeared during the suspension
// have no record and keep their state.
void toplevel_t::Restore() {
    for (ISprite* s : ISprite::List()) {
        auto it = sprites_.find(s);
        if (!s || it == sprites_.end())
            continue;
        // Only the two saved bits are put back; other flags that changed in the meantime stay as
        // they are.
        s->flags = (s->flags & ~(kSpriteDrawn | kSpriteRunning)) |
                   (it->second.drawn ? kSpriteDrawn : 0) |
                   (it->second.running ? kSpriteRunning : 0);
    }
    sprites_.clear();
    for (CBalloon* b : BalloonList()) {
        auto it = balloons_.find(b);
        if (!b || it == balloons_.end())
            continue;
        if (it->second)
            b->flags &= ~kBalloonListHidden;
        else
            b->flags |= kBalloonListHidden;
    }
    balloons_.clear();
    blocker_.reset();

    FrameMenuState& old = FrameMenuGlobals();
    for (CMenu* m : old.menus) {
        auto it = menus_.find(m);
        // A menu made at the address of a suspended menu that died since is
        // not the suspended menu: its serial tells them apart.
        if (!m || it == menus_.end() || menu_serials_[m] != m->Serial())
            continue;
        old_menu_record& record = it->second;
        if (record.suspended) {
            const auto put = [&](std::uint32_t bit, std::int32_t saved) {
                if (saved == -1)
                    m->flags |= bit;
                else
                    m->flags &= ~bit;
            };
            put(kOldMenuBit2, record.bit2);
            put(kOldMenuBit8000, record.bit8000);
            // Items are matched by address, so one added since the suspension keeps its own
            // colour. A known item gets its saved colour even if it was recoloured meanwhile.
            for (const auto& item : m->items) {
                auto c = record.item_colours.find(item.get());
                if (item && c != record.item_colours.end())
                    item->colour = c->second.saved;
            }
        }
        record = old_menu_record{};
    }
    menus_.clear();
    menu_serials_.clear();

    // The saved focus is checked by address and serial before it is
    // touched: it may have died while the windows were open.
    MenuHandle focus;
    focus.menu = old_focus_;
    focus.serial = focus_serial_;
    if (old_focus_ && IsLiveMenu(focus))
        old_focus_->SetFocus();
    old_focus_ = nullptr;
    background_.reset();
}

// Needs a shared owner, so it cannot be called from the process's own constructor. The returned
// connection must be kept: destroying it empties the handler.
std::unique_ptr<handler_connection_t> toplevel_t::AddHandler(Handler handler) {
    std::shared_ptr<toplevel_t> self = shared_from_this();  // throws when not shared
    if (!handler)
        return std::make_unique<handler_connection_t>(self, 0);
    // Keys count downwards because the map sorts upwards: with -1 and -2 registered, -2 comes
    // first, which makes the walk newest first. A handler added during a dispatch sorts before the
    // current position and so does not see that message.
    const handler_key key = --next_key_;
    handlers_.emplace(key, std::move(handler));
    return std::make_unique<handler_connection_t>(self, key);
}

bool toplevel_t::DispatchMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam) {
    // Entries are never erased while the process lives, so the iterator
    // stays valid while handlers open or close windows. A handler whose
    // window closes empties its own entry: the call runs on a copy. The
    // last window closing must not end the process under this walk.
    const std::shared_ptr<toplevel_t> keep = weak_from_this().lock();
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        if (!it->second)
            continue;
        const Handler call = it->second;
        // False means the handler consumed the message, so the older windows do not get it.
        if (!call(window, message, wparam, lparam))
            return false;
    }
    return true;
}

void toplevel_t::DropDeadRecords() {
    // Balloons and sprites carry no serial: a record whose object has left
    // its list is dropped every frame, so that an object made later at the
    // same address is not taken for the suspended one.
    const auto& balloons = BalloonList();
    std::erase_if(balloons_, [&](const auto& entry) {
        return std::find(balloons.begin(), balloons.end(), entry.first) == balloons.end();
    });
    const auto& sprites = ISprite::List();
    std::erase_if(sprites_, [&](const auto& entry) {
        return std::find(sprites.begin(), sprites.end(), entry.first) == sprites.end();
    });
}

int toplevel_t::Update(double seconds) {
    DropDeadRecords();
    // The handlers receive the address of this local variable, so they may read it during the call
    // but must not keep it.
    double frame_time = seconds;
    return DispatchMessage(Shell.MainWindow, WM_SYSTEMMENU_UPDATE, 0,
                           reinterpret_cast<std::intptr_t>(&frame_time))
               ? 1
               : 0;
}

int toplevel_t::Draw() {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return 1;
    // Must outlive all the drawing below, since its destructor puts the changed states back on
    // leaving this function.
    StateSaver states(device);
    states.Render(D3DRS_LIGHTING, 0);
    states.Render(D3DRS_ALPHAREF, 0);
    states.Render(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states.Render(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    states.Render(D3DRS_FOGENABLE, 0);
    states.Render(D3DRS_CULLMODE, D3DCULL_CCW);
    states.Render(D3DRS_SPECULARENABLE, 0);
    states.Render(D3DRS_STENCILENABLE, 0);
    states.Render(D3DRS_ZENABLE, 1);
    states.Render(D3DRS_ZWRITEENABLE, 0);
    states.Render(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    states.Render(D3DRS_SEPARATEALPHABLENDENABLE, 0);
    states.Render(D3DRS_ALPHABLENDENABLE, 1);
    states.Render(D3DRS_ALPHATESTENABLE, 0);
    states.Render(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    states.Sampler(D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    states.Sampler(D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    states.Sampler(D3DSAMP_MINFILTER, D3DTEXF_POINT);
    states.Sampler(D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    states.Stage(D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.Stage(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.Stage(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states.Stage(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states.Stage(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.Stage(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    states.Stage(D3DTSS_TEXCOORDINDEX, 0);
    states.Stage(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);

    gfx::BackBuffer back;
    if (SUCCEEDED(gfx::GrabBackBuffer(device, back)))
        device->SetRenderTarget(0, back.surface.get());
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);

    if (D3DPlane* plane = background_.get()) {
        states.Sampler(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        states.Sampler(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        const float x = plane->position[0];
        const float y = plane->position[1];
        const float z = plane->position[2];
        const float d = SystemMenuBlurOffset(Shell.ScreenWidth, Shell.ScreenHeight);
        // Alpha 32 of 255 for each of five draws, one centred and four shifted by the blur offset.
        // Blended over the black clear they cover 1 - (223/255)^5, about 49 percent, so the still
        // comes out blurred and at roughly half brightness.
        plane->color = (plane->color & 0x00FFFFFFu) | (32u << 24);
        plane->flags |= D3DPlane::kAlphaChanged;
        const float offsets[5][2] = {{0.0f, 0.0f}, {0.0f, d}, {0.0f, -d}, {d, 0.0f}, {-d, 0.0f}};
        for (const auto& o : offsets) {
            plane->position[0] = x + 0.5f + o[0];
            plane->position[1] = y + 0.5f + o[1];
            plane->position[2] = 0.0f;
            plane->flags |= D3DPlane::kTransformChanged;
            plane->Draw(false);
        }
        plane->color = (plane->color & 0x00FFFFFFu) | 0xFF000000u;
        plane->flags |= D3DPlane::kAlphaChanged;
        // The plane is kept between frames, so its base position must return; otherwise the next
        // frame would start from the last shifted one and the still would drift.
        plane->position[0] = x;
        plane->position[1] = y;
        plane->position[2] = z;
        plane->flags |= D3DPlane::kTransformChanged;
    }
    return 1;
}

int toplevel_t::HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                              std::intptr_t lparam) {
    // Noted before the dispatch, so the message is posted again at the end even when a window
    // consumes it now.
    if (message == kMsgSettingsChangedResend)
        resend_ = true;
    return DispatchMessage(window, message, wparam, lparam) ? 1 : 0;
}

std::shared_ptr<toplevel_t> GetSystemMenuProcess() {
    if (std::shared_ptr<toplevel_t> live = State().process.lock())
        return live;
    auto made = std::make_shared<toplevel_t>();
    State().process = made;
    return made;
}

// --- The window group and its listeners ------------------------------------------

toplevel_menu_t::caller_t::~caller_t() {
    // Runs when the last holder lets go. The weak pointer has expired by then, so
    // GetSystemWindowGroup gives nothing to a listener called from here.
    NotifySystemMenuListeners(false, leaving);
}

std::shared_ptr<toplevel_menu_t::caller_t> AcquireSystemWindowGroup() {
    if (auto live = State().group.lock())
        return live;
    auto made = std::make_shared<toplevel_menu_t::caller_t>();
    // The listeners hear of the opening before the group is stored, so GetSystemWindowGroup is
    // still empty inside their callbacks.
    NotifySystemMenuListeners(true, false);
    State().group = made;
    return made;
}

std::shared_ptr<toplevel_menu_t::caller_t> GetSystemWindowGroup() {
    return State().group.lock();
}

// Sets the flag that the listeners receive when the group dies. It closes nothing, and does
// nothing when no window is open.
void MarkSystemWindowsLeaving() {
    if (auto live = State().group.lock())
        live->leaving = true;
}

bool AddSystemMenuListener(SystemMenuListener callback, void* user) {
    SystemWindowState& s = State();
    // Taking the current counter makes an entry added inside a callback count as already told. If
    // notification 5 is running, it gets stamp 5 and is skipped; notification 6 is its first. The
    // same pair may be added twice and is then called twice.
    s.listeners.push_back(Listener{callback, user, s.counter});
    s.listeners_changed = true;
    return true;
}

// Takes off the oldest matching entry only, so a pair added twice needs two calls.
bool RemoveSystemMenuListener(SystemMenuListener callback, void* user) {
    SystemWindowState& s = State();
    for (auto it = s.listeners.begin(); it != s.listeners.end(); ++it) {
        if (it->callback == callback && it->user == user) {
            s.listeners.erase(it);
            s.listeners_changed = true;
            return true;
        }
    }
    return false;
}

// Tells listeners in order of registration on opening and in reverse on closing. After a callback
// that changed the list, the walk starts again with fresh pointers, and the stamps keep those
// already told from being called twice.
void NotifySystemMenuListeners(bool opened, bool leaving) {
    SystemWindowState& s = State();
    if (s.listeners.empty())
        return;
    const std::uint32_t stamp = ++s.counter;
    for (;;) {
        s.listeners_changed = false;
        bool restarted = false;
        // The walk copies each listener before calling it: the callback may
        // remove its own entry.
        std::vector<Listener*> order;
        for (Listener& l : s.listeners)
            order.push_back(&l);
        if (!opened)
            std::reverse(order.begin(), order.end());
        for (Listener* l : order) {
            if (l->stamp == stamp)
                continue;
            // Stamped before the call, as the entry may no longer exist afterwards.
            l->stamp = stamp;
            const Listener call = *l;
            if (call.callback)
                call.callback(opened, leaving, call.user, 0);
            // The pointers in the order list may dangle once an entry was removed, so none of them
            // is used after a change.
            if (s.listeners_changed) {
                restarted = true;
                break;
            }
        }
        if (!restarted)
            return;
    }
}

// --- Windows ----------------------------------------------------------------------

std::uint32_t toplevel_menu_t::FontHeightFor(std::int32_t screen_width,
                                             std::int32_t screen_height) {
    const double scale = std::min(screen_width / 1280.0, screen_height / 720.0);
    // Adding 0.5 before cutting off rounds to the nearest: 1280x720 gives 25, 1920x1080 gives 37.5
    // and so 38. 480x270 gives 9.375, which rounds to 9 and is raised to 10.
    const double height = std::trunc(scale * 1.25 * 20.0 + 0.5);
    return height < 10.0 ? 10u : static_cast<std::uint32_t>(height);
}

// The group comes first, so the listeners hear of the opening before a new process suspends the
// older menus. The window is not on the stack yet; PushSystemWindow does that once a shared
// pointer owns it.
toplevel_menu_t::toplevel_menu_t(bool modal_window) : group_(AcquireSystemWindowGroup()) {
    modal = modal_window;
    font_height = FontHeightFor(Shell.ScreenWidth, Shell.ScreenHeight);
    process_ = GetSystemMenuProcess();
    // The menu is the window's own and dies with it, so the callback may
    // hold the window by address.
    toplevel_menu_t* self = this;
    menu_ = CMenu2::Create(D3DXVECTOR2(kAutoSize, kAutoSize), D3DXVECTOR2(kAutoSize, kAutoSize),
                           [self](CMenu2& menu, bool decided, const Cell* cell, bool byPointer) {
                               RefreshAndFlush();
                               self->on_decide(menu, decided, cell, byPointer);
                           });
    leaving = false;
    {
        // The widget list is changed under its lock, held only for this call.
        CCriticalSectionScope lock(GetWidgetsLock());
        CWidgets::GetInstance().NewTopGroup(menu_.get());
    }
    menu_->SetFontHeight(static_cast<std::int32_t>(font_height));
    // The window's size comes from the font height, so the skin is brought back to scale 1. The
    // dirty bits are set only when the scale really changes.
    if (menu_->frameSkin && menu_->frameSkin->scale != 1.0f) {
        menu_->frameSkin->SetScale(1.0f);
        menu_->dirtyFlags |= 0x8000F31u;
    }
}

// The order of release matters: menu, then process, then group. For the last window this restores
// the older menus before the listeners are told of the closing.
toplevel_menu_t::~toplevel_menu_t() {
    if (leaving && group_)
        group_->leaving = true;
    // The callback holds this window by plain address, and the menu is shared. Clearing it keeps a
    // menu that someone else still holds from calling a dead window.
    if (menu_)
        menu_->onSelect = nullptr;
    menu_.reset();
    process_.reset();
    group_.reset();
}

// The window may be destroyed before this returns, so a caller must not touch its members
// afterwards unless it holds a shared pointer. A window that is not on the stack only gets its
// flag set.
void toplevel_menu_t::close(bool leave) {
    leaving = leave;
    auto& stack = State().stack;
    for (auto it = stack.begin(); it != stack.end(); ++it) {
        if (it->get() == this) {
            // The erased entry may be the last owner: move it out first so
            // the window dies after the stack is consistent again.
            std::shared_ptr<toplevel_menu_t> keep = std::move(*it);
            stack.erase(it);
            return;
        }
    }
}

toplevel_menu_ex::toplevel_menu_ex(bool modal_window) : toplevel_menu_t(modal_window) {
    toplevel_menu_ex* self = this;
    connection_ = process()->AddHandler(
        [self](void* window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
            return self->handle_message(window, message, wparam, lparam);
        });
}

toplevel_menu_ex::~toplevel_menu_ex() {
    // Disconnects while the base class still holds the process and the menu, so no message reaches
    // this window while those are released.
    connection_.reset();
}

system_window_stack_t& system_window_stack() {
    return State().stack;
}

void PushSystemWindow(const std::shared_ptr<toplevel_menu_t>& window) {
    if (window)
        State().stack.push_front(window);
}

void SetSystemSoundPlayer(std::function<void(const char16_t*)> player) {
    State().sound_player = std::move(player);
}

void PlaySystemSound(const char16_t* name) {
    if (!name)
        return;
    if (State().sound_player) {
        State().sound_player(name);
        return;
    }
    // An empty path, like a null name, means silence and no error.
    const char16_t* path = CreateFileName(GetReadKindTable(), 8, name);
    if (!path)
        return;
    // DirectSound counts volume in hundredths of a decibel down from 0. Subtracting 10000 turns a
    // mastered level of 10000 into 0, full volume, and a level of 0 into -10000, silence.
    DirectSound::PlayFile(path, ApplyMasterVolume(EffectVolumeLevel.load()) - 10000, 0x80, 1.0f);
}

// --- Queries -----------------------------------------------------------------------

bool IsSystemMenuOpen() {
    return FindWindow([](const toplevel_menu_t& w) {
               return w.kind() == SystemWindowKind::kSystemMenu;
           }) != nullptr;
}

// Flagged means modal here, whatever the kind of the window.
bool AnySystemWindowFlagged() {
    return FindFlaggedSystemWindow() != nullptr;
}

std::shared_ptr<toplevel_menu_t> FindFlaggedSystemWindow() {
    return FindWindow([](const toplevel_menu_t& w) { return w.modal; });
}

// Plain means not modal: a modal save window is passed over and the search goes on to older ones.
// Mode 1 is saving; the load query below differs only in asking for mode 0.
std::shared_ptr<toplevel_menu_t> FindPlainSaveWindow() {
    return FindWindow([](const toplevel_menu_t& w) {
        return w.kind() == SystemWindowKind::kSaveLoad && !w.modal && w.save_load_mode() == 1;
    });
}

std::shared_ptr<toplevel_menu_t> FindPlainLoadWindow() {
    return FindWindow([](const toplevel_menu_t& w) {
        return w.kind() == SystemWindowKind::kSaveLoad && !w.modal && w.save_load_mode() == 0;
    });
}

bool IsSaveLoadMenuOpen() {
    return FindWindow([](const toplevel_menu_t& w) {
               return w.kind() == SystemWindowKind::kSaveLoad;
           }) != nullptr;
}

bool IsPlainSaveLoadMenuOpen() {
    return FindWindow([](const toplevel_menu_t& w) {
               return w.kind() == SystemWindowKind::kSaveLoad && !w.modal;
           }) != nullptr;
}

bool IsQuitBoxOpen() {
    return FindWindow([](const toplevel_menu_t& w) {
               return w.kind() == SystemWindowKind::kEndMessageBox;
           }) != nullptr;
}

std::shared_ptr<toplevel_menu_t> FirstMessageBox() {
    return FindWindow([](const toplevel_menu_t& w) {
        return w.kind() == SystemWindowKind::kMessageBox ||
               w.kind() == SystemWindowKind::kEndMessageBox;
    });
}

}  // namespace menu2

namespace menu2 {

void ResetSystemWindowsForTesting() {
    SystemWindowState& s = State();
    system_window_stack_t windows;
    // The windows are moved out before they die, so their destructors see an empty stack. The
    // listeners are cleared only afterwards and so still hear of the closing if these windows were
    // the last holders of the group.
    windows.swap(s.stack);
    windows.clear();
    s.listeners.clear();
    s.counter = 0;
    s.listeners_changed = false;
    s.sound_player = nullptr;
}

}  // namespace menu2
