#pragma once

// A sound layer for the speech's tests: a small voice table of the lines
// that exist (by speaker, variant and kind, each kind with a priority), a
// voice volume switch, and a trace of what played with the time it played
// at:
//   "say S V K t=T"            a line said exactly (say)
//   "speak S K t=T"            the line chosen among candidates (say_one_of)
//   "silent [S V K, ...] t=T"  candidates of which none played
//   "se NAME V t=T"            a sound effect
// The lines said are also kept as {speaker, kind, time} in `voiced`.
// Among candidates the layer picks, as the program's layer orders them, the
// lowest kind priority, the first listed among equals; only candidates with
// a line count, and nothing plays while voices are not heard.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "battle/presentation/interface/speech/sound_layer.h"
#include "tools/screen_kit/trace_text.h"

namespace sound_testing {

using tavrin::Interface::chosen_line_t;
using tavrin::Interface::result_entry_t;

class sound_double_t final : public tavrin::Interface::sound_layer_t {
public:
    explicit sound_double_t(std::function<double()> now) : now_(std::move(now)) {}

    // A line of {speaker, variant, kind} exists.
    void add_line(std::int32_t speaker, std::int32_t variant, std::int32_t kind) {
        lines_.insert({speaker, variant & 0xFF, kind});
    }
    void set_priority(std::int32_t kind, std::int32_t priority) { priority_[kind] = priority; }

    bool voices_heard() override { return heard; }

    bool say(const result_entry_t& entry) override {
        if (!heard || !has_line(entry))
            return false;
        trace.push_back("say " + text(entry) + " t=" + at());
        voiced.push_back({entry.speaker, entry.kind, now_()});
        return true;
    }

    std::optional<chosen_line_t> say_one_of(
        const std::vector<result_entry_t>& candidates) override {
        const result_entry_t* chosen = nullptr;
        if (heard) {
            for (const result_entry_t& entry : candidates) {
                if (has_line(entry) &&
                    (chosen == nullptr || priority(entry.kind) < priority(chosen->kind)))
                    chosen = &entry;
            }
        }
        if (chosen == nullptr) {
            std::string list;
            for (const result_entry_t& entry : candidates)
                list += (list.empty() ? "" : ", ") + text(entry);
            trace.push_back("silent [" + list + "] t=" + at());
            return std::nullopt;
        }
        trace.push_back("speak " + std::to_string(chosen->speaker) + " " +
                        std::to_string(chosen->kind) + " t=" + at());
        voiced.push_back({chosen->speaker, chosen->kind, now_()});
        return chosen_line_t{chosen->speaker, chosen->kind};
    }

    void play(const char16_t* name, float volume) override {
        std::string narrow;
        for (const char16_t* c = name; *c != u'\0'; ++c)
            narrow += static_cast<char>(*c);
        trace.push_back("se " + (narrow.empty() ? std::string("\"\"") : narrow) + " " +
                        screen_kit::number_text(volume) + " t=" + at());
    }

    struct voiced_t {
        std::int32_t speaker = 0;
        std::int32_t kind = 0;
        double time = 0.0;
        friend bool operator==(const voiced_t&, const voiced_t&) = default;
    };

    bool heard = true;
    std::vector<std::string> trace;
    std::vector<voiced_t> voiced;

private:
    bool has_line(const result_entry_t& e) const {
        return lines_.count({e.speaker, e.variant & 0xFF, e.kind}) != 0;
    }
    std::int32_t priority(std::int32_t kind) const {
        const auto found = priority_.find(kind);
        return found != priority_.end() ? found->second : 0;
    }
    static std::string text(const result_entry_t& e) {
        return std::to_string(e.speaker) + " " + std::to_string(e.variant) + " " +
               std::to_string(e.kind);
    }
    std::string at() const { return screen_kit::number_text(now_()); }

    std::function<double()> now_;
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> lines_;
    std::map<std::int32_t, std::int32_t> priority_;
};

}  // namespace sound_testing
