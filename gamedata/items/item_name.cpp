/*
 * Builds the texts that name and describe an item by joining strings from the battle texts with
 * markup, append words and levels. item_display_name does the assembly and the other name
 * functions pick a form for it. item_special_description chooses between the append texts and the
 * storage text, and its result also steers the heading. Only equipment_name looks into the bag,
 * and it adds the effect words from the passive table of the wearing unit. Names stay UTF-16 until
 * to_script_string converts them into a work buffer, so equipment_name copies that result at once.
 */
#include "gamedata/items/item_name.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "base/text/grapheme.h"
#include "base/text/text_regex.h"
#include "base/text_convert.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/item_rules.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/image_tables.h"
#include "gamedata/tables/tables.h"
#include "platform/format.h"

namespace tavrin::data {

namespace {

constexpr char16_t curse_colour[] = u"[ff8080]";
constexpr char16_t colour_end[] = u"[]";

// Group-0 keys of the effect words.
constexpr std::int32_t kind_21_word_key = 231;
constexpr std::int32_t passive_24000014_word_key = 281;
constexpr std::int32_t kind_19_word_key = 228;
constexpr std::int32_t kind_57_word_key = 229;

const bttext::text_t* general_text(std::int32_t key, std::int32_t index) {
    return bttext::find_indexed(0, key, index);
}
const bttext::text_t* item_text(std::int32_t id, std::int32_t index) {
    return bttext::find_indexed(1, id, index);
}

// Formats a template from the text files with typed arguments: a template
// that asks for more than is given writes the formatter's marker.
template <class... A>
std::u16string format_template(std::u16string_view format, const A&... a) {
    // The trailing 0 keeps the array from being empty when no arguments are given. It is not
    // passed on, because the count handed to the formatter is sizeof...(A).
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    return platform::vformat(format, platform::format_args(list, sizeof...(A)));
}

// The append slots the entry uses: 2 when its record's flag byte 68 has
// bit 3, else 1.
std::size_t used_slots(const item_t& entry) {
    return entry.info != nullptr && (entry.info->u8_at(68) & 0x08u) != 0 ? 2 : 1;
}

// The first grapheme cluster of `name`, or the whole name when it yields
// none.
std::u16string first_cluster(const std::u16string& name) {
    std::u16string cluster;
    bool found = false;
    // Cutting at a grapheme boundary keeps a surrogate pair or a letter with combining marks in
    // one piece, which taking the first code unit would split.
    GRAPHEME::ForEachSegment(
        name.c_str(), static_cast<int>(name.size()), [&](const GRAPHEME::SSEGMENT& segment) {
            cluster = name.substr(static_cast<std::size_t>(segment.begin),
                                  static_cast<std::size_t>(segment.end - segment.begin));
            found = true;
            return false;  // one cluster only
        });
    return found ? cluster : name;
}

// The effect words of a piece worn by `unit`, read from the piece's passive
// table for that owner, each after a ",": a word whose text does not exist
// adds nothing.
std::u16string equipment_effect_words(const item_t& entry, std::int32_t unit) {
    const passive_table_t table = entry.passive_table(unit, false);
    std::u16string out;
    const auto word = [&out](const bttext::text_t* text) {
        if (text != nullptr) {
            out += u',';
            out += text->wide().view();
        }
    };
    // The summed count of the entries of `kind` that stand for passive `id`.
    const auto held = [&table](std::int32_t kind, std::int32_t id) {
        std::uint32_t count = 0;
        auto [first, last] = table.equal_range(info::passive_kind(kind));
        for (auto it = first; it != last; ++it) {
            if (is_passive_entry(it->second.first, id)) {
                count += it->second.second;
            }
        }
        return count;
    };
    const auto any_of_kind = [&table](std::int32_t kind) {
        auto [first, last] = table.equal_range(info::passive_kind(kind));
        return first != last;
    };

    // Kinds 21 and 19 are tested for presence only, so their word appears once however many
    // entries the table has.
    if (any_of_kind(21)) {
        word(general_text(kind_21_word_key, 1));
    }
    if (held(2, 0x24000014) > 0) {
        word(general_text(passive_24000014_word_key, 1));
    }
    // The same passive gives string 1 when held as kind 2 and the plain text of the key when held
    // as kind 3. Both words appear when it is held both ways.
    if (held(3, 0x24000014) > 0) {
        word(bttext::find(0, passive_24000014_word_key));
    }
    static constexpr std::pair<std::int32_t, std::int32_t> append_words[] = {
        {0x24000001, 282}, {0x24000002, 283}, {0x24000003, 284}, {0x24000004, 285},
        {0x24000006, 287}, {0x24000005, 286}, {0x24000008, 288}};
    // The order of this table is the order of the words in the result, and it is not numeric:
    // 0x24000006 with key 287 comes before 0x24000005 with key 286.
    for (const auto& [id, key] : append_words) {
        for (const std::int32_t kind : {2, 3}) {
            // The word is repeated once per held count, so a summed count of 2 writes it twice,
            // each time with its own comma. Counts of kind 2 come before those of kind 3.
            for (std::uint32_t n = held(kind, id); n > 0; --n) {
                word(general_text(key, 1));
            }
        }
    }
    if (any_of_kind(19)) {
        word(general_text(kind_19_word_key, 1));
    }
    auto [first_57, last_57] = table.equal_range(info::passive_kind(57));
    for (auto it = first_57; it != last_57; ++it) {
        const info::passiveinf_t* row = it->second.first.row;
        // A row takes part only when at least one of its two values is above zero.
        if (row == nullptr || !(row->value_1() > 0.0f || row->value_2() > 0.0f)) {
            continue;
        }
        const bttext::text_t* target = bttext::find(1, row->parameter(0));
        const bttext::text_t* format = general_text(kind_57_word_key, 1);
        if (target == nullptr || format == nullptr) {
            continue;
        }
        // The comma is written only after both texts are known to exist, so a missing text leaves
        // no stray separator.
        out += u',';
        out += format_template(format->wide().view(),
                               first_cluster(std::u16string(target->wide().view())));
    }
    return out;
}

}  // namespace

// Ids 3 to 9 run in a row, 3 giving 269 and 9 giving 275. Id 1 gives 267. The key between them,
// 268, is extra_append_word_key and belongs to the flag, not to an append id.
std::int32_t append_word_key(std::int32_t append_id) {
    if (append_id == 1) {
        return 267;
    }
    if (append_id >= 3 && append_id <= 9) {
        return 266 + append_id;
    }
    return 0;
}

std::u16string item_display_name(const item_t& entry, std::int32_t name_index,
                                 std::int32_t weapon_first, std::int32_t armour_first,
                                 std::int32_t weapon_later, std::int32_t armour_later, bool icon,
                                 bool level, bool ignore_identification) {
    if (entry.id == 0) {
        return {};
    }
    const std::int32_t appearance = entry.info != nullptr ? entry.info->appearance_id() : 0;
    std::u16string out;
    bool coloured = false;
    if (icon) {
        // The icon follows the appearance when the record has one, else the item itself. Without
        // an image record the code is 0, written as "{00}".
        const imageinf_t* image = find_imageinf(appearance != 0 ? appearance : entry.id);
        out += platform::format(u"{%02x}", image != nullptr ? image->icon_code() : 0);
        // The colour opens only in forms with an icon, and only once the curse can be known, by
        // wearing or by identification. Both exits below must close it, which is what `coloured`
        // is for.
        if (entry.is_cursed() && (entry.is_worn() || entry.is_identified())) {
            out += curse_colour;
            coloured = true;
        }
    }
    if (!entry.is_identified() && !ignore_identification) {
        const bttext::text_t* format = general_text(unknown_item_key, 4);
        // Without a usable appearance there is nothing to fill the format with, and the plain
        // unknown-item text is shown instead.
        const bttext::text_t* shown =
            appearance != 0 && appearance != info::unitinf_t::no_appearance
                ? item_text(appearance, 0)
                : nullptr;
        if (format != nullptr && shown != nullptr) {
            out += format_template(format->wide().view(), shown->wide().view());
        } else {
            out += bttext::wide_text(bttext::find(0, unknown_item_key)).view();
        }
        if (coloured) {
            out += colour_end;
        }
        return out;
    }

    const std::int32_t kind = entry.kind();
    std::vector<std::int32_t> keys;
    std::int32_t first_index = 0;
    std::int32_t later_index = 0;
    if (kind == info::unitinf_t::kind_weapon || kind == info::unitinf_t::kind_armour) {
        const bool weapon = kind == info::unitinf_t::kind_weapon;
        first_index = weapon ? weapon_first : armour_first;
        later_index = weapon ? weapon_later : armour_later;
        const std::size_t slots = used_slots(entry);
        for (std::size_t i = 0; i < slots; ++i) {
            // Ids without a word are passed over and do not take up a place, which matters for the
            // size test after the loop.
            if (append_word_key(entry.appends[i]) != 0) {
                keys.push_back(append_word_key(entry.appends[i]));
            }
        }
        // The extra word only fills a free place, and it goes first. With two slots and appends
        // {4, 0} the keys become {268, 270}; with {4, 5} both places are taken and the extra
        // append is not named.
        if (keys.size() < slots && (entry.flags & item_extra_append) != 0) {
            keys.insert(keys.begin(), extra_append_word_key);
        }
    }
    if (!keys.empty()) {
        if (const bttext::text_t* word = general_text(keys.front(), first_index)) {
            out += word->wide().view();
            // Equal indexes, as in the short form (3 and 3), need a hyphen between word and name.
            // With different ones, as in the long form (5 and 3), the first word's string runs
            // straight into the name.
            if (first_index == later_index) {
                out += u'-';
            }
        }
    }
    out += bttext::wide_text(item_text(entry.id, name_index)).view();
    // Starts at 1 because the front key already stands before the name. A second word follows the
    // name after a hyphen.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (const bttext::text_t* word = general_text(keys[i], later_index)) {
            out += u'-';
            out += word->wide().view();
        }
    }
    if (level && entry.is_unique() && entry.level != 0) {
        // The sign is written by hand and the number as an absolute value, so 3 gives " +3" and -2
        // gives " -2". Widening to 64 bits first keeps the absolute value of the lowest 32-bit
        // level representable.
        const std::int64_t value = entry.level;
        out += value > 0 ? u" +" : u" -";
        out += platform::format(u"%lld", static_cast<long long>(std::llabs(value)));
    }
    if (coloured) {
        out += colour_end;
    }
    return out;
}

std::u16string item_display_name(const item_t& entry, const item_name_form_t& form) {
    return item_display_name(entry, form.name_index, form.weapon_first, form.armour_first,
                             form.weapon_later, form.armour_later, form.icon, form.level,
                             form.ignore_identification);
}

std::u16string item_true_name(const item_t& entry) {
    return item_display_name(entry, item_form::true_name);
}

std::u16string item_heading_name(const item_t& entry) {
    item_name_form_t form = item_form::heading;
    if (!item_special_description(entry).empty()) {
        form.name_index = 3;
    }
    return item_display_name(entry, form);
}

const std::u16string& item_special_description(const item_t& entry) {
    static thread_local std::u16string buffer;
    // Cleared first so that falling through every case returns an empty text and not the one of
    // the previous call.
    buffer.clear();
    if (entry.is_unique()) {
        if ((entry.flags & item_extra_append) != 0) {
            if (const bttext::text_t* text = item_text(entry.id, 5)) {
                buffer = text->wide().view();
                return buffer;
            }
        }
        // Slots are tried in order and the first text found wins. A slot whose append has no text
        // does not end the search. Append 1 reads string 4 and append 9 reads string 12.
        for (std::size_t i = 0; i < used_slots(entry); ++i) {
            const std::int32_t id = entry.appends[i];
            if (id < 1) {
                continue;
            }
            if (const bttext::text_t* text = item_text(entry.id, id + 3)) {
                buffer = text->wide().view();
                return buffer;
            }
        }
    }
    const std::int32_t kind = entry.kind();
    if ((kind == 6 || kind == 10 || kind == 11) &&
        entry.info->use_kind() == info::unitinf_t::use_storage_extension) {
        if (const bttext::text_t* format = item_text(entry.id, 1)) {
            buffer = format_template(format->wide().view(), storage_settings().increment);
        }
    }
    return buffer;
}

std::u16string item_description(const item_t& entry) {
    const std::u16string& special = item_special_description(entry);
    if (!special.empty()) {
        return special;
    }
    return std::u16string(bttext::wide_text(item_text(entry.id, 1)).view());
}

std::u16string strip_icons(std::u16string_view text) {
    // Compiled at the first call and kept for later ones. Braces around anything other than
    // hexadecimal digits, such as "{item}", stay in the text.
    static const TextRegex icons(u"\\{[0123456789abcdefABCDEF]*\\}");
    return icons.ReplaceAll(text, u"");
}

std::u8string equipment_name(std::int32_t unit, std::int32_t type, bool short_name, bool extras) {
    const item_t* found = nullptr;
    for_each_worn(item_bag().get(), unit, nullptr, false, [&](const item_t& entry) {
        // The walk goes on after a match, so the null test is what keeps the first piece and not
        // the last. The pointer refers into the bag, which must not change before the name is
        // built.
        if (found == nullptr && entry.kind() == type) {
            found = &entry;
        }
    });
    if (found == nullptr) {
        return {};
    }
    std::u16string name = item_display_name(
        *found, short_name ? item_form::equipment_short : item_form::equipment_long);
    if (extras) {
        // The equipment forms leave the level out, so it is added here, and without a space: level
        // 3 gives "+3". The effect words come after it.
        if ((type == info::unitinf_t::kind_weapon || type == info::unitinf_t::kind_armour) &&
            found->level != 0) {
            name += platform::format(u"%+d", found->level);
        }
        name += equipment_effect_words(*found, unit);
    }
    return std::u8string(to_script_string(name));
}

const char8_t* to_script_string(std::u16string_view text) {
    if (text.empty()) {
        return u8"";
    }
    return WideToUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace tavrin::data

namespace tavrin::bttext {

void message_t::set_item(const data::item_t& entry) {
    std::u16string name = data::item_display_name(entry, data::item_form::long_name);
    // A single piece shows no count; any other stack does, zero included. Unique entries have no
    // count to show.
    if (!entry.is_unique() && entry.stack != 1) {
        name += platform::format(u" x%d", entry.stack);
    }
    replace(2, name, item_colour);
}

}  // namespace tavrin::bttext
