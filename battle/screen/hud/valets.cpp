// The cockpit's companions' column: the valet panels by valet key and by
// unit, their binding and removal, and the deferred layout.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/gauge_panels.h"
#include "battle/screen/hud/hp_panels.h"
#include "battle/screen/hud/valet_relocater.h"
#include "core/core.h"

namespace tavrin::Interface {

namespace {

// A removed panel can live on while it slides out or while someone holds it, so a successful lock
// alone does not make it part of the column.
bool alive_here(const vl_drawer_t& panel) {
    return panel.active && panel.owner() != nullptr;
}

}  // namespace

// --- valet_relocater_t ---------------------------------------------------------------------

valet_relocater_t::valet_relocater_t(const std::shared_ptr<valet_relocater_t>& self,
                                     tavrin::core::core_t& core, std::weak_ptr<cockpit_t> cockpit,
                                     bool jump)
    : jump(jump), cockpit_(std::move(cockpit)) {
    core.advancers().push_back(self);
    tavrin::suicider::attach(core.owned_nodes, self);
}

valet_relocater_t::~valet_relocater_t() = default;

void valet_relocater_t::advance(const tavrin::advancer::state_t&) {
    suicide();
}

void valet_relocater_t::on_drive() {
    suicide();
}

void valet_relocater_t::on_suicide(bool by_owner) {
    if (by_owner || !pending)
        return;
    // Cleared before the layout runs, so that a request made from now on gets a relocater of its
    // own instead of joining one already spent.
    pending = false;
    if (const std::shared_ptr<cockpit_t> cockpit = cockpit_.lock())
        relocate(*cockpit);
}

void valet_relocater_t::relocate(cockpit_t& cockpit) {
    struct entry_t {
        std::uint32_t order_key;
        bool order_flag;
        std::int32_t valet_key;
        std::shared_ptr<vl_drawer_t> panel;
    };
    std::vector<entry_t> column;
    // Walks the panels by key, bound to a unit or not. remove_valet() erases its entry there, so a
    // panel sliding out takes no row.
    for (const auto& [key, weak] : cockpit.panels_by_key) {
        if (std::shared_ptr<vl_drawer_t> panel = weak.lock())
            column.push_back({panel->order_key, panel->order_flag, panel->valet_key, panel});
    }
    // Unflagged panels come first whatever their keys: key 7 without the flag precedes key 2 with
    // it.
    std::sort(column.begin(), column.end(), [](const entry_t& a, const entry_t& b) {
        if (a.order_flag != b.order_flag)
            return !a.order_flag;
        if (a.order_key != b.order_key)
            return a.order_key < b.order_key;
        if (a.valet_key != b.valet_key)
            return a.valet_key < b.valet_key;
        // Breaks the last tie. std::less gives pointers a total order, which the plain operator
        // does not promise for unrelated objects.
        return std::less<const vl_drawer_t*>()(a.panel.get(), b.panel.get());
    });

    std::shared_ptr<dp_drawer_t> dp = cockpit.dp_panel.lock();
    if (column.empty()) {
        // A negative hide_timer means no countdown is running, so a second empty layout does not
        // prolong one already begun.
        if (dp) {
            // The DP panel lingers a moment, so that a companion arriving
            // at once keeps it on screen.
            if (!jump && dp->hide_timer < 0.0)
                dp->hide_timer = 0.1;
            if (jump)
                dp->slide_out(true);
        }
        return;
    }
    // A DP panel whose owner has let it go counts as gone even if it can still be locked, and a
    // new one takes its place.
    if (!dp || dp->owner() == nullptr) {
        if (cockpit.core() == nullptr)
            return;
        dp = tavrin::pre_shared::create<dp_drawer_t>(
            *cockpit.core(), cockpit.dp_loss_factor(),
            dp_limits_t{cockpit.dp_maximum(), read_dp_scale()});
        cockpit.dp_panel = dp;
        dp->slide_in(jump);
    } else if (dp->hide_timer >= 0.0) {
        // A countdown was running, so the panel is called back; otherwise it is left as it stands.
        dp->slide_in(jump);
    }
    dp->set(cockpit.dp_value, false);
    // Rows of companions start at 1, below the DP panel: three panels get rows 1, 2 and 3.
    std::int32_t row = 1;
    for (const entry_t& entry : column)
        entry.panel->relocate(row++, jump);
}

// --- cockpit_t -----------------------------------------------------------------------------

double cockpit_t::dp_loss_factor() const {
    return 1.0;
}

// Read on first use and kept from then on.
std::int32_t cockpit_t::dp_maximum() {
    if (!dp_maximum_read)
        dp_maximum_read = read_dp_maximum();
    return *dp_maximum_read;
}

void cockpit_t::request_relocation(bool jump) {
    // Joins a layout still to come. One request to jump makes the whole layout jump, and a later
    // one without it does not undo that.
    if (const std::shared_ptr<valet_relocater_t> pending = relocater.lock();
        pending && pending->pending) {
        if (jump)
            pending->jump = true;
        return;
    }
    if (core_ == nullptr)
        return;
    // The cockpit keeps only a weak handle; the core's list owns the node.
    relocater = tavrin::pre_shared::create<valet_relocater_t>(*core_, self, jump);
}

namespace {

std::shared_ptr<vl_drawer_t> registered(const std::weak_ptr<vl_drawer_t>& weak) {
    std::shared_ptr<vl_drawer_t> panel = weak.lock();
    if (panel && panel->owner() == nullptr)
        panel.reset();
    return panel;
}

}  // namespace

std::shared_ptr<vl_drawer_t> cockpit_t::find_valet(unit_t unit) const {
    if (unit == 0)
        return nullptr;
    const auto found = panels_by_unit.find(unit);
    return found != panels_by_unit.end() ? registered(found->second) : nullptr;
}

std::shared_ptr<vl_drawer_t> cockpit_t::find_valet_by_key(std::int32_t valet_key) const {
    if (valet_key == 0)
        return nullptr;
    const auto found = panels_by_key.find(valet_key);
    return found != panels_by_key.end() ? registered(found->second) : nullptr;
}

// Forces the layout now rather than on the next step: suicide() leads to on_suicide(), which lays
// the column out. Without `request` it only completes a layout already waiting.
void cockpit_t::settle_valets(bool request, bool jump) {
    if (request)
        request_relocation(jump);
    if (const std::shared_ptr<valet_relocater_t> live = relocater.lock())
        live->suicide();
    relocater.reset();
}

void cockpit_t::add_valet_panel(std::int32_t valet_key, std::int32_t level, bool jump, double hp,
                                double maximum) {
    if (valet_key == 0 || core_ == nullptr)
        return;
    // Creates an empty entry for a new key; an expired one is reused below.
    std::weak_ptr<vl_drawer_t>& entry = panels_by_key[valet_key];
    // A live panel is updated in place and keeps its row, so no layout is requested.
    if (const std::shared_ptr<vl_drawer_t> panel = entry.lock(); panel && alive_here(*panel)) {
        if (panel->level != level) {
            panel->level = level;
            panel->refresh_level(false);
        }
        if (panel->set_hp(hp, maximum, jump))
            panel->refresh(false);
        return;
    }
    entry = tavrin::pre_shared::create<vl_drawer_t>(*core_, valet_key, level, true, hp, maximum,
                                                    screen_scale_);
    request_relocation(jump);
}

// `valet_key` works both ways: a key binds that panel to the unit, while 0 unbinds the unit and
// receives the key of the panel it had. It stays 0 if there was none.
void cockpit_t::bind_valet(unit_t unit, valet_order_t order, std::int32_t& valet_key, bool jump) {
    if (unit == 0)
        return;
    if (valet_key == 0) {
        const auto found = panels_by_unit.find(unit);
        if (found == panels_by_unit.end())
            return;
        if (const std::shared_ptr<vl_drawer_t> panel = found->second.lock()) {
            valet_key = panel->valet_key;
            // The panel itself stays in panels_by_key and so in the column; its new order counts
            // from the next layout, which the caller has to request.
            panel->order_key = vl_drawer_t::kUnboundOrder;
            panel->order_flag = false;
        }
        panels_by_unit.erase(found);
        return;
    }
    const auto found = panels_by_key.find(valet_key);
    if (found == panels_by_key.end())
        return;
    const std::shared_ptr<vl_drawer_t> panel = found->second.lock();
    // A dead panel's entry is dropped here, so the key can be added afresh.
    if (!panel || !alive_here(*panel)) {
        panels_by_key.erase(found);
        return;
    }
    panel->order_key = order.key;
    panel->order_flag = order.flag;
    std::weak_ptr<vl_drawer_t>& bound = panels_by_unit[unit];
    // Only a new binding requests a layout. A changed order on the same panel is stored and waits
    // for the next one.
    const bool newly = bound.lock() != panel;
    bound = panel;
    if (newly)
        request_relocation(jump);
}

void cockpit_t::remove_valet(unit_t unit, bool jump) {
    std::int32_t valet_key = 0;
    // Unbinds the unit and learns its key. A key still 0 means there is no panel to remove.
    bind_valet(unit, {}, valet_key, jump);
    if (valet_key == 0)
        return;
    const auto found = panels_by_key.find(valet_key);
    if (found != panels_by_key.end()) {
        if (const std::shared_ptr<vl_drawer_t> panel = found->second.lock()) {
            if (alive_here(*panel)) {
                // Once inactive, the panel no longer passes alive_here(), so adding the same key
                // during the slide makes a new panel. It moves to x = -300 at its present height.
                panel->active = false;
                panel->move_to(D3DXVECTOR2(-300.0f, panel->position().y), jump, true);
            }
            // Other units may be bound to the same panel; they would otherwise still find it while
            // it slides out.
            std::erase_if(panels_by_unit,
                          [&panel](const auto& bound) { return bound.second.lock() == panel; });
        }
        panels_by_key.erase(found);
    }
    // Requested after the entry is erased, so the remaining panels close the gap.
    request_relocation(jump);
}

}  // namespace tavrin::Interface
