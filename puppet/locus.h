#pragma once

// What the implement does with the trails its events begin: the newest trail
// of a play takes a sample every sub-step while the play lives, and every
// trail of the puppet ages every sub-step until it is no longer alive.

#include <memory>
#include <utility>
#include <vector>

#include "puppet/events.h"
#include "puppet/implement.h"

namespace tavrin::puppet {

class implement_t::locus_t {
public:
    virtual ~locus_t() = default;
    locus_t(const locus_t&) = delete;
    locus_t& operator=(const locus_t&) = delete;

    // The parameters the trail was begun with.
    const locus_param_t& param() const { return *param_; }

    // Takes a sample between its two points.
    virtual void sample(double dt) = 0;
    // Ages its samples by `dt`; false once the trail is no longer alive.
    virtual bool age(double dt) = 0;

protected:
    explicit locus_t(std::shared_ptr<const locus_param_t> param) : param_(std::move(param)) {}

private:
    std::shared_ptr<const locus_param_t> param_;
};

// The trails of a puppet, made on its first trail.
struct implement_t::trail_list_t {
    std::vector<std::shared_ptr<locus_t>> trails;
};

}  // namespace tavrin::puppet
