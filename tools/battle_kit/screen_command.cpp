/*
 * Turns command text into screen_command_t values and back. A list is cut at semicolons and line
 * breaks, and each trimmed part is split into words, whose first one picks the branch that checks
 * the argument count and the number ranges. Parsers build their result in a local and hand it over
 * only on success; on failure they return false with the error text set. The helpers work on views
 * into the caller's text, and nothing is kept between calls.
 */
#include "tools/battle_kit/screen_command.h"

#include <charconv>
#include <cstdio>

namespace battle_kit {

namespace {

// The result is a view into the same characters, empty when the text is all blanks. Carriage
// returns count as blanks, so in a list with CRLF line ends the "wait\r" left by the cut at the
// line break becomes "wait".
std::string_view trimmed_command(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Only spaces and tabs separate words here. A line break inside a single command stays in its
// word, so "wait\nattack" given straight to parse_screen_command is one unknown verb.
std::vector<std::string_view> command_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') {
            ++at;
        }
        // Trailing blanks leave start at the end of the text; without this test they would add an
        // empty word and raise the argument count.
        if (at > start) {
            words.push_back(text.substr(start, at - start));
        }
    }
    return words;
}

// A whole word as an integer in [low, high]: decimal, or hex after "0x".
bool command_number(std::string_view word, std::int64_t low, std::int64_t high, std::int64_t& out) {
    int base = 10;
    // A bare "0x" is too short for the prefix and stays decimal; parsing then stops at the x and
    // the word is refused.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    // The sign is checked after the prefix is gone because from_chars accepts a minus: "0x-5"
    // would read as -5, and "-0" would pass a range that starts at 0.
    if (word.empty() || word.front() == '-' || word.front() == '+') {
        return false;
    }
    std::int64_t value = 0;
    const auto [end, code] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // from_chars stops at the first character that is no digit, so "12a" yields 12 with end before
    // the a. A value too large for 64 bits sets the code instead.
    if (code != std::errc() || end != word.data() + word.size()) {
        return false;
    }
    if (value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// Returns false so that a caller can set the error and leave in one statement.
bool command_fails(std::string_view text, const char* why, std::string& error) {
    error = "malformed command \"" + std::string(text) + "\": " + why;
    return false;
}

}  // namespace

bool parse_screen_command(std::string_view text, screen_command_t& out, std::string& error) {
    text = trimmed_command(text);
    const std::vector<std::string_view> words = command_words(text);
    if (words.empty()) {
        return command_fails(text, "empty", error);
    }
    const std::string_view verb = words[0];
    const std::size_t arguments = words.size() - 1;
    // Each branch calls this before it reads words[1] or words[2], which do not exist when
    // arguments are missing.
    const auto want = [&](std::size_t count, const char* usage) {
        if (arguments != count) {
            error = "malformed command \"" + std::string(text) + "\": usage " + usage;
            return false;
        }
        return true;
    };
    std::int64_t a = 0;
    std::int64_t b = 0;
    screen_command_t command;
    if (verb == "walk") {
        if (!want(1, "walk D")) {
            return false;
        }
        // The limit comes from the header but the message below spells out 15, so the two must
        // change together.
        if (!command_number(words[1], 0, walk_direction_limit, a)) {
            return command_fails(text, "the direction is not a number from 0 to 15", error);
        }
        command = {command_kind_t::walk, static_cast<std::int32_t>(a), 0};
    } else if (verb == "wait") {
        if (!want(0, "wait")) {
            return false;
        }
        command = {command_kind_t::wait, 0, 0};
    } else if (verb == "attack") {
        if (!want(0, "attack")) {
            return false;
        }
        command = {command_kind_t::attack, 0, 0};
    } else if (verb == "use-skill") {
        if (!want(2, "use-skill ID D")) {
            return false;
        }
        if (!command_number(words[1], 1, 0xFFFFFFFFLL, a)) {
            return command_fails(text, "the skill id is not a positive 32-bit number", error);
        }
        if (!command_number(words[2], 0, 7, b)) {
            return command_fails(text, "the direction is not a number from 0 to 7", error);
        }
        // Ids above 0x7FFFFFFF wrap to negative values: 0x80000001 is stored as -2147483647.
        // command_text casts back to unsigned and prints the same hex id.
        command = {command_kind_t::use_skill,
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(a)),
                   static_cast<std::int32_t>(b)};
    } else if (verb == "use-item") {
        if (!want(1, "use-item I")) {
            return false;
        }
        // The upper bound keeps the cast to 32 bits lossless; whether the bag has such an entry is
        // not checked here.
        if (!command_number(words[1], 0, 0x7FFFFFFF, a)) {
            return command_fails(text, "the bag index is not a number from 0", error);
        }
        command = {command_kind_t::use_item, static_cast<std::int32_t>(a), 0};
    } else if (verb == "menu-use") {
        if (!want(1, "menu-use I")) {
            return false;
        }
        if (!command_number(words[1], 0, 0x7FFFFFFF, a)) {
            return command_fails(text, "the bag index is not a number from 0", error);
        }
        command = {command_kind_t::menu_use, static_cast<std::int32_t>(a), 0};
    } else if (verb == "menu-throw") {
        if (!want(2, "menu-throw I M")) {
            return false;
        }
        if (!command_number(words[1], 0, 0x7FFFFFFF, a)) {
            return command_fails(text, "the bag index is not a number from 0", error);
        }
        if (!command_number(words[2], 0, 2, b)) {
            return command_fails(text, "the release mode is not a number from 0 to 2", error);
        }
        command = {command_kind_t::menu_throw, static_cast<std::int32_t>(a),
                   static_cast<std::int32_t>(b)};
    } else if (verb == "pickup") {
        if (!want(1, "pickup on|off")) {
            return false;
        }
        if (words[1] != "on" && words[1] != "off") {
            return command_fails(text, "pickup takes on or off", error);
        }
        command = {command_kind_t::pickup, words[1] == "on" ? 1 : 0, 0};
    } else {
        return command_fails(text, "unknown command", error);
    }
    out = command;
    return true;
}

bool parse_screen_commands(std::string_view text, std::vector<screen_command_t>& out,
                           std::string& error) {
    std::vector<screen_command_t> commands;
    std::size_t at = 0;
    int entry = 0;
    // For "wait;" the second pass starts at 5, the text's size, finds an empty part and sets at to
    // 6, which ends the loop. An empty text succeeds with no commands.
    while (at <= text.size()) {
        std::size_t end = text.find_first_of(";\n", at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view part = trimmed_command(text.substr(at, end - at));
        at = end + 1;
        if (part.empty()) {
            continue;
        }
        // Empty entries are not counted, so in "wait;;jump" the bad entry is reported as command
        // 2.
        ++entry;
        screen_command_t command;
        if (!parse_screen_command(part, command, error)) {
            error = "command " + std::to_string(entry) + ": " + error;
            out.clear();
            return false;
        }
        commands.push_back(command);
    }
    out = std::move(commands);
    return true;
}

// For a command that came from the parser, the text written here parses back to an equal command.
std::string command_text(const screen_command_t& command) {
    switch (command.kind) {
        case command_kind_t::walk:
            return "walk " + std::to_string(command.first);
        case command_kind_t::wait:
            return "wait";
        case command_kind_t::attack:
            return "attack";
        case command_kind_t::use_skill: {
            char id[16];
            std::snprintf(id, sizeof id, "0x%08X", static_cast<std::uint32_t>(command.first));
            return std::string("use-skill ") + id + " " + std::to_string(command.second);
        }
        case command_kind_t::use_item:
            return "use-item " + std::to_string(command.first);
        case command_kind_t::pickup:
            return command.first != 0 ? "pickup on" : "pickup off";
        case command_kind_t::menu_use:
            return "menu-use " + std::to_string(command.first);
        case command_kind_t::menu_throw:
            return "menu-throw " + std::to_string(command.first) + " " +
                   std::to_string(command.second);
    }
    // Reached only when kind holds none of the enumerators.
    return "?";
}

}  // namespace battle_kit
