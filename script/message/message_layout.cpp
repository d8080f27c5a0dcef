/*
 * Turns a message string into positioned draws, broken into lines by the language rules.
 * LayoutMessageText runs one Layout object per call: the segmenter's callbacks collect units into
 * a paragraph, and each paragraph end measures them, picks the line breaks and emits the lines.
 * When animating, every grapheme becomes a draw with its own due time; otherwise a line is one
 * untimed draw, with its ruby graphemes as separate draws. The pen's height, the text colour and
 * the next due time carry over from one paragraph to the next.
 */
#include "script/message/message_layout.h"

#include <cmath>
#include <cwctype>

#include "base/text/grapheme.h"
#include "device/text/d3d_font_tags.h"
#include "script/message/message_text.h"

namespace {

constexpr char16_t kHyphen = u'\u2010';

enum class UnitKind { glyph, ruby, tag };

// One unit of a paragraph: a grapheme, a ruby group or a tag.
struct Unit {
    UnitKind kind = UnitKind::glyph;
    // For tags this text goes into an untimed line's draw unchanged, so the brackets must be kept.
    std::u16string text;  // the grapheme, the ruby base, or the tag with its brackets
    std::u16string tag_content;
    // The closing bracket character of the tag, which tells the kinds of tag apart.
    int tag_code = 0;
    std::u16string ruby;
    // Stays 0 for tags, which take no room on the line.
    std::int32_t width = 0;
    bool glued = false;  // not a break candidate
    bool hang = false;   // may pass the right edge
    // Part of a long run of one segment; a line break inside the run gets a hyphen.
    bool repeated = false;
};

std::int32_t TruncateLayout(double value) {
    return static_cast<std::int32_t>(std::trunc(value));
}

std::int32_t CeilToInt(double value) {
    return static_cast<std::int32_t>(std::ceil(value));
}

// Returns 0 for empty or undecodable text, which the callers take as belonging to no character
// class.
char32_t FirstCodePointOf(std::u16string_view text) {
    if (text.empty())
        return 0;
    const GRAPHEME::CodePointResult r =
        GRAPHEME::FirstCodePoint(text.data(), static_cast<int>(text.size()));
    return SUCCEEDED(r.status) ? r.code_point : 0;
}

bool IsDigitCharacter(std::u16string_view text) {
    const char32_t c = FirstCodePointOf(text);
    if (c == 0)
        return false;
    if (const GRAPHEME::CharacterClasses* classes = GRAPHEME::GetCharacterClasses())
        return classes->is_digit(c);
    // The limit keeps the value within a 16-bit wint_t and clear of 0xFFFF, which is WEOF there.
    return c <= 0xFFFE && std::iswdigit(static_cast<std::wint_t>(c)) != 0;
}

std::vector<std::u16string> SplitGraphemes(std::u16string_view text) {
    std::vector<std::u16string> out;
    if (text.empty())
        return out;
    GRAPHEME::ForEachSegment(
        text.data(), static_cast<int>(text.size()), [&](const GRAPHEME::SSEGMENT& s) {
            out.emplace_back(text.substr(static_cast<std::size_t>(s.begin),
                                         static_cast<std::size_t>(s.end - s.begin)));
            return true;
        });
    return out;
}

// Compares whole graphemes rather than searching for a substring, so a plain letter doesn't match
// a listed letter that carries a combining mark.
bool ListsGrapheme(const std::u16string& list, const std::u16string& grapheme) {
    if (grapheme.empty())
        return false;
    for (const std::u16string& g : SplitGraphemes(list)) {
        if (g == grapheme)
            return true;
    }
    return false;
}

// Good for one Run only, since the result is moved out at the end. It keeps references to the
// input and both fonts, which must outlive it.
class Layout {
public:
    Layout(const MessageLayoutInput& input, MessageFontMetrics& font, MessageFontMetrics& ruby)
        : in_(input), font_(font), ruby_font_(ruby), colour_(input.colour) {
        const std::int32_t advance = font_.CharacterAdvance();
        e_ = advance > 0 ? advance : input.line_height;
        const std::int32_t columns = input.columns > 0 ? input.columns : 28;
        // With an advance of 24 and 28 columns the line is 24 * 30 + 18 = 738 wide, and units that
        // may hang can reach 774. A column count of zero or less also gives 28.
        width_ = CeilToInt(e_ * (columns + 2) + 0.75 * e_);
        hang_width_ = width_ + 1.5 * e_;
        ruby_margin_ = RubyMarginFor(RubyHeightFor(input.line_height));
        pen_y_ = input.y;
        result_.next_due = input.next_due;
    }

    MessageLayoutResult Run(std::u16string_view text) {
        const char16_t* data = text.data();
        const std::uint32_t flags = font_.Flags();
        auto piece = [&](const GRAPHEME::SSEGMENT& s) {
            return std::u16string(data + s.begin, data + s.end);
        };
        const HRESULT hr = GRAPHEME::SegmentText(
            data, static_cast<int>(text.size()),
            [&](const GRAPHEME::SSEGMENT& s) {
                Unit u;
                u.text = piece(s);
                paragraph_.push_back(std::move(u));
                return true;
            },
            [&](const GRAPHEME::SSEGMENT&) {
                EndParagraph();
                return true;
            },
            [flags](char16_t c) { return Script_QualifySelector(c, flags); },
            [&](int code, const GRAPHEME::SSEGMENT& s) {
                Unit u;
                if (code == u'}') {
                    // A group that shows nothing or has no base adds no unit, so it can neither
                    // take up width nor offer a break.
                    const RubyGroup group = ParseRubyGroup(piece(s), in_.use_ruby);
                    if (group.shows_nothing || group.base.empty())
                        return true;
                    u.kind = UnitKind::ruby;
                    u.text = group.base;
                    u.ruby = group.ruby;
                } else {
                    u.kind = UnitKind::tag;
                    u.tag_code = code;
                    u.tag_content = piece(s);
                    const char16_t open = code == u']' ? u'[' : u'<';
                    u.text = std::u16string(1, open) + u.tag_content +
                             std::u16string(1, static_cast<char16_t>(code));
                }
                paragraph_.push_back(std::move(u));
                return true;
            });
        // E_INVALIDARG is let through and the units gathered so far are still laid out. On other
        // failures the result holds only the paragraphs already finished, with ok false.
        if (FAILED(hr) && hr != E_INVALIDARG) {
            result_.ok = false;
            return std::move(result_);
        }
        // The last paragraph has no break after it to trigger this.
        EndParagraph();
        result_.ok = true;
        return std::move(result_);
    }

private:
    // Measures and glues the paragraph's units, breaks them into lines and
    // emits them; the pen then starts the next paragraph.
    void EndParagraph() {
        // Must come first: the loop below relies on the widths and on the glued, hang and repeated
        // flags set here.
        PrepareUnits();
        std::size_t pos = 0;
        bool first_line = true;
        const std::size_t n = paragraph_.size();
        // Greedy filling: each pass takes units until one no longer fits, then looks back for a
        // place to break. With a width of 738, no shift and units 24 wide, 30 units fill 720 and
        // the 31st would reach 744, so it starts the next line unless it may hang.
        while (pos < n) {
            const std::int32_t shift = LineStartShift(pos, first_line);
            std::int32_t w = shift;
            std::size_t end = n;
            bool hyphen = false;
            for (std::size_t i = pos; i < n; ++i) {
                const Unit& u = paragraph_[i];
                if (u.kind == UnitKind::tag)
                    continue;
                const double limit = u.hang ? hang_width_ : width_;
                // The first unit of a line is accepted however wide it is. Without this, a unit
                // wider than the line would leave `end` equal to `pos` and the loop would never
                // finish.
                if (HoldsSegment(pos, i) && w + u.width > limit) {
                    std::size_t k = i + 1;
                    // Searches back from the unit that doesn't fit for one that may start a line.
                    // At least one visible unit must stay before the break; k remains i + 1 when
                    // nothing is found.
                    for (std::size_t j = i; j > pos; --j) {
                        if (paragraph_[j].kind != UnitKind::tag && !paragraph_[j].glued &&
                            HoldsSegment(pos, j)) {
                            k = j;
                            break;
                        }
                    }
                    if (k <= i) {
                        end = k;
                        // The hyphen appears only inside the run: a break just before its first
                        // segment has a different text in front of it and gets none.
                        hyphen = in_.rules.worddivider && paragraph_[k].repeated &&
                                 paragraph_[k - 1].text == paragraph_[k].text;
                    } else {
                        // No allowed break exists, so the line is cut at the unit that doesn't
                        // fit. Languages with word division show a hyphen if that splits a word.
                        end = i;
                        hyphen = in_.rules.worddivider && u.glued && !u.hang;
                    }
                    break;
                }
                w += u.width;
            }
            EmitLine(pos, end, shift, hyphen);
            pos = end;
            first_line = false;
            // Lines within the paragraph advance here and the last one below, so three lines
            // advance the pen three times and an empty paragraph once.
            if (pos < n)
                NextLine();
        }
        paragraph_.clear();
        NextLine();
    }

    void NextLine() {
        pen_y_ += in_.line_pitch;
        ++result_.lines;
    }

    // True when [pos, i) holds a unit that is not a tag.
    bool HoldsSegment(std::size_t pos, std::size_t i) const {
        for (std::size_t j = pos; j < i; ++j) {
            if (paragraph_[j].kind != UnitKind::tag)
                return true;
        }
        return false;
    }

    void PrepareUnits() {
        const MessageLanguageRules& rules = in_.rules;
        const Unit* previous = nullptr;
        std::size_t run = 0;
        std::size_t characters = 0;
        for (Unit& u : paragraph_) {
            // Counts UTF-16 code units, not graphemes, and leaves tags out.
            if (u.kind != UnitKind::tag)
                characters += u.text.size();
        }
        for (std::size_t i = 0; i < paragraph_.size(); ++i) {
            Unit& u = paragraph_[i];
            if (u.kind == UnitKind::tag)
                continue;
            u.width = font_.TextWidth(u.text);
            // The paragraph's first unit has no predecessor and is never glued. Tags are skipped,
            // so a colour change in the middle of a word doesn't allow a break there.
            if (previous) {
                if (rules.wrap[0] && u.kind == UnitKind::glyph &&
                    ListsGrapheme(rules.glued, u.text)) {
                    u.glued = true;
                    u.hang = true;
                } else if (rules.worddivider) {
                    const bool previous_word = IsMessageWordCharacter(previous->text);
                    // A space sticks to the word before it, so the break falls after the space and
                    // the next line starts with the following word.
                    u.glued = previous_word && (IsMessageWordCharacter(u.text) || u.text == u" ");
                } else {
                    // Without word division any unit may start a line, except that the digits of a
                    // number stay together.
                    u.glued = IsDigitCharacter(u.text) && IsDigitCharacter(previous->text);
                }
                run = (u.text == previous->text) ? run + 1 : 1;
            } else {
                run = 1;
            }
            // A run of one segment repeated more than four times in a longer
            // message is no word: it may break anywhere, with a hyphen.
            if (rules.worddivider && characters > 9 && run > 4) {
                for (std::size_t j = i + 1; j-- > 0 && run > 0;) {
                    if (paragraph_[j].kind == UnitKind::tag)
                        continue;
                    paragraph_[j].repeated = true;
                    // Units that hang stay glued, so they still can't start a line.
                    paragraph_[j].glued = paragraph_[j].hang;
                    --run;
                }
                // The loop above counted `run` down to 0. Setting it to 5 keeps it over the limit,
                // so the next equal segment is marked as well.
                run = 5;
            }
            previous = &u;
        }
    }

    // Returns how far the line's first visible unit is moved from the left edge. The aligned shift
    // puts that unit's right edge at the indent: with an indent of 24, an opener 10 wide starts at
    // 14, and the text after it lines up with the indented lines.
    std::int32_t LineStartShift(std::size_t pos, bool paragraph_start) {
        const Unit* first = nullptr;
        for (std::size_t i = pos; i < paragraph_.size(); ++i) {
            if (paragraph_[i].kind != UnitKind::tag) {
                first = &paragraph_[i];
                break;
            }
        }
        const MessageLanguageRules& rules = in_.rules;
        const std::int32_t indent = rules.indent.empty() ? 0 : font_.TextWidth(rules.indent);
        const std::int32_t first_width = first ? first->width : 0;
        const std::int32_t align = font_.Aligned() ? indent - first_width : 0;
        if (!rules.wrap[1])
            return align;
        // Makes a difference only when the indent character is itself listed as an opener;
        // otherwise the last return gives the same value.
        if (paragraph_start && first && !rules.indent.empty() && first->text == rules.indent)
            return indent;
        if (first && ListsGrapheme(rules.openers, first->text))
            return align;
        return indent;
    }

    // Each call overwrites the last, so the anchor ends up beside the grapheme placed last.
    // `units` counts UTF-16 code units and is halved as an integer: at pen 100 with an advance of
    // 24, one unit gives 118 and two give 142.
    void MoveAnchor(double pen_x, std::int32_t y, std::size_t units, MessageFontMetrics& font) {
        if (!in_.track_anchor)
            return;
        const std::int32_t advance = font.CharacterAdvance();
        const double a = advance > 0 ? advance : in_.line_height;
        result_.anchor_moved = true;
        result_.anchor_x = TruncateLayout(pen_x + (0.75 + static_cast<double>(units / 2)) * a);
        result_.anchor_y = y + font.TallestGlyph();
    }

    void Queue(double x, std::int32_t y, const std::u16string& text, bool ruby) {
        MessageDraw d;
        d.timed = true;
        d.due = result_.next_due;
        d.ruby = ruby;
        d.x = TruncateLayout(x);
        d.y = y;
        d.colour = colour_;
        d.text = text;
        result_.draws.push_back(std::move(d));
        // Every queued grapheme uses up one delay, ruby and hyphens included, so the order of the
        // calls is the order of appearance.
        result_.next_due += in_.delay;
    }

    void ApplyTag(const Unit& u) {
        // Only square-bracket tags change the colour; other tags have no effect on placement or
        // timing.
        if (u.tag_code == u']')
            colour_ = ApplyColourTag(u.tag_content, font_.Flags(), in_.colour);
    }

    // Base graphemes from `x`, each queued or only followed by the anchor.
    double PlaceBase(const std::u16string& text, double x) {
        for (const std::u16string& g : SplitGraphemes(text)) {
            if (in_.animate)
                Queue(x, pen_y_, g, false);
            MoveAnchor(x, pen_y_, g.size(), font_);
            ++result_.glyphs;
            x += font_.TextWidth(g);
        }
        return x;
    }

    // Spreads a narrow ruby evenly over its base: three graphemes 10 wide over a base of 48 leave
    // 18, so each of the four gaps is 4.5. A wider ruby is centred and sticks out on both sides;
    // the neighbouring units aren't moved.
    void PlaceRuby(const Unit& u, double base_x) {
        const std::vector<std::u16string> graphemes = SplitGraphemes(u.ruby);
        if (graphemes.empty())
            return;
        const std::int32_t ruby_width = ruby_font_.TextWidth(u.ruby);
        const double gap = u.width > ruby_width ? static_cast<double>(u.width - ruby_width) /
                                                      static_cast<double>(graphemes.size() + 1)
                                                : 0.0;
        double x = gap > 0.0 ? base_x + gap : base_x - (ruby_width - u.width) / 2.0;
        const std::int32_t y = pen_y_ - ruby_margin_;
        for (const std::u16string& g : graphemes) {
            if (in_.animate) {
                Queue(x, y, g, true);
            } else {
                MessageDraw d;
                d.ruby = true;
                d.x = TruncateLayout(x);
                d.y = y;
                d.colour = colour_;
                d.text = g;
                result_.draws.push_back(std::move(d));
            }
            MoveAnchor(x, y, g.size(), ruby_font_);
            x += ruby_font_.TextWidth(g) + gap;
        }
    }

    void EmitLine(std::size_t begin, std::size_t end, std::int32_t shift, bool hyphen) {
        const double start = in_.x + shift;
        double x = start;
        // Kept as an index because ruby draws are appended to the same vector while the line is
        // built, and a reference could be left dangling.
        std::size_t line_draw = result_.draws.size();
        if (!in_.animate) {
            MessageDraw d;
            d.x = TruncateLayout(start);
            d.y = pen_y_;
            // The colour at the start of the line, taken before its tags are applied; the tags
            // themselves remain in the line's text.
            d.colour = colour_;
            result_.draws.push_back(std::move(d));
        }
        std::u16string line;
        for (std::size_t i = begin; i < end; ++i) {
            const Unit& u = paragraph_[i];
            line += u.text;
            if (u.kind == UnitKind::tag) {
                ApplyTag(u);
                continue;
            }
            const double unit_x = x;
            PlaceBase(u.text, x);
            // Advances by the width the line breaker used, not by the sum of the grapheme widths,
            // which may differ for a ruby base of several graphemes.
            x = unit_x + u.width;
            if (u.kind == UnitKind::ruby)
                PlaceRuby(u, unit_x);
        }
        // The break test doesn't reserve room for the hyphen, so it may pass the line width.
        if (hyphen) {
            const std::u16string mark(1, kHyphen);
            line += mark;
            if (in_.animate)
                Queue(x, pen_y_, mark, false);
            MoveAnchor(x, pen_y_, 1, font_);
        }
        if (!in_.animate) {
            if (line.empty())
                result_.draws.erase(result_.draws.begin() + static_cast<std::ptrdiff_t>(line_draw));
            else
                result_.draws[line_draw].text = std::move(line);
        }
    }

    const MessageLayoutInput& in_;
    MessageFontMetrics& font_;
    MessageFontMetrics& ruby_font_;
    // Current text colour; a tag's change lasts over line and paragraph ends.
    std::uint32_t colour_;
    double e_ = 0.0;
    std::int32_t width_ = 0;
    double hang_width_ = 0.0;
    std::int32_t ruby_margin_ = 0;
    std::int32_t pen_y_ = 0;
    std::vector<Unit> paragraph_;
    MessageLayoutResult result_;
};

}  // namespace

// No-break spaces count as word characters, so with word division they glue to the words on both
// sides. For longer text only the first code point decides.
bool IsMessageWordCharacter(std::u16string_view text) {
    if (text.size() == 1 && (text[0] == u'\u00A0' || text[0] == u'\u2007' || text[0] == u'\u202F'))
        return true;
    const char32_t c = FirstCodePointOf(text);
    if (c == 0)
        return false;
    if (const GRAPHEME::CharacterClasses* classes = GRAPHEME::GetCharacterClasses())
        return classes->is_alnum(c);
    // Code points the C library's 16-bit test can't take are treated as parts of words.
    if (c > 0xFFFE)
        return true;
    return std::iswalnum(static_cast<std::wint_t>(c)) != 0;
}

MessageLayoutResult LayoutMessageText(std::u16string_view text, const MessageLayoutInput& input,
                                      MessageFontMetrics& font, MessageFontMetrics& ruby) {
    // Returning early keeps an empty message from counting as one blank line, and hands the due
    // time back unchanged.
    if (text.empty()) {
        MessageLayoutResult empty;
        empty.ok = true;
        empty.next_due = input.next_due;
        return empty;
    }
    Layout layout(input, font, ruby);
    return layout.Run(text);
}
