#pragma once

// Building a battle message: a wide text whose placeholders are replaced by
// names and values.
//
// Placeholders by number: 0 "<unit>", 1 "<skill>", 2 "<item>" (its second
// use fills "<item2>"), 3 "<item2>", 4 "<trap>", 5 "<num>", 6 "<str>",
// 7 "<col>". Names are coloured as the colour code, the name and "[]":
// "[80ffff]" the player's party (unit ids 10, 20 and 30), "[ff8000]" other
// units, "[ff80ff]" skills, "[ffff40]" items, "[40ff40]" traps.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {
template <class C>
class basic_string_t;
}

namespace tavrin::data {
struct item_t;
}

namespace tavrin::bttext {

inline constexpr const char16_t* placeholders[] = {u"<unit>", u"<skill>", u"<item>", u"<item2>",
                                                   u"<trap>", u"<num>",   u"<str>",  u"<col>"};

inline constexpr char16_t party_colour[] = u"[80ffff]";
inline constexpr char16_t unit_colour[] = u"[ff8000]";
inline constexpr char16_t skill_colour[] = u"[ff80ff]";
inline constexpr char16_t item_colour[] = u"[ffff40]";
inline constexpr char16_t trap_colour[] = u"[40ff40]";

class message_t {
public:
    message_t() = default;
    explicit message_t(std::u16string text) : text_(std::move(text)) {}

    // Replaces every occurrence of placeholder `n` by `text` (null: the empty
    // text), written as "%s%s[]" of the colour and the text when a colour is
    // given. The text is placed as it is: "$1" or "$&" in a name stay as
    // written. Placeholder 2 fills "<item>" the first time and "<item2>"
    // every later time. Numbers outside 0 to 7 change nothing.
    void replace(int n, std::u16string_view text, const char16_t* colour = nullptr);
    void replace(int n, const char16_t* text, const char16_t* colour = nullptr);
    // replace with the characters of a shared string (the empty string
    // removes the placeholder); returns this message.
    message_t& replace_string(int n, const basic_string_t<char16_t>& text,
                              const char16_t* colour = nullptr);
    // "<str>": replace_string of placeholder 6 without a colour.
    message_t& set_str(const basic_string_t<char16_t>& text);

    // "<unit>": the group-1 name of the unit, in the party's colour for the
    // ids 10, 20 and 30 and in the unit colour otherwise (a missing name is
    // written as an empty name between the colour code and "[]").
    void set_unit(std::int32_t unit_id);
    // "<unit>": the unit's name in the given colour.
    void set_unit_colored(std::int32_t unit_id, const char16_t* colour);
    // "<skill>": the group-1 name of the skill in the skill colour.
    void set_skill(std::int32_t skill_id);
    // "<col>": the text as it is.
    void set_col(std::u16string_view text);
    // "<num>": the value formatted with "%d".
    void set_num(std::int32_t value);
    // The item placeholder (the first use "<item>", later ones "<item2>"):
    // the entry's long name with icon and level, " x%d" after it for a
    // stackable entry whose stack is not 1, in the item colour
    // (gamedata/items/item_name.h).
    void set_item(const data::item_t& entry);
    // By the id's high byte: 0 a unit (set_unit), 1 a trap name for "<trap>",
    // 2 to 8 an item name for the item placeholder, 16 and 18 a skill name
    // for "<skill>"; other ids change nothing.
    void set_by_id(std::int32_t id);

    // A copy of the text.
    std::u16string str() const { return text_; }
    const std::u16string& text() const noexcept { return text_; }

private:
    std::u16string text_;
    int items_ = 0;  // item placeholders already filled
};

}  // namespace tavrin::bttext
