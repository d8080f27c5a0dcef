/*
 * Builds driver nodes that write to the recorder when they start and, for lasting ones, when they
 * stop. Each node class joins a driver command or wait with a binding chosen by the number of
 * units, and carries a script_t with the text and effect. The lasting nodes are also listed weakly
 * with their units, which is what runs_for searches. Nodes keep a plain pointer to the recorder,
 * so it must outlive them.
 */
#include "tools/battle_kit/recording/recorded_nodes.h"

#include <algorithm>

#include "battle/presentation/interface/actor_binding.h"
#include "battle/presentation/interface/waits.h"

namespace battle_kit {
namespace {

using namespace tavrin::Interface;

// A node bound to no unit.
struct unbound_t {
    explicit unbound_t(const std::vector<unit_t>&) {}
};
struct one_unit_t : has_actor_t {
    // Needs a non-empty list; make_bound picks this binding for exactly one unit.
    explicit one_unit_t(const std::vector<unit_t>& units) : has_actor_t(units.front()) {}
};
struct some_units_t : has_actors_t {
    explicit some_units_t(const std::vector<unit_t>& units) : has_actors_t(units) {}
};

// What a node records, and the effect of its start.
struct script_t {
    recorder_t* recorder;
    std::string call;
    std::function<void()> effect;

    // The line is written before the effect runs, so anything the effect notes follows the line of
    // its operation.
    void start() const {
        recorder->ran(call);
        if (effect)
            effect();
    }
    void end() const { recorder->ran("end " + call); }
};

template <class Binding>
class moment_t : public moment_command_t, public Binding {
public:
    moment_t(implement_t* state, const std::vector<unit_t>& units, script_t script)
        : moment_command_t(state), Binding(units), script_(std::move(script)) {}

protected:
    void execute() override { script_.start(); }

private:
    script_t script_;
};

template <class Binding>
class span_t : public wait_time_t, public Binding {
public:
    span_t(implement_t* state, const std::vector<unit_t>& units, double seconds, script_t script)
        : wait_time_t(state, seconds, true), Binding(units), script_(std::move(script)) {}

protected:
    void on_start() override {
        script_.start();
        wait_time_t::on_start();
    }
    void on_stop() override {
        // The end line comes before the base class stops the wait, mirroring on_start, where the
        // start line also comes first.
        script_.end();
        wait_time_t::on_stop();
    }

private:
    script_t script_;
};

template <class Binding>
class watch_t : public wait_watch_t, public Binding {
public:
    watch_t(implement_t* state, const std::vector<unit_t>& units, std::weak_ptr<const void> watched,
            script_t script)
        : wait_watch_t(state, std::move(watched)), Binding(units), script_(std::move(script)) {}

protected:
    void on_start() override {
        script_.start();
        wait_watch_t::on_start();
    }
    void on_stop() override {
        script_.end();
        wait_watch_t::on_stop();
    }

private:
    script_t script_;
};

// Sorted, without duplicates and without 0.
std::vector<unit_t> bound_units(std::vector<unit_t> units) {
    units = sorted_units(std::move(units));
    units.erase(std::remove(units.begin(), units.end(), 0), units.end());
    return units;
}

// `Node` over the binding that `units` calls for.
template <template <class> class Node, class... A>
node_ptr make_bound(const std::vector<unit_t>& units, implement_t* state, A&&... args) {
    if (units.empty())
        return std::make_shared<Node<unbound_t>>(state, units, std::forward<A>(args)...);
    if (units.size() == 1)
        return std::make_shared<Node<one_unit_t>>(state, units, std::forward<A>(args)...);
    return std::make_shared<Node<some_units_t>>(state, units, std::forward<A>(args)...);
}

}  // namespace

node_ptr recorded_nodes_t::moment(const std::string& call, std::vector<unit_t> units,
                                  std::function<void()> effect) {
    return make_bound<moment_t>(bound_units(std::move(units)), &state_,
                                script_t{&recorder_, call, std::move(effect)});
}

node_ptr recorded_nodes_t::span(const std::string& call, std::vector<unit_t> units, double seconds,
                                std::function<void()> effect) {
    // Written as a negation so that NaN also becomes a moment, along with zero and negative
    // lengths. Such a node writes no end line and is not seen by runs_for.
    if (!(seconds > 0.0))
        return moment(call, std::move(units), std::move(effect));
    // Normalised once, so that the binding and the tracked list hold the same units.
    units = bound_units(std::move(units));
    node_ptr node =
        make_bound<span_t>(units, &state_, seconds, script_t{&recorder_, call, std::move(effect)});
    track(node, units);
    return node;
}

node_ptr recorded_nodes_t::watch(const std::string& call, std::vector<unit_t> units,
                                 std::weak_ptr<const void> watched) {
    units = bound_units(std::move(units));
    node_ptr node =
        make_bound<watch_t>(units, &state_, std::move(watched), script_t{&recorder_, call, {}});
    track(node, units);
    return node;
}

void recorded_nodes_t::track(const node_ptr& node, const std::vector<unit_t>& units) {
    // Dropping dead entries on each addition keeps the list from growing with every node ever
    // made. The entries are weak, so tracking does not prolong a node's life.
    std::erase_if(lasting_, [](const lasting_t& l) { return l.node.expired(); });
    lasting_.push_back({node, units});
}

bool recorded_nodes_t::runs_for(unit_t unit) const {
    for (const lasting_t& l : lasting_) {
        // The lock keeps the node alive while its state is read. A node that is built but not yet
        // started does not count.
        const node_ptr node = l.node.lock();
        if (node && node->started() && !node->stopped() &&
            std::binary_search(l.units.begin(), l.units.end(), unit))
            return true;
    }
    return false;
}

}  // namespace battle_kit
