// attach_actor on the kit's step harness: the attachment goes to the
// actor registered under the object's serial, and the facade comes back.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/rules/unit/lower.h"
#include "battle/state/system.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/step_harness.h"

namespace {

namespace unit = tavrin::battle::unit;
namespace iface = tavrin::Interface;

// GoogleTest builds a new fixture for each test, so actors added in one test are not seen in
// another. A test that wants a facade stores its address in system_.interface_view before it calls
// attach_actor.
class AttachActor : public testing::Test {
protected:
    std::shared_ptr<battle_kit::test_unit_t> make(std::uint32_t serial,
                                                  std::shared_ptr<void> attachment) {
        // The init record takes the addresses of system_ and row_. Both are fixture members, so
        // they outlive any unit made in a test body.
        unit::init_record_t record;
        record.system = &system_;
        record.serial = serial;
        record.record = &row_;
        record.actor_attachment = std::move(attachment);
        return battle_kit::make_test_unit(record);
    }
    // The serial is the link between the two sides: the actor is registered under it here, and
    // make() gives the same number to the unit.
    std::shared_ptr<iface::actor_t> add_actor(std::uint32_t serial) {
        return harness_.state().add_actor(std::make_shared<iface::unit_actor_init_t>(
            static_cast<iface::unit_t>(serial), 1, 0, 0.0, false, iface::grid_cell_t{0, 0}));
    }

    battle_kit::step_harness_t harness_;
    tavrin::battle::system_t system_;
    const tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 5});
};

TEST_F(AttachActor, HandsTheAttachmentToTheActorOfTheSerial) {
    system_.interface_view = &harness_.facade();
    const auto actor = add_actor(0x20000001);
    // A second actor under the next serial shows that the attachment goes by serial and is not
    // handed to whichever actors exist.
    const auto other = add_actor(0x20000002);
    const auto marker = std::make_shared<int>(7);
    const auto u = make(0x20000001, marker);
    EXPECT_EQ(u->attach_actor(), &harness_.facade());
    // This is an ASSERT because the next line indexes the first attachment, which would be out of
    // bounds on an empty list.
    ASSERT_EQ(actor->attachments.size(), 1u);
    EXPECT_EQ(actor->attachments[0], marker);
    EXPECT_TRUE(other->attachments.empty());
    // The object keeps its own reference.
    EXPECT_EQ(u->actor_attachment, marker);
}

TEST_F(AttachActor, WithoutAnAttachmentOrAnActorNothingMoves) {
    system_.interface_view = &harness_.facade();
    const auto actor = add_actor(0x20000001);
    EXPECT_EQ(make(0x20000001, nullptr)->attach_actor(), &harness_.facade());
    EXPECT_TRUE(actor->attachments.empty());
    const auto marker = std::make_shared<int>(7);
    // No actor has serial 0x20000003. The facade still comes back, the unit keeps its marker, and
    // the actor of another serial receives nothing.
    const auto unseen = make(0x20000003, marker);
    EXPECT_EQ(unseen->attach_actor(), &harness_.facade());
    EXPECT_EQ(unseen->actor_attachment, marker);
    EXPECT_TRUE(actor->attachments.empty());
}

TEST_F(AttachActor, WithoutAFacadeThereIsNoLink) {
    const auto u = make(0x20000001, std::make_shared<int>(7));
    EXPECT_EQ(u->attach_actor(), nullptr);
    // This record sets neither a system nor a serial, so the call has to cope with a missing
    // system as well as with a system that has no facade.
    unit::lower_init_record_t record;
    record.record = &row_;
    EXPECT_EQ(unit::lower_t(record).attach_actor(), nullptr);
}

TEST_F(AttachActor, AFloorObjectAttachesThroughTheSameStep) {
    system_.interface_view = &harness_.facade();
    const auto actor = add_actor(0x20000009);
    // The floor object is built directly from its own init record instead of through make(), but
    // its serial finds the actor in the same way.
    unit::lower_init_record_t record;
    record.system = &system_;
    record.serial = 0x20000009;
    record.record = &row_;
    record.actor_attachment = std::make_shared<int>(1);
    unit::lower_t object(record);
    EXPECT_EQ(object.attach_actor(), &harness_.facade());
    EXPECT_EQ(actor->attachments.size(), 1u);
}

}  // namespace
