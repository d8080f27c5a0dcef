// The stopper aimed at one node: pushed behind a node, it lets what waits
// on it go once the aimed-at node no longer exists.

#include <memory>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/presentation/interface/command.h"

namespace {

using tavrin::driver::container_t;
using tavrin::driver::node_t;

TEST(ActStopper, WatchesItsNodeUntilItIsGone) {
    container_t web;
    // The test keeps its own strong pointer, so the node can outlive its place in the container;
    // only the reset further down lets it go.
    std::shared_ptr<node_t> watched = web.push(std::make_shared<node_t>());
    const std::shared_ptr<node_t> gate = web.push(std::make_shared<node_t>());
    const auto stopper = tavrin::driver::make_stopper(watched);
    EXPECT_EQ(stopper->leaf_count(), 1u);
    bool ran = false;
    gate->push(std::shared_ptr<node_t>(stopper))
        ->push(tavrin::Interface::node_ptr(
            tavrin::Interface::make_callback(nullptr, [&ran] { ran = true; })));

    web.drive(1.0 / 60.0);
    EXPECT_FALSE(stopper->started()) << "behind the gate";
    // Stopping the gate starts the stopper at once: the next check passes without another drive.
    gate->stop();
    EXPECT_TRUE(stopper->started());
    watched->stop();
    // A drive after the stop is not enough, because the stopper looks for the node's existence,
    // not its state, and the test's pointer still owns it.
    web.drive(1.0 / 60.0);
    EXPECT_FALSE(ran) << "a stopped node that still exists holds it";
    watched.reset();
    web.drive(1.0 / 60.0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(stopper->stopped());
}

TEST(ActStopper, AnEmptyPointerGivesAnEmptyReference) {
    const auto stopper = tavrin::driver::make_stopper(std::shared_ptr<node_t>());
    EXPECT_EQ(stopper->leaf_count(), 1u);
    container_t web;
    // A push at the root runs the node immediately, so no drive is needed.
    web.push(std::shared_ptr<node_t>(stopper));
    EXPECT_TRUE(stopper->stopped()) << "ends the first time it runs";
}

}  // namespace
