#pragma once

// A TRANS_CODE writer whose result lands directly in a tavrin::basic_string_t:
//
//   tavrin::basic_string_t<char16_t> name;
//   tavrin::string_detail::TStringWriter<char16_t> writer(name);
//   TRANS_CODE::Source{code_page, text, length}.WriteTo(writer, true);

#include "base/string.h"
#include "base/trans_code_writer.h"

namespace tavrin::string_detail {

template <class C>
class TStringWriter final : public TRANS_CODE::Writer<C> {
public:
    explicit TStringWriter(basic_string_t<C>& target) : target_(target) {}

    // A fresh block of max(n, 1) characters replaces the target (the old block
    // is released); its first character is NUL. The buffer's capacity is n.
    TRANS_CODE::WriterBuffer<C> Reserve(int n) override {
        const std::size_t units = n > 1 ? static_cast<std::size_t>(n) : 1;
        target_ = basic_string_t<C>::adopt(basic_string_t<C>::allocate(units));
        C* chars = target_.block()->chars();
        chars[0] = C();
        return {chars, n > 0 ? n : 0};
    }
    // Keeps the first `count` characters (-1: those before the first NUL);
    // a count beyond the block keeps the block's length, and 0 (or another
    // negative count) leaves the empty string.
    void Commit(int count) override { target_.truncate(count == -1 || count > 0 ? count : 0); }
    void Fail() override { target_.release(); }

private:
    basic_string_t<C>& target_;
};

}  // namespace tavrin::string_detail
