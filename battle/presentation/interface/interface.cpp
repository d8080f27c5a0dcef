// The facade's construction, root containers, waits, callbacks, node
// searches and the adventure-request callback.

#include "battle/presentation/interface/interface.h"

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor_binding.h"
#include "battle/presentation/interface/flow_callbacks.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/stage_host.h"
#include "battle/presentation/interface/waits.h"

namespace tavrin::Interface {

// The members initialise in declaration order: state_ comes first, and impl_ must be set before
// the pointers read through it. The state receives `this` while those members are still unset, so
// its construction must not use them through the facade. core_, scene_, sub_ and main_ are plain
// pointers and own nothing.
interface_t::interface_t(std::unique_ptr<stage_host_t> host, void* system_record,
                         const port_makers_t& makers)
    : state_(tavrin::pre_shared::create<implement_t>(this, std::move(host), system_record, makers)),
      impl_(state_.get()),
      core_(impl_->core()),
      scene_(impl_->scene()),
      system_record_(system_record),
      sub_(impl_->sub()),
      main_(impl_->main()) {}

interface_t::~interface_t() = default;

std::shared_ptr<tavrin::driver::container_t> interface_t::sub_container() const {
    return impl_->sub_container();
}

std::shared_ptr<tavrin::driver::container_t> interface_t::container() const {
    return impl_->main_container();
}

node_ptr interface_t::wait_time(double seconds) {
    return std::make_shared<wait_time_t>(impl_, seconds, true);
}

node_ptr interface_t::wait_watch(weak_handle watched) {
    return make_wait_watch(impl_, std::move(watched));
}

node_ptr interface_t::odd(weak_handle watched) {
    return std::make_shared<odd_t>(impl_, std::move(watched));
}

// Makes a second reference and hands it to the moving overload. The caller's own reference stays,
// so the object outlives the callback for as long as the caller holds on to it.
node_ptr interface_t::callback(const shared_handle& held) {
    return callback(shared_handle(held));
}

// The lambda is mutable because it empties its own capture; after one run it holds nothing more to
// drop.
node_ptr interface_t::callback(shared_handle&& held) {
    // The action moves the pointer out and lets it go, so the callback that
    // holds the last reference destroys the object in its drive.
    return make_callback(
        impl_, [held = std::move(held)]() mutable { shared_handle dropped = std::move(held); });
}

node_ptr interface_t::enqueue(text_t name, std::function<void()> before,
                              std::function<void()> after) {
    return make_enqueue_callback(impl_, std::move(name), std::move(before), std::move(after));
}

node_ptr interface_t::find_actor_node(unit_t unit) {
    return sub_->join(is_actor_t(unit));
}

node_ptr interface_t::find_actors_node(const std::vector<unit_t>& units) {
    return sub_->join(is_actors_t(units));
}

// There is no unit array here, only the pair. For example, (7, 0) searches for unit 7 alone.
node_ptr interface_t::find_actors_node(unit_t a, unit_t b) {
    return sub_->join(is_actors_t(sorted_units(nullptr, 0, 0, a, b)));
}

// Differs from find_actor_node only in the container searched: a unit's commands in the sub
// container do not count here.
node_ptr interface_t::find_main_actor_node(unit_t unit) {
    return main_->join(is_actor_t(unit));
}

node_ptr interface_t::find_main_actors_node(unit_t a, unit_t b) {
    return main_->join(is_actors_t(sorted_units(nullptr, 0, 0, a, b)));
}

}  // namespace tavrin::Interface
