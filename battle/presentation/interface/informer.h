#pragma once

// The geometry of a unit's figure as the presentation orders read it: where
// it stands, how wide and tall it is, how it is scaled. A living actor and
// the snapshot a destroyed actor leaves behind (residuum_t) both answer it,
// so an order can still aim at a unit whose actor has just gone.

#include <map>
#include <memory>
#include <utility>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

struct actorinf_t;

// The horizontal and vertical scale of a figure.
struct scale2_t {
    float h = 1.0f;
    float v = 1.0f;
};

class action_informer_t {
public:
    virtual ~action_informer_t() = default;

    // The actor's table row.
    virtual const actorinf_t* row() const = 0;
    // The drawn position; center() is the same point.
    virtual const D3DXVECTOR3& position() const = 0;
    virtual const D3DXVECTOR3& center() const = 0;
    // The base (anchor) position.
    virtual const D3DXVECTOR3& anchor() const = 0;
    virtual scale2_t scale() const = 0;
    // 5.0 when the row's width is NaN, else row width x 5 x horizontal
    // scale x size ratio.
    virtual float width() const = 0;
    // 1.0 when the row's height is NaN, else vertical scale x row height x
    // size ratio.
    virtual float height() const = 0;
    // The actor's base size.
    virtual float size() const = 0;
    // The puppet's effective value.
    virtual float puppet_value() const = 0;
};

// The geometry of an actor copied when it was destroyed.
class residuum_t final : public action_informer_t {
public:
    explicit residuum_t(const action_informer_t& source);

    const actorinf_t* row() const override { return row_; }
    const D3DXVECTOR3& position() const override { return position_; }
    const D3DXVECTOR3& center() const override { return position_; }
    const D3DXVECTOR3& anchor() const override { return anchor_; }
    scale2_t scale() const override { return scale_; }
    float width() const override { return width_; }
    float height() const override { return height_; }
    float size() const override { return size_; }
    float puppet_value() const override { return puppet_value_; }

private:
    const actorinf_t* row_;
    D3DXVECTOR3 position_;
    D3DXVECTOR3 anchor_;
    scale2_t scale_;
    float width_;
    float height_;
    float size_;
    float puppet_value_;
};

// The snapshots of removed actors by unit; never removed one by one.
using residua_t = std::map<unit_t, residuum_t>;

// Stores a snapshot of `actor` under `unit` unless the map holds one for
// the unit already (the first snapshot stays). The entry and whether it is
// new.
std::pair<residua_t::iterator, bool> residuum_store(residua_t& map, unit_t unit,
                                                    const action_informer_t& actor);

}  // namespace tavrin::Interface
