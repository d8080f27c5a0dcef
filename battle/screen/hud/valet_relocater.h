#pragma once

// The deferred layout of the companions' column: however many requests come
// within one step, the column is laid out once, on the relocater's first
// step (or at once when its node is driven or removed). The layout sorts the
// live valet panels (order flag, order key, valet key, address), shows or
// hides the DP panel heading the column, and slides every panel to its row.
//
// Made through pre-shared creation; registered in the core's advancer
// container and owned by its suicider list. Frame thread only.

#include <memory>

#include "base/driver/advancer.h"
#include "base/driver/driver.h"
#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"

namespace tavrin::core {
class core_t;
}

namespace tavrin::Interface {

class cockpit_t;

class valet_relocater_t : public tavrin::advancer::node_t,
                          public tavrin::suicider::node_t,
                          public tavrin::suicider::has_on_suicide,
                          public tavrin::driver::has_on_drive_t {
public:
    valet_relocater_t(const std::shared_ptr<valet_relocater_t>& self, tavrin::core::core_t& core,
                      std::weak_ptr<cockpit_t> cockpit, bool jump);
    ~valet_relocater_t() override;

    // Both remove the node at once, which runs the layout.
    void advance(const tavrin::advancer::state_t& step) override;
    void on_drive() override;
    // Lays the column out when the node removed itself and the layout is
    // still pending; the owner's release of all its nodes lays nothing out.
    void on_suicide(bool by_owner) override;

    bool pending = true;
    bool jump;

private:
    void relocate(cockpit_t& cockpit);

    std::weak_ptr<cockpit_t> cockpit_;
};

}  // namespace tavrin::Interface
