/*
 * Reads a text table of the calls, field writes, sounds and result expected for each effect
 * number, and compares one such row with a recorded call log. read_effect_rows splits lines into
 * words, and parse_arg turns each argument into a typed value, working out expressions at once
 * from the request it is given. Parsed rows therefore hold plain values and fit only that request,
 * so the log passed to compare_effect_row should come from a run with the same values. The reader
 * reports failure through a text with the line number; the comparison returns an empty string for
 * a match.
 */
#include "tools/screen_kit/effect_rows.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <sstream>

#include "effect/runtime/call_record.h"
#include "platform/codepage.h"
#include "tools/screen_kit/trace_text.h"

namespace screen_kit {
namespace {

using tavrin::effect::EffectRequest;

// A recursive-descent reader of one expression over the request's values.
class expression_t {
public:
    // Keeps only a view of the text and a reference to the request, so both must outlive the
    // reader.
    expression_t(std::string_view text, const EffectRequest& request)
        : text_(text), request_(request) {}

    // The whole text has to be used up: "2s" reads the 2, stops at the s and is refused. The
    // position is not reset, so an object reads its text once.
    bool value(double& out, std::string& error) {
        if (!alternative(out) || pos_ != text_.size()) {
            error = "\"" + std::string(text_) + "\" is not an expression";
            return false;
        }
        return true;
    }

private:
    bool eat(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // x|y: x, or y when x is 0.
    bool alternative(double& out) {
        // This is the loosest binding level, so "s|1+1" means s, or 2 when s is 0. The right side
        // is read even when it is not needed, because the position must move past it.
        if (!sum(out))
            return false;
        while (eat('|')) {
            double other = 0.0;
            if (!sum(other))
                return false;
            if (out == 0.0)
                out = other;
        }
        return true;
    }

    // Works from left to right: 10-4-3 is first 6 and then 3.
    bool sum(double& out) {
        if (!product(out))
            return false;
        while (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            const char op = text_[pos_++];
            double rhs = 0.0;
            if (!product(rhs))
                return false;
            out = op == '+' ? out + rhs : out - rhs;
        }
        return true;
    }

    // Also from left to right, so 12/4*3 is 9. Factors are read by unary, which is why "2*-3" is
    // allowed.
    bool product(double& out) {
        if (!unary(out))
            return false;
        while (pos_ < text_.size() && (text_[pos_] == '*' || text_[pos_] == '/')) {
            const char op = text_[pos_++];
            double rhs = 0.0;
            if (!unary(rhs))
                return false;
            out = op == '*' ? out * rhs : out / rhs;
        }
        return true;
    }

    bool unary(double& out) {
        if (eat('-')) {
            // Each minus sign recurses once and so counts towards the same limit as brackets. A
            // failing return leaves the depth raised, which does no harm because the failure ends
            // the whole reading.
            if (++depth_ > kMaxDepth || !unary(out))
                return false;
            --depth_;
            out = -out;
            return true;
        }
        // One plus sign is skipped and has to be followed by a primary: "+3" is read, "+-3" is
        // refused.
        eat('+');
        return primary(out);
    }

    bool primary(double& out) {
        // Nesting is bounded, so no text runs the reader out of stack.
        if (++depth_ > kMaxDepth)
            return false;
        // At this limit a number may stand inside 63 pairs of brackets, being itself the 64th
        // level; one more pair is refused.
        const bool ok = primary_at_depth(out);
        --depth_;
        return ok;
    }

    bool primary_at_depth(double& out) {
        if (eat('(')) {
            return alternative(out) && eat(')');
        }
        // Only a digit or a point leads to from_chars, which would otherwise accept words such as
        // "inf" and "nan" as well. Those fall through to the names below and fail there as
        // unknown.
        if (pos_ < text_.size() &&
            (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
            const char* const first = text_.data() + pos_;
            const auto [end, ec] = std::from_chars(first, text_.data() + text_.size(), out);
            if (ec != std::errc())
                return false;
            pos_ += static_cast<std::size_t>(end - first);
            return true;
        }
        std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        const std::string_view name = text_.substr(start, pos_ - start);
        if (name.empty())
            return false;
        // A bracket directly after the name makes it a function; otherwise it must be one of the
        // request's values.
        if (eat('('))
            return call(name, out);
        return variable(name, out);
    }

    bool call(std::string_view name, double& out) {
        // The loop reads at least one argument, so "max()" fails on the closing bracket. Arguments
        // are full expressions and may hold further calls.
        std::vector<double> args;
        do {
            double arg = 0.0;
            if (!alternative(arg))
                return false;
            args.push_back(arg);
        } while (eat(','));
        if (!eat(')'))
            return false;
        // max and min take exactly two arguments; with any other count they drop through and end
        // as a failure.
        if ((name == "max" || name == "min") && args.size() == 2) {
            out = name == "max" ? std::max(args[0], args[1]) : std::min(args[0], args[1]);
            return true;
        }
        if (args.size() != 1)
            return false;
        // trunc goes towards zero: int(2.7) is 2 and int(-2.7) is -2.
        if (name == "int")
            out = std::trunc(args[0]);
        else if (name == "abs")
            out = std::fabs(args[0]);
        else if (name == "sqrt")
            out = std::sqrt(args[0]);
        else if (name == "sin")
            out = std::sin(args[0]);
        else if (name == "cos")
            out = std::cos(args[0]);
        else if (name == "nz")
            out = args[0] != 0.0 ? 1.0 : 0.0;
        else
            return false;
        return true;
    }

    bool variable(std::string_view name, double& out) const {
        const EffectRequest& r = request_;
        static constexpr std::string_view kAxes = "xyz";
        // A coordinate is the point's letter and then the axis, so "Ty" takes index 1 of the
        // target. A bare "P" or "T" has no single value and is handled in parse_arg before any
        // expression is tried.
        if (name.size() == 2 && (name[0] == 'P' || name[0] == 'T') &&
            kAxes.find(name[1]) != std::string_view::npos) {
            const float* const point = name[0] == 'P' ? r.position : r.target;
            out = point[kAxes.find(name[1])];
            return true;
        }
        if (name == "s")
            out = r.scale[0];
        else if (name == "a")
            out = r.rotation[0];
        else if (name == "v")
            out = r.variant;
        else if (name == "p1")
            out = r.param1();
        else if (name == "p2")
            out = r.param2;
        else if (name == "t0")
            out = r.time;
        else if (name == "pi")
            out = std::numbers::pi;
        else
            return false;
        return true;
    }

    std::string_view text_;
    const EffectRequest& request_;
    std::size_t pos_ = 0;
    static constexpr int kMaxDepth = 64;
    int depth_ = 0;
};

// Splits a line at spaces, keeping a quoted text whole.
std::vector<std::string_view> words_of(std::string_view line) {
    // The words are views into the line and stay valid only as long as the text behind it.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end = i;
        if (line[i] == '"') {
            end = line.find('"', i + 1);
            // A quote that is never closed takes the rest of the line as one word.
            end = end == std::string_view::npos ? line.size() : end + 1;
        } else {
            while (end < line.size() && line[end] != ' ' && line[end] != '\t')
                ++end;
        }
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

// Takes exactly "0x" and eight hex digits. A shorter "0xFF" is no colour, and as an expression it
// fails too, since the x is left over after the 0. A double holds every 32-bit value exactly, so
// colours can later be compared for equality.
bool parse_colour(std::string_view word, double& out) {
    if (word.size() != 10 || word[0] != '0' || word[1] != 'x')
        return false;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
    if (ec != std::errc() || end != word.data() + word.size())
        return false;
    out = value;
    return true;
}

bool parse_arg(std::string_view word, const EffectRequest& request, row_arg_t& arg,
               std::string& error) {
    using role_t = row_arg_t::role_t;
    // The special forms are tried from the most definite to the least, with the expression last:
    // "request" or "P" would be unknown names to the expression reader.
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        arg.role = role_t::text;
        arg.text = std::string(word.substr(1, word.size() - 2));
        return true;
    }
    if (word == "_" || word == "?") {
        arg.role = role_t::any;
        return true;
    }
    if (word == "request") {
        arg.role = role_t::request;
        return true;
    }
    if (parse_colour(word, arg.number)) {
        arg.role = role_t::colour;
        return true;
    }
    if (word == "P" || word == "T") {
        arg.role = role_t::position;
        const float* const point = word == "P" ? request.position : request.target;
        arg.position = {point[0], point[1], point[2]};
        return true;
    }
    if (word.size() > 2 && word.front() == '(' && word.back() == ')') {
        // (x,y,z): three expressions split at the commas outside brackets.
        std::vector<std::string_view> parts;
        // Commas inside a function call are skipped, so "(max(s,1),0,2)" splits into "max(s,1)",
        // "0" and "2".
        int depth = 0;
        std::size_t start = 1;
        for (std::size_t i = 1; i + 1 < word.size(); ++i) {
            if (word[i] == '(')
                ++depth;
            else if (word[i] == ')')
                --depth;
            else if (word[i] == ',' && depth == 0) {
                parts.push_back(word.substr(start, i - start));
                start = i + 1;
            }
        }
        parts.push_back(word.substr(start, word.size() - 1 - start));
        // Any other number of parts is not a position, and the word goes on to be read as an
        // expression; "(s+1)" and "(s+1)*(a+2)" both become numbers this way.
        if (parts.size() == 3) {
            arg.role = role_t::position;
            for (std::size_t i = 0; i < 3; ++i) {
                if (!expression_t(parts[i], request).value(arg.position[i], error))
                    return false;
            }
            return true;
        }
    }
    arg.role = role_t::number;
    return expression_t(word, request).value(arg.number, error);
}

// The tables' names that the code gives to another body, each with the one
// body the tables mean by it (README.md lists the evidence): a row names
// such a call only as NAME=CODENAME with exactly this body.
struct shared_name_t {
    std::string_view name;
    std::string_view body;
};
// Listing a name here makes its bare form an error in every row, with a message that gives the
// spelling to use.
constexpr shared_name_t kSharedNames[] = {
    {"SpawnArrowHit", "SpawnArrowHitSmall"},
    {"SpawnPurpleHealing", "SpawnPurpleHealingNoBurst"},
};

// Empty when the call's name may be written so, else why not.
std::string check_call_name(std::string_view word) {
    // Without an equals sign the whole word is the name and the body stays empty. "SpawnArrowHit"
    // alone is refused, "SpawnArrowHit=SpawnArrowHitSmall" passes, and an unlisted name passes
    // bare or with any body after the sign.
    const std::size_t same = word.find('=');
    const std::string_view name = word.substr(0, same);
    const std::string_view body =
        same == std::string_view::npos ? std::string_view() : word.substr(same + 1);
    if (name.empty() || (same != std::string_view::npos && body.empty()))
        return "\"" + std::string(word) + "\" is not NAME or NAME=CODENAME";
    for (const shared_name_t& shared : kSharedNames) {
        if (shared.name == name && shared.body != body)
            return std::string(name) + " is another body's name in the code; the tables' " +
                   std::string(name) + " is written " + std::string(name) + "=" +
                   std::string(shared.body);
    }
    return {};
}

bool parse_numbers(std::string_view word, std::int32_t& first, std::int32_t& last) {
    // The search starts at the second character, so a leading minus belongs to the number: "-5" is
    // one number and "-5--2" the range from -5 to -2.
    const std::size_t dash = word.find('-', 1);
    const std::string_view a = word.substr(0, dash);
    const auto read = [](std::string_view text, std::int32_t& out) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && end == text.data() + text.size();
    };
    if (!read(a, first))
        return false;
    if (dash == std::string_view::npos) {
        last = first;
        return true;
    }
    // A range covers at most 1000 numbers: 1-1000 differs by 999 and passes, 0-1000 does not. The
    // 64-bit difference cannot overflow, even between the two ends of the 32-bit range.
    return read(word.substr(dash + 1), last) && last >= first &&
           static_cast<std::int64_t>(last) - first < 1000;
}

bool near(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return false;
    // The tolerance is relative for large values and never below 0.0001: around 2000 a difference
    // of 0.2 still passes, while 0 and 0.001 differ.
    return std::fabs(a - b) <= 1e-4 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Positions and numbers are compared with a tolerance, colours and texts exactly.
bool arg_matches(const row_arg_t& row, const tavrin::effect::call_arg_t& got) {
    using got_role = tavrin::effect::call_arg_t::role_t;
    using role_t = row_arg_t::role_t;
    switch (row.role) {
        case role_t::position:
            return got.role == got_role::position && near(row.position[0], got.position[0]) &&
                   near(row.position[1], got.position[1]) && near(row.position[2], got.position[2]);
        case role_t::colour:
            return got.role == got_role::colour && row.number == got.number;
        case role_t::text:
            return got.role == got_role::text &&
                   platform::utf16_to_utf8(got.text).value_or(std::string()) == row.text;
        case role_t::number:
            // A whole word that is not a colour (a flag, a count) may be
            // written as a number.
            return (got.role == got_role::number || got.role == got_role::colour) &&
                   near(row.number, got.number);
        case role_t::request:
            return got.role == got_role::request;
        case role_t::any:
            // Wildcards are counted by compare_call and not matched here, so they cannot use up an
            // argument that a definite value should take.
            return false;
    }
    return false;
}

// Writes values in the same form as call_lines does, so a message can be held against a trace. A
// wildcard prints as "_" even where the row had "?".
std::string row_arg_text(const row_arg_t& arg) {
    switch (arg.role) {
        case row_arg_t::role_t::position:
            return "(" + number_text(arg.position[0]) + "," + number_text(arg.position[1]) + "," +
                   number_text(arg.position[2]) + ")";
        case row_arg_t::role_t::colour:
            return colour_text(static_cast<std::uint32_t>(arg.number));
        case row_arg_t::role_t::text:
            return "\"" + arg.text + "\"";
        case row_arg_t::role_t::number:
            return number_text(arg.number);
        case row_arg_t::role_t::request:
            return "request";
        case row_arg_t::role_t::any:
            return "_";
    }
    return "?";
}

std::string row_call_text(const row_call_t& call) {
    std::string out = (call.field ? "field " : "") + call.name;
    for (const row_arg_t& arg : call.args)
        out += " " + row_arg_text(arg);
    return out;
}

// Empty when `got` is `row`'s call, else why not.
std::string compare_call(const row_call_t& row, const tavrin::effect::call_entry_t& got) {
    // NAME=OTHER: the tables' name, and the name the code knows it by.
    const std::size_t same = row.name.find('=');
    const std::string_view name = same == std::string::npos
                                      ? std::string_view(row.name)
                                      : std::string_view(row.name).substr(same + 1);
    if (name != got.name || row.field != got.field)
        return (got.field ? "set field " : "called ") + got.name + ", the row says " +
               row_call_text(row);
    // Marks the recorded arguments already used, so that a value given twice in the row needs two
    // such arguments in the call.
    std::vector<bool> taken(got.args.size(), false);
    std::size_t wildcards = 0;
    for (const row_arg_t& arg : row.args) {
        if (arg.role == row_arg_t::role_t::any) {
            ++wildcards;
            continue;
        }
        bool found = false;
        // The order of the arguments does not matter: each value of the row takes the first free
        // argument that fits, so a row with "1 2" accepts a call made with 2 and 1.
        for (std::size_t i = 0; i < got.args.size() && !found; ++i) {
            if (!taken[i] && arg_matches(arg, got.args[i])) {
                taken[i] = true;
                found = true;
            }
        }
        if (!found)
            return got.name + ": no argument " + row_arg_text(arg) + " (the row says " +
                   row_call_text(row) + ")";
    }
    std::size_t left = 0;
    for (std::size_t i = 0; i < got.args.size(); ++i) {
        // Arguments of the role `other` cannot be written as a value in a row, so they are not
        // held against it.
        if (!taken[i] && got.args[i].role != tavrin::effect::call_arg_t::role_t::other)
            ++left;
    }
    // Each wildcard covers one argument left over. Spare wildcards are accepted, which lets a row
    // carry the "?" that call_lines prints for an argument not counted above.
    if (left > wildcards)
        return got.name + ": " + std::to_string(left - wildcards) +
               " argument(s) the row does not give (the row says " + row_call_text(row) + ")";
    return {};
}

}  // namespace

// New entries are added to whatever `rows` already holds. After a failure the map still has the
// rows from the lines before the bad one, so callers should not use it then.
bool read_effect_rows(std::string_view text, const EffectRequest& request,
                      std::map<std::int32_t, number_row_t>& rows, std::string& error) {
    std::int32_t line_number = 0;
    std::size_t start = 0;
    // The test includes the end position, so a last line without a line break is read; when the
    // text ends in one, the empty line after it is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        // The comment is cut off before the words are split, so a # inside a quoted text ends the
        // line as well.
        const std::size_t hash = line.find('#');
        if (hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> words = words_of(line);
        if (words.empty())
            continue;
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line_number) + ": " + why;
            return false;
        };
        std::int32_t first = 0;
        std::int32_t last = 0;
        if (!parse_numbers(words[0], first, last))
            return fail("\"" + std::string(words[0]) + "\" is not a number or a range A-B");
        if (words.size() < 2)
            return fail("a number without call, field, se or return");
        row_call_t call;
        std::string result;
        if (words[1] == "return") {
            if (words.size() != 3 ||
                (words[2] != "none" && words[2] != "active" && words[2] != "inactive"))
                return fail("return takes none, active or inactive");
            // A filled `result` is what marks the line as a return in the loop at the end;
            // otherwise `call` is stored.
            result = std::string(words[2]);
        } else if (words[1] == "call" || words[1] == "se" || words[1] == "field") {
            std::size_t next = 2;
            if (words[1] == "field") {
                if (words.size() < 4)
                    return fail("field takes NAME VALUE...");
                call.name = std::string(words[2]);
                call.field = true;
                next = 3;
            } else if (words[1] == "call") {
                if (words.size() < 3)
                    return fail("call without a name");
                if (const std::string why = check_call_name(words[2]); !why.empty())
                    return fail(why);
                call.name = std::string(words[2]);
                next = 3;
            } else {
                call.name = "PlaySE";
                // Five words are the number, "se" and the three arguments, so a sound row has to
                // give all of them.
                if (words.size() != 5)
                    return fail("se takes \"KEY\" VOLUME DELAY");
            }
            for (std::size_t i = next; i < words.size(); ++i) {
                row_arg_t arg;
                std::string why;
                if (!parse_arg(words[i], request, arg, why))
                    return fail(why);
                call.args.push_back(std::move(arg));
            }
        } else {
            return fail("\"" + std::string(words[1]) + "\" is not call, field, se or return");
        }
        // The line was evaluated once, and every number of the range gets the same values. The
        // 64-bit counter lets a range end at the largest 32-bit number without overflowing.
        for (std::int64_t n = first; n <= last; ++n) {
            number_row_t& row = rows[static_cast<std::int32_t>(n)];
            if (!result.empty()) {
                // A number takes a single return, also when two ranges overlap: with "1-5 return
                // none", a later "5 return active" is an error. Calls and sounds, by contrast,
                // pile up in the order of the lines.
                if (!row.result.empty())
                    return fail("a second return for " + std::to_string(n));
                row.result = result;
            } else if (call.name == "PlaySE") {
                row.sounds.push_back(call);
            } else {
                row.calls.push_back(call);
            }
        }
    }
    return true;
}

std::string compare_effect_row(const number_row_t& row, const tavrin::effect::call_log_t& log,
                               std::string_view result) {
    // Calls and sounds go into separate lists, each compared in its own order; how the two were
    // interleaved is not checked. The pointers lead into `log` and are used only during this call.
    std::vector<const tavrin::effect::call_entry_t*> calls;
    std::vector<const tavrin::effect::call_entry_t*> sounds;
    for (const tavrin::effect::call_entry_t& entry : log.calls)
        (entry.name == "PlaySE" ? sounds : calls).push_back(&entry);
    const auto compare_list = [](const std::vector<row_call_t>& want,
                                 const std::vector<const tavrin::effect::call_entry_t*>& got,
                                 const char* what) -> std::string {
        // The common part is compared before the lengths, so a call missing from the middle is
        // reported at the place where the lists part. With three calls wanted and two matching
        // ones made, the length message follows.
        for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
            std::string why = compare_call(want[i], *got[i]);
            if (!why.empty())
                return std::string(what) + " " + std::to_string(i + 1) + ": " + why;
        }
        if (want.size() != got.size())
            return std::to_string(got.size()) + " " + what + "s made, the row lists " +
                   std::to_string(want.size());
        return {};
    };
    if (std::string why = compare_list(row.calls, calls, "call"); !why.empty())
        return why;
    if (std::string why = compare_list(row.sounds, sounds, "sound"); !why.empty())
        return why;
    // Every row must state its return, so a row that lists only calls does not pass even when all
    // of them match.
    if (row.result.empty())
        return "the row gives no return";
    if (row.result != result)
        return "returns " + std::string(result) + ", the row says " + row.result;
    return {};
}

}  // namespace screen_kit
