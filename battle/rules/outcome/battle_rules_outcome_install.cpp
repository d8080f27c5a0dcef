// The one file of battle/rules/outcome that touches process-wide state: the entry
// points whose extreme-cell ties draw from the process-wide xorshift128
// generator.

#include "base/math/random.h"
#include "battle/rules/outcome/outcome.h"

namespace tavrin::battle::logic {

namespace {

// The process-wide state for one computation, written back when it ends,
// also when it throws, as the draws were taken.
struct process_ties_t {
    RandomState128 state = GetGlobalXorShift128();
    process_ties_t() = default;
    process_ties_t(const process_ties_t&) = delete;
    process_ties_t& operator=(const process_ties_t&) = delete;
    ~process_ties_t() { SetGlobalXorShift128(state); }
};

}  // namespace

skill_outcome_t compute_outcome(const info::skillinf_t& skill, const range_request_t& request,
                                bool in_line, unit::unit_t& user, std::int32_t facing,
                                bool allow_empty, bool view_override, bool preview,
                                skill_seed_t seed) {
    process_ties_t ties;
    return compute_outcome(skill, request, in_line, user, facing, allow_empty, view_override,
                           preview, seed, ties.state);
}

skill_outcome_t compute_outcome_with_seed(const info::skillinf_t& skill, const skill_seed_t& seed,
                                          unit::unit_t& user, std::int32_t facing, bool allow_empty,
                                          bool view_override) {
    process_ties_t ties;
    return compute_outcome_with_seed(skill, seed, user, facing, allow_empty, view_override,
                                     ties.state);
}

skill_outcome_t preview_skill_outcome(const info::skillinf_t& skill, unit::unit_t& user,
                                      std::int32_t facing) {
    process_ties_t ties;
    return preview_skill_outcome(skill, user, facing, ties.state);
}

}  // namespace tavrin::battle::logic
