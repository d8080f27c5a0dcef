// wait_drive: a watcher that calls a function once the sub container has no
// live command left.

#include <functional>
#include <memory>

#include "base/driver/driver.h"
#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"
#include "base/noncopyable.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/stage_host.h"

namespace tavrin::Interface {
namespace {

class wait_drive_t : public tavrin::suicider::node_t,
                     public tavrin::advancer::node_t,
                     public tavrin::pre_shared::enable_pre_shared_from_this<wait_drive_t> {
public:
    // After both root containers, before every ordinary node.
    static constexpr std::int32_t kPriority = static_cast<std::int32_t>(0x80000004u);

    // Joins the core's advancer container and its owned nodes, which keep
    // the watcher until it suicides.
    wait_drive_t(const std::shared_ptr<wait_drive_t>& self, interface_t* facade,
                 std::function<void()> function)
        : tavrin::advancer::node_t(kPriority),
          enable_pre_shared_from_this<wait_drive_t>(self),
          facade_(facade),
          state_(facade->state()->weak_from_this()),
          function_(std::move(function)) {
        stage_host_t& host = facade_->state()->host();
        host.advancers().push_back(self);
        tavrin::suicider::attach(host.owned_nodes(), self);
    }

    void advance(const tavrin::advancer::state_t&) override {
        // A facade gone before the core ends the watcher uncalled.
        if (state_.expired()) {
            suicide();
            return;
        }
        if (!facade_->state()->sub()->detail()->first_alive())
            return;
        if (function_) {
            // Moved out first: the function is called once, also should it
            // step the core again.
            const std::function<void()> function = std::move(function_);
            function_ = nullptr;
            function();
        }
        suicide();
    }

private:
    interface_t* facade_;
    std::weak_ptr<implement_t> state_;
    std::function<void()> function_;
};

}  // namespace

std::shared_ptr<void> interface_t::wait_drive(const std::function<void()>& function) {
    return tavrin::pre_shared::create<wait_drive_t>(this, function);
}

}  // namespace tavrin::Interface
