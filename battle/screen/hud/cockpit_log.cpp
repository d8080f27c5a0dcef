// The cockpit's battle log: the history, its interning table and the
// windows over it (log.h).

#include <algorithm>
#include <string>
#include <utility>

#include "base/text/text_cleanup.h"
#include "battle/screen/hud/cockpit.h"
#include "core/core.h"
#include "device/text/d3d_font.h"

namespace tavrin::Interface {

namespace {

// The format flags of the log's texts, under which the markup is read.
constexpr std::uint32_t kTextFlags = 0x10C00;

std::u16string plain_text(const basic_string_t<char16_t>& text) {
    // Markup only ever shortens a text; the margin covers line breaks.
    std::u16string out(text.size() * 2 + 16, u'\0');
    // The buffer is sized first and then cut to the count returned: a text of 10 units gets 36
    // places.
    const std::size_t written =
        D3DFont::GetPlainText(out.data(), out.size(), text.begin(), text.end(), kTextFlags);
    out.resize(written);
    return out;
}

}  // namespace

void cockpit_t::add_log(std::uint64_t key, const basic_string_t<char16_t>& text,
                        std::weak_ptr<const void> keeper) {
    // The clamp keeps the size within int; a larger one could turn negative in the cast.
    const std::u16string trimmed = TrimWhitespace(
        text.c_str(), static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF)));
    if (trimmed.empty() && keeper.expired())
        return;
    // When an equal text was added before, insert answers the element already there, so a repeated
    // line takes its string from the table.
    const basic_string_t<char16_t> stored =
        *log_texts.insert(basic_string_t<char16_t>(trimmed)).first;
    // Recorded before the core is checked, so the history fills even when no log can be shown.
    if (!stored.empty()) {
        history.push_back({key, stored});
        history_unsorted = true;
    }
    if (core_ == nullptr)
        return;
    std::shared_ptr<dynamic_log_t> log = dynamic_log.lock();
    if (!log) {
        log = tavrin::pre_shared::create<dynamic_log_t>(*core_);
        dynamic_log = log;
    }
    log->push_line(stored, std::move(keeper));
}

// Sorts only when lines were added since the last call. The reference is to the live history,
// which the next add_log may grow and leave unsorted.
const std::vector<log_entry_t>& cockpit_t::log_history() {
    if (history_unsorted) {
        history_unsorted = false;
        // Stability keeps lines of one key in the order added: keys 5, 3, 5 become 3, 5, 5 with
        // the first 5 still ahead.
        std::stable_sort(history.begin(), history.end(),
                         [](const log_entry_t& a, const log_entry_t& b) { return a.key < b.key; });
    }
    return history;
}

std::weak_ptr<stable_log_t> cockpit_t::open_log_history(std::int32_t first,
                                                        std::function<void()> on_close) {
    const std::vector<log_entry_t>& sorted = log_history();
    if (sorted.empty() || core_ == nullptr)
        return {};
    return tavrin::pre_shared::create<stable_log_t>(*core_, first, std::move(on_close), sorted,
                                                    play_sound);
}

void cockpit_t::dump_log_history(std::u16string& out) {
    for (const log_entry_t& entry : log_history()) {
        const std::string key = std::to_string(entry.key);
        // The digits are ASCII, so widening them one by one to char16_t is enough.
        out.append(key.begin(), key.end());
        out += u": ";
        out += plain_text(entry.text);
        out += u"\r\n";
    }
}

}  // namespace tavrin::Interface
