#pragma once

// When a battle actor's radar marker is shown. A marker of category 0 is
// never shown, one of category 13 or one first-marked always; a marked
// marker is shown once nothing hides it any more (its hide handles have
// all expired, the marker-blind switch is off), and in categories 1..6 it
// is then first-marked for good and its unit enters the presentation's set
// of marked units. Otherwise the display flags decide, one bit per
// category group. While a marked marker is hidden, a watcher node waits
// for its hide handles to go and then refreshes it.
//
// Frame thread only.

#include <cstdint>
#include <memory>
#include <set>

#include "base/driver/advancer.h"
#include "base/driver/suicider.h"

namespace tavrin::Interface {

class battle_actor_t;
class implement_t;

// The display-flag bit of a marker category: 1 0x04, 2 0x20, 3 0x10,
// 4 0x08, 5 and 6 0x40, 7..12 0x02; 0 for any other.
std::int32_t marker_flag_bit(std::int32_t category);

// Recomputes the marker's `shown` (the rules above) with the marker-blind
// switch of `state`.
void refresh_marker(battle_actor_t& actor, implement_t& state);
// The marker is hidden and loses its first mark: category 13 is
// first-marked again at once; otherwise a first mark is cleared and the
// unit leaves the set of marked units (its saved copy goes stale).
void reset_first_mark(battle_actor_t& actor, implement_t& state);
// A live handle joins the marker's hide handles (expired ones are dropped
// from the back first) and the marker is refreshed; nothing for an expired
// one.
void hide_marker_while(battle_actor_t& actor, const std::weak_ptr<const void>& handle);
// The presentation's set of marked units is emptied; every actor is marked
// exactly when its unit is in `units`, and its marker refreshed.
void mark_exactly(implement_t& state, const std::set<std::int32_t>& units);

// Waits for the hide handles of its actor's marker to go, then refreshes
// the marker with the marker-blind switch off and removes itself.
class marker_watcher_t final : public tavrin::suicider::node_t, public tavrin::advancer::node_t {
public:
    explicit marker_watcher_t(std::weak_ptr<battle_actor_t> actor) : actor_(std::move(actor)) {}

    void advance(const tavrin::advancer::state_t& state) override;

private:
    std::weak_ptr<battle_actor_t> actor_;
};

}  // namespace tavrin::Interface
