/*
 * Converts definition values to texts and numbers, and appends them to lists that the caller owns.
 * The appenders convert first and touch the list only afterwards, so a refused value leaves it as
 * it was. Failure is told through the return value or a default, with no report.
 */
#include "puppet/common/value_readers.h"

#include "base/trans_code.h"
#include "base/tstring_writer.h"
#include "tlib/tdl_convert.h"

namespace tavrin::puppet {

bool push_text(text_list_t& list, const tdl::node_t& value) {
    if (!value.is_scalar()) {
        return false;
    }
    bool ok = false;
    basic_string_t<char> text = value.to_ansi(&ok);
    if (!ok) {
        return false;
    }
    list.push_back(std::move(text));
    return true;
}

bool push_wide_text(wide_text_list_t& list, const tdl::node_t& value) {
    if (!value.is_scalar()) {
        return false;
    }
    bool ok = false;
    basic_string_t<char16_t> text = value.to_wide(&ok);
    if (!ok) {
        return false;
    }
    list.push_back(std::move(text));
    return true;
}

bool push_number(number_list_t& list, const tdl::node_t& value) {
    const tdl::converted_t<std::uint32_t> number =
        tdl::to_uint32(value.value(), value.end(), value.table().get(), false);
    if (!number.ok) {
        return false;
    }
    list.push_back(number.value);
    return true;
}

bool push_slot(number_list_t& list, const tdl::node_t& value, std::uint32_t def) {
    const tdl::converted_t<std::uint32_t> number =
        tdl::to_uint32(value.value(), value.end(), value.table().get(), false);
    // Appending the default keeps later elements at their index: 3, a text and 5 with default 0
    // become 3, 0, 5.
    list.push_back(number.ok ? number.value : def);
    return true;
}

std::int32_t read_int(const tdl::node_t& value) {
    // The success flag is dropped, so a caller cannot tell a failed conversion from a written 0.
    return tdl::to_int32(value.value(), value.end(), value.table().get()).value;
}

basic_string_t<char> text_from_range(const char* first, const char* last) {
    // The comparison also catches a reversed range, whose negative length would turn into a huge
    // size below.
    if (first == nullptr || last <= first) {
        return {};
    }
    return basic_string_t<char>(std::string_view(first, static_cast<std::size_t>(last - first)));
}

basic_string_t<char16_t> to_wide_text(const basic_string_t<char>& text) {
    basic_string_t<char16_t> wide;
    if (text.empty()) {
        return wide;
    }
    // The writer fills the string it was given, so the result is returned from there.
    string_detail::TStringWriter<char16_t> writer(wide);
    TRANS_CODE::Source{0, text.c_str(), static_cast<std::int32_t>(text.size())}.WriteTo(writer,
                                                                                        false);
    return wide;
}

}  // namespace tavrin::puppet
