#pragma once

// Objects thrown along an arc from a request's position to its second
// point: an item that swells to 1.25 at mid-flight, a model ball, and a
// weapon that flies out straight and comes back on the arc. Each registers
// itself with the battle mode's core, which owns it until it lands.

#include <cstdint>
#include <memory>

#include "base/driver/advancer.h"
#include "base/driver/suicider.h"
#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "device/effect_request.h"

namespace tavrin::core {
class core_t;
}
namespace tavrin::puppet {
class puppet_t;
}

namespace tavrin::Interface {

struct effect_env_t;

// The flight of a request: start = its position, end = its second point,
// duration = its first parameter read as a float, at least the smallest
// normal float (a NaN one too), and the height curve through (0, start.y),
// (0.5, mid-height + second parameter) and (1, end.y).
struct flight_t {
    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
    double duration = 0.0;
    quadratic_fit_t height;

    explicit flight_t(const tavrin::effect::EffectRequest& request);
    // The point at t: x and z on the straight line, y on the curve.
    D3DXVECTOR3 at(float t) const;
};

class fly_parabola_t : public tavrin::advancer::node_t, public tavrin::suicider::node_t {
public:
    explicit fly_parabola_t(const tavrin::effect::EffectRequest& request);

    // Per running step: elapsed += dt; before the duration the object goes
    // to the flight's point at elapsed / duration; then it is put at the end
    // and removes itself.
    void advance(const tavrin::advancer::state_t& step) override;

    const flight_t& flight() const { return flight_; }
    // Where the last step put it, and at which t.
    const D3DXVECTOR3& position() const { return position_; }
    float t() const { return t_; }

protected:
    virtual void place(const D3DXVECTOR3& position, float t) = 0;

private:
    flight_t flight_;
    double elapsed_ = 0.0;
    D3DXVECTOR3 position_;
    float t_ = 0.0f;
};

// A thrown puppet (none when it could not be made), facing its flight.
class fly_puppet_t : public fly_parabola_t {
public:
    fly_puppet_t(const tavrin::effect::EffectRequest& request,
                 std::shared_ptr<tavrin::puppet::puppet_t> puppet);

    const std::shared_ptr<tavrin::puppet::puppet_t>& puppet() const { return puppet_; }

protected:
    void place(const D3DXVECTOR3& position, float t) override;

private:
    std::shared_ptr<tavrin::puppet::puppet_t> puppet_;
};

// A thrown puppet that also scales by the curve through (0, 1), (0.5,
// 1.25), (1, 1).
class fly_appearance_t : public fly_puppet_t {
public:
    fly_appearance_t(const tavrin::effect::EffectRequest& request,
                     std::shared_ptr<tavrin::puppet::puppet_t> puppet);

    float scale() const { return scale_; }

protected:
    void place(const D3DXVECTOR3& position, float t) override;

private:
    quadratic_fit_t curve_;
    float scale_ = 1.0f;
};

// The weapon that flies out on the straight line, then back from the end
// to the start in 1.5 times the time, on the height curve fitted from
// end.y through the peak to start.y.
class fly_temari_t : public tavrin::advancer::node_t, public tavrin::suicider::node_t {
public:
    fly_temari_t(const tavrin::effect::EffectRequest& request,
                 std::shared_ptr<tavrin::puppet::puppet_t> puppet);

    void advance(const tavrin::advancer::state_t& step) override;

    bool outbound() const { return outbound_; }
    double duration() const { return duration_; }
    const D3DXVECTOR3& position() const { return position_; }

private:
    void place(const D3DXVECTOR3& position);

    D3DXVECTOR3 start_;
    D3DXVECTOR3 end_;
    double duration_;
    quadratic_fit_t height_;
    double elapsed_ = 0.0;
    bool outbound_ = true;
    std::shared_ptr<tavrin::puppet::puppet_t> puppet_;
    D3DXVECTOR3 position_;
};

// The scale factor of the returning weapon by its thrower's two flag
// bytes: cell 117 when the first has 0x4 or 0x8, else cell 118 when the
// second has, else 1.
double temari_scale_factor(const effect_env_t& env, std::uint8_t first, std::uint8_t second);

// The objects, registered with the env's core (none without one). Their
// puppets are made in the env's scene when it has puppets.
std::shared_ptr<fly_appearance_t> make_thrown_item(const effect_env_t& env,
                                                   const tavrin::effect::EffectRequest& request,
                                                   const char* appearance);
std::shared_ptr<fly_puppet_t> make_thrown_puppet(const effect_env_t& env,
                                                 const tavrin::effect::EffectRequest& request,
                                                 std::int32_t kind, const char16_t* path);
std::shared_ptr<fly_temari_t> make_thrown_temari(const effect_env_t& env,
                                                 const tavrin::effect::EffectRequest& request,
                                                 std::uint8_t first_flags,
                                                 std::uint8_t second_flags);

inline constexpr char kThrownItemAppearance[] = "ITEM005";
inline constexpr char16_t kThrownItemPath[] = u"BATTLE\\ITEM";
inline constexpr char16_t kReturningWeaponPath[] = u"..\\MESH\\ENEMY\\CH490ZASHIKIW_WEAPON";
inline constexpr char16_t kThrownBallPath[] = u"ENEMY\\SEASHAVED\\SEASHAVEBALL";

}  // namespace tavrin::Interface
