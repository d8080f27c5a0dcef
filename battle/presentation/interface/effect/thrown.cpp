// The thrown item, ball and returning weapon.

#include "battle/presentation/interface/effect/thrown.h"

#include <cmath>
#include <limits>

#include "battle/presentation/interface/effect/effect_env.h"
#include "core/core.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {
namespace {

// Moves thrown objects between two points over a set time and removes each when its flight ends.
// The one-way nodes share fly_parabola_t, whose advance() works out a position and hands it to
// place(), where the puppet classes move the puppet and fly_appearance_t also swells it.
// fly_temari_t runs two legs of its own, straight out and back along an arc. The make_ functions
// build the puppet and the node and register the node with the core, or return null when there is
// no core.
constexpr double kMinDuration = std::numeric_limits<float>::min();  // 1.1754944e-38
constexpr float kQuarterTurn = 1.5707964f;

D3DXVECTOR3 point_of(const float (&p)[3]) {
    return D3DXVECTOR3(p[0], p[1], p[2]);
}

// Zero and negative durations are raised to the smallest normal float as well, so the divisions by
// the duration stay defined.
double duration_of(const tavrin::effect::EffectRequest& request) {
    const double d = request.param1();
    // A NaN duration flies as the shortest one (mended: it would never land).
    return std::isnan(d) || d < kMinDuration ? kMinDuration : d;
}

float peak_of(const D3DXVECTOR3& start, const D3DXVECTOR3& end,
              const tavrin::effect::EffectRequest& request) {
    return (start.y + end.y) * 0.5f + request.param2;
}

D3DXVECTOR3 lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) {
    return D3DXVECTOR3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Puts the puppet's origin, its world point, at `p`: its own offset (0)
// is what its scales multiply, so a swelling item stays on its flight.
void put(tavrin::puppet::puppet_t* puppet, const D3DXVECTOR3& p) {
    if (puppet == nullptr)
        return;
    float* origin = puppet->implement().origin;
    origin[0] = p.x;
    origin[1] = p.y;
    origin[2] = p.z;
}

// Faces the puppet along its flight: atan2 of (start - end) over x and z
// plus a quarter turn.
void face(tavrin::puppet::puppet_t* puppet, const D3DXVECTOR3& start, const D3DXVECTOR3& end) {
    if (puppet == nullptr)
        return;
    if (tavrin::puppet::holder_t* holder = puppet->implement().holder.get())
        holder->facing = std::atan2(start.x - end.x, start.z - end.z) + kQuarterTurn;
}

std::shared_ptr<tavrin::puppet::puppet_t> make_puppet(const effect_env_t& env, std::int32_t kind,
                                                      const char16_t* path, float scale) {
    // Without a puppet source the result is null, which put() and face() accept, so the flight
    // still runs its full time but shows nothing.
    if (env.puppets == nullptr)
        return nullptr;
    return std::make_shared<tavrin::puppet::puppet_t>(
        *env.puppets, env.scene, kind, basic_string_t<char16_t>(path), scale, true, false);
}

template <class Node>
std::shared_ptr<Node> registered(const effect_env_t& env, std::shared_ptr<Node> node) {
    // env.core is dereferenced unchecked, so callers test it first. The node needs the advancer
    // list for its steps and the suicider list for its ownership by the core.
    env.core->advancers().push_back(node);
    tavrin::suicider::attach(env.core->owned_nodes, node);
    return node;
}

}  // namespace

// The height curve is fitted from start and end, so those two must be declared before it in the
// class: members are initialized in the order of their declaration.
flight_t::flight_t(const tavrin::effect::EffectRequest& request)
    : start(point_of(request.position)),
      end(point_of(request.target)),
      duration(duration_of(request)),
      height(fit_quadratic(0.0f, start.y, 0.5f, peak_of(start, end, request), 1.0f, end.y)) {}

D3DXVECTOR3 flight_t::at(float t) const {
    D3DXVECTOR3 p = lerp(start, end, t);
    // x and z run evenly in t, and only the height follows the curve.
    p.y = height.at(t);
    return p;
}

fly_parabola_t::fly_parabola_t(const tavrin::effect::EffectRequest& request)
    : tavrin::advancer::node_t(0), flight_(request), position_(flight_.start) {}

void fly_parabola_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.advancing)
        return;
    elapsed_ += step.step_time;
    // Strictly less, so a step that reaches the duration exactly counts as landed.
    if (elapsed_ < flight_.duration) {
        const float t =
            flight_.duration > 0.0 ? static_cast<float>(elapsed_ / flight_.duration) : 1.0f;
        position_ = flight_.at(t);
        t_ = t;
        place(position_, t);
        return;
    }
    // The landing uses the end point itself with t = 1, so a long step cannot carry the object
    // past its target.
    position_ = flight_.end;
    t_ = 1.0f;
    place(position_, 1.0f);
    suicide();
}

fly_puppet_t::fly_puppet_t(const tavrin::effect::EffectRequest& request,
                           std::shared_ptr<tavrin::puppet::puppet_t> puppet)
    : fly_parabola_t(request), puppet_(std::move(puppet)) {
    // The facing is set once, as the direction over x and z stays the same for the whole flight.
    // The puppet is put at the start here because place() is first called by a running step.
    face(puppet_.get(), flight().start, flight().end);
    put(puppet_.get(), flight().start);
}

void fly_puppet_t::place(const D3DXVECTOR3& position, float) {
    put(puppet_.get(), position);
}

fly_appearance_t::fly_appearance_t(const tavrin::effect::EffectRequest& request,
                                   std::shared_ptr<tavrin::puppet::puppet_t> puppet)
    : fly_puppet_t(request, std::move(puppet)),
      curve_(fit_quadratic(0.0f, 1.0f, 0.5f, 1.25f, 1.0f, 1.0f)) {}

void fly_appearance_t::place(const D3DXVECTOR3& position, float t) {
    // The base call moves the puppet, then both scales take the same value from a curve that goes
    // 1, 1.25, 1. At t = 0.25 it gives 1.1875.
    fly_puppet_t::place(position, t);
    scale_ = curve_.at(t);
    if (puppet()) {
        puppet()->implement().hscale = scale_;
        puppet()->implement().vscale = scale_;
    }
}

// The height curve is fitted for the way back: t = 0 gives the height of the far end and t = 1
// that of the start. The way out does not use it.
fly_temari_t::fly_temari_t(const tavrin::effect::EffectRequest& request,
                           std::shared_ptr<tavrin::puppet::puppet_t> puppet)
    : tavrin::advancer::node_t(0),
      start_(point_of(request.position)),
      end_(point_of(request.target)),
      duration_(duration_of(request)),
      height_(fit_quadratic(0.0f, end_.y, 0.5f, peak_of(start_, end_, request), 1.0f, start_.y)),
      puppet_(std::move(puppet)),
      position_(start_) {
    put(puppet_.get(), start_);
}

void fly_temari_t::place(const D3DXVECTOR3& position) {
    position_ = position;
    put(puppet_.get(), position);
}

void fly_temari_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.advancing)
        return;
    elapsed_ += step.step_time;
    if (outbound_) {
        if (elapsed_ < duration_) {
            place(lerp(start_, end_, static_cast<float>(elapsed_ / duration_)));
            return;
        }
        // Time past the turning point is carried into the return leg, which lasts half as long
        // again. With a duration of 1 s and 1.2 s elapsed, 0.2 s go into a leg of 1.5 s, so the
        // object is already at t = 0.13 on its way back.
        elapsed_ -= duration_;
        outbound_ = false;
        duration_ *= 1.5;
    }
    if (elapsed_ < duration_) {
        const auto t = static_cast<float>(elapsed_ / duration_);
        D3DXVECTOR3 p = lerp(end_, start_, t);
        p.y = height_.at(t);
        place(p);
        return;
    }
    // A single step that covers both legs also ends here, since the turn above falls through to
    // the return test.
    place(start_);
    suicide();
}

// At most one factor applies and the first flags win: with bits of 0x0C set in both, only cell 117
// is read.
double temari_scale_factor(const effect_env_t& env, std::uint8_t first, std::uint8_t second) {
    if ((first & 0x0C) != 0)
        return config_cell(env, 117, 1.0);
    if ((second & 0x0C) != 0)
        return config_cell(env, 118, 1.0);
    return 1.0;
}

std::shared_ptr<fly_appearance_t> make_thrown_item(const effect_env_t& env,
                                                   const tavrin::effect::EffectRequest& request,
                                                   const char* appearance) {
    if (env.core == nullptr)
        return nullptr;
    auto puppet = make_puppet(env, 'S', kThrownItemPath, request.scale[0]);
    if (puppet && appearance != nullptr)
        puppet->play(basic_string_t<char>(appearance), tavrin::puppet::face_ex{}, false, 0.0);
    // The puppet may be null here, and the node is made and registered all the same.
    return registered(env, std::make_shared<fly_appearance_t>(request, std::move(puppet)));
}

std::shared_ptr<fly_puppet_t> make_thrown_puppet(const effect_env_t& env,
                                                 const tavrin::effect::EffectRequest& request,
                                                 std::int32_t kind, const char16_t* path) {
    if (env.core == nullptr)
        return nullptr;
    auto puppet = make_puppet(env, kind, path, request.scale[0]);
    return registered(env, std::make_shared<fly_puppet_t>(request, std::move(puppet)));
}

std::shared_ptr<fly_temari_t> make_thrown_temari(const effect_env_t& env,
                                                 const tavrin::effect::EffectRequest& request,
                                                 std::uint8_t first_flags,
                                                 std::uint8_t second_flags) {
    if (env.core == nullptr)
        return nullptr;
    // The factor goes into the scale the puppet is built with, because fly_temari_t never changes
    // the scales in flight.
    const auto scale =
        static_cast<float>(request.scale[0] * temari_scale_factor(env, first_flags, second_flags));
    auto puppet = make_puppet(env, 'M', kReturningWeaponPath, scale);
    return registered(env, std::make_shared<fly_temari_t>(request, std::move(puppet)));
}

}  // namespace tavrin::Interface
