// The sprite holder: variants, direction selection, plays and placement.

#include "puppet/sprite_holder.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include "base/math/math_helpers.h"
#include "puppet/player.h"

namespace tavrin::puppet {

namespace {

// Keeps a sprite on the animation variant that suits the direction it faces. find_anime works out
// which numbered variants of a base name exist, sets the selector's kind from that and returns the
// chosen record, which the play methods then start. From then on set_transform chooses again when
// the angles change and swaps variants in mid-pass, while advance moves time on. The holder keeps
// kPlaying off between its own steps, so that it alone drives the animation. The sprite may be
// null, and the methods that use it must allow for that.
constexpr std::uint32_t kLoopFlags = ISprite::kPlaying | ISprite::kLooping | 0x400;
constexpr std::uint32_t kOnceFlags = ISprite::kPlaying | 0x400;
constexpr float kPi = std::numbers::pi_v<float>;

// The hysteresis of the one-direction kinds (radians).
constexpr float kFlipOn = 0.2617994f;     // 15 degrees
constexpr float kFlipOnEnd = 2.8797934f;  // 165 degrees
constexpr float kFlipOff = 3.403392f;     // 195 degrees
constexpr float kFlipOffEnd = 6.021386f;  // 345 degrees

// The sector of x in [0, 2 pi) for sectors `width` wide. Mended: a NaN
// angle cannot name a sector (its conversion to an integer is undefined);
// it counts as sector 0.
std::int32_t sector(float x, float width) {
    const float s = std::floor(x / width);
    return std::isnan(s) ? 0 : static_cast<std::int32_t>(s);
}

double length_of(const sprite_t::record_t* record) {
    // Durations are in milliseconds, so 1500 gives 1.5 s; a missing record counts as length 0.
    return record != nullptr ? static_cast<double>(record->duration) * 0.001 : 0.0;
}

std::int32_t count_pass_callback(ISprite*, double, void* user) {
    return static_cast<sprite_t*>(user)->count_pass();
}

std::int32_t stop_at_end_callback(ISprite*, double, void* user) {
    return static_cast<sprite_t*>(user)->stop_at_end();
}

}  // namespace

anime_name_t::anime_name_t(std::string_view base, std::int32_t name_format) {
    // For the base name walk, format 0 gives walk_0 with the digit at index 5; other formats give
    // walk_00 with it at index 6. Callers vary that last digit alone.
    const std::size_t suffix = name_format == 0 ? 2 : 3;
    // Mended: a base name of 253 characters or more would put the digit at
    // or past the end of the buffer; such names have no variants.
    if (base.size() >= kCapacity - 3) {
        return;
    }
    std::memcpy(buffer, base.data(), base.size());
    std::memcpy(buffer + base.size(), name_format == 0 ? "_0" : "_00", suffix);
    buffer[base.size() + suffix] = '\0';
    digit = base.size() + suffix - 1;
    has_variants = true;
}

const char* anime_name_t::variant(std::int32_t d) {
    if (!has_variants) {
        return nullptr;
    }
    // Rewrites the one buffer, so a pointer from an earlier call now reads the new name. d must be
    // a single digit, 0 to 9.
    buffer[digit] = static_cast<char>('0' + d);
    return buffer;
}

// Turns the angles into a drawn direction and a flip, according to which variants exist (kind).
// The inputs are recorded first, so set_transform can tell when a new choice is needed. Some
// branches keep or consult the old flip, so the result can depend on earlier calls.
bool select_direction(direction_selector_t& s, float facing, float view_angle) {
    s.last_inputs[0] = s.reference;
    s.last_inputs[1] = view_angle;
    s.last_inputs[2] = facing;
    const float r = s.reference;
    if (s.kind == 2 || s.kind == 4) {
        // Half a sector is added so that sectors are centred on the main directions. At a total of
        // 90 degrees, 112.5 / 45 falls in sector 2 and (4 + 2) % 8 = 6, which kind 4 draws as
        // direction 2 flipped; 270 degrees ends at 2, direction 2 unflipped.
        const float x = angle_period.wrap(facing - r + view_angle + kPi / 8.0f);
        const std::int32_t sec = (4 + sector(x, kPi / 4.0f)) % 8;
        if (s.kind == 4) {
            s.flip = sec > 4;
            s.chosen = s.flip ? 8 - sec : sec;
        } else {
            // Two drawn directions, 1 and 3; the front and back sectors keep
            // the flip they had.
            static constexpr std::int32_t kDirection[8] = {1, 1, 1, 3, 3, 3, 1, 1};
            static constexpr std::int32_t kFlip[8] = {-1, 0, 0, 0, -1, 1, 1, 1};
            s.chosen = kDirection[sec];
            if (kFlip[sec] >= 0) {
                s.flip = kFlip[sec] != 0;
            }
        }
    } else if (s.kind == 3) {
        const float x = angle_period.wrap(facing - r + view_angle + kPi / 4.0f);
        // Quarter turns, doubled to match the even variant numbers: 0, 2 and 4 are drawn directly,
        // and 6 becomes variant 2 flipped.
        const std::int32_t sec = 2 * ((2 + sector(x, kPi / 2.0f)) % 4);
        s.flip = sec > 4;
        s.chosen = s.flip ? 8 - sec : sec;
    } else {
        s.chosen = 0;
        const float x = angle_period.wrap(facing - r + view_angle);
        // The switching ranges leave gaps around 0 and 180 degrees where the flip keeps its value,
        // so a puppet near them does not flicker. At 170 degrees an unflipped sprite stays
        // unflipped and a flipped one stays flipped, turning back at 195.
        if (s.flip) {
            s.flip = x >= kFlipOffEnd || x < kFlipOff;
        } else {
            s.flip = kFlipOn <= x && x < kFlipOnEnd;
        }
    }
    return s.flip;
}

sprite_t::sprite_t(Ref<ISprite> sprite, std::int32_t name_format, Xorshift::xorshift_t<64>& random)
    : name_format_(name_format),
      sprite_(std::move(sprite)),
      current_(sprite_.get()),
      random_(&random) {}

// The sprite is reference-counted and may outlive the holder, so callbacks carrying this pointer
// must go.
sprite_t::~sprite_t() {
    if (current_ != nullptr) {
        current_->end_callback = nullptr;
        current_->end_user = nullptr;
    }
}

void sprite_t::collect_resources(std::vector<std::shared_ptr<void>>& keep) {
    if (current_ == nullptr) {
        return;
    }
    auto* copy = new ISprite;
    copy->CopyFrom(*current_);
    // The copy only keeps the sprite data loaded: it never calls back.
    copy->end_callback = nullptr;
    copy->end_user = nullptr;
    keep.push_back(std::shared_ptr<void>(copy, [](void* p) { delete static_cast<ISprite*>(p); }));
}

std::unique_ptr<holder_t> sprite_t::clone() {
    Ref<ISprite> copy;
    if (current_ != nullptr && current_->shared != nullptr) {
        copy = Ref<ISprite>::adopt(new ISprite);
        copy->CopyFrom(*current_);
    }
    // The clone shares the random generator, which is held by pointer and must outlive both. It
    // gets no sprite when this one has no shared data.
    auto holder = std::make_unique<sprite_t>(std::move(copy), name_format_, *random_);
    holder->selector = selector;
    holder->facing = facing;
    holder->view_angle = view_angle;
    holder->mirror_request = mirror_request;
    holder->flipped = flipped;
    holder->mirrored = mirrored;
    holder->remaining_passes_ = remaining_passes_;
    holder->fogged_ = fogged_;
    holder->late_body_ = late_body_;
    if (ISprite* own = holder->current_) {
        // The copy's callbacks call back the copy.
        if (own->end_user == this) {
            own->end_user = holder.get();
        }
    }
    return holder;
}

double sprite_t::anime_length(const basic_string_t<char>& name) {
    if (current_ == nullptr) {
        return 0.0;
    }
    anime_name_t probe(name.view(), name_format_);
    // The first variant found stands for the whole set. The plain name without a suffix is not
    // tried here; exact_anime_length does that instead.
    for (const std::int32_t d : {1, 2, 3, 4, 0}) {
        const char* variant = probe.variant(d);
        if (variant == nullptr) {
            break;
        }
        if (const record_t* record = current_->FindAnimationEntry(variant, -1)) {
            return length_of(record);
        }
    }
    return 0.0;
}

double sprite_t::exact_anime_length(const basic_string_t<char>& name) {
    if (current_ == nullptr) {
        return 0.0;
    }
    return length_of(current_->FindAnimationEntry(std::string(name.view())));
}

// Not a pure lookup: it also sets the selector, flipped and mirrored, which set_transform works
// from afterwards.
const sprite_t::record_t* sprite_t::find_anime(const basic_string_t<char>& name) {
    if (current_ == nullptr) {
        return nullptr;
    }
    anime_name_t probe(name.view(), name_format_);
    bool exists[5] = {};
    for (std::int32_t d = 0; d < 5; ++d) {
        const char* variant = probe.variant(d);
        exists[d] = variant != nullptr && current_->FindAnimation(variant) >= 0;
    }
    std::int32_t kind = 0;
    // The order of the tests decides between overlapping sets: with variants 0, 1 and 3 the kind
    // is 2, and variant 0 goes unused.
    if (exists[0] && exists[1] && exists[2] && exists[3] && exists[4]) {
        kind = 4;
    } else if (exists[1] && exists[3]) {
        kind = 2;
    } else if (exists[0] && exists[2] && exists[4]) {
        kind = 3;
    } else if (exists[0]) {
        kind = 1;
    }
    if (kind != selector.kind) {
        selector.kind = kind;
        selector.chosen = -1;
    }
    selector.base_name = name;
    flipped = select_direction(selector, facing, view_angle);
    mirrored = mirror_request ? !flipped : flipped;
    // Without variants, which includes names too long for the buffer, the name is looked up as
    // given. For the other kinds the chosen variant is one whose existence was just checked.
    if (kind == 0) {
        return current_->FindAnimationEntry(std::string(name.view()));
    }
    return current_->FindAnimationEntry(probe.variant(selector.chosen), -1);
}

bool sprite_t::play(const basic_string_t<char>& name, double, bool random_start) {
    const record_t* record = find_anime(name);
    if (record == nullptr) {
        return false;
    }
    playing = true;
    current_->end_callback = nullptr;
    current_->end_user = nullptr;
    const double length = length_of(record);
    double start = 0.0;
    if (random_start && length > 0.0 && std::isfinite(length)) {
        const auto u = static_cast<float>(random_->next() / 4294967296.0);
        // A random start lies in the first three quarters of the animation: u = 0.5 with a length
        // of 2 s starts at 0.75 s.
        start = (static_cast<double>(u) * (0.75 - 0.0) + 0.0) * length;
    }
    if (!current_->StartAnimation(record, kLoopFlags, start)) {
        stop();
        return false;
    }
    // advance raises the flag again for the length of its own step.
    current_->flags &= ~ISprite::kPlaying;
    return true;
}

bool sprite_t::play_from(const basic_string_t<char>& name, double, double offset) {
    const record_t* record = find_anime(name);
    if (record == nullptr) {
        // Unlike play, a missing animation also stops what is running.
        stop();
        return false;
    }
    playing = true;
    current_->end_callback = nullptr;
    current_->end_user = nullptr;
    const double length = length_of(record);
    double start = 0.0;
    if (length > 0.0 && std::isfinite(length)) {
        // Offsets wrap round the loop: 5 s into a 2 s animation is 1 s. DBL_MAX, infinity and NaN
        // fail the comparison and mean the end.
        start = offset < DBL_MAX ? std::fmod(offset, length) : length;
    }
    if (!current_->StartAnimation(record, kLoopFlags, start)) {
        stop();
        return false;
    }
    current_->flags &= ~ISprite::kPlaying;
    return true;
}

bool sprite_t::play_passes(const basic_string_t<char>& name, double, double start,
                           std::int32_t passes) {
    const record_t* record = find_anime(name);
    if (record == nullptr) {
        return false;
    }
    playing = true;
    current_->end_callback = nullptr;
    current_->end_user = nullptr;
    const double length = length_of(record);
    const normalised_start_t n = normalise_start(start, passes, length);
    bool started = false;
    // With passes left, the animation loops and count_pass ends it. Otherwise it starts just past
    // its end with stop_at_end in place, so that the small Advance below can finish it at once.
    if (n.passes > 0 && n.start < length) {
        remaining_passes_ = n.passes;
        current_->end_callback = &count_pass_callback;
        current_->end_user = this;
        started = current_->StartAnimation(record, kLoopFlags, n.start) != 0;
    } else {
        current_->end_callback = &stop_at_end_callback;
        current_->end_user = this;
        started = current_->StartAnimation(
                      record, kOnceFlags,
                      std::nextafter(length, std::numeric_limits<double>::infinity())) != 0;
    }
    if (!started) {
        stop();
        return false;
    }
    // The start takes effect, and a start at the end finishes here.
    current_->Advance(DBL_MIN);
    // stop may have run inside that Advance; the call still returns true, and playing tells
    // whether the animation goes on.
    current_->flags &= ~ISprite::kPlaying;
    return true;
}

std::int32_t sprite_t::count_pass() {
    // With 3 passes, two calls return 1 and the third stops and returns 0.
    --remaining_passes_;
    if (remaining_passes_ > 0) {
        return 1;
    }
    stop();
    return 0;
}

std::int32_t sprite_t::stop_at_end() {
    stop();
    return 0;
}

void sprite_t::stop() {
    if (current_ != nullptr) {
        current_->end_callback = nullptr;
        current_->end_user = nullptr;
        current_->flags &= ~(ISprite::kPlaying | ISprite::kLooping);
    }
    playing = false;
}

void sprite_t::advance(double dt) {
    if (current_ == nullptr) {
        return;
    }
    current_->flags |= ISprite::kPlaying;
    current_->Advance(playing ? dt : 0.0);
    current_->flags &= ~ISprite::kPlaying;
}

void sprite_t::set_transform(const graphic::view_t*, const float (&position)[3],
                             const float (&scale)[2], float tilt, float tilt_height, float extra,
                             std::uint32_t colour) {
    if (current_ == nullptr) {
        return;
    }
    selector.reference = 0.0f;
    bool changed = false;
    // A NaN input always differs, so it is chosen again.
    if (facing != selector.last_inputs[2] || view_angle != selector.last_inputs[1] ||
        selector.reference != selector.last_inputs[0]) {
        const std::int32_t old = selector.chosen;
        flipped = select_direction(selector, facing, view_angle);
        changed = selector.chosen != old;
    }
    mirrored = mirror_request ? !flipped : flipped;
    if (changed) {
        anime_name_t probe(selector.base_name.view(), name_format_);
        const char* variant = probe.variant(selector.chosen);
        const record_t* record =
            variant != nullptr ? current_->FindAnimationEntry(variant, -1) : nullptr;
        if (record != nullptr) {
            // The new variant goes on from the same place of its pass.
            const ISprite::EndCallback callback = current_->end_callback;
            void* user = current_->end_user;
            // The callbacks are off during the switch so that it cannot count as the end of a
            // pass; the number of passes still to go is unchanged.
            current_->end_callback = nullptr;
            current_->end_user = nullptr;
            const double length = length_of(record);
            // Mended: a variant of length 0 has no place to go on from (the
            // remainder would be NaN); it starts at 0.
            const double at = length > 0.0 ? std::fmod(current_->animation_time, length) : 0.0;
            // The flags carry over, so a looping animation stays looping. At 1.3 s, a variant 1 s
            // long starts at 0.3 s.
            current_->StartAnimation(record, current_->flags | ISprite::kPlaying, at);
            current_->Advance(0.0);
            current_->flags &= ~ISprite::kPlaying;
            current_->end_callback = callback;
            current_->end_user = user;
        }
    }
    ISprite& s = *current_;
    // extra acts as a switch here: NaN turns kSubPixel off, other values turn it on and are not
    // used further.
    if (!std::isnan(extra)) {
        s.flags |= ISprite::kSubPixel;
    } else {
        s.flags &= ~ISprite::kSubPixel;
    }
    s.color = colour;
    s.position = D3DXVECTOR3(position[0], position[1], position[2]);
    s.scale = D3DXVECTOR3(scale[0], scale[1], 1.0f);
    if (mirrored) {
        s.flags |= ISprite::kMirrorX;
    } else {
        s.flags &= ~ISprite::kMirrorX;
    }
    s.angle = mirrored ? -tilt : tilt;
    s.pivot_height = tilt_height;
}

// Returns a holder even when nothing is to be loaded or creation fails; its sprite is then null,
// so play returns false and render draws nothing.
std::unique_ptr<holder_t> make_sprite_holder(const sprite_holder_request_t& request,
                                             Xorshift::xorshift_t<64>& random) {
    Ref<ISprite> sprite;
    if (request.load) {
        sprite = Ref<ISprite>::adopt(ISprite::Create(request.name.c_str(), request.loader_option));
        if (sprite.get() != nullptr) {
            sprite->flags &= ~ISprite::kShown;
            // Advanced by the holder alone, never by the sprites' own pass.
            sprite->owner_driven = 1;
        }
    }
    return std::make_unique<sprite_t>(std::move(sprite), request.name_format, random);
}

}  // namespace tavrin::puppet
