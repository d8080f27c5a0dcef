#pragma once

// The events of an animation (".E" of btPuppet): at given times after the
// animation starts the puppet plays a sound, calls back its owner, puffs
// smoke, shows, hides or animates an accessory, or begins a trail. Events
// are made once, when the definitions are read, and never change; every
// play of their animation shares them.
//
// The number in front of each class is the kind that writes it in the
// document ([kind, time, arguments...], puppet/definition_readers.h).

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "base/string.h"
#include "puppet/implement.h"

namespace tavrin::puppet {

class puppet_t;

// The base of every event.
class event_t {
public:
    event_t(const event_t&) = delete;
    event_t& operator=(const event_t&) = delete;
    virtual ~event_t() = default;

    // Fired once per play when the play reaches the event's time, with the
    // front object that owns the implement (may be null). What each kind
    // does lives with its class; the base does nothing.
    virtual void fire(puppet_t* owner, implement_t& implement) const;

protected:
    event_t() = default;
};

// 0: plays a sound once (an empty name too); the sound is not kept.
class sound_t final : public event_t {
public:
    void fire(puppet_t* owner, implement_t& implement) const override;
    basic_string_t<char16_t> name;
    float volume = 1.0f;
};

// 1: a number and a value for an owner-side callback. No callback is
// installed: firing does nothing.
class callback_t final : public event_t {
public:
    std::int32_t number = 0;
    double value = 0.0;
};

// 2: a puff of smoke at a frame of the name list (a burst when raised),
// sized by the puppet's scales, always in update group 2.
class smoke_t final : public event_t {
public:
    void fire(puppet_t* owner, implement_t& implement) const override;
    std::int32_t point = -1;  // index into the definition's name list; -1: none
    float size = 0.0f;
    bool raised = false;
};

// The accessory slot of the show and hide events; -1: none.
class sh_accessory_t : public event_t {
public:
    std::int32_t slot = -1;

protected:
    sh_accessory_t() = default;
};

// 4: shows the accessory of a slot for this play, placed by a local
// transform.
class show_accessory_t final : public sh_accessory_t {
public:
    void fire(puppet_t* owner, implement_t& implement) const override;
    float translation[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};  // yaw, pitch, roll
    float scale[3] = {1.0f, 1.0f, 1.0f};
};

// 5: this play stops showing the accessory of a slot.
class hide_accessory_t final : public sh_accessory_t {
public:
    void fire(puppet_t* owner, implement_t& implement) const override;
};

// 6: plays an animation on the accessory of a slot, then the next one.
class anime_accessory_t final : public event_t {
public:
    void fire(puppet_t* owner, implement_t& implement) const override;
    std::int32_t slot = -1;
    basic_string_t<char> animation;
    basic_string_t<char> next;
};

// The parameters of a trail begun by an event (kind 7).
struct implement_t::locus_param_t {
    // Seconds during which the trail takes samples; the largest double: no
    // limit.
    double duration = std::numeric_limits<double>::max();
    // ARGB; its alpha byte is the one derived from `alpha`.
    std::uint32_t colour = 0xFFFFFFFFu;
    float alpha = 1.0f;
    // Easing-curve numbers and times of the fade and of the growth.
    std::int32_t fade_curve = 20;
    double fade_time = 0.5;
    std::int32_t grow_curve = 20;
    double grow_time = 0.5;
    float width = 1.0f;
    // Samples per second, at least 1.
    std::int32_t sample_rate = 60;
    basic_string_t<char16_t> texture;
    // When given, they replace the mode (0-3) and the factor of the trail's
    // start for this trail.
    std::optional<std::uint32_t> mode;
    std::optional<float> factor;
};

// 7: begins a trail on the body (slot -1) or on an accessory.
class begin_locus_t final : public event_t {
public:
    void fire(puppet_t* owner, implement_t& implement) const override;
    std::int32_t slot = -1;
    std::shared_ptr<const implement_t::locus_param_t> param;
};

}  // namespace tavrin::puppet
