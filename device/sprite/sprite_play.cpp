// Sprite playback: the global sprite list, starting runs and stepping the
// compiled code through frames, moves, labels and sounds.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "device/sound/ds_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_local.h"

namespace {

// Set while StartAnimation advances a new run by its start time.
bool g_RunStart = false;
// Numbers each constructed sprite. UpdateAll compares it along with the address, so a new sprite
// at the address of a deleted one is not taken for the old one.
std::int32_t g_SpriteSerial = 0;

// Milliseconds per frame until the code sets a duration. The script compiler adds up run times
// from the same 20, so the two values must change together.
constexpr std::uint16_t kStartDuration = 20;

}  // namespace

// Built on first use and complete before the first sprite's constructor ends, so the list outlives
// sprites of static storage that still have to leave it.
std::vector<ISprite*>& ISprite::List() {
    static std::vector<ISprite*> list;
    return list;
}

ISprite::ISprite()
    : pivot_height(std::numeric_limits<float>::quiet_NaN()), scale(1.0f, 1.0f, 1.0f) {
    serial = ++g_SpriteSerial;
    List().push_back(this);
}

ISprite::~ISprite() {
    if (shared)
        shared->Release();
    std::vector<ISprite*>& list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void RefTraits<ISprite>::Release(ISprite* sprite) {
    delete sprite;
}

ISprite* ISprite::Create(const char16_t* name, std::int32_t mipLevels) {
    auto* sprite = new ISprite;
    if (!sprite->Load(name, mipLevels)) {
        delete sprite;
        return nullptr;
    }
    return sprite;
}

// Makes this sprite continue where the source stands. The serial and the place in the global list
// stay its own, since UpdateAll identifies the object by them.
void ISprite::CopyFrom(const ISprite& source) {
    if (&source == this)
        return;
    if (source.shared)
        ++source.shared->reference_count;
    if (shared)
        shared->Release();
    shared = source.shared;
    const std::int32_t own_serial = serial;
    flags = source.flags;
    offset = source.offset;
    position = source.position;
    move_step = source.move_step;
    angle = source.angle;
    pivot_height = source.pivot_height;
    animation_time = source.animation_time;
    step_duration = source.step_duration;
    step_time = source.step_time;
    current_frame = source.current_frame;
    frame_duration = source.frame_duration;
    frame_time = source.frame_time;
    move_total = source.move_total;
    move_done = source.move_done;
    in_list = source.in_list;
    animation_name = source.animation_name;
    animation_start = source.animation_start;
    list_cursor = source.list_cursor;
    code_cursor = source.code_cursor;
    bounds = source.bounds;
    drawn = source.drawn;
    blend_override = source.blend_override;
    scale = source.scale;
    color = source.color;
    brightness = source.brightness;
    speed = source.speed;
    texture_filter = source.texture_filter;
    owner_driven = source.owner_driven;
    pixels_per_unit = source.pixels_per_unit;
    depth_scale = source.depth_scale;
    sound_count = source.sound_count;
    advance_callback = source.advance_callback;
    advance_user = source.advance_user;
    end_callback = source.end_callback;
    end_user = source.end_user;
    label_callback = source.label_callback;
    label_user = source.label_user;
    timed_run_ = source.timed_run_;
    serial = own_serial;
}

// Texture modes 2 and 3 resist the override: a texture of mode 0 takes it, while one of mode 2
// stays at 2.
std::int32_t SpriteBlendMode(std::int32_t textureMode, std::int32_t blendOverride) {
    if (blendOverride == ISprite::kOwnBlend || textureMode == 2 || textureMode == 3)
        return textureMode;
    return blendOverride;
}

// Returns the index or -1. The letters a to z are raised to upper case first, so a key of name_map
// must be upper case to be found. A negative length means a zero-terminated name.
std::int32_t ISprite::FindAnimation(const char* name, std::int32_t length) const {
    if (!name || !shared)
        return -1;
    constexpr std::size_t kLongest = 255;
    const std::size_t n =
        length < 0 ? strnlen(name, kLongest + 1) : static_cast<std::size_t>(length);
    if (n > kLongest)
        return -1;
    std::string key(name, n);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    const auto it = shared->name_map.find(key);
    return it == shared->name_map.end() ? -1 : it->second;
}

const ISprite::SSharedData::SAnimation* ISprite::FindAnimationEntry(const char* name,
                                                                    std::int32_t length) const {
    const std::int32_t index = FindAnimation(name, length);
    return index < 0 ? nullptr : &shared->animations[static_cast<std::size_t>(index)];
}

const ISprite::SSharedData::SAnimation* ISprite::FindAnimationEntry(const std::string& name) const {
    // Checked before the cast, as a size beyond the int32 range could turn negative and be read as
    // "zero-terminated".
    if (name.size() > 255)
        return nullptr;
    return FindAnimationEntry(name.data(), static_cast<std::int32_t>(name.size()));
}

// Resets the playback state and lets Advance read the first step. position and offset are kept, so
// a new run goes on from where the last one left the sprite. runFlags replace the old flags
// entirely; without kPlaying, Advance returns before reading any code.
std::int32_t ISprite::StartAnimation(const SSharedData::SAnimation* entry, std::uint32_t runFlags,
                                     double startTime) {
    if (!shared || !entry)
        return 0;
    // Entries of another sprite file index another code.
    const auto& all = shared->animations;
    if (all.empty() || entry < all.data() || entry >= all.data() + all.size())
        return 0;
    animation_name = entry->name ? entry->name : "";
    animation_start = shared->FirstOpcode(static_cast<std::int32_t>(entry - all.data()));
    code_cursor = animation_start;
    list_cursor = animation_start;
    move_step = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    current_frame = -1;
    frame_duration = kStartDuration;
    speed = 1.0f;
    animation_time = 0.0;
    step_duration = 0.0;
    step_time = 0.0;
    frame_time = 0.0;
    move_total = 0;
    move_done = 0;
    in_list = 0;
    flags = runFlags;
    timed_run_ = entry->timed;
    g_RunStart = true;
    // A label callback may delete the sprite here; nothing of it is touched
    // afterwards.
    Advance(startTime);
    g_RunStart = false;
    return 1;
}

std::int32_t ISprite::SetAnimation(const char* name, std::uint32_t runFlags, double startTime) {
    return StartAnimation(FindAnimationEntry(name, -1), runFlags, startTime);
}

// Reads beyond the code come back as kOpEnd, so code without an end word still ends. Needs shared
// to be set.
std::uint16_t ISprite::Word(std::uint32_t at) const {
    return at < shared->code.size() ? shared->code[at] : kOpEnd;
}

// World sprites add floats to offset, without the mirrors. Flat ones move position by truncated
// amounts: a step of 1.5 moves 1 for a count of 1 and 3 for a count of 2.
void ISprite::ApplyMove(std::uint32_t count) {
    const float n = static_cast<float>(count);
    if (shared->world) {
        offset.x += move_step.x * n;
        offset.y += move_step.y * n;
        offset.z += move_step.z * n;
        return;
    }
    const float x = (flags & kMirrorX) ? -move_step.x : move_step.x;
    const float y = (flags & kMirrorY) ? -move_step.y : move_step.y;
    position.x += static_cast<float>(tavrin::SaturatingTruncate(static_cast<double>(x) * n));
    position.y += static_cast<float>(tavrin::SaturatingTruncate(static_cast<double>(y) * n));
}

// Returns false when the label callback ended the sprite's life: `this` is then deleted, and
// callers must return without touching a member. A sound operand without a filled slot is passed
// over.
bool ISprite::PlayMarker(std::uint16_t word, std::uint16_t operand) {
    if (word == kListLabel) {
        if (label_callback && !label_callback(this, operand, label_user)) {
            delete this;
            return false;
        }
        return true;
    }
    if (operand < shared->sound_count && operand < kSoundSlots && shared->sounds[operand]) {
        DSSound* sound = shared->sounds[operand];
        // DirectSound volumes run from -10000 (silence) to 0 (full), so a level of 10000 becomes
        // 0.
        sound->SetVolume(ApplyMasterVolume(EffectVolumeLevel.load()) - 10000);
        sound->Play(false);
    }
    return true;
}

// Reads the next step and leaves code_cursor behind it. Returns -1 when a step was read, otherwise
// the value Advance must return at once: 0 when the end callback refused, 1 when the run ended or
// takes no time.
std::int32_t ISprite::ReadStep() {
    // Durations and restarts before the step.
    for (;;) {
        const std::uint16_t op = Word(code_cursor);
        if (op == kOpDuration) {
            frame_duration = Word(code_cursor + 1);
            code_cursor += 2;
            continue;
        }
        if (op != kOpEnd)
            break;
        // The callback gets the seconds left over after the end. Once it returns false, nothing of
        // the sprite is touched on the way out of Advance.
        if (end_callback && !end_callback(this, step_time, end_user))
            return 0;
        // The leftover time carries into the next run: an overshoot of 0.005 s starts it 0.005 s
        // in.
        code_cursor = animation_start;
        frame_duration = kStartDuration;
        animation_time = step_time;
        frame_time = step_time;
        step_duration = 0.0;
        if (!(flags & kLooping)) {
            flags &= ~kPlaying;
            return 1;
        }
        // Code that takes no time would restart forever.
        if (!timed_run_)
            return 1;
    }
    const std::uint16_t op = Word(code_cursor);
    const std::uint32_t move_words = shared->world ? 6 : 2;
    if (op == kOpList) {
        list_cursor = code_cursor + 1;
        std::uint32_t at = list_cursor;
        std::uint32_t frames = 0;
        // Frames are counted before they are played, because the step's duration and the move per
        // frame depend on the total. Markers take two words and no time.
        while (at < shared->code.size() && shared->code[at] != kListEnd) {
            const std::uint16_t w = shared->code[at];
            if (w == kListLabel || w == kListSound) {
                at += 2;
            } else {
                ++frames;
                ++at;
            }
        }
        code_cursor = at + 1;
        step_duration = static_cast<double>(frames) * frame_duration / 1000.0;
        // move_step outlives its list. In "p1-4m8,0p5-6" the second list has no move of its own
        // and goes on by 2 per frame.
        const bool moving = move_step.x != 0.0f || move_step.y != 0.0f || move_step.z != 0.0f;
        move_total = moving ? frames : 0;
        in_list = 1;
        if (Word(code_cursor) == kOpMove) {
            D3DXVECTOR3 total;
            if (shared->world) {
                float f[3];
                for (std::uint32_t k = 0; k < 3; ++k) {
                    const std::uint32_t bits =
                        Word(code_cursor + 1 + 2 * k) | (Word(code_cursor + 2 + 2 * k) << 16);
                    std::memcpy(&f[k], &bits, 4);
                }
                total = D3DXVECTOR3(f[0], f[1], f[2]);
            } else {
                total.x = static_cast<std::int16_t>(Word(code_cursor + 1));
                total.y = static_cast<std::int16_t>(Word(code_cursor + 2));
            }
            // A list without frames moves by the whole amount at the next step.
            const float divisor = frames ? static_cast<float>(frames) : 1.0f;
            move_step = D3DXVECTOR3(total.x / divisor, total.y / divisor, total.z / divisor);
            const bool still = move_step.x == 0.0f && move_step.y == 0.0f && move_step.z == 0.0f;
            move_total = still ? 0 : std::max<std::uint32_t>(frames, 1);
            code_cursor += 1 + move_words;
        }
    } else {
        // A move that does not directly follow a list is stepped over without moving the sprite.
        move_total = 0;
        in_list = 0;
        code_cursor += op == kOpMove ? 1 + move_words : 1;
    }
    move_done = 0;
    return -1;
}

// Works in two stages: the first loop finishes steps whose time is over, the last one shows the
// frames due within the current step. After a return of 0 a callback may have deleted the sprite.
std::int32_t ISprite::Advance(double dt) {
    drawn = 0;
    if (!shared)
        return 0;
    // Taken at entry, since a callback below may start a run itself and leave the global false.
    const bool start = g_RunStart;
    if ((dt == 0.0 && !start) || animation_start == kNoCode || !(flags & kPlaying))
        return 1;
    dt *= speed;
    animation_time += dt;
    step_time += dt;
    frame_time += dt;

    bool new_step = false;
    bool first = start;
    while (first || step_time > step_duration) {
        first = false;
        // Finishes a list that time has overrun: the labels left in it still fire, its sounds stay
        // silent, and its last frame and its moves are applied.
        if (in_list) {
            std::uint32_t at = list_cursor;
            while (at < shared->code.size() && shared->code[at] != kListEnd) {
                const std::uint16_t w = shared->code[at];
                if (w == kListLabel || w == kListSound) {
                    const std::uint16_t operand = Word(at + 1);
                    at += 2;
                    if (w == kListLabel && !PlayMarker(w, operand))
                        return 0;
                } else {
                    current_frame = w;
                    ++at;
                    if (move_done < move_total) {
                        ApplyMove(1);
                        ++move_done;
                    }
                }
            }
            list_cursor = at + 1;
            in_list = 0;
        }
        if (move_total > move_done)
            ApplyMove(move_total - move_done);
        move_done = 0;
        if (dt > 0.0) {
            // Keeps the surplus: 0.1 s into a step of 0.08 s leaves 0.02 s for the next one, which
            // may itself be over already.
            step_time -= step_duration;
            frame_time = step_time;
        }
        const std::int32_t ended = ReadStep();
        if (ended >= 0)
            return ended;
        new_step = true;
    }

    if (dt > 0.0 && advance_callback && !advance_callback(this, dt, advance_user))
        return 0;

    // The first frame of a step shows at once and costs no time; later ones cost a frame duration
    // each. With 20 ms frames and 0.045 s on the clock, a new step shows its first, second and
    // third frame and keeps 0.005 s.
    while (in_list && (new_step || frame_time > frame_duration / 1000.0)) {
        std::uint16_t w = Word(list_cursor);
        while (w == kListLabel || w == kListSound) {
            const std::uint16_t operand = Word(list_cursor + 1);
            list_cursor += 2;
            if (!PlayMarker(w, operand))
                return 0;
            w = Word(list_cursor);
        }
        if (w == kListEnd || w == kOpEnd) {
            in_list = 0;
            ++list_cursor;
            break;
        }
        if (!new_step)
            frame_time -= frame_duration / 1000.0;
        new_step = false;
        current_frame = w;
        ++list_cursor;
        if (move_done < move_total) {
            ApplyMove(1);
            ++move_done;
        }
    }
    return 1;
}

void ISprite::UpdateAll(double dt) {
    if (dt == 0.0) {
        for (ISprite* sprite : List())
            sprite->drawn = 0;
        return;
    }
    // Written this way round so that NaN is turned away as well as negative time.
    if (!(dt > 0.0))
        return;
    // A sprite may delete itself or others during the walk: each copied
    // sprite is advanced only while it is still alive.
    std::vector<std::pair<ISprite*, std::int32_t>> copy;
    copy.reserve(List().size());
    for (ISprite* sprite : List())
        copy.emplace_back(sprite, sprite->serial);
    for (const auto& [sprite, serial] : copy) {
        const std::vector<ISprite*>& live = List();
        // The address is looked up first, because the serial can be read only from a sprite still
        // alive. Sprites created during the walk wait for the next call.
        const bool alive =
            std::find(live.begin(), live.end(), sprite) != live.end() && sprite->serial == serial;
        if (alive && !sprite->owner_driven)
            sprite->Advance(dt);
    }
}

void ISprite::DrawAll() {
    const std::vector<ISprite*> copy = List();
    for (ISprite* sprite : copy) {
        // DrawInWorld sets drawn too, so a sprite already shown in the scene is not drawn a second
        // time.
        if (sprite->shared && (sprite->flags & kShown) && !sprite->owner_driven && !sprite->drawn) {
            sprite->Draw(true);
            sprite->drawn = 1;
        }
    }
}

void ISprite::GetBounds(RECT* rect) const {
    if (!rect)
        return;
    *rect = shared ? bounds : RECT{0, 0, -1, -1};
}

// True when texels no longer fall one to one on whole pixels: turned, scaled or at a fractional
// position such as 10.5.
bool ISprite::NeedsFiltering() const {
    return angle != 0.0f || scale.x != 1.0f || scale.y != 1.0f ||
           position.x != std::trunc(position.x) || position.y != std::trunc(position.y);
}
