#pragma once

// The sprite holder: shows a puppet defined with kind 'S' through an
// animated 2D sprite placed in the 3D world. A sprite file knows nothing of
// facing, so a puppet animation is kept there as up to five directional
// variants, the name followed by "_" (or "_0") and a direction digit; the
// holder works out which variants exist, picks a variant and a horizontal
// mirror from the facing and the view angle, and switches variants while an
// animation runs without losing its place. It maps the holder's plays onto
// the sprite's start, loop and end-of-pass mechanism; the sprite never runs
// on its own between the holder's steps.
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/math/random.h"
#include "device/sprite/sprite.h"
#include "puppet/holder.h"

namespace tavrin::graphic {
class render_state_guard_t;
}

namespace tavrin::puppet {

// A variant name in the making: the base name with "_0" (name format 0) or
// "_00" (any other format) in a 256-character buffer, and the place of its
// direction digit.
struct anime_name_t {
    static constexpr std::size_t kCapacity = 256;

    anime_name_t(std::string_view base, std::int32_t name_format);

    // The variant of direction `digit` (0-9); null when the base name has no
    // variants.
    const char* variant(std::int32_t digit);

    char buffer[kCapacity] = {};
    // Index of the digit in the buffer; 0 when there are no variants.
    std::size_t digit = 0;
    bool has_variants = false;
};

// The direction and mirror for a facing and view angle by the selector's
// kind (stored inputs and direction updated); returns the flip.
bool select_direction(direction_selector_t& selector, float facing, float view_angle);

class sprite_t final : public holder_t {
public:
    using record_t = ISprite::SSharedData::SAnimation;

    // Over `sprite` (may be empty: every operation then does nothing and
    // plays report false), drawing random starts from `random`.
    sprite_t(Ref<ISprite> sprite, std::int32_t name_format, Xorshift::xorshift_t<64>& random);
    ~sprite_t() override;

    void collect_resources(std::vector<std::shared_ptr<void>>& keep) override;
    bool late_body() override { return late_body_; }
    void set_late_body(bool late) override { late_body_ = late; }
    std::unique_ptr<holder_t> clone() override;
    void set_fogged(bool fogged) override { fogged_ = fogged; }
    bool fogged() override { return fogged_; }
    double anime_length(const basic_string_t<char>& name) override;
    double exact_anime_length(const basic_string_t<char>& name) override;
    bool play(const basic_string_t<char>& name, double blend, bool random_start) override;
    bool play_from(const basic_string_t<char>& name, double blend, double offset) override;
    bool play_passes(const basic_string_t<char>& name, double blend, double start,
                     std::int32_t passes) override;
    void stop() override;
    void advance(double dt) override;
    void set_transform(const graphic::view_t* view, const float (&position)[3],
                       const float (&scale)[2], float tilt, float tilt_height, float extra,
                       std::uint32_t colour) override;
    void render(const render::context_t& pass, std::uint32_t opacity,
                render_param_t& params) override;

    // The record to play for `name`: probes its variants (setting the
    // selector's kind), chooses the direction and mirror, and gives the
    // variant of that direction (the plain name when there are no
    // variants); null when there is no sprite or no such record.
    const record_t* find_anime(const basic_string_t<char>& name);

    // While open, device fog is off for the sprite (FOGENABLE saved when it
    // could be read and put back when closed) and the sprite's drawn-in-world
    // bit is set; closing clears the bit.
    class fog_scope_t {
    public:
        explicit fog_scope_t(ISprite& sprite);
        ~fog_scope_t();
        fog_scope_t(const fog_scope_t&) = delete;
        fog_scope_t& operator=(const fog_scope_t&) = delete;

        // Whether FOGENABLE was read.
        bool read() const { return read_; }

    private:
        ISprite& sprite_;
        std::uint32_t saved_ = 0;
        bool read_ = false;
    };

    // The share of the sprite left visible by the scene's linear fog:
    // (FOGEND - distance to the eye) / (FOGEND - FOGSTART), not clamped.
    struct fog_factor_t {
        float factor = 1.0f;
        bool valid = false;
    };
    // Valid only for a fogged holder whose scope read FOGENABLE, under
    // linear vertex fog with FOGEND above FOGSTART (an unread FOGSTART
    // counts as 0, an unread FOGEND as 1.0), while render runs with a view
    // (whose eye the distance is measured from).
    fog_factor_t fog_factor(const fog_scope_t& scope) const;
    // The parts of blend mode `mode`, their alpha faded by the fog factor
    // when there is one.
    void draw_faded(const fog_scope_t& scope, std::int32_t mode);
    // The normally blended body: solid pixels alpha-tested with depth
    // writes, soft edges blended over them, and under fog the fog colour
    // laid over the solid pixels through the stencil buffer.
    void draw_body(std::uint32_t opacity, render_param_t& params);

    // The end-of-pass callbacks of counted and at-end plays.
    std::int32_t count_pass();
    std::int32_t stop_at_end();

    ISprite* sprite() const { return current_; }
    std::int32_t name_format() const { return name_format_; }
    std::int32_t remaining_passes() const { return remaining_passes_; }

private:
    std::int32_t name_format_;
    Ref<ISprite> sprite_;
    ISprite* current_;
    std::int32_t remaining_passes_ = 0;
    bool fogged_ = false;
    bool late_body_ = false;
    Xorshift::xorshift_t<64>* random_;

    // Set while render runs: the view whose eye the fog distance is
    // measured from.
    const graphic::view_t* view_ = nullptr;

    // The fog path of draw_body, with its saved ALPHAFUNC and ZWRITEENABLE.
    void draw_fogged_body(float factor, const graphic::render_state_guard_t& alpha_func,
                          const graphic::render_state_guard_t& z_write);
};

// The sprite holder the request asks for: with `load`, over the sprite of
// the request's name (its flag bit 0 cleared, driven by the holder alone);
// without, or when the sprite does not load, a holder without a sprite.
std::unique_ptr<holder_t> make_sprite_holder(const sprite_holder_request_t& request,
                                             Xorshift::xorshift_t<64>& random);

}  // namespace tavrin::puppet
