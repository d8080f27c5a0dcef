/*
 * Turns a file of fixed-size records into a timed staff roll of text lines and pictures, and works
 * out where and how strongly each entry shows at a given moment. LoadStaffRoll reads the records
 * and passes them to LayoutStaffRoll together with an environment of fonts, sizes and loaders from
 * Env. The layout turns heights into times, and StaffScrollY and StaffPictureAlpha turn times back
 * into positions and opacity. Times are in milliseconds counted from created_, the music position
 * when the object was made, and RollTime gives the present moment on that same scale.
 */
#include "menu/title/staff_roll.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include "app/shell_state.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "base/store/registry.h"
#include "base/text/font_descriptions.h"
#include "device/gfx/d3d_application.h"
#include "device/input/input_devices.h"
#include "device/input/modifier_keys.h"
#include "device/sound/music_player.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "menu/menu2/menu_font.h"
#include "platform/codepage.h"
#include "platform/win32_input.h"
#include "script/layers/scenario_layers.h"

namespace {

constexpr std::int32_t kStaffDataKind = 4;
constexpr std::int32_t kStaffBitmapKind = 17;

// Builds the value byte by byte, lowest first, so neither the alignment of p nor the machine's
// byte order matters. The bytes 10 01 00 00 (hex) give 272. Each byte is widened to unsigned
// first, so the shift by 24 cannot overflow a signed int.
std::int32_t ReadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteI32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Ignores case for A to Z only and treats both slashes alike, so "Bg/A.png" equals "bg\a.PNG".
// Other letters must match exactly.
bool SamePath(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x == u'/')
            x = u'\\';
        if (y == u'/')
            y = u'\\';
        if (x != y)
            return false;
    }
    return true;
}

// Gives an empty string when the text cannot be converted, so callers need no separate error path.
std::u16string StaffWide(std::string_view narrow) {
    std::optional<std::u16string> w = platform::to_utf16(platform::CP_ACP, narrow);
    return w ? *w : std::u16string();
}

}  // namespace

// Accepts only a whole number of records: empty data or a leftover part fails, with the list
// already cleared. Field contents are not checked here; LayoutStaffRoll deals with unknown types.
bool ReadStaffRecords(const std::uint8_t* data, std::size_t size,
                      std::vector<StaffRecord>* records) {
    records->clear();
    if (!data || size == 0 || size % kStaffRecordSize != 0) {
        LogPrintf("SSRData load error(size:%lu %lu)", static_cast<unsigned long>(data ? size : 0),
                  static_cast<unsigned long>(kStaffRecordSize));
        return false;
    }
    records->reserve(size / kStaffRecordSize);
    for (std::size_t at = 0; at < size; at += kStaffRecordSize) {
        const std::uint8_t* p = data + at;
        StaffRecord r;
        r.type = ReadI32(p);
        r.value = ReadI32(p + 4);
        r.align = static_cast<char>(p[8]);
        const char* text = reinterpret_cast<const char*>(p + 9);
        // The length is bounded because a text that fills its field has no closing zero.
        r.text.assign(text, strnlen(text, kStaffTextSize));
        records->push_back(std::move(r));
    }
    return true;
}

std::vector<std::uint8_t> WriteStaffRecords(const std::vector<StaffRecord>& records) {
    std::vector<std::uint8_t> out(records.size() * kStaffRecordSize, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint8_t* p = out.data() + i * kStaffRecordSize;
        WriteI32(p, records[i].type);
        WriteI32(p + 4, records[i].value);
        p[8] = static_cast<std::uint8_t>(records[i].align);
        // One byte is held back, so the zero-filled buffer always leaves a closing zero after the
        // text; longer texts are cut.
        const std::size_t n = std::min(records[i].text.size(), kStaffTextSize - 1);
        std::memcpy(p + 9, records[i].text.data(), n);
    }
    return out;
}

// Works in two passes, since an entry's time depends on the height of the whole roll. The first
// adds up total; the second walks down the roll with h, the height above the current record, and
// maps it to time. With start 0, duration 60000, total 3000 and screen height 600, a line at h 300
// enters at 6000 and leaves at 30000, after travelling two screen heights.
StaffLayout LayoutStaffRoll(const std::vector<StaffRecord>& records, double music_position,
                            const StaffLayoutEnv& env) {
    StaffLayout out;
    // A font that could not be made counts as height 0 in both passes, so its lines leave no gap
    // and the sums still agree.
    auto line_height = [&](std::int32_t font) -> double {
        return env.line_height[static_cast<std::size_t>(font)] > 0
                   ? env.line_height[static_cast<std::size_t>(font)]
                   : 0.0;
    };
    double total = 0.0;
    for (const StaffRecord& r : records) {
        if (r.type >= 10 && r.type <= 14)
            total += line_height(r.type - 10);
        else if (r.type == 100 || r.type == 101)
            total += r.value * env.scale;
        // The final gap closes the sum, so records after it add nothing to total.
        if (r.type == 101)
            break;
    }
    out.total = total;

    const double screen = env.screen_height;
    const double margin = 10.0 * env.scale;
    const std::int32_t left = env.area.left;
    const std::int32_t right = env.area.right;
    const std::int32_t width = env.area.right - env.area.left;
    double h = 0.0;
    double& l = out.start;
    double& m = out.duration;
    bool ended = false;
    auto enter = [&] { return total > 0.0 ? m * h / total + l : l; };
    auto leave = [&] { return total > 0.0 ? m * (2.0 * screen + h) / total + l : l; };
    for (const StaffRecord& r : records) {
        switch (r.type) {
            case 0:
                // The file gives the start as a music position; this makes it relative to the
                // roll's own zero. A start of 5000 with the music at 3000 gives 2000.
                l = r.value - music_position;
                break;
            case 1:
                m = r.value;
                // If the start has already passed, the lost time comes off the duration and the
                // roll begins at 0. A start of -2000 with duration 60000 becomes 0 and 58000, so
                // the end stays on the music. This needs the type 0 record to come before type 1,
                // and both before the first entry, whose times are fixed as it is read.
                if (l < 0.0) {
                    m += l;
                    l = 0.0;
                }
                break;
            case 10:
            case 11:
            case 12:
            case 13:
            case 14: {
                const std::int32_t font = r.type - 10;
                if (line_height(font) <= 0.0)
                    break;
                StaffTextEntry e;
                e.start = enter();
                e.end = leave();
                e.font = font;
                e.text = r.text;
                const std::int32_t w = env.text_width ? env.text_width(font, r.text) : 0;
                if (r.align == 'C') {
                    // Centres within the game area: with left 0, width 1280 and a text 300 wide, x
                    // is 490.
                    e.x = left + (width - w) / 2;
                } else if (r.align == 'L') {
                    e.x = left + tavrin::SaturatingTruncate(margin);
                } else if (r.align == 'R') {
                    e.x = right - w - tavrin::SaturatingTruncate(margin);
                } else {
                    LogPrintf("font pos err(%c)", r.align);
                    e.x = 0;
                }
                out.texts.push_back(std::move(e));
                // Added after the entry is timed, because h must be the line's top edge at that
                // point.
                h += line_height(font);
                break;
            }
            case 20:
            case 21:
            case 22:
            case 23:
            case 24:
            case 25: {
                StaffPictureEntry e;
                e.path = env.picture_path ? env.picture_path(r.text) : std::u16string();
                // A picture that cannot be found or loaded is logged and left out, and the roll
                // goes on. Pictures never add to h, so text that follows one rolls beside it.
                if (e.path.empty() || !env.load_picture || !env.load_picture(e.path, &e)) {
                    LogPrintf("staffroll visual load error(%s)", r.text.c_str());
                    break;
                }
                e.type = r.type;
                // The loader fills in the unscaled image size, so scaling must come after it and
                // before x is worked out.
                e.width = tavrin::SaturatingTruncate(e.width * env.scale);
                e.height = tavrin::SaturatingTruncate(e.height * env.scale);
                switch (r.type) {
                    case 20:
                    case 23:
                        e.x = left + (width - e.width) / 2;
                        break;
                    case 21:
                        e.x = left + tavrin::SaturatingTruncate(margin);
                        break;
                    case 22:
                        e.x = right - e.width - tavrin::SaturatingTruncate(margin);
                        break;
                    case 24:
                        e.x = left;
                        break;
                    default:
                        e.x = right - e.width;
                        break;
                }
                e.start = enter();
                // Types 20 to 22 roll past like text. Types 23 to 25 fade in over r.value instead,
                // and DBL_MAX marks them as open until a type 26 record or the end of the roll
                // closes them.
                if (r.type <= 22) {
                    e.end = leave();
                } else {
                    e.fade_in = r.value;
                    e.end = DBL_MAX;
                }
                out.pictures.push_back(std::move(e));
                break;
            }
            case 26: {
                const std::u16string path =
                    env.picture_path ? env.picture_path(r.text) : std::u16string();
                // Closes the first open picture with this path and no other, so a picture shown
                // twice needs two closing records. If none matches, nothing happens.
                for (StaffPictureEntry& e : out.pictures) {
                    if (e.type >= 23 && e.end == DBL_MAX && SamePath(e.path, path)) {
                        e.end = enter();
                        e.fade_out = r.value;
                        break;
                    }
                }
                break;
            }
            case 100:
                h += r.value * env.scale;
                break;
            case 101:
                h += r.value * env.scale;
                if (!ended) {
                    // Both passes add the same heights in the same order up to the first final
                    // gap, so an exact comparison is fair here.
                    if (h != total)
                        LogPrintf("font time error(%f - %f)", h, total);
                    // With h equal to total, enter() gives start plus duration.
                    out.end_time = enter();
                    ended = true;
                }
                break;
            default:
                LogLineA("EndingData Error!");
                break;
        }
    }
    // Written as negated comparisons so that NaN also ends here. Without a height or a duration no
    // entry can be timed, so the roll is emptied and ends at its start.
    if (!(total > 0.0) || !(m > 0.0)) {
        LogPrintf("staffroll: nothing to roll (height %f, duration %f); it ends at once", total, m);
        out.texts.clear();
        out.pictures.clear();
        out.end_time = l;
        return out;
    }
    if (!ended) {
        LogLineA("staffroll: no final gap; the roll ends after its duration");
        out.end_time = l + m;
    }
    // Pictures that no record closed stay up until the roll ends, and then go without a fade.
    for (StaffPictureEntry& e : out.pictures) {
        if (e.end == DBL_MAX) {
            e.end = out.end_time;
            e.fade_out = 0.0;
        }
    }
    return out;
}

// Moves evenly from one screen height below zero position to one above it: with height 600, start
// 6000 and end 30000, y is 600 at 6000, 0 at 18000 and -600 at 30000. Equal times would divide by
// zero, so they give the end position.
double StaffScrollY(double t, double start, double end, std::int32_t screen_height) {
    if (start == end)
        return -static_cast<double>(screen_height);
    return (t - end) / (start - end) * 2.0 * screen_height - screen_height;
}

// Fading in wins where the two fades overlap. With start 1000 and fade_in 500, a time of 1250
// gives 127. The clamp covers times outside the picture's span, where the raw value may be
// negative and could not be converted to unsigned.
std::uint32_t StaffPictureAlpha(const StaffPictureEntry& picture, double t) {
    double a = 255.0;
    if (t < picture.start + picture.fade_in && picture.fade_in > 0.0)
        a = (t - picture.start) / picture.fade_in * 255.0;
    else if (t > picture.end - picture.fade_out && picture.fade_out > 0.0)
        a = (picture.end - t) / picture.fade_out * 255.0;
    return static_cast<std::uint32_t>(std::clamp(a, 0.0, 255.0));
}

StaffRollPorts DefaultStaffRollPorts() {
    StaffRollPorts p;
    // Without a sound device there is no music window; the roll then runs
    // on the steady clock so that it still ends.
    p.music_ms = [] {
        if (MusicWindow* music = GetMusicWindow())
            return static_cast<double>(music->Send(MUSIC_ELAPSED, 0, 0));
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double, std::milli>(now).count();
    };
    p.read_input = [] {
        StaffInput in;
        if (DIApplication* input = g_DIApplication) {
            in.ctrl = ModifierAwareKeyDown(input->keys, VK_CONTROL);
            // The high bit of a key or button byte means that it is held down.
            in.escape = (input->keys[VK_ESCAPE] & 0x80) != 0;
            in.right_button = (input->mouse_state.buttons[1] & 0x80) != 0;
        }
        return in;
    };
    p.screen_scale = [] { return Shell.ScreenScale; };
    p.game_area = [] { return Shell.ContentRect; };
    p.screen_rect = [] { return RECT{0, 0, Shell.ScreenWidth, Shell.ScreenHeight}; };
    // Leaves *value untouched when nothing is stored, so the caller's default survives.
    p.read_skip = [](std::uint32_t* value) {
        const std::optional<std::uint32_t> stored = RegReadDword(u"main", u"StaffSkip");
        if (stored)
            *value = *stored;
        return stored.has_value();
    };
    p.write_skip = [](std::uint32_t value) {
        if (!RegWriteDword(value, u"main", u"StaffSkip"))
            LogLineA("staffroll: StaffSkip cannot be written");
    };
    p.capture_background = [] { CaptureScreenLayer(u"bg", nullptr, 0, 1.0); };
    return p;
}

// --- CStaffRoll ---------------------------------------------------------------

CStaffRoll::CStaffRoll(StaffRollPorts& ports) : ports_(ports) {
    // The zero point of the roll: LoadStaffRoll takes it from the start stored in the file, and
    // RollTime from the current music position.
    created_ = ports_.music_ms ? ports_.music_ms() : 0.0;
    const double scale = ports_.screen_scale ? ports_.screen_scale() : 1.0;
    const FontSet* set = GetMessageFontSpec();
    // The interface font stands in for the message font. With neither, no font is made and the
    // text lines are dropped from the layout.
    if (!set)
        set = GetInterfaceFontSpec();
    if (!set)
        return;
    for (int i = 0; i < kStaffFontCount; ++i) {
        // Copies the first face of the set and changes only its height, so all the roll's fonts
        // share one look.
        FontSpec spec = (*set)[0];
        spec.logfont.lfHeight =
            tavrin::SaturatingTruncate(kStaffFontHeights[static_cast<std::size_t>(i)] * scale);
        D3DFont* font = nullptr;
        const HRESULT hr = D3D_CreateFont(spec, &font, 0);
        // A font object without its shared part cannot measure text, so it counts as a failure and
        // is released at once.
        if (FAILED(hr) || !font || !font->shared) {
            LogPrintf("staffroll: font %d cannot be made; its lines are left out", i);
            if (font)
                font->Release();
            continue;
        }
        fonts_[static_cast<std::size_t>(i)] = font;
    }
}

// Dropping the lists and the layout lets go of the pictures they hold; the fonts are raw pointers
// and must be released by hand.
CStaffRoll::~CStaffRoll() {
    shown_pictures_.clear();
    layout_ = StaffLayout{};
    for (D3DFont*& font : fonts_) {
        if (font)
            font->Release();
        font = nullptr;
    }
}

StaffLayoutEnv CStaffRoll::Env() const {
    StaffLayoutEnv env;
    env.scale = ports_.screen_scale ? ports_.screen_scale() : 1.0;
    env.area = ports_.game_area ? ports_.game_area() : RECT{0, 0, 1280, 720};
    // Taken from the game area rather than the whole screen, so the roll's travel matches the area
    // it is laid out in.
    env.screen_height = env.area.bottom - env.area.top;
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        env.line_height[i] =
            fonts_[i] ? tavrin::SaturatingTruncate(menu2::FontHeight(fonts_[i])) : 0;
    // Copies the pointers without taking references, so the returned environment must not be used
    // after this object has released its fonts.
    const auto fonts = fonts_;
    env.text_width = [fonts](std::int32_t font, std::string_view text) {
        D3DFont* f = fonts[static_cast<std::size_t>(font)];
        if (!f || !f->shared)
            return 0;
        const std::u16string wide = StaffWide(text);
        std::int32_t w = 0;
        std::int32_t h = 0;
        if (FAILED(D3DFont::GetTextExtent(f->shared.get(), wide.data(), wide.data() + wide.size(),
                                          nullptr, f->flags, &w, &h, nullptr)))
            return 0;
        return w;
    };
    env.picture_path = [](std::string_view name) {
        const std::u16string n = StaffWide(name);
        const char16_t* path = CreateFileName(GetReadKindTable(), kStaffBitmapKind, n.c_str());
        return path ? std::u16string(path) : std::u16string();
    };
    env.load_picture = [](const std::u16string& path, StaffPictureEntry* entry) {
        D3DTexture* texture = nullptr;
        {
            // The lock is held for the load alone and is free again before the entry is filled.
            CCriticalSectionScope lock(D3DResourceLock);
            if (FAILED(
                    D3D_LoadTexture(path.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)))
                return false;
        }
        entry->texture = Ref<D3DTexture>::adopt(texture);
        entry->width = static_cast<std::int32_t>(texture->image_width);
        entry->height = static_cast<std::int32_t>(texture->image_height);
        return true;
    };
    return env;
}

// On failure it returns before touching the members, so an earlier roll stays in place. A name
// without a path yields an empty buffer, which ReadStaffRecords refuses and logs.
bool CStaffRoll::LoadStaffRoll(std::u16string_view name) {
    const std::u16string n(name);
    const char16_t* created = CreateFileName(GetReadKindTable(), kStaffDataKind, n.c_str());
    const std::u16string path = created ? std::u16string(created) : std::u16string();
    const platform::local_buffer file =
        path.empty() ? platform::local_buffer() : LoadLocalizedFileOwned(path.c_str());
    std::vector<StaffRecord> records;
    if (!ReadStaffRecords(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(),
                          &records))
        return false;
    // Passes created_, not the present position, so the entry times agree with RollTime however
    // long loading took.
    layout_ = LayoutStaffRoll(records, created_, Env());
    // The old positions and shown entries belong to the previous layout and must not carry over
    // into the new one.
    next_text_ = next_picture_ = 0;
    shown_texts_.clear();
    shown_pictures_.clear();
    return true;
}

// Never runs past end_time, so a caller can test for the end by equality. With created_ 3000,
// offset_ 0 and the music at 8000 it gives 5000, if the roll lasts that long.
double CStaffRoll::RollTime() const {
    const double now = ports_.music_ms ? ports_.music_ms() : 0.0;
    return std::min(now - created_ + offset_, layout_.end_time);
}
