/*
 * Fills the placeholders of a battle message in place. The setters turn an id, a number or a text
 * into the replacement and hand it to replace, which adds any colour code and rewrites the text
 * the message holds. Besides that text, the only state is the count of item fills, so the order of
 * item calls decides which name goes where. Because inserted text becomes part of the message, a
 * later call also fills a placeholder that an earlier replacement brought in.
 */
#include "gamedata/tables/bttext_message.h"

#include "base/string.h"
#include "base/text/regex_replace.h"
#include "gamedata/tables/bttext.h"
#include "platform/format.h"

namespace tavrin::bttext {
namespace {

constexpr int unit_placeholder = 0;
constexpr int skill_placeholder = 1;
constexpr int item_placeholder = 2;
constexpr int second_item_placeholder = 3;
constexpr int trap_placeholder = 4;
constexpr int num_placeholder = 5;
constexpr int str_placeholder = 6;
constexpr int col_placeholder = 7;
constexpr int placeholder_count = 8;

// Every occurrence of `from` in `text` replaced by `to`, literally, left to
// right; the replacement is not searched again.
void replace_literally(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::u16string::npos) {
        text.replace(at, from.size(), to);
        // Stepping over the inserted text is what ends the loop when `to` contains `from`, as with
        // a name that itself reads "<unit>".
        at += to.size();
    }
}

// The wide group-1 name of an id; empty when there is none.
std::u16string_view name_of(std::int32_t id) {
    return wide_text(find(1, id)).view();
}

}  // namespace

std::u16string remove_markup(std::u16string_view text) {
    static const RegexReplace enclosed(u"<w([^>]+)>");
    static const RegexReplace short_tag(u"<[dswi][^>]?>");
    // The order matters because "<w5>" fits both patterns: unwrapped first it leaves "5", while
    // the short-tag pass would delete it whole. An empty "<w>" has nothing to unwrap and is
    // removed by the second pass.
    return short_tag.ReplaceAll(enclosed.ReplaceAll(text, u"$1"), u"");
}

std::u16string plain_text(std::int32_t key, std::int32_t index) {
    return remove_markup(wide_text(find_indexed(2, key, index)).view());
}

void message_t::replace(int n, const char16_t* text, const char16_t* colour) {
    replace(n, text != nullptr ? std::u16string_view(text) : std::u16string_view(), colour);
}

void message_t::replace(int n, std::u16string_view text, const char16_t* colour) {
    if (n < 0 || n >= placeholder_count) {
        return;
    }
    std::u16string replacement(text);
    if (colour != nullptr) {
        replacement = platform::format(u"%s%s[]", colour, replacement);
    }
    if (n == item_placeholder) {
        // The call is counted whether or not the text holds the placeholder, so a first item
        // without "<item>" still sends the next one to "<item2>".
        n = items_ == 0 ? item_placeholder : second_item_placeholder;
        ++items_;
    }
    replace_literally(text_, placeholders[n], replacement);
}

message_t& message_t::replace_string(int n, const basic_string_t<char16_t>& text,
                                     const char16_t* colour) {
    replace(n, text.view(), colour);
    return *this;
}

message_t& message_t::set_str(const basic_string_t<char16_t>& text) {
    return replace_string(str_placeholder, text);
}

void message_t::set_unit(std::int32_t unit_id) {
    const bool party = unit_id == 10 || unit_id == 20 || unit_id == 30;
    set_unit_colored(unit_id, party ? party_colour : unit_colour);
}

void message_t::set_unit_colored(std::int32_t unit_id, const char16_t* colour) {
    replace(unit_placeholder, name_of(unit_id), colour);
}

void message_t::set_skill(std::int32_t skill_id) {
    replace(skill_placeholder, name_of(skill_id), skill_colour);
}

void message_t::set_col(std::u16string_view text) {
    replace(col_placeholder, text);
}

void message_t::set_num(std::int32_t value) {
    replace(num_placeholder, platform::format(u"%d", value));
}

void message_t::set_by_id(std::int32_t id) {
    // The unsigned cast keeps the sign out of the shift: 0x02000005 gives 2, and an id of -1 gives
    // 255, which no branch takes.
    const std::uint32_t kind = static_cast<std::uint32_t>(id) >> 24;
    if (kind == 0) {
        set_unit(id);
    } else if (kind == 1) {
        replace(trap_placeholder, name_of(id), trap_colour);
    } else if (kind >= 2 && kind <= 8) {
        replace(item_placeholder, name_of(id), item_colour);
    } else if (kind == 16 || kind == 18) {
        replace(skill_placeholder, name_of(id), skill_colour);
    }
}

}  // namespace tavrin::bttext
