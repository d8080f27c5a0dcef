// The staff roll's drawing and its process: the roll's entries at the roll
// clock, the closing fade, the skip and fast-forward keys.

#include <algorithm>

#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/texture/graphic_vertex.h"
#include "menu/title/screen_2d.h"
#include "menu/title/staff_roll.h"
#include "platform/codepage.h"

namespace {

constexpr std::uint32_t kColourFVF = 0x44;     // XYZRHW | DIFFUSE
constexpr std::uint32_t kTexturedFVF = 0x144;  // XYZRHW | DIFFUSE | TEX1
constexpr std::uint32_t kShadowColour = 0xFF808080u;

using ColourVertex = tavrin::graphic::screen_vertex_t;
using TexturedVertex = tavrin::graphic::screen_textured_vertex_t;

void DrawBox(gfx::Device* d, const RECT& r, std::uint32_t colour) {
    // Direct3D 9 puts pixel centres on whole coordinates, so moving each edge back by half a pixel
    // makes the box cover exactly its pixels. A rectangle from 0 to 1280 becomes -0.5 to 1279.5
    // and fills columns 0 to 1279.
    const float left = static_cast<float>(r.left) - 0.5f;
    const float top = static_cast<float>(r.top) - 0.5f;
    const float right = static_cast<float>(r.right) - 0.5f;
    const float bottom = static_cast<float>(r.bottom) - 0.5f;
    const ColourVertex v[4] = {{left, top, 0, 1, colour},
                               {right, top, 0, 1, colour},
                               {left, bottom, 0, 1, colour},
                               {right, bottom, 0, 1, colour}};
    d->SetTexture(0, nullptr);
    d->SetFVF(kColourFVF);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColourVertex));
}

}  // namespace

void CStaffRoll::DrawPicture(const StaffPictureEntry& picture, float x, float y,
                             std::uint32_t alpha) {
    gfx::Device* d = D3D_CurrentDevice();
    const D3DTexture* texture = picture.texture.get();
    if (!d || !texture)
        return;
    const HRESULT hr = d->SetTexture(0, texture->texture);
    if (FAILED(hr)) {
        LogPrintf("%s: %s", "D3D_SetTexture", GetHResultText(hr).c_str());
        return;
    }
    // The image may fill only part of its texture, so the far corner's coordinates are the used
    // share: 800 used of 1024 gives 0.78125. A texture size of 0 yields 0 instead of a division by
    // zero.
    const float u = texture->texture_width > 0 ? static_cast<float>(texture->used_width) /
                                                     static_cast<float>(texture->texture_width)
                                               : 0.0f;
    const float v = texture->texture_height > 0 ? static_cast<float>(texture->used_height) /
                                                      static_cast<float>(texture->texture_height)
                                                : 0.0f;
    const float left = x - 0.5f;
    const float top = y - 0.5f;
    const float right = left + static_cast<float>(picture.width);
    const float bottom = top + static_cast<float>(picture.height);
    // White leaves the picture's own colours alone and only the top byte varies, so alpha must
    // stay within 0 to 255; 128 gives 0x80FFFFFF.
    const std::uint32_t colour = alpha << 24 | 0x00FFFFFFu;
    const TexturedVertex q[4] = {{left, top, 0, 1, colour, 0, 0},
                                 {right, top, 0, 1, colour, u, 0},
                                 {left, bottom, 0, 1, colour, 0, v},
                                 {right, bottom, 0, 1, colour, u, v}};
    d->SetFVF(kTexturedFVF);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TexturedVertex));
}

bool CStaffRoll::DrawStaffRoll(bool dark) {
    // The clock is read once, so every entry of this frame is placed at the same moment.
    const double t = RollTime();
    const bool finished = layout_.end_time <= t;
    const RECT area = ports_.game_area ? ports_.game_area() : RECT{0, 0, 1280, 720};
    const std::int32_t screen = area.bottom - area.top;

    // The index only moves forward, so each picture is copied in once. The loop stops at the first
    // one still to come, which is why the layout must be in start order.
    while (next_picture_ < layout_.pictures.size() && layout_.pictures[next_picture_].start <= t)
        shown_pictures_.push_back(layout_.pictures[next_picture_++]);
    // Removal follows admission, so an entry whose whole span was jumped over by fast-forward is
    // dropped without being drawn.
    std::erase_if(shown_pictures_, [t](const StaffPictureEntry& p) { return p.end <= t; });
    for (const StaffPictureEntry& p : shown_pictures_) {
        // Scrolling pictures are drawn in a first pass and fixed ones in a second, so a fixed
        // picture lies over those passing behind it.
        if (p.type <= 22) {
            const double y = StaffScrollY(t, p.start, p.end, screen) + area.top;
            DrawPicture(p, static_cast<float>(p.x), static_cast<float>(y), 255);
        }
    }
    for (const StaffPictureEntry& p : shown_pictures_) {
        if (p.type >= 23)
            DrawPicture(p, static_cast<float>(p.x), static_cast<float>(area.top + 1),
                        StaffPictureAlpha(p, t));
    }

    while (next_text_ < layout_.texts.size() && layout_.texts[next_text_].start <= t)
        shown_texts_.push_back(layout_.texts[next_text_++]);
    std::erase_if(shown_texts_, [t](const StaffTextEntry& e) { return e.end <= t; });
    for (const StaffTextEntry& e : shown_texts_) {
        // The font number indexes the array unchecked, so the layout must supply 0 to 4. An empty
        // slot skips the line.
        D3DFont* font = fonts_[static_cast<std::size_t>(e.font)];
        if (!font)
            continue;
        // Text is put on whole pixels: 12.7 is cut to 12 before the area's top is added. Pictures
        // keep their fraction.
        const std::int32_t y =
            static_cast<std::int32_t>(StaffScrollY(t, e.start, e.end, screen)) + area.top;
        const std::u16string text =
            platform::to_utf16(platform::CP_ACP, e.text).value_or(std::u16string());
        // The colour is a property of the font, so it is set before each of the two calls. The
        // grey copy, one pixel right and down, goes first so that the line itself covers it.
        font->colour = kShadowColour;
        DrawFontString(font, e.x + 1, y + 1, text.data(), text.data() + text.size());
        font->colour = dark ? 0xFFFFFFFFu : 0xFF000000u;
        DrawFontString(font, e.x, y, text.data(), text.data() + text.size());
    }
    return finished;
}

// --- StaffRollScreen ----------------------------------------------------------

StaffRollScreen::StaffRollScreen(StaffRollPorts ports) : ports_(std::move(ports)) {}

StaffRollScreen::~StaffRollScreen() {
    ReleaseProcess();
}

void StaffRollScreen::ReleaseProcess() {
    if (process_) {
        CStaffProcess* p = process_;
        // The pointer is cleared before the delete because the process's destructor calls back
        // into ProcessGone.
        process_ = nullptr;
        delete p;
    }
}

void StaffRollScreen::ProcessGone(CStaffProcess* process) {
    // The comparison keeps the record of another process if the one going away is not the current
    // one. The rolls and the fade are reset in either case.
    if (process_ == process)
        process_ = nullptr;
    rolls_.clear();
    finished_ = false;
    fade_ = kStaffNotFading;
}

bool StaffRollScreen::_BeginStaffroll(std::u16string_view name, bool dark) {
    // The old process must go first: its destructor clears the rolls and the fade, which would
    // wipe the state set up below.
    ReleaseProcess();
    process_ = new CStaffProcess(*this);
    dark_ = dark;
    finished_ = false;
    fade_ = kStaffNotFading;
    rolls_.clear();

    std::uint32_t value = 0;
    // Without a stored value, or with 0, this roll cannot be skipped or sped up, and 1 is stored
    // at once. The next start reads that 1 and allows both.
    const bool present = ports_.read_skip && ports_.read_skip(&value);
    skip_ = present ? value : 0;
    if ((!present || value == 0) && ports_.write_skip)
        ports_.write_skip(1);

    auto roll = std::make_unique<CStaffRoll>(ports_);
    // With no roll in the list, Draw reports the end on its first call and the following Update
    // starts the fade.
    if (!roll->LoadStaffRoll(name)) {
        LogLineA("staffroll begin error(new CStaffRoll)");
        return false;
    }
    rolls_.push_back(std::move(roll));
    return true;
}

StaffInput StaffRollScreen::Input() const {
    return ports_.read_input ? ports_.read_input() : StaffInput{};
}

bool StaffRollScreen::Update(double seconds) {
    const StaffInput in = Input();
    // Fast-forward adds 10000 ms to the roll per second held, on top of the running clock; a step
    // of 0.016 s adds 160 ms.
    const bool fast = skip_ != 0 && in.ctrl;
    if (fast)
        for (auto& roll : rolls_)
            roll->FastForward(seconds);
    const bool skip = skip_ != 0 && (in.escape || in.right_button);
    // Once the fade has begun this test is passed over, so letting go of the skip key does not
    // cancel it. The end marker comes from the last Draw.
    if (fade_ == kStaffNotFading) {
        if (!skip && !finished_)
            return true;
        fade_ = 0.0;
    }
    fade_ += fast ? seconds * 10.0 : seconds;
    if (fade_ >= kStaffFadeSeconds) {
        // One more draw at full cover leaves the plain ground colour in the back buffer for the
        // capture that follows.
        Draw();
        if (ports_.capture_background)
            ports_.capture_background();
        // This deletes the process whose Update is running, so the caller may not touch that
        // object's members afterwards.
        ReleaseProcess();
        return false;
    }
    return true;
}

void StaffRollScreen::Draw() {
    gfx::Device* d = D3D_CurrentDevice();
    const RECT screen = ports_.screen_rect ? ports_.screen_rect() : RECT{0, 0, 1280, 720};
    const std::uint32_t ground = dark_ ? 0xFF000000u : 0xFFFFFFFFu;
    if (d) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET, ground, 1.0f, 0);
        PrepareScreen2D(d);
    }
    bool finished = true;
    // The draw call stands on the left of the && so that each roll is drawn even when an earlier
    // one is unfinished. An empty list leaves the result true.
    for (auto& roll : rolls_)
        finished = roll->DrawStaffRoll(dark_) && finished;
    const StaffInput in = Input();
    // The keys are read here too, so a short press seen only during drawing still starts the fade
    // at the next Update.
    if (skip_ != 0 && (in.escape || in.right_button))
        finished = true;
    finished_ = finished;
    if (fade_ != kStaffNotFading && d) {
        // The cover's alpha grows linearly with the timer: 2 of the 4 seconds give 127.5, cut to
        // 127.
        const double a = std::clamp(fade_, 0.0, kStaffFadeSeconds) * 255.0 / kStaffFadeSeconds;
        PrepareScreen2D(d);
        DrawBox(d, screen, static_cast<std::uint32_t>(a) << 24 | (ground & 0x00FFFFFFu));
    }
}

// --- CStaffProcess ------------------------------------------------------------

CStaffProcess::CStaffProcess(StaffRollScreen& screen) : CProcess("Staffroll"), screen_(screen) {}

CStaffProcess::~CStaffProcess() {
    screen_.ProcessGone(this);
}

int CStaffProcess::Update(double seconds) {
    return screen_.Update(seconds) ? 1 : 0;  // false: this process is gone
}

int CStaffProcess::Draw() {
    screen_.Draw();
    return 1;
}

int CStaffProcess::HandleMessage(void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 1;
}
