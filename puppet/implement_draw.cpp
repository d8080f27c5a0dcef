// The drawing parameters of a puppet: the influence lists and their
// products, the camera pull, colour inversion, the frame's preparation and
// the model render callback.

#include <algorithm>
#include <cmath>
#include <utility>

#include "device/gfx/camera_pull.h"
#include "device/texture/graphic_state.h"
#include "device/texture/view_snapshot.h"
#include "puppet/accessory.h"
#include "puppet/implement.h"
#include "puppet/shadow.h"

namespace tavrin::puppet {

namespace {

// Combines values lent by callers into a puppet's colour, alpha, scales, position and depth key,
// and hands them to its holder. The lists keep weak pointers while callers hold the shared ones,
// so letting go of a handle withdraws its influence without a remove call. For a frame, prepare
// runs prepare_render, which folds the factor lists and places the holder, then passes the new
// alpha on to accessories and shadow; render draws with that stored alpha byte. The camera pull is
// worked out apart, in update_pull, and prepare_render and get_params read its stored result.
void count_add(std::uint32_t& counter) {
    ++counter;
    // Zero is skipped on overflow: 0xFFFFFFFF goes to 1, so a counter that has once counted does
    // not read 0 again.
    if (counter == 0) {
        counter = 1;
    }
}

// Mended: a NaN or huge channel or alpha made the float-to-integer
// conversion undefined; values convert saturating, NaN as 0.
std::uint32_t saturating_byte(double value) {
    // The negated test also catches NaN, for which value <= 0.0 would be false and let it reach
    // the cast.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 255.0) {
        return 255;
    }
    return static_cast<std::uint32_t>(value);
}

// The D3DX conversion of one channel: 1 or more gives 255, 0 or less 0,
// else channel x 255 + 0.5 truncated.
std::uint32_t channel_byte(float c) {
    if (c >= 1.0f) {
        return 255;
    }
    if (!(c > 0.0f)) {
        return 0;
    }
    return saturating_byte(static_cast<double>(c * 255.0f + 0.5f));
}

// Packs as 0xAARRGGBB, so opaque red gives 0xFFFF0000; prepare_render relies on alpha being the
// top byte.
std::uint32_t packed(const D3DXCOLOR& c) {
    return channel_byte(c.a) << 24 | channel_byte(c.r) << 16 | channel_byte(c.g) << 8 |
           channel_byte(c.b);
}

// The product of the live values of `list` from `one`, expired entries
// removed; an emptied list is freed and gives `one`. Nothing without a list.
template <class T, class Multiply>
void product(std::unique_ptr<factor_list_t<T>>& list, T one, T& out, Multiply multiply) {
    if (list == nullptr) {
        return;
    }
    std::erase_if(list->values, [](const std::weak_ptr<T>& v) { return v.expired(); });
    T result = one;
    for (const std::weak_ptr<T>& entry : list->values) {
        if (const std::shared_ptr<T> value = entry.lock()) {
            result = multiply(result, *value);
        }
    }
    // Once the list is gone, later calls leave out alone, so the neutral value written below stays
    // in force until a factor is added.
    if (list->values.empty()) {
        list.reset();
    }
    out = result;
}

// Creates the list on first use. The caller must keep the returned pointer: the list holds it
// weakly, and a dropped one is erased at the next product.
template <class T>
std::shared_ptr<T> add_factor(std::unique_ptr<factor_list_t<T>>& list, T initial) {
    if (list == nullptr) {
        list = std::make_unique<factor_list_t<T>>();
    }
    auto value = std::make_shared<T>(initial);
    list->values.push_back(value);
    count_add(list->counter);
    return value;
}

// Works as add_factor does, but on a bare vector with no counter to raise.
std::shared_ptr<float> add_plain(std::unique_ptr<std::vector<std::weak_ptr<float>>>& list,
                                 float initial) {
    if (list == nullptr) {
        list = std::make_unique<std::vector<std::weak_ptr<float>>>();
    }
    auto value = std::make_shared<float>(initial);
    list->push_back(value);
    return value;
}

// Trims the tail only. An expired entry below a live one may stay, because is_inverted looks no
// further than the newest live entry.
void drop_expired_back(std::vector<std::weak_ptr<bool>>& list) {
    while (!list.empty() && list.back().expired()) {
        list.pop_back();
    }
}

// The subset kinds whose textures are inverted for an inverted puppet.
bool invertible_kind(std::int32_t kind) {
    return (kind >= 1 && kind <= 3) || (kind >= 8 && kind <= 11);
}

}  // namespace

// The factor counts from the next prepare_render; writing through the handle changes it without
// another call.
std::shared_ptr<double> implement_t::add_alpha(double initial) {
    return add_factor(alpha_factors, initial);
}

std::shared_ptr<D3DXCOLOR> implement_t::add_colour(const D3DXCOLOR& initial) {
    return add_factor(colour_factors, initial);
}

std::shared_ptr<float> implement_t::add_brightness(float initial) {
    return add_factor(brightness_factors, initial);
}

// Adding does not recompute pull; the value counts from the next update_pull.
std::shared_ptr<float> implement_t::add_pull_override(float initial) {
    return add_plain(pull_overrides, initial);
}

std::shared_ptr<float> implement_t::add_pull_offset(float initial) {
    return add_plain(pull_offsets, initial);
}

// The largest live override replaces the base, even when it is smaller than the base, and the live
// offsets are then added. Base 5 with overrides 3 and 8 and an offset of -2 gives 8 - 2 = 6. NaN
// values are passed over but keep their place in the list, and the result does not go below 0.
void implement_t::update_pull() {
    float base = base_pull_effective;
    if (pull_overrides != nullptr) {
        bool seen = false;
        float largest = 0.0f;
        std::erase_if(*pull_overrides, [](const std::weak_ptr<float>& v) { return v.expired(); });
        for (const std::weak_ptr<float>& entry : *pull_overrides) {
            const std::shared_ptr<float> value = entry.lock();
            if (value != nullptr && !std::isnan(*value)) {
                // A negative override counts as 0, so a lone -5 still replaces the base, with 0.
                largest = seen ? std::max(largest, std::max(*value, 0.0f)) : std::max(*value, 0.0f);
                seen = true;
            }
        }
        if (pull_overrides->empty()) {
            pull_overrides.reset();
        }
        if (seen) {
            base = largest;
        }
    }
    float sum = 0.0f;
    if (pull_offsets != nullptr) {
        std::erase_if(*pull_offsets, [](const std::weak_ptr<float>& v) { return v.expired(); });
        for (const std::weak_ptr<float>& entry : *pull_offsets) {
            const std::shared_ptr<float> value = entry.lock();
            if (value != nullptr && !std::isnan(*value)) {
                sum += *value;
            }
        }
        if (pull_offsets->empty()) {
            pull_offsets.reset();
        }
    }
    pull = std::max(0.0f, base + sum);
}

// A NaN base leaves the stored one as it was, while a NaN published value becomes 0, which turns
// publishing off at the next full prepare_render.
void implement_t::set_pull(float base, float published_value) {
    published_pull = std::isnan(published_value) ? 0.0f : published_value;
    if (!std::isnan(base)) {
        base_pull = base;
    }
    // A sequence_pull that is not NaN takes precedence. The base is stored all the same, ready for
    // when the sequence value becomes NaN and this runs again.
    const float effective = std::isnan(sequence_pull) ? base_pull : sequence_pull;
    if (effective != base_pull_effective) {
        base_pull_effective = effective;
        update_pull();
    }
}

// The newest live request decides, so the order of calls matters. The flag stays with the caller,
// who can flip it later through its own pointer.
void implement_t::add_invert(std::weak_ptr<bool> request) {
    drop_expired_back(inverts);
    if (request.expired()) {
        return;
    }
    inverts.push_back(std::move(request));
    count_add(inverts_counter);
}

std::vector<std::shared_ptr<bool>> implement_t::invert_handles() {
    std::vector<std::shared_ptr<bool>> handles;
    for (const std::weak_ptr<bool>& entry : inverts) {
        if (std::shared_ptr<bool> live = entry.lock()) {
            handles.push_back(std::move(live));
        }
    }
    return handles;
}

// Appends the live requests of other after the present ones, so they outrank them. With dedupe,
// the first place of a flag is kept: A, B merged with A stays A, B and B still decides, while
// without it A would.
void implement_t::merge_inverts(const std::vector<std::weak_ptr<bool>>& other, bool dedupe) {
    drop_expired_back(inverts);
    const std::size_t before = inverts.size();
    for (const std::weak_ptr<bool>& entry : other) {
        if (!entry.expired()) {
            inverts.push_back(entry);
        }
    }
    // Counted before duplicates are dropped, so the counter rises even when dedupe removes all
    // that was added.
    if (inverts.size() > before) {
        count_add(inverts_counter);
    }
    if (!dedupe) {
        return;
    }
    std::vector<std::weak_ptr<bool>> kept;
    std::vector<const bool*> seen;
    for (const std::weak_ptr<bool>& entry : inverts) {
        const std::shared_ptr<bool> live = entry.lock();
        if (live == nullptr || std::find(seen.begin(), seen.end(), live.get()) != seen.end()) {
            continue;
        }
        seen.push_back(live.get());
        kept.push_back(entry);
    }
    inverts = std::move(kept);
}

// Pops expired requests until a live one is at the back. Its value is final: a newer false hides
// an older true.
bool implement_t::is_inverted() {
    while (!inverts.empty()) {
        if (const std::shared_ptr<bool> newest = inverts.back().lock()) {
            return *newest;
        }
        inverts.pop_back();
    }
    return false;
}

// Needs a holder, which is told at once and is handed the stored callback, since the argument has
// been moved from.
void implement_t::set_render_callback(render_callback_t callback) {
    render_callback = std::move(callback);
    holder->on_render_callback(*this, render_callback);
}

void implement_t::prepare_render(const graphic::view_t& view) {
    // 1. The products of the influence lists.
    if (colour_factors != nullptr) {
        // This runs only while a list exists; otherwise the white start value would be packed over
        // a colour set by other means.
        const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
        D3DXCOLOR combined = white;
        product(colour_factors, white, combined, [](const D3DXCOLOR& a, const D3DXCOLOR& b) {
            return D3DXCOLOR(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
        });
        colour = packed(combined);
    }
    product(brightness_factors, 1.0f, brightness, [](float a, float b) { return a * b; });
    // Seeded with the present alpha because product leaves it untouched when there is no list.
    double alpha_product = alpha;
    product(alpha_factors, 1.0, alpha_product, [](double a, double b) { return a * b; });
    alpha = static_cast<float>(alpha_product);

    // 2, 3. Visibility and the alpha byte.
    const bool shown = alpha > 0.0f;
    // Returns early only when the puppet was hidden already. On the frame it becomes hidden the
    // work goes on, so the holder still receives an alpha of 0.
    if (!visible && !shown) {
        visible = false;
        alpha_byte = 0;
        return;
    }
    visible = shown;
    const std::int32_t previous = alpha_byte;
    alpha_byte = static_cast<std::int32_t>(colour >> 24);
    if (alpha < 1.0f) {
        // The colour's own alpha and the factor multiply, rounded: 255 at alpha 0.5 gives 128.0
        // and so 128.
        alpha_byte = static_cast<std::int32_t>(
            saturating_byte(static_cast<double>(alpha_byte) * static_cast<double>(alpha) + 0.5));
    }
    // A byte that has just dropped to 0 passes this test once: previous 200 and now 0 goes on to
    // the holder, and the next frame stops here.
    if (alpha_byte == 0 && previous == 0) {
        return;
    }

    // 4. The holder's colour.
    const auto byte = static_cast<std::uint32_t>(alpha_byte);
    std::uint32_t holder_colour = byte << 24;
    if (brightness >= 1.0f) {
        holder_colour |= colour & 0x00FFFFFFu;
    } else if (brightness > 0.0f) {
        for (const int shift : {16, 8, 0}) {
            const std::uint32_t channel = (colour >> shift) & 0xFFu;
            // Channel 200 at brightness 0.5 gives 100.5, cut to 100. With a brightness of 0 or
            // less this loop is not reached and the colour stays black.
            const std::uint32_t scaled = saturating_byte(
                static_cast<double>(channel) * static_cast<double>(brightness) + 0.5);
            holder_colour |= (scaled & 0xFFu) << shift;
        }
    }

    // 5. Scales and the world position.
    eff_vscale = scale * vscale;
    eff_hscale = scale * hscale;
    // Kept apart from the origin because the pull below is measured from the puppet's own height,
    // not from world height.
    const float y_offset = eff_vscale * position[1];
    world_position[0] = eff_hscale * position[0] + origin[0];
    world_position[1] = y_offset + origin[1];
    world_position[2] = eff_hscale * position[2] + origin[2];

    // 6. The depth key of the render order.
    const D3DXVECTOR3 world(world_position[0], world_position[1], world_position[2]);
    D3DXVECTOR3 projected;
    D3DXVec3Project(&projected, &world, &view.viewport, &view.projection, &view.view,
                    &view.identity);
    if (projected.z != order) {
        set_order(projected.z);
    }

    // 7. The published placement.
    if (published_pull != 0.0f) {
        if (published == nullptr) {
            published = std::make_unique<published_t>();
        }
        // Stores the placement before the pull, since get_params applies its own, larger or
        // smaller, distance.
        published->y_offset = y_offset;
        published->hscale = eff_hscale;
        published->vscale = eff_vscale;
        std::copy(std::begin(world_position), std::end(world_position), published->position);
    } else {
        published.reset();
    }

    // 8. The camera pull.
    eye_ = view.eye;
    float hs = eff_hscale;
    float vs = eff_vscale;
    D3DXVECTOR3 p = world;
    // Height already gained is taken off the pull: scale 2, pull 10 and position 4 give 20 - 8 =
    // 12. A puppet raised beyond its pull is not moved.
    const float d = std::max(0.0f, vs * pull - y_offset);
    if (d > 0.0f) {
        float factor = 1.0f;
        if (PullTowardCameraEye(p, factor, d, view.eye)) {
            hs *= factor;
            vs *= factor;
        }
    }

    // 9. The holder's placement.
    const float placed[3] = {p.x, p.y, p.z};
    const float scales[2] = {hs, vs};
    holder->set_transform(&view, placed, scales, tilt, tilt_height / scale, holder_extra,
                          holder_colour);

    // 10. The shadow follows the unpulled world position.
    if (shadow != nullptr) {
        std::copy(std::begin(world_position), std::end(world_position), shadow->placement_position);
        shadow->placement_scale = eff_hscale;
    }
}

// prepare_render must come first, since accessories and shadow take the alpha byte and the
// placement it leaves behind.
void implement_t::prepare(const graphic::view_t& view) {
    prepare_render(view);
    if (accessories != nullptr) {
        for (const std::shared_ptr<accessory_t>& item : accessories->slots) {
            if (item != nullptr) {
                item->prepare(alpha_byte);
            }
        }
    }
    if (shadow != nullptr) {
        shadow->set_alpha(alpha_byte);
        // At alpha 0 the shadow is told its alpha but not placed, as prepare_render may have
        // returned before refreshing the placement.
        if (alpha_byte > 0) {
            shadow->place(shadow->placement_position, shadow->placement_scale,
                          shadow_ground_level());
        }
    }
}

void implement_t::render(const render::context_t& pass) {
    holder->render(pass, static_cast<std::uint32_t>(alpha_byte), *this);
}

bool implement_t::has_params() {
    return published != nullptr;
}

// Pulls the published placement by published_pull plus pull, toward the eye saved by the last full
// prepare_render. The outputs are left untouched when nothing is published, so ask has_params
// first.
void implement_t::get_params(float (&out)[3], float& hscale_out, float& vscale_out) {
    if (published == nullptr) {
        return;
    }
    D3DXVECTOR3 p(published->position[0], published->position[1], published->position[2]);
    hscale_out = published->hscale;
    vscale_out = published->vscale;
    const float d =
        std::max(0.0f, (published_pull + pull) * published->vscale - published->y_offset);
    if (d > 0.0f) {
        float factor = 1.0f;
        if (PullTowardCameraEye(p, factor, d, eye_)) {
            hscale_out *= factor;
            vscale_out *= factor;
        }
    }
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Works on the puppet passed in record.user. The holder's hooks run even without an owner; the
// user callback and the inversion need one.
bool implement_t::model_render_callback(const ModelRenderRecord& record) {
    auto* self = static_cast<implement_t*>(record.user);
    if (self == nullptr) {
        return false;
    }
    const bool second = record.second != nullptr;
    if (self->holder != nullptr) {
        self->holder->unlit_hook(second);
        if (record.model != nullptr) {
            self->holder->alpha_hook(record.model);
        }
    }
    if (self->owner == nullptr) {
        return false;
    }
    // Drops the inversion kept from the previous call before the callback runs, so it cannot carry
    // over to this one.
    self->invert_state.reset();
    if (self->render_callback) {
        model_render_callback_param_t param;
        param.owner = self->owner;
        param.second = second;
        param.kind = record.kind;
        param.values[0] = record.values[0];
        param.values[1] = record.values[1];
        // A callback that returns true ends the handling here, and no inversion is set up.
        if (self->render_callback(param)) {
            return true;
        }
    }
    // is_inverted comes last because it prunes the request list, which is needed only for a
    // matching kind.
    if (second && invertible_kind(record.kind) && self->is_inverted()) {
        self->invert_state = std::make_unique<graphic::auto_invert_texture01_t>();
    }
    return false;
}

}  // namespace tavrin::puppet
