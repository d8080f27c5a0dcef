#pragma once

// The text of every screen trace (effects, field, puppets, the on-screen
// battle): one object per line, its kind first, then "name=value" fields in
// the order they were added, one space apart:
//
//   billboard step=3 pos=(0,1.5,-2) size=(0.5,0.5) colour=0xFF6464C8 life=0.7
//
// Numbers are number_text's, colours colour_text's, texts in double quotes
// with '"', '\' and control characters escaped. Traces grow by fields, never
// by new formats, so that a golden trace reads the same way everywhere.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace screen_kit {

// A number as a trace writes it: the shortest text that reads back as the
// same double ("0.5", "0.625", "1e-05", "-0"), or "nan", "inf", "-inf".
// Floats are written as the doubles they widen to.
std::string number_text(double value);

// An ARGB colour as "0xAARRGGBB" (eight upper-case hexadecimal digits).
std::string colour_text(std::uint32_t argb);

// One traced object.
class trace_line_t {
public:
    explicit trace_line_t(std::string_view kind);

    trace_line_t& number(std::string_view name, double value);
    trace_line_t& integer(std::string_view name, std::int64_t value);
    trace_line_t& colour(std::string_view name, std::uint32_t argb);
    // "(a,b,c)": the components as numbers.
    trace_line_t& vector(std::string_view name, std::initializer_list<double> components);
    trace_line_t& text(std::string_view name, std::string_view utf8);
    trace_line_t& text(std::string_view name, std::u16string_view wide);
    trace_line_t& flag(std::string_view name, bool value);

    const std::string& line() const { return line_; }

private:
    trace_line_t& field(std::string_view name, std::string_view value);

    std::string line_;
};

// The lines of one trace in the order written.
class trace_text_t {
public:
    void add(const trace_line_t& line) { lines_.push_back(line.line()); }
    const std::vector<std::string>& lines() const { return lines_; }
    // Every line followed by a line feed.
    std::string text() const;

private:
    std::vector<std::string> lines_;
};

}  // namespace screen_kit
