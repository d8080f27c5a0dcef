// The formatted-text walk: newlines, tagged runs and doubled characters on
// top of the plain segment walk.

#include <cstdint>
#include <limits>
#include <string>

#include "base/text/grapheme.h"

namespace GRAPHEME {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr int kNoCharacter = -1;

}  // namespace

// The rule of SegmentText, fed one segment at a time together with the end of
// the segment after it.
class SegmentTextStep {
public:
    SegmentTextStep(const char16_t* text, const SegmentCallback& onSegment,
                    const SegmentCallback& onNewline, const Classifier& classifier,
                    const TagCallback& onTag)
        : text_(text),
          onSegment_(onSegment),
          onNewline_(onNewline),
          classifier_(classifier),
          onTag_(onTag) {}

    // False when a callback asked to stop.
    bool operator()(const SGRAPHEMEEX& segment) {
        if (segment.begin == segment.end) {
            return true;
        }
        if (skip_) {
            skip_ = false;
            return true;
        }
        if (escape_) {
            escape_ = false;
            return Deliver(onSegment_, segment);
        }
        const int c = Character(segment);
        if (c == 0) {
            return true;
        }
        if (c == kNoCharacter && IsCrLf(segment)) {
            // Even inside a tag: the line still breaks there.
            return Deliver(onNewline_, segment);
        }
        if (tag_code_ != 0) {
            if (c != tag_code_ || NextIsOne(segment, static_cast<char16_t>(c))) {
                return true;  // content; a doubled closing character stays content
            }
            const SSEGMENT content{tag_start_, segment.begin};
            const int code = tag_code_;
            tag_code_ = 0;
            return !onTag_ || onTag_(code, content);
        }
        if (c == kLf) {
            return Deliver(onNewline_, segment);
        }
        if (c == kCr) {
            if (NextIsOne(segment, kLf)) {
                skip_ = true;
                return Deliver(onNewline_, SSEGMENT{segment.begin, segment.next_end});
            }
            return Deliver(onNewline_, segment);
        }
        if (c != kNoCharacter && classifier_) {
            const int closing = classifier_(static_cast<char16_t>(c));
            if (closing != 0) {
                if (NextIsOne(segment, static_cast<char16_t>(c))) {
                    escape_ = true;  // the second one is delivered as itself
                } else {
                    tag_code_ = closing;
                    tag_start_ = segment.end;
                }
                return true;
            }
        }
        return Deliver(onSegment_, segment);
    }

    // After the last segment: closes a tag that is still open at `length`.
    bool CloseOpenTag(std::int32_t length) {
        if (tag_code_ == 0) {
            return false;
        }
        if (onTag_) {
            onTag_(tag_code_, SSEGMENT{tag_start_, length});
        }
        tag_code_ = 0;
        return true;
    }

private:
    static bool Deliver(const SegmentCallback& callback, const SSEGMENT& segment) {
        return !callback || callback(segment);
    }

    // The unit of a one-unit segment, kNoCharacter for a longer one.
    int Character(const SSEGMENT& segment) const {
        return segment.end - segment.begin == 1 ? text_[segment.begin] : kNoCharacter;
    }

    bool IsCrLf(const SSEGMENT& segment) const {
        return segment.end - segment.begin == 2 && text_[segment.begin] == kCr &&
               text_[segment.begin + 1] == kLf;
    }

    // True when the segment after `segment` is the one unit `c`.
    bool NextIsOne(const SGRAPHEMEEX& segment, char16_t c) const {
        return segment.next_end - segment.end == 1 && text_[segment.end] == c;
    }

    const char16_t* text_;
    const SegmentCallback& onSegment_;
    const SegmentCallback& onNewline_;
    const Classifier& classifier_;
    const TagCallback& onTag_;
    bool skip_ = false;
    bool escape_ = false;
    int tag_code_ = 0;  // 0: no tag open
    std::int32_t tag_start_ = 0;
};

HRESULT SegmentText(const char16_t* text, int length, const SegmentCallback& onSegment,
                    const SegmentCallback& onNewline, const Classifier& classifier,
                    const TagCallback& onTag) {
    if (text == nullptr || length < -1) {
        return E_INVALIDARG;
    }
    if (length == -1) {
        const std::size_t measured = std::char_traits<char16_t>::length(text);
        if (measured > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            return E_INVALIDARG;
        }
        length = static_cast<int>(measured);
    }
    if (length == 0) {
        return S_OK;
    }

    SegmentTextStep step(text, onSegment, onNewline, classifier, onTag);
    // Each segment is stepped once the one after it is known.
    SGRAPHEMEEX pending;
    bool have_pending = false;
    std::int32_t previous_begin = 0;
    HRESULT hr = ForEachSegment(text, length, [&](const SSEGMENT& segment) {
        bool go_on = true;
        if (have_pending) {
            pending.next_end = segment.end;
            go_on = step(pending);
            previous_begin = pending.begin;
        }
        pending.begin = segment.begin;
        pending.end = segment.end;
        pending.previous_begin = previous_begin;
        have_pending = true;
        return go_on;
    });
    if (hr == S_OK && have_pending) {
        pending.next_end = pending.end;
        if (!step(pending)) {
            hr = kWalkStopped;
        }
    }
    if (hr != S_OK) {
        return hr;  // stopped: no further call, not even for an open tag
    }
    return step.CloseOpenTag(length) ? kTagLeftOpen : S_OK;
}

}  // namespace GRAPHEME
