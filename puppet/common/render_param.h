#pragma once

// What a holder may ask of the puppet it draws: the colour inversion and
// the published placement (the implement answers both).

namespace tavrin::puppet {

// Whether the puppet is drawn with inverted texture colours.
class check_invert_t {
public:
    virtual bool is_inverted() = 0;

protected:
    check_invert_t() = default;
    check_invert_t(const check_invert_t&) = default;
    check_invert_t& operator=(const check_invert_t&) = default;
    ~check_invert_t() = default;
};

// The placement the puppet publishes for other drawers (markers, gauges,
// auras).
class render_param_t : public virtual check_invert_t {
public:
    // True while a placement is published.
    virtual bool has_params() = 0;
    // The published position (3 floats) and horizontal and vertical scales.
    virtual void get_params(float (&position)[3], float& hscale, float& vscale) = 0;

protected:
    render_param_t() = default;
    render_param_t(const render_param_t&) = default;
    render_param_t& operator=(const render_param_t&) = default;
    ~render_param_t() = default;
};

}  // namespace tavrin::puppet
