/*
 * Computes when the moments of one act fall, in seconds, and reads them back by moment number or
 * by anchor bits. All steps work on one shared timing record: fill_base overwrites every field, so
 * it has to come first, and the later steps stretch or shift what it left. fill_settle derives
 * follow and rejoin from the final impact and result, so it belongs after the steps that change
 * those two.
 */
#include "battle/presentation/act/timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {
namespace {

constexpr double kFrameAt30 = 0.03333333333333333;
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kLeadBase = 0.17;

// The order matters: resolve_part_time scans this array from the front, so an earlier entry
// becomes the factor and a later one the moment that is scaled from.
constexpr std::uint32_t kAnchors[] = {kAnchorZero, kAnchorStart, kAnchorImpact, kAnchorFollow,
                                      kAnchorResult};

double anchor_moment(const timing_t& timing, std::uint32_t anchor) {
    switch (anchor) {
        case kAnchorStart:
            return timing.start;
        case kAnchorImpact:
            return timing.impact;
        case kAnchorFollow:
            return timing.follow;
        case kAnchorResult:
            return timing.result;
        default:
            return 0.0;
    }
}

}  // namespace

double moment_time(const timing_t& timing, std::int32_t moment) {
    switch (moment) {
        case 1:
            return timing.start;
        case 2:
            return timing.lead_start;
        case 3:
            return timing.impact;
        case 4:
            return timing.follow;
        case 5:
            return timing.result;
        case 6:
            return timing.finish;
        case 7:
            return timing.all_end;
        case 8:
            return timing.all_end + kFrameAt30;
        default:
            return 0.0;
    }
}

double resolve_part_time(const timing_t& timing, std::uint32_t flags, double offset) {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    // Takes the first two set anchors in array order and ignores a third.
    for (const std::uint32_t anchor : kAnchors) {
        if ((flags & anchor) == 0)
            continue;
        if (first == 0) {
            first = anchor;
        } else {
            second = anchor;
            break;
        }
    }
    const double base = first == 0 ? timing.finish : anchor_moment(timing, first);
    if (second == 0)
        return base + offset;
    const double other = anchor_moment(timing, second);
    if (other == offset)
        return other;
    // With flags 0x600, start 0.5, impact 0.8 and offset 1.0, the time is 0.8 + (1.0 - 0.8) x 0.5
    // = 0.9.
    return other + (offset - other) * base;
}

motion_points_t user_motion_points(tavrin::Interface::interface_t& facade, gameid::UNIT_ID user,
                                   std::int32_t motion_id, const basic_string_t<char>& name) {
    // Returns before the facade is asked, so neither case needs the user to have a motion to look
    // up.
    if (motion_id == kSpecialMotion || name.size() == 0)
        return {};
    return facade.motion_points(user, name);
}

void fill_base(timing_t& timing, const motion_points_t& points) {
    timing.start = points[0];
    timing.impact = points[1];
    timing.result = points[2];
    timing.finish = points[3];
    timing.recover = points[4];
    timing.lead_start = 0.0;
    // The follow moment never precedes impact, even when the motion's result point does, so
    // follow_gap is zero or more: impact 0.8 and result 0.6 give follow 0.8 and a gap of 0.
    timing.follow = std::max(points[2], points[1]);
    timing.rejoin = 0.0;
    timing.all_end = points[3];
    timing.follow_gap = timing.follow - points[1];
    timing.lead_length = 0.0;
    timing.stepping = false;
    timing.delay.reset();
}

void fill_approach(timing_t& timing, float distance, float speed) {
    const double r0 = timing.start;
    const double r3 = timing.finish;
    // The max keeps a distance below 1 from giving pow a negative base, which with a fractional
    // exponent yields NaN. Distance 9 at speed 0.1 gives 8^(2/3) x 0.1 + 0.17 = 0.57; distance 1
    // or less leaves just the 0.17.
    const double lead = std::pow(std::max(0.0, static_cast<double>(distance) - 1.0), kTwoThirds) *
                            static_cast<double>(speed) +
                        kLeadBase;
    timing.lead_length = lead;
    timing.lead_start = r0;
    const double begin = r0 + lead;
    // The four moments collapse onto the end of the approach, so the motion's own gaps between
    // them are dropped. With start 0.2 and a lead of 0.57 they all become 0.77.
    timing.start = begin;
    timing.impact = begin;
    timing.result = begin;
    timing.follow = begin;
    timing.rejoin = begin;
    // With the machine epsilon added, finish lies strictly after the
    // approach.
    timing.finish = std::max(r0 + lead + kEpsilon, r3);
    timing.all_end = std::max(timing.finish, r3);
}

void fill_result_clamp(timing_t& timing, std::uint8_t options) {
    if ((options & kOptionKeepResult) == 0)
        timing.result = std::min(timing.result, timing.finish);
}

void fill_record_time(timing_t& timing, std::uint32_t flags, double offset,
                      std::int32_t result_grade, bool has_supported) {
    const double time = resolve_part_time(timing, flags, offset);
    // Written as a negation so that a NaN time also leaves the record alone.
    if (!(time > timing.finish))
        return;
    // Set before the list test on purpose of order: a struck record at 1.4 with grade 1 moves
    // finish from 1.0 to 1.4, yet result and all_end stay. A record without list bits extends all
    // three.
    timing.finish = time;
    const bool listed = (flags & (kListStruck | kListSupported | kListSupportedToo)) != 0;
    const bool list_applies =
        result_grade >= 2 &&
        ((flags & kListStruck) != 0 ||
         (has_supported && (flags & (kListSupported | kListSupportedToo)) != 0));
    if (listed && !list_applies)
        return;
    timing.result = std::max(timing.result, time);
    timing.all_end = std::max(timing.all_end, time);
}

void fill_settle(timing_t& timing, bool approached) {
    // After an approach result can equal impact; nextafter then moves it by the smallest step a
    // double allows. This runs first because follow and rejoin both read the new result.
    timing.result = std::max(std::nextafter(timing.impact, std::numeric_limits<double>::infinity()),
                             timing.result);
    timing.follow = std::max(timing.result, timing.impact);
    // With lead_start 0.2, impact 0.77 and result 0.97, an approached act rejoins at 0.97 - 0.77 +
    // 0.2 = 0.4.
    timing.rejoin = approached ? timing.result - timing.impact + timing.lead_start : timing.result;
}

void insert_ready_pose(timing_t& timing, const tavrin::Interface::grid_rect_t& from,
                       const tavrin::Interface::grid_rect_t& to) {
    const auto centre = [](std::int32_t a, std::int32_t b) {
        return (static_cast<float>(a) + static_cast<float>(b)) * 0.5f;
    };
    const float dx = centre(to.x0, to.x1) - centre(from.x0, from.x1);
    const float dy = centre(to.y0, to.y1) - centre(from.y0, from.y1);
    const float cells = std::sqrt(dx * dx + dy * dy);
    // Centres 3 cells apart in x and 4 in y are 5 cells apart, which gives 0.5 s.
    const double d = cells > 0.0f ? static_cast<double>(cells) / 5.0 * 0.5 : 0.0;
    if (!(d > 0.0))
        return;
    timing.lead_length = d;
    // Has to read start before the shift below, so that the pose takes over the old start and the
    // main motion begins d later.
    timing.lead_start = timing.start;
    timing.start += d;
    timing.impact += d;
    timing.result += d;
    timing.finish += d;
    timing.all_end += d;
    auto pose = std::make_shared<timing_t::delay_t>();
    pose->length = d;
    // all_end already includes d here, so subtracting it gives back the length before the pose:
    // 1.0 becomes 1.5 with d = 0.5, and play_length is 1.0.
    pose->play_length = timing.all_end - d;
    pose->motion = basic_string_t<char>("READY");
    pose->mode = 3;
    timing.delay = std::move(pose);
}

}  // namespace tavrin::battle::act
